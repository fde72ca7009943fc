# Sourced by scripts/run and scripts/test.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The tests take every processor; the compiles as many as the memory holds.
jobs="$(nproc)"
# The largest resident sizes of the compiles, in MiB, heaviest first, measured
# with scripts/compile-peaks (again when the library's files or batches
# change) with a tenth more: each heavy compile of which a build has one (the
# batch of the library's QML type registrations, ...), then the heaviest of
# every other compile and link; in the plain build and in the sanitizer build
# (plain: 3,941 and 2,483 MiB, then 1,863 for a batch and 1,939 for a link;
# sanitizer: 5,157 and 3,627, then 2,409).
compile_peaks=(4350 2750 2150)
compile_peaks_sanitize=(5700 4000 2700)
# ccache hits across clones in other folders (CI builds a fresh clone).
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
# Files compiled with a precompiled header are cached only with these.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

# configure_dir DIR [cmake options...]: configures DIR (again when options
# are given, as they may have changed).
configure_dir() {
  local dir="$1"; shift
  if [[ ! -f "$dir/build.ninja" ]]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@"
  elif [[ $# -gt 0 ]]; then
    cmake -S "$root" -B "$dir" "$@" >/dev/null
  fi
}

# compile_jobs PEAK_MIB...: sets compile_jobs to as many compiles as the
# processors and the memory available now allow (scripts/compile-jobs) and
# prints the figure and why. TORVEL_COMPILE_JOBS, when set, is taken as it is.
compile_jobs() {
  local answer
  if [[ -n "${TORVEL_COMPILE_JOBS:-}" ]]; then
    compile_jobs="$TORVEL_COMPILE_JOBS"
    echo "compile jobs: $compile_jobs, as TORVEL_COMPILE_JOBS says"
    return 0
  fi
  answer="$("$root/scripts/compile-jobs" "$@")" || return 1
  compile_jobs="$(head -n 1 <<<"$answer")"
  tail -n +2 <<<"$answer"
}

# configure_build DIR [cmake options...]: configures DIR, then builds all of
# it with as many compiles at once as the memory allows.
configure_build() {
  local peaks=("${compile_peaks[@]}")
  [[ " $* " == *" -DTORVEL_SANITIZE=ON "* ]] && peaks=("${compile_peaks_sanitize[@]}")
  configure_dir "$@" || return 1
  compile_jobs "${peaks[@]}" || return 1
  cmake --build "$1" -j "$compile_jobs"
}

# The Xvfb servers started here, stopped when the shell exits (also on an
# error or an interrupt).
xvfb_pids=()
stop_displays() {
  local pid
  for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${xvfb_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  xvfb_pids=()
}
trap stop_displays EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# start_xvfb FIRST LAST: starts an Xvfb server (1920x1080x24) on the first
# free display number from FIRST to LAST; prints the number. A number another
# server takes meanwhile is passed over: the server counts as ours once the
# display's lock file names its process.
start_xvfb() {
  local n pid
  for ((n = $1; n <= $2; n++)); do
    [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 100); do
      [[ -e "/tmp/.X11-unix/X$n" ]] && [[ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" == "$pid" ]] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null && [[ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" == "$pid" ]]; then
      xvfb_pids+=("$pid")
      echo "$n"
      return 0
    fi
    kill "$pid" 2>/dev/null || true
  done
  return 1
}

# Starts a private Xvfb server when there is no display; sets DISPLAY.
ensure_display() {
  [[ -n "${DISPLAY:-}" ]] && return 0
  local n
  # Not in a command substitution: the server must be this shell's child.
  start_xvfb 90 140 >"${TMPDIR:-/tmp}/.torvel-display-$$" || { echo "cannot start Xvfb" >&2; return 1; }
  n="$(cat "${TMPDIR:-/tmp}/.torvel-display-$$")"; rm -f "${TMPDIR:-/tmp}/.torvel-display-$$"
  export DISPLAY=":$n"
}

# start_display_pool COUNT SPEC: starts COUNT Xvfb servers (at least one) on
# free display numbers from TORVEL_DISPLAY_FIRST (90 unless set) and writes
# ctest's resource specification SPEC, one resource of type "display" with
# one slot for each: `ctest --resource-spec-file SPEC` gives each window test
# a display of its own (tests/CMakeLists.txt).
start_display_pool() {
  local count="$1" spec="$2" first="${TORVEL_DISPLAY_FIRST:-90}" n ids=() out
  out="$(mktemp)"
  while ((${#ids[@]} < count)); do
    start_xvfb "$first" $((first + 400)) >"$out" || break
    n="$(cat "$out")"
    ids+=("$n")
    first=$((n + 1))
  done
  rm -f "$out"
  if ((${#ids[@]} == 0)); then
    echo "cannot start Xvfb" >&2
    return 1
  fi
  local entries="" id
  for id in "${ids[@]}"; do entries+="${entries:+, }{\"id\": \"$id\", \"slots\": 1}"; done
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"display": [%s]}]}\n' "$entries" >"$spec"
  echo "displays for the window tests: ${ids[*]/#/:}"
  # A window test that asks ctest for no display takes $DISPLAY, in turn with
  # the test ctest gave it to.
  [[ -n "${DISPLAY:-}" ]] || export DISPLAY=":${ids[0]}"
}

# Sourced by scripts/run and scripts/test.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
jobs="$(nproc)"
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

# configure_build DIR [cmake options...]: configures DIR, then builds all of it.
configure_build() {
  configure_dir "$@" || return 1
  cmake --build "$1" -j "$jobs"
}

# Starts a private Xvfb server when there is no display; sets DISPLAY.
xvfb_pid=""
ensure_display() {
  [[ -n "${DISPLAY:-}" ]] && return 0
  local n
  for n in $(seq 90 140); do
    [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 50); do
      [[ -e "/tmp/.X11-unix/X$n" ]] && break
      sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null; then
      export DISPLAY=":$n"
      trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
      return 0
    fi
  done
  echo "cannot start Xvfb" >&2
  return 1
}

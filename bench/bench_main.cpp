// Benchmark main: a Qt application object first, so that benchmarks can use
// event loops, networking and timers, then Google Benchmark. A run in which
// a benchmark reported an error (SkipWithError) exits with 1. On the xcb
// platform the run takes its display and a home of its own as a window test
// does (WindowSession). With TORVEL_BENCH_ONCE=1 a benchmark that sets no
// count of its own runs one iteration (bench_scale.h).
//
// Every benchmark keeps its files (catalogs of hundreds of MB) under
// QDir::tempPath(), which here is a folder of the run's own: it is removed
// when the run ends, whether it returns, throws out of a benchmark, aborts
// or is stopped by a signal.
#include "bench_scale.h"

#include "support/window_session.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <benchmark/benchmark.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <ftw.h>
#include <unistd.h>
#include <vector>

namespace {
// The run's folder, set once before anything runs (read by signal handlers).
char gRunFolder[4096] = {};

int removeEntry(const char *path, const struct stat *, int, struct FTW *) { return ::remove(path); }

// Only calls that a signal handler may make, or close to it: no allocation
// through Qt, no locks of our own.
void removeRunFolder()
{
    if (gRunFolder[0])
        nftw(gRunFolder, &removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void removeAndReraise(int signal)
{
    removeRunFolder();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool makeRunFolder()
{
    const QByteArray pattern = (QDir::tempPath() + QStringLiteral("/torvel-bench-run-XXXXXX")).toLocal8Bit();
    if (size_t(pattern.size()) >= sizeof gRunFolder)
        return false;
    std::memcpy(gRunFolder, pattern.constData(), size_t(pattern.size()) + 1);
    if (!mkdtemp(gRunFolder)) {
        gRunFolder[0] = 0;
        return false;
    }
    setenv("TMPDIR", gRunFolder, 1);
    std::atexit(removeRunFolder);
    std::set_terminate([] {
        // An exception out of a benchmark ends the run: it says which.
        if (const std::exception_ptr e = std::current_exception()) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception &x) {
                std::fprintf(stderr, "benchmark ended by an exception: %s\n", x.what());
            } catch (...) {
                std::fprintf(stderr, "benchmark ended by an exception\n");
            }
        }
        removeRunFolder();
        std::abort();
    });
    for (int signal : {SIGABRT, SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE})
        std::signal(signal, removeAndReraise);
    return true;
}

// The library's own display, counting the runs that ended in an error.
class ErrorCountingReporter : public benchmark::BenchmarkReporter {
public:
    explicit ErrorCountingReporter(benchmark::BenchmarkReporter *display) : display_(display) {}
    int errors() const { return errors_; }
    bool ReportContext(const Context &context) override { return display_->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            errors_ += run.error_occurred ? 1 : 0;
        display_->ReportRuns(runs);
    }
    void Finalize() override { display_->Finalize(); }

private:
    benchmark::BenchmarkReporter *display_;
    int errors_ = 0;
};
} // namespace

int main(int argc, char **argv)
{
    if (!makeRunFolder()) {
        std::fprintf(stderr, "cannot make the run's temporary folder\n");
        return 1;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Video benchmarks render with OpenGL, in software under Xvfb.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && !qEnvironmentVariableIsSet("LIBGL_ALWAYS_SOFTWARE"))
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--benchmark_list_tests") == 0 ||
                  std::strncmp(argv[i], "--benchmark_list_tests=", 23) == 0;
    const torvel::test::WindowSession session(listing);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // Run once: no least run time, unless the arguments (after it) set one.
    std::vector<char *> args(argv, argv + argc);
    char onceMinTime[] = "--benchmark_min_time=0";
    if (torvel::bench::once())
        args.insert(args.begin() + 1, onceMinTime);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    ErrorCountingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.errors() > 0) {
        std::fprintf(stderr, "%d benchmark run(s) ended in an error\n", reporter.errors());
        return 1;
    }
    return 0;
}

#include "frame/log.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QMutex>

#include <thread>
#include <vector>

using namespace torvel;

namespace {

// Records what reaches the debug output while installed.
QMutex g_outputMutex;
QStringList g_output;

void recordOutput(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        return;
    QMutexLocker lock(&g_outputMutex);
    g_output.append(message);
}

class DebugOutput {
public:
    DebugOutput()
    {
        QMutexLocker lock(&g_outputMutex);
        g_output.clear();
        previous_ = qInstallMessageHandler(recordOutput);
    }
    ~DebugOutput() { qInstallMessageHandler(previous_); }
    QStringList lines() const
    {
        QMutexLocker lock(&g_outputMutex);
        return g_output;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

} // namespace

TEST(Log, LinesAreRedactedBeforeCaptureAndOutput)
{
    DebugOutput output;
    ScopedLogCapture capture;
    logLine(QStringLiteral("[sync] GET http://bob:pw@h/player_api.php?username=bob&password=pw"));
    logLine(QStringLiteral("quote \" stays plain"));
    const QStringList expected{
        QStringLiteral("[sync] GET http://***:***@h/player_api.php?username=***&password=***"),
        QStringLiteral("quote \" stays plain"),
    };
    EXPECT_EQ(capture.lines(), expected);
    EXPECT_EQ(output.lines(), expected);
}

TEST(Log, CapturesNestAndEndWithTheirScope)
{
    ScopedLogCapture outer;
    logLine(QStringLiteral("one"));
    {
        ScopedLogCapture inner;
        logLine(QStringLiteral("two"));
        EXPECT_EQ(inner.lines(), QStringList{QStringLiteral("two")});
        inner.clear();
        EXPECT_TRUE(inner.lines().isEmpty());
    }
    logLine(QStringLiteral("three"));
    EXPECT_EQ(outer.lines(), (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
}

TEST(Log, CollectsLinesFromOtherThreads)
{
    ScopedLogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                logLine(QStringLiteral("worker %1 line %2 token=secret").arg(t).arg(i));
        });
    }
    for (auto &thread : threads)
        thread.join();
    const QStringList lines = capture.lines();
    ASSERT_EQ(lines.size(), 200);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(lines.count(QStringLiteral("worker %1 line 49 token=***").arg(t)), 1);
    }
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(u"secret")) << line.toStdString();
}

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

TEST(Log, TheRingKeepsTheLastRedactedLines)
{
    for (int i = 0; i < kLogRingLines + 20; ++i)
        logLine(QStringLiteral("ring line %1 password=pw%1").arg(i));
    const QStringList last = recentLogLines(30);
    ASSERT_EQ(last.size(), 30);
    EXPECT_EQ(last.front(), QStringLiteral("ring line %1 password=***").arg(kLogRingLines + 20 - 30));
    EXPECT_EQ(last.back(), QStringLiteral("ring line %1 password=***").arg(kLogRingLines + 19));
    const QStringList all = recentLogLines(kLogRingLines + 50);
    ASSERT_EQ(all.size(), kLogRingLines);
    EXPECT_EQ(all.front(), QStringLiteral("ring line 20 password=***"));
    EXPECT_TRUE(recentLogLines(0).isEmpty());
}

TEST(Log, KnownSecretsAreMaskedInEveryFormFromFourCharactersOn)
{
    rememberKnownSecret(QStringLiteral("p/ss@w0rd:Zq"));
    rememberKnownSecret(QStringLiteral("abc"));
    rememberKnownSecret(QStringLiteral("p/ss@w0rd:Zq"));
    rememberKnownSecret(QString());
    EXPECT_EQ(knownSecrets(), (QStringList{QStringLiteral("p/ss@w0rd:Zq"), QStringLiteral("abc")}));
    ScopedLogCapture capture;
    const QString lines[] = {
        QStringLiteral("provider said: bad login p/ss@w0rd:Zq"),
        QStringLiteral("echo P/SS@W0RD:ZQ and p%2Fss%40w0rd%3AZq and p%2fss%40W0RD%3azq"),
        QStringLiteral("half encoded p/ss%40w0rd:Zq"),
        QStringLiteral("abc stays: abcdef"),
    };
    for (const QString &line : lines)
        logLine(line);
    const QStringList expected{
        QStringLiteral("provider said: bad login ***"),
        QStringLiteral("echo *** and *** and ***"),
        QStringLiteral("half encoded ***"),
        QStringLiteral("abc stays: abcdef"),
    };
    EXPECT_EQ(capture.lines(), expected);
    EXPECT_EQ(recentLogLines(4), expected);
}

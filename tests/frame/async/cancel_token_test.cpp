// Cancel tokens, the server clock and the extended trust context.

#include "frame/async/cancel_token.h"
#include "frame/http/http_server_clock.h"
#include "frame/http/http_trust.h"

#include <QSslCertificate>

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace torvel;

// Copies share one cancellation state: the cancel goes through `token`, yet `copy` reports it and
// the callback registered on `copy` hears it. The boolean result tells a caller whether its own
// call did the cancelling.
TEST(CancelToken, CancelsOnceForAllCopiesAndKeepsTheFirstReason)
{
    CancelToken token;
    const CancelToken copy = token;
    QStringList heard;
    auto registration = copy.onCancel([&heard](const QString &why) { heard << why; });
    EXPECT_FALSE(token.isCancelled());
    EXPECT_FALSE(token.reason().has_value());

    EXPECT_TRUE(token.cancel(QStringLiteral("caller")));
    // The second reason is dropped, so `reason()` stays "caller" and `heard` keeps one entry.
    EXPECT_FALSE(copy.cancel(QStringLiteral("done")));
    EXPECT_FALSE(cancelIfActive(copy, QStringLiteral("again")));
    EXPECT_TRUE(copy.isCancelled());
    EXPECT_EQ(copy.reason(), QStringLiteral("caller"));
    EXPECT_EQ(heard, QStringList{QStringLiteral("caller")});

    // Registering on a cancelled token runs the callback at once.
    auto late = token.onCancel([&heard](const QString &why) { heard << QStringLiteral("late ") + why; });
    // `heard` now holds "caller" and "late caller": the late callback is given the stored reason.
    EXPECT_EQ(heard.last(), QStringLiteral("late caller"));
    EXPECT_NE(CancelToken(), token);
}

// A registration stops counting when it goes out of scope or is reset, while a move hands it on to
// the new holder.
TEST(CancelToken, ReleasedRegistrationsAreNotCalled)
{
    CancelToken token;
    int calls = 0;
    {
        auto gone = token.onCancel([&calls](const QString &) { ++calls; });
    }
    auto reset = token.onCancel([&calls](const QString &) { ++calls; });
    reset.reset();
    // Adding 10 instead of 1 tells the callbacks apart in one sum: 11 or 12 would mean a released
    // one ran, 0 that the move lost the registration, 20 that it ran twice.
    auto moved = token.onCancel([&calls](const QString &) { calls += 10; });
    CancelRegistration holder = std::move(moved);
    token.cancel();
    EXPECT_EQ(calls, 10);
}

TEST(CancelToken, ManyThreadsCancelAndOneWins)
{
    CancelToken token;
    // The counters are atomic because the lambdas that raise them may run on any of the eight
    // threads.
    std::atomic<int> callbacks{0};
    std::atomic<int> winners{0};
    auto registration = token.onCancel([&callbacks](const QString &) { ++callbacks; });
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            if (token.cancel(QString::number(i)))
                ++winners;
        });
    // The joins come before the counts are read, so no cancel is still under way when they are
    // compared.
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(winners.load(), 1);
    EXPECT_EQ(callbacks.load(), 1);
}

TEST(ServerClock, RecordsEachHostsOffset)
{
    // A fixed device time makes the offsets exact: a server 90 s ahead gives +90000 ms, one 30 s
    // behind gives -30000 ms.
    const QDateTime deviceNow(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC);
    ServerClock clock([deviceNow] { return deviceNow; });
    EXPECT_FALSE(clock.offset(QStringLiteral("a.test")).has_value());
    // Recorded as "A.test" and looked up as "a.test": the host's letter case must not matter.
    clock.recordDate(QStringLiteral("A.test"), deviceNow.addSecs(90));
    clock.recordDate(QStringLiteral("b.test"), deviceNow.addSecs(-30));
    clock.recordDate(QStringLiteral("b.test"), QDateTime()); // ignored
    EXPECT_EQ(clock.offset(QStringLiteral("a.test")), std::chrono::milliseconds(90000));
    EXPECT_EQ(clock.offset(QStringLiteral("b.test")), std::chrono::milliseconds(-30000));
    EXPECT_EQ(ServerClock::shared(), ServerClock::shared());
}

TEST(ExtendedTrust, AddsTheFourRootsThatTheBaseLacks)
{
    EXPECT_EQ(extendedTrustRootNames(), (QStringList{QStringLiteral("ISRG Root X1"), QStringLiteral("ISRG Root X2"),
                                                     QStringLiteral("USERTrust RSA Certification Authority"),
                                                     QStringLiteral("USERTrust ECC Certification Authority")}));

    // The default configuration may already hold some of these roots, so its list is emptied to
    // make the count of four the same on every machine.
    QSslConfiguration empty = QSslConfiguration::defaultConfiguration();
    empty.setCaCertificates({});
    const ExtendedTrust fromEmpty = makeExtendedTrustContext(empty);
    EXPECT_EQ(fromEmpty.rootsAdded, 4);
    const auto cas = fromEmpty.configuration.caCertificates();
    ASSERT_EQ(cas.size(), 4);
    EXPECT_EQ(cas[0].subjectInfo(QSslCertificate::CommonName), QStringList{QStringLiteral("ISRG Root X1")});
    EXPECT_EQ(cas[3].subjectInfo(QSslCertificate::CommonName),
              QStringList{QStringLiteral("USERTrust ECC Certification Authority")});

    // Roots already held are skipped; nothing the base trusted is lost.
    const ExtendedTrust again = makeExtendedTrustContext(fromEmpty.configuration);
    EXPECT_EQ(again.rootsAdded, 0);
    EXPECT_EQ(again.configuration.caCertificates().size(), 4);

    // How many roots are added here depends on the system's own list, so the test compares the sum
    // instead of a fixed number.
    const ExtendedTrust &shared = extendedTrustContext();
    const auto system = QSslConfiguration::defaultConfiguration().caCertificates();
    EXPECT_EQ(shared.configuration.caCertificates().size(), system.size() + shared.rootsAdded);
    EXPECT_EQ(&shared, &extendedTrustContext());
}

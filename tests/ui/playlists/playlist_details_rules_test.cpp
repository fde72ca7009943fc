// The account page's and the connection check's rules by tables: what a
// refresh's outcome leaves to tell, the status label's order (refused, then
// expired, then the provider's word), the four detail values, when a new
// stored login clears a refused one, the body of each stage of the choice;
// the check's times, chips, details, summary with its plural forms, and the
// rows in item order whatever order the results came in. And what a
// language change signals on the playlist pages.

#include "ui/playlists/connection_check_screen.h"
#include "ui/playlists/connection_check_screen_rules.h"
#include "ui/playlists/playlist_details_screen.h"
#include "ui/playlists/playlist_details_screen_rules.h"
#include "ui/playlists/playlist_form_page.h"

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n_bridge.h"
#include "ui/kit/theme.h"

#include "support/scoped_time_zone.h"

#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using namespace std::chrono_literals;

// The tables measure every expiry and age from this fixed moment, so no wall clock enters the
// results. It lies early in a UTC day: a zone six or more hours west still has 5 December at that
// instant, so a test that prints calendar dates must also fix the time zone.
const UtcMicros kRulesNow = utcFromMicros(1'765'000'000'000'000LL); // 2025-12-06 05:46:40 UTC

// These return references, and several tables below keep them as reference members, so each
// catalogue has to outlive the test body that uses it.
const AppLocalizations &rulesEn() { return appLocalizationsFor(AppLanguage::en); }
const AppLocalizations &rulesFr() { return appLocalizationsFor(AppLanguage::fr); }
const AppLocalizations &rulesAr() { return appLocalizationsFor(AppLanguage::ar); }

// Wraps a text in U+2066 (left-to-right isolate) and U+2069 (pop isolate), so digits and units
// keep their order inside Arabic text. Expected strings need these invisible marks as well, or a
// comparison fails although both sides look the same when printed.
QString rulesLtr(const QString &text) { return QStringLiteral("\u2066") + text + QStringLiteral("\u2069"); }

// The base login for the account tables. The defaults give no block, and cases edit one field at a
// time, so a changed result can be put down to that field. The password appears as a key into the
// credential store, not as the secret.
Playlist rulesXtreamWith(std::optional<AccountInfo> account, bool blocked = false)
{
    Playlist p;
    p.id = 7;
    p.kind = PlaylistKind::xtream;
    p.name = QStringLiteral("Harbor");
    p.baseUrl = QStringLiteral("http://panel.example:8080");
    p.username = QStringLiteral("viewer");
    p.passwordRef = QStringLiteral("pw:uid-7");
    p.account = std::move(account);
    p.authBlocked = blocked;
    return p;
}

// An absent status differs from an unfamiliar word, and an absent expiry from a past one, so both
// are optional here. The cases cover each of them.
AccountInfo rulesAccountOf(std::optional<QString> status, std::optional<UtcMicros> expires = std::nullopt)
{
    AccountInfo a;
    a.status = std::move(status);
    a.expDate = expires;
    return a;
}

// Eight outcomes fold into three problems. A blocked login and missing credentials both count as a
// refused login, since both need a new login. The other errors in the table, `notFound` and
// `panel` among them, and a plain `failed()` read as a network problem.
TEST(AccountRules, RefreshOutcomesBecomeTheProblemShown)
{
    const struct {
        AccountRefreshResult result;
        AccountProblem problem;
    } cases[] = {
        {AccountRefreshResult::refreshed(), AccountProblem::none},
        {AccountRefreshResult::loginBlocked(), AccountProblem::loginRefused},
        {AccountRefreshResult::unavailable(RepoErrorKind::authBlocked), AccountProblem::loginRefused},
        {AccountRefreshResult::unavailable(RepoErrorKind::credentialsMissing), AccountProblem::loginRefused},
        {AccountRefreshResult::unavailable(RepoErrorKind::network), AccountProblem::network},
        {AccountRefreshResult::unavailable(RepoErrorKind::notFound), AccountProblem::network},
        {AccountRefreshResult::unavailable(RepoErrorKind::panel), AccountProblem::network},
        {AccountRefreshResult::failed(), AccountProblem::network},
    };
    for (const auto &c : cases)
        EXPECT_EQ(accountProblemOf(c.result), c.problem) << c.result.toString().toStdString();
}

// The cases come in order of precedence. A block or a refused refresh wins over the account's own
// state, then an expiry at or before now or the word "expired" wins, and the provider's status
// comes last. " EXPIRED " must match despite its capitals and spaces, and "Paused" or no status at
// all reads as "Unknown".
TEST(AccountRules, TheStatusLabelGoesRefusedThenExpiredThenTheProvidersWord)
{
    // An hour back and a day ahead stay clear of the boundary. The boundary has its own case,
    // where the expiry equals `kRulesNow` and already counts as passed.
    const auto past = kRulesNow - 1h;
    const auto later = kRulesNow + 24h;
    const struct {
        const char *name;
        Playlist playlist;
        AccountProblem problem;
        QString label;
        QString icon;
        int tone;
        bool expiredNotice;
    } cases[] = {
        {"blocked beats an expired account", rulesXtreamWith(rulesAccountOf(QStringLiteral("Expired"), past), true),
         AccountProblem::none, QStringLiteral("Login refused"), QStringLiteral("keyOff"), Theme::Danger, false},
        {"a refused refresh on an active account", rulesXtreamWith(rulesAccountOf(QStringLiteral("Active"), later)),
         AccountProblem::loginRefused, QStringLiteral("Login refused"), QStringLiteral("keyOff"), Theme::Danger, false},
        {"active with a past expiry", rulesXtreamWith(rulesAccountOf(QStringLiteral("Active"), past)),
         AccountProblem::none, QStringLiteral("Expired"), QStringLiteral("eventBusy"), Theme::Danger, true},
        {"an expiry of exactly now has passed", rulesXtreamWith(rulesAccountOf(QStringLiteral("Active"), kRulesNow)),
         AccountProblem::network, QStringLiteral("Expired"), QStringLiteral("eventBusy"), Theme::Danger, true},
        {"the provider says expired", rulesXtreamWith(rulesAccountOf(QStringLiteral(" EXPIRED "), later)),
         AccountProblem::none, QStringLiteral("Expired"), QStringLiteral("eventBusy"), Theme::Danger, true},
        {"active", rulesXtreamWith(rulesAccountOf(QStringLiteral("Active"), later)), AccountProblem::none,
         QStringLiteral("Active"), QStringLiteral("verified"), Theme::Success, false},
        {"active without an expiry", rulesXtreamWith(rulesAccountOf(QStringLiteral("Active"))), AccountProblem::none,
         QStringLiteral("Active"), QStringLiteral("verified"), Theme::Success, false},
        {"banned", rulesXtreamWith(rulesAccountOf(QStringLiteral("Banned"), later)), AccountProblem::none,
         QStringLiteral("Banned"), QStringLiteral("block"), Theme::Danger, false},
        {"disabled", rulesXtreamWith(rulesAccountOf(QStringLiteral("Disabled"))), AccountProblem::none,
         QStringLiteral("Disabled"), QStringLiteral("doNotDisturb"), Theme::Danger, false},
        {"a word of its own", rulesXtreamWith(rulesAccountOf(QStringLiteral("Paused"))), AccountProblem::none,
         QStringLiteral("Unknown"), QStringLiteral("help"), Theme::Neutral, false},
        {"no status", rulesXtreamWith(rulesAccountOf(std::nullopt)), AccountProblem::none, QStringLiteral("Unknown"),
         QStringLiteral("help"), Theme::Neutral, false},
        {"no account", rulesXtreamWith(std::nullopt), AccountProblem::none, QStringLiteral("Unknown"),
         QStringLiteral("help"), Theme::Neutral, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const AccountStatusView view = accountStatusView(rulesEn(), c.playlist, c.problem, kRulesNow);
        EXPECT_EQ(view.label, c.label);
        EXPECT_EQ(view.icon, c.icon);
        EXPECT_EQ(view.tone, c.tone);
        // The alert flag goes with the danger tone. Refused, expired, banned and disabled raise
        // it, while the neutral "Unknown" does not.
        EXPECT_EQ(view.alert, c.tone == Theme::Danger);
        // The first case has an account that really is past its expiry, yet expects no expired
        // notice, because the refusal comes first here just as it does in the label.
        EXPECT_EQ(accountExpiredShown(c.playlist, c.problem, kRulesNow), c.expiredNotice);
        // The notices follow the same flags, the unreachable one on its own.
        QStringList keys;
        for (const QVariant &v : accountNotices(rulesEn(), c.playlist, c.problem, kRulesNow))
            keys << v.value<AccountNoticeView>().key;
        // The expected keys are derived from the row: refused and expired exclude each other, and
        // the network notice is added after either. The case whose expiry is exactly now also has
        // a network problem, so it expects `account-notice-expired` followed by
        // `account-notice-network`.
        QStringList expected;
        if (c.label == QStringLiteral("Login refused"))
            expected << QStringLiteral("account-notice-refused");
        else if (c.expiredNotice)
            expected << QStringLiteral("account-notice-expired");
        if (c.problem == AccountProblem::network)
            expected << QStringLiteral("account-notice-network");
        EXPECT_EQ(keys, expected);
    }
}

TEST(AccountRules, DetailValuesInTheirIsolates)
{
    // The two dates below are calendar days in the local zone. In a zone at UTC-8 the fixed moment
    // would print as 5 December, so the zone is held at UTC for the whole test.
    test::ScopedTimeZone zone("UTC");
    const auto connections = [](std::optional<qint64> active, std::optional<qint64> max) {
        AccountInfo a;
        a.activeConnections = active;
        a.maxConnections = max;
        return std::optional<AccountInfo>(a);
    };
    // A maximum of 0, a negative one and a missing one all mean no limit, and a missing active
    // count reads as 0. With a limit, the pair sits in one isolate: active missing and maximum
    // 12000 give "0 / 12,000". Without one, just the number is isolated and the translated words
    // follow it, so 1234 of -1 gives "1,234 in use · no limit".
    const struct {
        std::optional<AccountInfo> account;
        const AppLocalizations &l10n;
        QString expected;
    } rows[] = {
        {connections(2, 0), rulesEn(), rulesLtr(QStringLiteral("2")) + QStringLiteral(" in use · no limit")},
        {connections(1, 3), rulesEn(), rulesLtr(QStringLiteral("1 / 3"))},
        {connections(std::nullopt, std::nullopt), rulesEn(),
         rulesLtr(QStringLiteral("0")) + QStringLiteral(" in use · no limit")},
        {connections(1234, -1), rulesEn(), rulesLtr(QStringLiteral("1,234")) + QStringLiteral(" in use · no limit")},
        {connections(std::nullopt, 12000), rulesEn(), rulesLtr(QStringLiteral("0 / 12,000"))},
        {std::nullopt, rulesEn(), rulesLtr(QStringLiteral("0")) + QStringLiteral(" in use · no limit")},
        {connections(2, 0), rulesFr(), rulesLtr(QStringLiteral("2")) + QStringLiteral(" en cours · sans limite")},
        {connections(2, 0), rulesAr(), rulesLtr(QStringLiteral("2")) + QStringLiteral(" قيد الاستخدام · بلا حد")},
        {connections(1, 3), rulesAr(), rulesLtr(QStringLiteral("1 / 3"))},
    };
    for (const auto &r : rows)
        EXPECT_EQ(accountConnectionsValue(r.l10n, r.account), r.expected) << r.expected.toStdString();

    AccountInfo dated;
    dated.expDate = kRulesNow;
    // No 29 February lies between the two dates, so 365 days back lands on the same day of the
    // year before, 6 December 2024.
    dated.createdAt = kRulesNow - 365 * 24h;
    // Dates are wrapped in U+2068 (first strong isolate) instead of the left-to-right isolate used
    // for numbers, because a date may hold month names in the page's own script, which should then
    // set its direction.
    EXPECT_EQ(accountExpiresValue(rulesEn(), dated), QStringLiteral("\u2068Dec 6, 2025\u2069"));
    EXPECT_EQ(accountCreatedValue(rulesEn(), dated), QStringLiteral("\u2068Dec 6, 2024\u2069"));
    EXPECT_TRUE(accountExpiresValue(rulesAr(), dated).contains(QStringLiteral("2025"))) << "ASCII digits in Arabic";
    // A missing expiry is an answer in itself and reads as "Unlimited", also when there is no
    // account at all. A missing creation date just reads as "Not provided".
    const AccountInfo bare;
    EXPECT_EQ(accountExpiresValue(rulesEn(), bare), QStringLiteral("Unlimited"));
    EXPECT_EQ(accountExpiresValue(rulesFr(), std::nullopt), QStringLiteral("Illimité"));
    EXPECT_EQ(accountCreatedValue(rulesEn(), bare), QStringLiteral("Not provided"));

    // The provider's zone text is trimmed before it is shown or judged empty. "  Europe/Paris \n"
    // keeps its name alone, and a value of nothing but spaces and tabs counts as not provided.
    const struct {
        std::optional<QString> zone;
        QString expected;
    } zones[] = {
        {QStringLiteral("  Europe/Paris \n"), rulesLtr(QStringLiteral("Europe/Paris"))},
        {QStringLiteral("UTC"), rulesLtr(QStringLiteral("UTC"))},
        {QStringLiteral(" \t "), QStringLiteral("Not provided")},
        {std::nullopt, QStringLiteral("Not provided")},
    };
    for (const auto &z : zones) {
        AccountInfo a;
        a.serverTimezone = z.zone;
        EXPECT_EQ(accountTimeZoneValue(rulesEn(), a), z.expected);
    }
    // The tiles in their order, with their tones.
    const QVariantList tiles = accountTiles(rulesEn(), dated);
    // The assertion ends the test when the count is wrong, because the lines below index the list
    // directly. `dated` sets no server zone, which is why the last tile reads "Not provided".
    ASSERT_EQ(tiles.size(), 4);
    EXPECT_EQ(tiles[0].value<AccountTileView>().label, QStringLiteral("Expires"));
    EXPECT_EQ(tiles[1].value<AccountTileView>().label, QStringLiteral("Connections"));
    EXPECT_EQ(tiles[2].value<AccountTileView>().label, QStringLiteral("Created"));
    EXPECT_EQ(tiles[3].value<AccountTileView>().label, QStringLiteral("Server time zone"));
    EXPECT_EQ(tiles[3].value<AccountTileView>().value, QStringLiteral("Not provided"));
}

// The account is copied into a new playlist for every view, so after each edit of `a` the view has
// to be built again before it can show the change.
TEST(AccountRules, TrialAndUpdatedLinesOfTheStatusCard)
{
    AccountInfo a = rulesAccountOf(QStringLiteral("Active"));
    a.isTrial = true;
    a.fetchedAt = kRulesNow - 30s;
    AccountStatusView view = accountStatusView(rulesEn(), rulesXtreamWith(a), AccountProblem::none, kRulesNow);
    EXPECT_EQ(view.trial, QStringLiteral("Trial"));
    EXPECT_EQ(view.updated, QStringLiteral("Updated just now"));
    a.isTrial = false;
    // Ages are cut down to whole hours: 90 minutes reads as 1 h, not as 2. The 30 seconds of the
    // first view fall below the smallest age shown as a number and read as "just now".
    a.fetchedAt = kRulesNow - 90min;
    view = accountStatusView(rulesEn(), rulesXtreamWith(a), AccountProblem::none, kRulesNow);
    EXPECT_TRUE(view.trial.isEmpty());
    EXPECT_EQ(view.updated, QStringLiteral("Updated 1 h ago"));
    // Without a fetch time there is no age to tell, and the line is empty instead of counting from
    // some default moment.
    a.fetchedAt.reset();
    EXPECT_TRUE(accountStatusView(rulesEn(), rulesXtreamWith(a), AccountProblem::none, kRulesNow).updated.isEmpty());
}

TEST(AccountRules, ANewStoredLoginClearsARefusal)
{
    // The stored row starts out blocked, because the rule compares a row before and after a
    // change, and a lifted block is one of the changes that clear a refusal.
    const Playlist base = rulesXtreamWith(std::nullopt, true);
    // Each case copies the blocked row and edits one field, which tests the fields one by one.
    // User name, server and password key belong to the login; the playlist's name and its account
    // details do not, and changing them leaves the refusal standing.
    const auto changed = [&](auto edit) {
        Playlist p = base;
        edit(p);
        return p;
    };
    const struct {
        const char *name;
        Playlist after;
        bool clears;
    } cases[] = {
        {"unchanged", base, false},
        {"the block lifted", changed([](Playlist &p) { p.authBlocked = false; }), true},
        {"another user name", changed([](Playlist &p) { p.username = QStringLiteral("other"); }), true},
        {"another server", changed([](Playlist &p) { p.baseUrl = QStringLiteral("http://other.example"); }), true},
        {"another password key", changed([](Playlist &p) { p.passwordRef = QStringLiteral("pw:new"); }), true},
        {"only a new name", changed([](Playlist &p) { p.name = QStringLiteral("Renamed"); }), false},
        {"only a new account", changed([](Playlist &p) { p.account = rulesAccountOf(QStringLiteral("Active")); }),
         false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(accountLoginChangeClears(base, c.after), c.clears) << c.name;
    // The rule has a direction. Going from blocked to unblocked clears a refusal, but the reverse
    // step between the same two rows must not, or a newly set block would wipe out the message
    // that explains it.
    Playlist unblocked = base;
    unblocked.authBlocked = false;
    EXPECT_FALSE(accountLoginChangeClears(unblocked, base)) << "a block that comes back clears nothing";
}

TEST(AccountRules, TheBodyOfEachStageOfThePlaylistChoice)
{
    // This is the same row as the login with nothing but the kind changed, so the last two cases
    // show that the kind alone chooses between the account body and the one for playlists that are
    // not Xtream.
    Playlist m3u = rulesXtreamWith(std::nullopt);
    m3u.kind = PlaylistKind::m3uFile;
    // The stages run from choosing an id to reading its row. No id is loading until the active one
    // is known, then empty. An id is loading until its row is delivered or the watch fails, and a
    // delivery without a playlist means that no such row exists, which is empty and not an error.
    const struct {
        const char *name;
        PlaylistChoiceState state;
        AccountBody body;
    } cases[] = {
        {"the active id not known yet", {}, AccountBody::loading},
        {"no active playlist", {.activeKnown = true}, AccountBody::empty},
        {"an id, its row not read yet", {.idGiven = true, .id = 7}, AccountBody::loading},
        {"the row failed", {.idGiven = true, .id = 7, .watchFailed = true}, AccountBody::failed},
        {"no such row", {.idGiven = true, .id = 7, .watchDelivered = true}, AccountBody::empty},
        {"an Xtream login",
         {.activeKnown = true, .id = 7, .watchDelivered = true, .playlist = rulesXtreamWith(std::nullopt)},
         AccountBody::account},
        {"an M3U file", {.idGiven = true, .id = 7, .watchDelivered = true, .playlist = m3u}, AccountBody::notXtream},
    };
    for (const auto &c : cases)
        EXPECT_EQ(accountBodyFor(c.state), c.body) << c.name;
    // Both widths are inclusive lower bounds: 840 and 416 already give two columns. 415.5 stays at
    // one, so a fractional width is compared as it is; rounding it first would turn it into 416
    // and change the layout.
    EXPECT_FALSE(accountTwoColumns(839));
    EXPECT_TRUE(accountTwoColumns(840));
    EXPECT_FALSE(accountDetailsTwoColumns(415.5));
    EXPECT_TRUE(accountDetailsTwoColumns(416));
}

// ---------------------------------------------------------------------------

CheckStepResult rulesStepOf(CheckItem item, CheckStatus status, std::chrono::milliseconds elapsed = 0ms,
                            std::optional<CheckFailure> failure = std::nullopt,
                            std::optional<CatalogCounts> counts = std::nullopt)
{
    // The server's status code is not among these values. `answeredStep` sets it afterwards, which
    // keeps "no answer" and "answered with an error" apart.
    return {item, status, elapsed, failure, counts};
}

// A failed step whose server answered with `status`.
CheckStepResult answeredStep(CheckFailure failure, int status)
{
    // Every answered step is given as an API step, whatever its failure, since the text under test
    // depends on the status code and not on the item.
    CheckStepResult r = rulesStepOf(CheckItem::api, CheckStatus::failed, 0ms, failure);
    r.httpStatus = status;
    return r;
}

TEST(ConnectionCheckRules, TimesInTenthsOfASecond)
{
    // Milliseconds become tenths of a second with halves going up: 1250 ms is 1.25 s and shows
    // 1.3, 50 ms shows 0.1, while 149 ms stays at 0.1. Rounding can carry, as in 9950 ms to 10.0.
    // A negative time, here -20 ms, is held at 0.0 and shows no minus sign.
    const struct {
        std::chrono::milliseconds elapsed;
        const AppLocalizations &l10n;
        QString expected;
    } rows[] = {
        {1250ms, rulesEn(), rulesLtr(QStringLiteral("1.3 s"))},
        {40ms, rulesEn(), rulesLtr(QStringLiteral("0.0 s"))},
        {50ms, rulesEn(), rulesLtr(QStringLiteral("0.1 s"))},
        {0ms, rulesEn(), rulesLtr(QStringLiteral("0.0 s"))},
        {149ms, rulesEn(), rulesLtr(QStringLiteral("0.1 s"))},
        {9950ms, rulesEn(), rulesLtr(QStringLiteral("10.0 s"))},
        {1234567ms, rulesEn(), rulesLtr(QStringLiteral("1,234.6 s"))},
        {1250ms, rulesFr(), rulesLtr(QStringLiteral("1.3 s"))},
        {1250ms, rulesAr(), rulesLtr(QStringLiteral("1.3 ث"))},
        {-20ms, rulesEn(), rulesLtr(QStringLiteral("0.0 s"))},
    };
    for (const auto &r : rows)
        EXPECT_EQ(checkElapsedText(r.l10n, r.elapsed), r.expected) << r.elapsed.count();
    // A skipped check has no time to show even when it carries one, and a check without a result
    // has none either. A timed-out check keeps its time, which tells how long the server was
    // waited for.
    EXPECT_FALSE(checkTimeText(rulesEn(), rulesStepOf(CheckItem::images, CheckStatus::skipped, 300ms)));
    EXPECT_FALSE(checkTimeText(rulesEn(), std::nullopt));
    EXPECT_EQ(checkTimeText(rulesEn(), rulesStepOf(CheckItem::api, CheckStatus::timedOut, 10'000ms)),
              rulesLtr(QStringLiteral("10.0 s")));
}

TEST(ConnectionCheckRules, EveryDetailText)
{
    // The status is looked at before the failure. A skipped step takes its words from its item, a
    // timeout has one text for all, and a failed step without a reason falls back to "Something
    // went wrong", as `CheckFailure::other` does. A step that succeeded has no detail unless it
    // brings catalog counts, whose three numbers are isolated one by one.
    const struct {
        std::optional<CheckStepResult> result;
        QString expected;
    } rows[] = {
        {std::nullopt, QString()},
        {rulesStepOf(CheckItem::images, CheckStatus::skipped), QStringLiteral("No pictures in this playlist")},
        {rulesStepOf(CheckItem::playlist, CheckStatus::skipped), QStringLiteral("Not needed for a playlist file")},
        {rulesStepOf(CheckItem::api, CheckStatus::skipped), QStringLiteral("Not needed for a playlist file")},
        {rulesStepOf(CheckItem::api, CheckStatus::timedOut), QStringLiteral("No answer in time")},
        {rulesStepOf(CheckItem::internet, CheckStatus::failed, 0ms, CheckFailure::noNetwork),
         QStringLiteral("This device has no network connection")},
        {rulesStepOf(CheckItem::api, CheckStatus::failed, 0ms, CheckFailure::unreachable),
         QStringLiteral("The server could not be reached")},
        {rulesStepOf(CheckItem::api, CheckStatus::failed, 0ms, CheckFailure::loginRefused),
         QStringLiteral("The provider refused the login")},
        {rulesStepOf(CheckItem::api, CheckStatus::failed, 0ms, CheckFailure::loginBlocked),
         QStringLiteral("Change the login to test it again")},
        {rulesStepOf(CheckItem::playlist, CheckStatus::failed, 0ms, CheckFailure::notPlaylist),
         QStringLiteral("The answer is not a playlist")},
        {rulesStepOf(CheckItem::api, CheckStatus::failed, 0ms, CheckFailure::fileUnreadable),
         QStringLiteral("The playlist file cannot be read")},
        {rulesStepOf(CheckItem::catalog, CheckStatus::failed, 0ms, CheckFailure::catalogEmpty),
         QStringLiteral("No channels stored yet")},
        {rulesStepOf(CheckItem::images, CheckStatus::failed, 0ms, CheckFailure::other),
         QStringLiteral("Something went wrong")},
        {rulesStepOf(CheckItem::images, CheckStatus::failed), QStringLiteral("Something went wrong")},
        {rulesStepOf(CheckItem::catalog, CheckStatus::ok, 0ms, std::nullopt, CatalogCounts{12345, 0, 0}),
         rulesLtr(QStringLiteral("12,345")) + QStringLiteral(" channels · ") + rulesLtr(QStringLiteral("0")) +
             QStringLiteral(" movies · ") + rulesLtr(QStringLiteral("0")) + QStringLiteral(" series")},
        {rulesStepOf(CheckItem::internet, CheckStatus::ok), QString()},
        // The server's answer comes before any guess at the failure.
        {answeredStep(CheckFailure::unreachable, 404),
         QStringLiteral("The server answered: not found (") + rulesLtr(QStringLiteral("404")) + QStringLiteral(")")},
        {answeredStep(CheckFailure::notPlaylist, 403), QStringLiteral("The server answered: access refused (") +
                                                           rulesLtr(QStringLiteral("403")) + QStringLiteral(")")},
        {answeredStep(CheckFailure::unreachable, 503),
         QStringLiteral("The server answered: unavailable (") + rulesLtr(QStringLiteral("503")) + QStringLiteral(")")},
        {answeredStep(CheckFailure::unreachable, 500),
         QStringLiteral("The server answered: server error (") + rulesLtr(QStringLiteral("500")) + QStringLiteral(")")},
        {answeredStep(CheckFailure::unreachable, 418), QStringLiteral("The server answered: request refused (") +
                                                           rulesLtr(QStringLiteral("418")) + QStringLiteral(")")},
    };
    // In the last rows a status code replaces the text of the failure. `notPlaylist` with 403
    // reads "access refused" and not "The answer is not a playlist". 418 reads as a refused
    // request, 500 as a server error.
    for (const auto &r : rows)
        EXPECT_EQ(checkDetailText(rulesEn(), r.result), r.expected) << r.expected.toStdString();
    // In the other languages.
    EXPECT_EQ(checkDetailText(rulesFr(), answeredStep(CheckFailure::unreachable, 404)),
              QStringLiteral("Le serveur a répondu : introuvable (") + rulesLtr(QStringLiteral("404")) +
                  QStringLiteral(")"));
    EXPECT_EQ(checkDetailText(rulesAr(), answeredStep(CheckFailure::unreachable, 404)),
              QStringLiteral("ردّ الخادم: غير موجود (") + rulesLtr(QStringLiteral("404")) + QStringLiteral(")"));
}

TEST(ConnectionCheckRules, ChipsAndTonesByStatus)
{
    // Waiting and skipped share the neutral tone, and failed and timed out share the danger tone,
    // so the text and the icon have to tell them apart.
    const struct {
        CheckStatus status;
        QString text;
        QString icon;
        int tone;
    } rows[] = {
        {CheckStatus::pending, QStringLiteral("Waiting"), QStringLiteral("clock"), Theme::Neutral},
        {CheckStatus::running, QStringLiteral("Checking…"), QStringLiteral("moreHoriz"), Theme::Info},
        {CheckStatus::ok, QStringLiteral("OK"), QStringLiteral("checkCircle"), Theme::Success},
        {CheckStatus::failed, QStringLiteral("Failed"), QStringLiteral("error"), Theme::Danger},
        {CheckStatus::timedOut, QStringLiteral("Timed out"), QStringLiteral("timerOff"), Theme::Danger},
        {CheckStatus::skipped, QStringLiteral("Skipped"), QStringLiteral("remove"), Theme::Neutral},
    };
    for (const auto &r : rows) {
        // The face holds the icon and the tone, which do not change with the language. The text
        // comes from a separate call that takes the language.
        const CheckChipFace face = checkChipFace(r.status);
        EXPECT_EQ(checkChipText(rulesEn(), r.status), r.text);
        EXPECT_EQ(face.icon, r.icon);
        EXPECT_EQ(face.tone, r.tone);
        EXPECT_EQ(checkItemTone(r.status), r.tone) << "the badge takes the chip's tone";
    }
}

TEST(ConnectionCheckRules, TheSummaryCountsWhatNeedsAttentionInEachLanguage)
{
    // The result sets grow from one another: five passes, then a timeout on the API, then a failed
    // image check, then a failed catalog. This gives one, two and three problems, with timeouts
    // and failures counted alike.
    CheckResults allOk;
    for (CheckItem item : kCheckItems)
        allOk[item] = rulesStepOf(item, CheckStatus::ok);
    CheckResults oneTimedOut = allOk;
    oneTimedOut[CheckItem::api] = rulesStepOf(CheckItem::api, CheckStatus::timedOut);
    CheckResults twoFailed = oneTimedOut;
    twoFailed[CheckItem::images] = rulesStepOf(CheckItem::images, CheckStatus::failed, 0ms, CheckFailure::unreachable);
    CheckResults threeFailed = twoFailed;
    threeFailed[CheckItem::catalog] = rulesStepOf(CheckItem::catalog, CheckStatus::failed);
    CheckResults skippedAreFine = allOk;
    skippedAreFine[CheckItem::playlist] = rulesStepOf(CheckItem::playlist, CheckStatus::skipped);
    CheckResults four = allOk;
    // With one of the five results gone, the summary must still say "Checking…" although nothing
    // is marked as running. A verdict needs a result for every item, or four passes would read as
    // "Everything looks good".
    four.erase(CheckItem::images);

    // The rows refer to the result sets by reference, so the sets are declared above the table and
    // stay unchanged while it is read. The first row pairs five passes with a running check:
    // running wins over results that are already complete.
    const struct {
        const char *name;
        const CheckResults &results;
        bool running;
        const AppLocalizations &l10n;
        QString title;
        int tone;
        bool toned;
        bool filled;
    } rows[] = {
        {"running", allOk, true, rulesEn(), QStringLiteral("Checking…"), Theme::Info, false, false},
        {"four results", four, false, rulesEn(), QStringLiteral("Checking…"), Theme::Info, false, false},
        {"all good", allOk, false, rulesEn(), QStringLiteral("Everything looks good"), Theme::Success, true, true},
        {"skipped is no failure", skippedAreFine, false, rulesEn(), QStringLiteral("Everything looks good"),
         Theme::Success, true, true},
        {"one timed out", oneTimedOut, false, rulesEn(), QStringLiteral("1 check needs attention"), Theme::Danger, true,
         false},
        {"two", twoFailed, false, rulesEn(), QStringLiteral("2 checks need attention"), Theme::Danger, true, false},
        {"one fr", oneTimedOut, false, rulesFr(), QStringLiteral("1 test demande votre attention"), Theme::Danger, true,
         false},
        {"two fr", twoFailed, false, rulesFr(), QStringLiteral("2 tests demandent votre attention"), Theme::Danger,
         true, false},
        {"one ar", oneTimedOut, false, rulesAr(), QStringLiteral("فحص واحد يحتاج انتباهك"), Theme::Danger, true, false},
        {"two ar", twoFailed, false, rulesAr(), QStringLiteral("فحصان يحتاجان انتباهك"), Theme::Danger, true, false},
        {"three ar", threeFailed, false, rulesAr(), QStringLiteral("3 فحوصات تحتاج انتباهك"), Theme::Danger, true,
         false},
    };
    // Arabic needs its own form for one, for two and for three, and just the last shows a digit.
    // English and French are tested at one and two, where the verb changes too. The success
    // summary alone is filled; while checking it is neither toned nor filled.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const CheckSummaryFace face = checkSummaryFace(r.l10n, r.results, r.running);
        EXPECT_EQ(face.title, r.title);
        EXPECT_EQ(face.tone, r.tone);
        EXPECT_EQ(face.toned, r.toned);
        EXPECT_EQ(face.filled, r.filled);
    }
    EXPECT_EQ(checkFailedCount(threeFailed), 3);
    // Both limits belong to the wider layout: 568 puts the button in line and 567.5 does not, and
    // the time moves in line at 600 but not at 599.
    EXPECT_FALSE(checkButtonInline(567.5));
    EXPECT_TRUE(checkButtonInline(568));
    EXPECT_FALSE(checkTimeInline(599));
    EXPECT_TRUE(checkTimeInline(600));
}

TEST(ConnectionCheckRules, RowsStayInItemOrderWhateverTheFinishingOrder)
{
    // Results are put in with the images first, and three of the five items have none. The rows
    // must come out in the fixed item order and fill the gaps themselves.
    CheckResults results;
    results[CheckItem::images] = rulesStepOf(CheckItem::images, CheckStatus::skipped, 5ms);
    results[CheckItem::api] = rulesStepOf(CheckItem::api, CheckStatus::ok, 1250ms);
    const QVariantList running = checkRows(rulesEn(), results, true);
    ASSERT_EQ(running.size(), 5);
    const QStringList items{QStringLiteral("internet"), QStringLiteral("api"), QStringLiteral("playlist"),
                            QStringLiteral("catalog"), QStringLiteral("images")};
    const QStringList labels{QStringLiteral("Internet"), QStringLiteral("Provider API"), QStringLiteral("Playlist"),
                             QStringLiteral("Catalog"), QStringLiteral("Images")};
    // While a check runs, each item without a result shows as running, not just the next one, so
    // internet, playlist and catalog all read "running" here.
    const QStringList statuses{QStringLiteral("running"), QStringLiteral("ok"), QStringLiteral("running"),
                               QStringLiteral("running"), QStringLiteral("skipped")};
    for (int i = 0; i < 5; ++i) {
        const CheckRowView row = running[i].value<CheckRowView>();
        EXPECT_EQ(row.item, items[i]);
        EXPECT_EQ(row.label, labels[i]);
        EXPECT_EQ(row.status, statuses[i]);
    }
    EXPECT_EQ(running[1].value<CheckRowView>().time, rulesLtr(QStringLiteral("1.3 s")));
    EXPECT_TRUE(running[4].value<CheckRowView>().time.isEmpty()) << "a skipped check shows no time";
    EXPECT_TRUE(running[0].value<CheckRowView>().time.isEmpty());
    // The same gaps read as "Waiting" when no check runs. The flag, not the results, makes the
    // difference between the two.
    const QVariantList waiting = checkRows(rulesEn(), {}, false);
    for (const QVariant &v : waiting)
        EXPECT_EQ(v.value<CheckRowView>().chipText, QStringLiteral("Waiting"));
}

// A language change re-evaluates a page's texts through their own notify
// signal; the page's location signal stays for a new location or id.
TEST(PlaylistPages, ALanguageChangeNotifiesTheTextsAndLeavesTheLocationAlone)
{
    // The three pages live through the whole table and the check page appears in two rows, so each
    // round has to leave its page as it found it.
    PlaylistDetailsPage account;
    ConnectionCheckPage check;
    PlaylistFormPage form;
    const struct {
        const char *name;
        ScreenPage *page;
        const char *property;
    } cases[] = {
        {"account labels", &account, "labels"},       {"check title", &check, "title"},
        {"check run again", &check, "runAgainLabel"}, {"form labels", &form, "labels"},
        {"form guide note", &form, "guideNote"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        L10nTexts arabic(AppLanguage::ar, nullptr);
        const QMetaObject *meta = c.page->metaObject();
        // The property is looked up by name. For a name the page does not have, the lookup yields
        // an invalid property without a notify signal, and the assertion below ends the test
        // before the spy is built on it.
        const QMetaProperty property = meta->property(meta->indexOfProperty(c.property));
        ASSERT_TRUE(property.hasNotifySignal());
        QSignalSpy texts(c.page, property.notifySignal());
        QSignalSpy location(c.page, &ScreenPage::pageChanged);
        // This value, read before the Arabic texts are set, is what the later comparison needs: a
        // signal alone would not show that the text really changed.
        const QVariant english = property.read(c.page);
        c.page->setTexts(&arabic);
        EXPECT_NE(property.read(c.page), english);
        EXPECT_GE(texts.count(), 1);
        EXPECT_EQ(location.count(), 0);
        // `arabic` is destroyed at the end of this round while the page lives on, so the page has
        // to let go of the pointer first. This also brings the check page back to its starting
        // texts for its second row.
        c.page->setTexts(nullptr);
    }
}

} // namespace
} // namespace torvel

// The player's centred overlay, its notices and the texts they carry, as
// tables over scripted snapshots in the three languages.

#include "ui/player/player_overlays.h"

#include "frame/l10n/l10n.h"

#include "ui/support/localizations.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using namespace std::chrono_literals;

using test::ar;
using test::en;
using test::fr;

// The title can be replaced or left out, but the tests here use the default, which the loading
// panel then shows.
PlayableMedia overlayFilm(std::optional<QString> title = QStringLiteral("The Film"))
{
    return PlayableMedia({.url = QStringLiteral("http://127.0.0.1/f.mp4"),
                          .kind = MediaKind::movie,
                          .playlistId = 1,
                          .itemKey = ItemKey::fromValidText(QStringLiteral("x:1")),
                          .title = title});
}

// Builds the snapshot of a state the way the cases need it: idle has no media, the other states
// have the film. A failure is added on request, so an error without details can be made too.
PlayerSnapshot snap(PlayerState state, std::optional<PlayerFailureKind> failure = std::nullopt)
{
    PlayerSnapshot s;
    s.state = state;
    if (state != PlayerState::idle)
        s.media = overlayFilm();
    // The raw text is a marker. The card test looks for it to prove that engine messages do not
    // reach the viewer.
    if (failure)
        s.failure = PlayerFailure{*failure, QStringLiteral("raw engine text")};
    return s;
}

// Labels in their order on the card, so a comparison also checks which button comes first.
QStringList labels(const QList<NoticeAction> &actions)
{
    QStringList out;
    for (const auto &a : actions)
        out << a.label;
    return out;
}

TEST(PlayerOverlaysTest, TheStateOverlayByStateFailureAndReconnect)
{
    using K = PlayerFailureKind;
    using S = PlayerState;
    struct Case {
        const char *name;
        StateInputs in;
        QString key; // "" for a panel, "ring", or nothing at all ("-")
        QString title;
        QString message;
        QStringList actions;
        // Panels and rings have no buttons, so their rows keep the -1, which is not compared for
        // them.
        int focus = -1;
    };
    const QString retryBack[] = {QStringLiteral("Retry"), QStringLiteral("Back")};
    // The inputs are filled by position: the snapshot, the title of the last request, the
    // reconnect attempt, then the connection limit. A new field in the middle of StateInputs would
    // shift the numbers in these rows without changing their look.
    const Case cases[] = {
        {"drm", {snap(S::error, K::drm)}, "player-error", "Protected stream", "DRM: not supported", {"Back"}, 0},
        {"limit of 2",
         {snap(S::error, K::connectionLimit), {}, 0, 2},
         "player-error",
         "Playback stopped",
         "Connection limit reached (\u20662\u2069 of \u20662\u2069 in use)",
         {retryBack[0], retryBack[1]},
         0},
        {"limit unknown",
         {snap(S::error, K::connectionLimit), {}, 0, 0},
         "player-error",
         "Playback stopped",
         "Connection limit reached. Stop playback on another device and try again.",
         {retryBack[0], retryBack[1]},
         0},
        {"network",
         {snap(S::error, K::network)},
         "player-error",
         "Playback stopped",
         "The stream stopped and could not reconnect.",
         {retryBack[0], retryBack[1]},
         0},
        {"decoder",
         {snap(S::error, K::decoder)},
         "player-error",
         "Playback stopped",
         "This video could not be decoded on this device.",
         {retryBack[0], retryBack[1]},
         0},
        {"no details",
         {snap(S::error)},
         "player-error",
         "Playback stopped",
         "Playback failed.",
         {retryBack[0], retryBack[1]},
         0},
        {"idle",
         {snap(S::idle)},
         "player-idle",
         "Nothing is playing",
         "Pick a channel, a movie or an episode to start watching.",
         {"Back"},
         0},
        {"opening", {snap(S::opening)}, "", "The Film", "Loading…", {}},
        {"reconnect 2 while opening",
         {snap(S::opening), {}, 2},
         "",
         "The Film",
         "Reconnecting (\u20662\u2069 of \u20663\u2069)",
         {}},
        {"reconnect 1 while playing",
         {snap(S::playing), {}, 1},
         "",
         "The Film",
         "Reconnecting (\u20661\u2069 of \u20663\u2069)",
         {}},
        {"buffering", {snap(S::buffering)}, "ring", "", "", {}},
        {"playing", {snap(S::playing)}, "-", "", "", {}},
        {"paused", {snap(S::paused)}, "-", "", "", {}},
        {"ended", {snap(S::ended)}, "-", "", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The overlay is one of four things: nothing, the buffering ring, a message panel or a
        // prompt card. Each branch first checks which one it holds, so a wrong kind fails before
        // its texts are read.
        const PlayerStateOverlay o = playerStateOverlay(c.in, en);
        if (c.key == u"-") {
            EXPECT_TRUE(std::holds_alternative<std::monostate>(o));
        } else if (c.key == u"ring") {
            EXPECT_TRUE(std::holds_alternative<BufferingRing>(o));
        } else if (c.key.isEmpty()) {
            const auto *panel = std::get_if<PlayerMessagePanel>(&o);
            // An ASSERT, because the pointer is used right after it and is null when the overlay
            // is of another kind.
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->title, c.title);
            EXPECT_EQ(panel->message, c.message);
        } else {
            const auto *card = std::get_if<PlayerPromptCard>(&o);
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->key, c.key);
            EXPECT_EQ(card->title, c.title);
            EXPECT_EQ(card->message, c.message);
            EXPECT_EQ(labels(card->actions), c.actions);
            // The focus is an index into the actions just compared, so 0 means Retry on most error
            // cards and Back on the protected stream card.
            EXPECT_EQ(card->focusIndex(), c.focus);
            // Of the cards here, those for errors are marked as danger; the idle card is not.
            EXPECT_EQ(card->danger, c.key == u"player-error");
            EXPECT_FALSE(card->itemLine); // failure cards name no item
            EXPECT_FALSE(card->message->contains(u"raw engine text"));
        }
    }
    // The loading panel names the page's last request when the snapshot has no media.
    StateInputs opening{snap(S::opening), QStringLiteral("Earlier")};
    // snap gives the film to any state but idle, so it has to be removed for the title of the
    // request to show. With media present that title would lose to the film.
    opening.snapshot.media.reset();
    EXPECT_EQ(std::get<PlayerMessagePanel>(playerStateOverlay(opening, en)).title, u"Earlier");
}

TEST(PlayerOverlaysTest, PromptsResumeSleepAndTheNextEpisodeNeverWhileDown)
{
    // 3725 s is 1 hour, 2 minutes and 5 seconds, hence 1:02:05 in the message and on the button.
    PromptInputs resume;
    resume.resume = ResumePrompt{3725s, QStringLiteral("The Film")};
    const auto card = playerPrompt(resume, en);
    // An ASSERT, because the lines below dereference the card.
    ASSERT_TRUE(card);
    EXPECT_EQ(card->key, u"player-resume");
    EXPECT_EQ(card->itemLine, u"The Film");
    // The position sits inside direction isolates, written out here, so that it keeps its order in
    // the Arabic label too.
    const QString p = QStringLiteral("\u20661:02:05\u2069");
    EXPECT_EQ(card->message, QStringLiteral("Continue from ") + p + QStringLiteral(" or start over."));
    EXPECT_EQ(labels(card->actions), (QStringList{QStringLiteral("Resume from ") + p, QStringLiteral("Start over")}));
    EXPECT_EQ(card->focusIndex(), 0);
    EXPECT_EQ(playerPrompt(resume, fr)->actions[0].label, QStringLiteral("Reprendre à ") + p);
    EXPECT_EQ(playerPrompt(resume, ar)->actions[0].label, QStringLiteral("متابعة من ") + p);

    // The resume prompt wins over the sleep pause, the sleep pause over the offer.
    PromptInputs all = resume;
    // All three reasons are set at once and then taken away from the strongest down, so each step
    // shows which prompt was waiting behind the one before.
    all.sleepPaused = true;
    // The last value is the seconds that remain. It appears twice on the card, as the countdown
    // and inside the message.
    all.next = PromptInputs::NextOffer{QStringLiteral("E2"), QStringLiteral("S1 E2"), 7};
    EXPECT_EQ(playerPrompt(all, en)->key, u"player-resume");
    all.resume.reset();
    const auto sleep = playerPrompt(all, en);
    EXPECT_EQ(sleep->key, u"player-sleep");
    EXPECT_EQ(labels(sleep->actions), (QStringList{QStringLiteral("Continue watching"), QStringLiteral("Stop")}));
    all.sleepPaused = false;
    const auto next = playerPrompt(all, en);
    EXPECT_EQ(next->key, u"player-next-episode");
    EXPECT_EQ(next->countdown, 7);
    EXPECT_EQ(next->message, u"S1 E2 · Starts in 7 s");
    EXPECT_EQ(labels(next->actions), (QStringList{QStringLiteral("Play now"), QStringLiteral("Cancel")}));

    // Without a secondary text only the countdown; without a countdown one action.
    PromptInputs bare;
    // A text of blanks counts as no text. The message then starts with the countdown and has no
    // separator in front of it.
    bare.next = PromptInputs::NextOffer{QStringLiteral("E2"), QStringLiteral("  "), 3};
    EXPECT_EQ(playerPrompt(bare, en)->message, u"Starts in 3 s");
    // With no seconds left to show and a blank text there is nothing to say, so the message is
    // missing and not an empty string. The two buttons also become one, as there is no countdown
    // to cancel.
    bare.next->remaining.reset();
    const auto waiting = playerPrompt(bare, en);
    EXPECT_FALSE(waiting->message);
    EXPECT_FALSE(waiting->countdown);
    EXPECT_EQ(labels(waiting->actions), QStringList{QStringLiteral("Play next episode")});

    // No prompt while playback is down.
    resume.playbackDown = true;
    // By now this input holds a resume prompt and the other one the offer of the next episode, so
    // two kinds of prompt are shown to stay away.
    EXPECT_FALSE(playerPrompt(resume, en));
    all.playbackDown = true;
    EXPECT_FALSE(playerPrompt(all, en));
}

TEST(PlayerOverlaysTest, FocusGoesToTheFirstPrimaryElseTheFirstAction)
{
    PlayerPromptCard c;
    // With no actions there is no valid index, so -1 tells the caller to focus nothing.
    EXPECT_EQ(c.focusIndex(), -1);
    // The primary action stands second on purpose: a rule that took the first action would give 0
    // here.
    c.actions = {{QStringLiteral("a"), {}, false, OverlayAction::back},
                 {QStringLiteral("b"), {}, true, OverlayAction::retry}};
    EXPECT_EQ(c.focusIndex(), 1);
    // With no primary left the first action gets the focus, so a card with buttons has a place to
    // start from.
    c.actions[1].primary = false;
    EXPECT_EQ(c.focusIndex(), 0);
}

TEST(PlayerOverlaysTest, PositionsReconnectsAndFailureTextsInEachLanguage)
{
    struct Pos {
        Duration d;
        const char *text;
    };
    // Minutes have no leading zero until hours appear: 65 s is 1:05, but 3725 s is 1:02:05. The
    // pair 3599 and 3600 sits on either side of that change. A negative position shows as 0:00,
    // and 36061 s gives hours of two digits.
    for (const Pos &p : {Pos{0s, "0:00"}, Pos{65s, "1:05"}, Pos{3599s, "59:59"}, Pos{3600s, "1:00:00"},
                         Pos{3725s, "1:02:05"}, Pos{-5s, "0:00"}, Pos{36000s + 61s, "10:01:01"}})
        EXPECT_EQ(formatPlaybackPosition(p.d), QString::fromLatin1(p.text)) << p.text;
    // The attempt is passed in, while the total of 3 is supplied by the function itself.
    EXPECT_EQ(reconnectingText(2, fr), u"Reconnexion (\u20662\u2069 sur \u20663\u2069)");
    EXPECT_EQ(reconnectingText(2, ar), u"جارٍ إعادة الاتصال (\u20662\u2069 من \u20663\u2069)");
    const PlayerFailure limit{PlayerFailureKind::connectionLimit, {}};
    // The limit fills both places of the text: at a limit of 2, two of two are in use. The overlay
    // table above covers a limit of 0, which gives the text without numbers.
    EXPECT_EQ(failureMessage(limit, 2, fr),
              u"Limite de connexions atteinte (\u20662\u2069 sur \u20662\u2069 utilisées)");
    EXPECT_EQ(failureMessage(limit, 2, ar),
              u"تم بلوغ الحد الأقصى للاتصالات (\u20662\u2069 من \u20662\u2069 قيد الاستخدام)");
    // Without a failure the general text is used, and the limit beside it has no effect.
    EXPECT_EQ(failureMessage(std::nullopt, 2, fr), u"La lecture a échoué.");
    // std::get throws when the overlay is of another kind, so this also checks that the failure
    // gives a card.
    const auto drm =
        std::get<PlayerPromptCard>(playerStateOverlay({snap(PlayerState::error, PlayerFailureKind::drm)}, ar));
    EXPECT_EQ(drm.title, u"بث محمي");
    EXPECT_EQ(drm.message, u"DRM: غير مدعوم");
}

TEST(PlayerOverlaysTest, NoticesTheirTextsActionsAndWhichOneWins)
{
    using T = EngineNotice::Type;
    // The two modes are the one in use and the one to go to. The texts name the second, Software
    // here.
    const auto offer =
        decoderNoticeCard(EngineNotice{T::stepDownOffered, DecoderMode::automatic, DecoderMode::software}, en);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->key, u"player-notice");
    EXPECT_EQ(offer->message, u"Sound but no picture? Try Software decoding.");
    EXPECT_EQ(labels(offer->actions), (QStringList{QStringLiteral("Use Software"), QStringLiteral("Dismiss")}));
    // The first button must carry useMode and be primary, as it gets the focus and makes the
    // switch.
    EXPECT_EQ(offer->actions[0].action, OverlayAction::useMode);
    EXPECT_TRUE(offer->actions[0].primary);
    EXPECT_EQ(decoderNoticeCard(EngineNotice{T::stepDownOffered, DecoderMode::automatic, DecoderMode::software}, fr)
                  ->actions[0]
                  .label,
              u"Utiliser Logiciel");

    const auto stepped =
        decoderNoticeCard(EngineNotice{T::decoderSteppedDown, DecoderMode::performance, DecoderMode::automatic}, en);
    // The step down has already happened, so there is nothing to accept and Dismiss is the one
    // button. The automatic mode is called Default in the texts.
    EXPECT_EQ(stepped->message, u"Playback failed to start twice, so Default decoding is now used.");
    EXPECT_EQ(labels(stepped->actions), QStringList{QStringLiteral("Dismiss")});
    EXPECT_EQ(decoderNoticeCard(EngineNotice{T::decoderSteppedDown, DecoderMode::automatic, DecoderMode::software}, ar)
                  ->message,
              u"فشل بدء التشغيل مرتين، لذا يُستخدم الآن فك الترميز البرمجي.");
    // No modes are given here, yet the text names Performance: it comes from the type of the
    // notice.
    EXPECT_EQ(decoderNoticeCard(EngineNotice{T::performanceSuggested, {}, {}}, en)->message,
              u"This video is larger than 1080p and is dropping frames. Performance decoding may help.");
    EXPECT_FALSE(decoderNoticeCard(std::nullopt, en));

    // The flag says whether a decoder notice is present at the same time. It is false here, so the
    // card may be shown.
    const auto seek = extraNoticeCard(PlayerExtraNotice::seekFailed, false, en);
    EXPECT_EQ(seek->key, u"player-extra-notice");
    EXPECT_EQ(seek->message, u"Could not jump there. Try again.");
    EXPECT_EQ(labels(seek->actions), QStringList{QStringLiteral("Dismiss")});
    // Dismiss is not primary, but as the first action it still gets the focus through the fallback
    // of focusIndex.
    EXPECT_FALSE(seek->actions[0].primary);
    EXPECT_EQ(extraNoticeCard(PlayerExtraNotice::bitmapSubsInPerformance, false, fr)->message,
              u"Les sous-titres en image ne sont pas disponibles en mode Performance");
    const auto start = extraNoticeCard(PlayerExtraNotice::startPositionUnavailable, false, ar);
    EXPECT_EQ(start->message, u"لا يمكن استئناف هذا البث من موضعك، لذا يبدأ من البداية. موضعك محفوظ.");
    EXPECT_EQ(start->actions.size(), 1);
    // The decoder notice wins: a seek failure beside it raises no card.
    EXPECT_FALSE(extraNoticeCard(PlayerExtraNotice::seekFailed, true, en));
    // With no notice there is no card, even when no decoder notice stands in the way.
    EXPECT_FALSE(extraNoticeCard(std::nullopt, false, en));
}

} // namespace
} // namespace torvel

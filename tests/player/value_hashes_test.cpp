// The engine's and the player's values hash as they compare: equal values
// hash alike, and a change of any one compared field changes the hash.

#include "player/player_controller.h"
#include "player/player_engine.h"
#include "player/player_presence.h"
#include "player/resume_decision.h"
#include "player/sleep_timer.h"
#include "player/stream_stats.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>

using namespace torvel;
using namespace std::chrono_literals;

namespace {

// Each change alters one field of `base`.
template <typename T>
void expectHashFollowsEquality(const T &base, const std::vector<std::function<void(T &)>> &changes)
{
    // Both hashes take the same seed, since hashes made with different seeds cannot be compared.
    const T copy = base;
    EXPECT_EQ(copy, base);
    EXPECT_EQ(qHash(copy, 7), qHash(base, 7));
    QSet<T> set{base};
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        // Each change starts again from the base, not from the previous result. The changes must
        // therefore also differ from one another, or the set would hold fewer values at the end.
        T changed = base;
        changes[i](changed);
        // A change that leaves the value equal would make the hash check below meaningless, so
        // this one stops the helper. The return leaves only the helper; the calling test goes on
        // with its next type.
        ASSERT_NE(changed, base);
        // Stricter than a QSet needs: unequal values may share a hash by the general contract, but
        // here a shared one would point to a field left out of it.
        EXPECT_NE(qHash(changed, 7), qHash(base, 7));
        EXPECT_FALSE(set.contains(changed));
        set.insert(changed);
    }
    // The base and one value per change: five changes leave six values.
    EXPECT_EQ(set.size(), qsizetype(changes.size() + 1));
    EXPECT_TRUE(set.contains(copy));
}

// The address and the item key are fixed, so two films differ by their title alone.
PlayableMedia film(const char *title)
{
    return PlayableMedia({.url = QStringLiteral("http://127.0.0.1/movie/1.mp4"),
                          .kind = MediaKind::movie,
                          .itemKey = ItemKey::fromValidText(QStringLiteral("p:1")),
                          .title = QString::fromLatin1(title)});
}

// Values are given by position, so their order must follow the fields of PlayerTrack: id, type,
// title, language, codec, channels, default flag.
PlayerTrack track(const char *id)
{
    return {QString::fromLatin1(id),
            PlayerTrackType::audio,
            QStringLiteral("Main"),
            QStringLiteral("eng"),
            QStringLiteral("aac"),
            2,
            false};
}

// Nothing finds the fields by itself. When a type gains a compared field, add a change for it to
// the list of that type, or a hash that ignores it goes unnoticed.
TEST(ValueHashesTest, EachComparedFieldCountsInTheHash)
{
    expectHashFollowsEquality<DecoderConfig>(
        {std::nullopt, QStringLiteral("auto-safe"), 1920, 1080, true},
        {[](auto &v) { v.vo = QStringLiteral("gpu"); }, [](auto &v) { v.hwdec = QStringLiteral("no"); },
         [](auto &v) { v.width = std::nullopt; }, [](auto &v) { v.height = 720; }, [](auto &v) { v.hw = false; }});
    // The buffer goes from 64 MiB to 32 MiB. Swapping the two protocols keeps the same members, so
    // this also shows that their order counts in equality and in the hash.
    expectHashFollowsEquality<PlayerEngineConfig>({67108864, {QStringLiteral("http"), QStringLiteral("https")}, false},
                                                  {[](auto &v) { v.bufferSize = 33554432; },
                                                   [](auto &v) { v.protocols.swapItemsAt(0, 1); },
                                                   [](auto &v) { v.lowRam = true; }});
    // Fields not set here keep their defaults. The changes to failure, reconnect, maxConnections
    // and mode below must pick something other than those defaults, or the helper stops at its
    // inequality check.
    PlayerEngineSnapshot snapshot;
    snapshot.state = PlayerState::playing;
    snapshot.media = film("A");
    snapshot.position = 5s;
    snapshot.duration = 100s;
    snapshot.videoWidth = 1920;
    snapshot.videoHeight = 1080;
    snapshot.hasVideo = true;
    expectHashFollowsEquality<PlayerEngineSnapshot>(
        snapshot,
        {[](auto &v) { v.state = PlayerState::paused; }, [](auto &v) { v.media = film("B"); },
         [](auto &v) { v.position = 6s; }, [](auto &v) { v.duration = std::nullopt; },
         [](auto &v) {
             v.failure = PlayerFailure{PlayerFailureKind::network, {}};
         },
         [](auto &v) { v.reconnect = 1; }, [](auto &v) { v.maxConnections = 2; }, [](auto &v) { v.videoWidth = 1280; },
         [](auto &v) { v.videoHeight = 1088; }, // only the height: a different value
         [](auto &v) { v.hasVideo = false; }, [](auto &v) { v.mode = DecoderMode::software; }});
    // The last change puts a default-built failure where there was none: having a failure without
    // details is not the same value as having no failure.
    expectHashFollowsEquality<PlayerSnapshot>(
        {PlayerState::playing, film("A"), 5s, 100s, false, std::nullopt},
        {[](auto &v) { v.state = PlayerState::error; }, [](auto &v) { v.media = std::nullopt; },
         [](auto &v) { v.position = 0s; }, [](auto &v) { v.duration = 99s; }, [](auto &v) { v.fullScreen = true; },
         [](auto &v) { v.failure = PlayerFailure{}; }});
    // Removing the message counts as a change too, so an absent text must hash apart from
    // "protected".
    expectHashFollowsEquality<PlayerFailure>(
        {PlayerFailureKind::drm, QStringLiteral("protected")},
        {[](auto &v) { v.kind = PlayerFailureKind::decoder; }, [](auto &v) { v.message = std::nullopt; }});
    expectHashFollowsEquality<ResumeStartAt>({31s}, {[](auto &v) { v.position = 32s; }});
    expectHashFollowsEquality<ResumeAsk>({31s}, {[](auto &v) { v.position = 1us; }});
    // minutes and minutesLeft both start at 15 and change one at a time, so a hash that skipped
    // either would be caught. addSecs returns a new time, hence the assignment.
    expectHashFollowsEquality<SleepTimerState>({15, QDateTime::fromMSecsSinceEpoch(1765000000000, Qt::UTC), 15},
                                               {[](auto &v) { v.minutes = 30; },
                                                [](auto &v) { v.endsAt = v.endsAt->addSecs(1); },
                                                [](auto &v) { v.minutesLeft = 14; }});
    expectHashFollowsEquality<PlayerTrack>(
        track("1"), {[](auto &v) { v.id = QStringLiteral("2"); }, [](auto &v) { v.type = PlayerTrackType::subtitle; },
                     [](auto &v) { v.title = std::nullopt; }, [](auto &v) { v.language = QStringLiteral("fra"); },
                     [](auto &v) { v.codec = QStringLiteral("ac3"); }, [](auto &v) { v.channels = 6; },
                     [](auto &v) { v.isDefault = true; }});
    // The order of the audio tracks counts, as does the whole subtitle list. The selected subtitle
    // "no" is a text like any other and differs from no selection at all.
    expectHashFollowsEquality<PlayerTracks>(
        {{track("1"), track("2")}, {}, QStringLiteral("1"), QStringLiteral("no")},
        {[](auto &v) { v.audio.swapItemsAt(0, 1); }, [](auto &v) { v.subtitles = {track("3")}; },
         [](auto &v) { v.selectedAudio = QStringLiteral("2"); }, [](auto &v) { v.selectedSubtitle = std::nullopt; }});
    expectHashFollowsEquality<SubtitleStyle>({SubtitleFit::contain, SubSize::medium, SubBackground::translucent},
                                             {[](auto &v) { v.fit = SubtitleFit::cover; },
                                              [](auto &v) { v.size = SubSize::large; },
                                              [](auto &v) { v.background = SubBackground::none; }});
    // Neighbouring values such as 4500 and 4501 must hash apart, and so must a named hwdec and an
    // absent one.
    expectHashFollowsEquality<StreamStats>(
        {DecoderMode::automatic, QStringLiteral("h264"), QStringLiteral("vaapi"), 1920, 1080, 25.0,
         QStringLiteral("aac"), 2, 4500},
        {[](auto &v) { v.decoderMode = DecoderMode::software; }, [](auto &v) { v.videoCodec = QStringLiteral("hevc"); },
         [](auto &v) { v.hwdec = std::nullopt; }, [](auto &v) { v.width = 1280; }, [](auto &v) { v.height = 720; },
         [](auto &v) { v.fps = 50.0; }, [](auto &v) { v.audioCodec = QStringLiteral("ac3"); },
         [](auto &v) { v.audioChannels = 6; }, [](auto &v) { v.bitrateKbps = 4501; }});
}

TEST(ValueHashesTest, StepNoticesHashTheirKindAndModesAndSuggestionsAllHashAlike)
{
    using N = EngineNotice;
    // These two carry the same modes and differ only in their type, which must be enough to tell
    // them apart.
    const N stepped{N::Type::decoderSteppedDown, DecoderMode::automatic, DecoderMode::software};
    const N offered{N::Type::stepDownOffered, DecoderMode::automatic, DecoderMode::software};
    expectHashFollowsEquality<N>(stepped, {[](auto &v) { v.type = N::Type::stepDownOffered; },
                                           [](auto &v) { v.from = DecoderMode::performance; },
                                           [](auto &v) { v.to = DecoderMode::automatic; }});
    EXPECT_NE(qHash(stepped), qHash(offered));
    // For a performance suggestion the modes are left out of equality. These two differ in both
    // modes and still compare equal, so they must hash alike, or a set could hold both.
    const N suggested{N::Type::performanceSuggested, DecoderMode::automatic, DecoderMode::automatic};
    const N other{N::Type::performanceSuggested, DecoderMode::software, DecoderMode::performance};
    EXPECT_EQ(suggested, other);
    EXPECT_EQ(qHash(suggested, 3), qHash(other, 3));
    // Four notices go in and three remain, as the two suggestions merge. The extra parentheses
    // keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((QSet<N>{suggested, other, stepped, offered}.size()), 3);
}

} // namespace

// The tracks from libmpv's track-list node, over hand-built node trees.

#include "player/mpv_player.h"

#include <mpv/client.h>

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace torvel;

namespace torvel {
// GoogleTest calls this to print a value when a comparison fails. It finds the overload by
// argument-dependent lookup, so the function has to stay in the namespace of MpvTracks and be
// declared ahead of the comparison that uses it.
void PrintTo(const MpvTracks &tracks, std::ostream *os)
{
    *os << "{audio:";
    for (const auto &t : tracks.audio)
        *os << ' ' << t.toString().toStdString();
    *os << "; subtitles:";
    for (const auto &t : tracks.subtitles)
        *os << ' ' << t.toString().toStdString();
    *os << "; video: " << tracks.hasVideo << '}';
}
} // namespace torvel

namespace {

// Builds mpv_node trees and owns their storage.
class Nodes {
public:
    // The node points at a copy held in strings_, because u.string is a plain char pointer that
    // can't take the const text directly. Valid as long as this Nodes object lives.
    mpv_node text(const char *value)
    {
        mpv_node n{};
        n.format = MPV_FORMAT_STRING;
        n.u.string = keep(value);
        return n;
    }
    mpv_node integer(int64_t value)
    {
        mpv_node n{};
        n.format = MPV_FORMAT_INT64;
        n.u.int64 = value;
        return n;
    }
    // libmpv carries a flag as an int, so the bool is written out as 1 or 0.
    mpv_node flag(bool value)
    {
        mpv_node n{};
        n.format = MPV_FORMAT_FLAG;
        n.u.flag = value ? 1 : 0;
        return n;
    }
    mpv_node real(double value)
    {
        mpv_node n{};
        n.format = MPV_FORMAT_DOUBLE;
        n.u.double_ = value;
        return n;
    }
    // Keys and values go into two parallel vectors, where index i of one belongs to index i of the
    // other. Nested maps and arrays are built first, as arguments, so copying their nodes here
    // copies only the pointer to a list already stored.
    mpv_node map(std::initializer_list<std::pair<const char *, mpv_node>> entries)
    {
        // Both references stay good while keep() runs in the loop, since that call grows strings_
        // and neither of these deques.
        auto &values = values_.emplace_back();
        auto &keys = keys_.emplace_back();
        for (const auto &[key, value] : entries) {
            keys.push_back(keep(key));
            values.push_back(value);
        }
        // Has to come after the loop: a push_back may move a vector's buffer, and list() stores
        // the bare data() pointers.
        return list(MPV_FORMAT_NODE_MAP, values, keys.data());
    }
    mpv_node array(std::initializer_list<mpv_node> items)
    {
        // Items keep the order they are written in. An empty list gives a node with num 0, and
        // keys is null because array entries have no names.
        auto &values = values_.emplace_back(items);
        return list(MPV_FORMAT_NODE_ARRAY, values, nullptr);
    }

private:
    // Returns a pointer into the stored string. A short string may hold its characters inside the
    // object itself, so this works only because the deque leaves its elements in place.
    char *keep(const char *value) { return strings_.emplace_back(value).data(); }
    mpv_node list(mpv_format format, std::vector<mpv_node> &values, char **keys)
    {
        auto &l = lists_.emplace_back();
        l.num = int(values.size());
        l.values = values.data();
        l.keys = keys;
        mpv_node n{};
        n.format = format;
        n.u.list = &l;
        return n;
    }

    // Deques rather than vectors: adding at the end of a deque doesn't move the existing elements,
    // while a growing vector would leave earlier nodes with dangling pointers. Nothing is removed
    // before the object goes, so all nodes of a test can share one builder.
    std::deque<std::string> strings_;
    std::deque<std::vector<mpv_node>> values_;
    std::deque<std::vector<char *>> keys_;
    std::deque<mpv_node_list> lists_;
};

// Builds an expected track for the case table. The type comes first here, while id is the first
// member when a PlayerTrack is written as a braced list.
PlayerTrack track(PlayerTrackType type, QString id, std::optional<QString> title, std::optional<QString> language,
                  std::optional<QString> codec, std::optional<int> channels, bool isDefault)
{
    PlayerTrack t;
    t.type = type;
    t.id = std::move(id);
    t.title = std::move(title);
    t.language = std::move(language);
    t.codec = std::move(codec);
    t.channels = channels;
    t.isDefault = isDefault;
    return t;
}

constexpr auto audio = PlayerTrackType::audio;
constexpr auto subtitle = PlayerTrackType::subtitle;
// Stands for an absent title, language, codec or channel count, as it converts to both optional
// types that track() takes.
const std::nullopt_t none = std::nullopt;

TEST(MpvTracksTest, TracksFromTheTrackListNode)
{
    // Declared before the table and kept to the end of the test, as the nodes in the cases only
    // point into its storage.
    Nodes n;
    struct Case {
        const char *name;
        mpv_node list;
        // Written as audio tracks, subtitle tracks, then hasVideo. A bare {} therefore expects two
        // empty lists and no video.
        MpvTracks expected;
    };
    // The cases fix how fields are read. With a demuxer count of 2 and audio-channels of 6, the
    // track has 2 channels; a demuxer count given as the text "2" is passed over and
    // audio-channels supplies 1. A text id "7" is accepted and an integer title 5 becomes "5", but
    // a default given as integer 1 doesn't count as true. Ids are unique within a kind only, so
    // video, audio and subtitle may each have a track 1.
    const Case cases[] = {
        {"not a list: a map", n.map({{"id", n.integer(1)}, {"type", n.text("audio")}}), {}},
        {"not a list: a text", n.text("audio"), {}},
        {"an empty list", n.array({}), {}},
        {"an audio track with every field",
         n.array({n.map({{"id", n.integer(1)},
                         {"type", n.text("audio")},
                         {"title", n.text("Main")},
                         {"lang", n.text("eng")},
                         {"codec", n.text("aac")},
                         {"demux-channel-count", n.integer(2)},
                         {"audio-channels", n.integer(6)},
                         {"default", n.flag(true)},
                         {"selected", n.flag(true)}})}),
         {{track(audio, "1", "Main", "eng", "aac", 2, true)}, {}, false}},
        {"channels from audio-channels when the demuxer gives none",
         n.array({n.map({{"id", n.integer(1)}, {"type", n.text("audio")}, {"audio-channels", n.integer(6)}}),
                  n.map({{"id", n.integer(2)},
                         {"type", n.text("audio")},
                         {"demux-channel-count", n.text("2")},
                         {"audio-channels", n.integer(1)}})}),
         {{track(audio, "1", none, none, none, 6, false), track(audio, "2", none, none, none, 1, false)}, {}, false}},
        {"a subtitle track has no channels",
         n.array({n.map({{"id", n.integer(3)},
                         {"type", n.text("sub")},
                         {"lang", n.text("fra")},
                         {"codec", n.text("subrip")},
                         {"demux-channel-count", n.integer(2)},
                         {"default", n.flag(false)}})}),
         {{}, {track(subtitle, "3", none, "fra", "subrip", none, false)}, false}},
        {"a video track only says that there is video",
         n.array({n.map({{"id", n.integer(1)}, {"type", n.text("video")}, {"codec", n.text("h264")}})}),
         {{}, {}, true}},
        {"entries left out",
         n.array({
             n.map({{"id", n.integer(1)}}),                              // no type
             n.map({{"type", n.text("audio")}}),                         // no id
             n.map({{"id", n.text("auto")}, {"type", n.text("audio")}}), // "auto"
             n.map({{"id", n.text("no")}, {"type", n.text("sub")}}),     // "no"
             n.map({{"id", n.integer(4)}, {"type", n.text("data")}}),    // another type
             n.map({{"id", n.integer(5)}, {"type", n.integer(1)}}),      // a type that is no text
             n.map({{"id", n.flag(true)}, {"type", n.text("audio")}}),   // an id that is no text
             n.text("audio"),                                            // not a map
             n.map({{"type", n.text("video")}}),                         // video without an id
             n.map({{"id", n.text("no")}, {"type", n.text("video")}}),   // video "no"
         }),
         {}},
        {"fields of odd types",
         n.array({n.map({{"id", n.text("7")},
                         {"type", n.text("audio")},
                         {"title", n.integer(5)},
                         {"lang", n.flag(true)},
                         {"codec", n.real(1.5)},
                         {"demux-channel-count", n.real(2.0)},
                         {"default", n.integer(1)},
                         {"selected", n.flag(true)}})}),
         {{track(audio, "7", "5", none, none, none, false)}, {}, false}},
        {"a mixed list keeps each kind in its order",
         n.array({n.map({{"id", n.integer(1)}, {"type", n.text("video")}}),
                  n.map({{"id", n.integer(1)}, {"type", n.text("audio")}, {"lang", n.text("eng")}}),
                  n.map({{"id", n.integer(1)}, {"type", n.text("sub")}, {"lang", n.text("eng")}}),
                  n.map({{"id", n.integer(2)},
                         {"type", n.text("audio")},
                         {"lang", n.text("fra")},
                         {"default", n.flag(true)}}),
                  n.map({{"id", n.integer(2)},
                         {"type", n.text("sub")},
                         {"lang", n.text("fra")},
                         {"default", n.flag(true)}})}),
         {{track(audio, "1", none, "eng", none, none, false), track(audio, "2", none, "fra", none, none, true)},
          {track(subtitle, "1", none, "eng", none, none, false), track(subtitle, "2", none, "fra", none, none, true)},
          true}},
    };
    for (const Case &c : cases) {
        // Puts the case name into the failure message, since all cases share the one comparison
        // below.
        SCOPED_TRACE(c.name);
        // Compares both lists in order together with the video flag, so an extra, missing or
        // reordered track fails the case.
        EXPECT_EQ(tracksFromMpvNode(c.list), c.expected);
    }
}

} // namespace

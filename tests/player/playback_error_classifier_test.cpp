/*
 * Checks how a failed playback is sorted into a PlayerFailureKind from three inputs that are kept
 * apart: the failure message, the player's lines and the decoder's lines. The table test passes
 * them to classifyPlaybackError and pins which clue wins when a text holds two of them, and in
 * which input a clue counts. The second test checks stripUrls, which takes out addresses, whose
 * digits and words could otherwise look like such clues.
 */
#include "player/playback_error_classifier.h"

#include <gtest/gtest.h>

using namespace torvel;

namespace {

struct Case {
    const char *name;
    QString message;
    QStringList playerLines;
    QStringList decoderLines;
    PlayerFailureKind expected;
};

TEST(PlaybackErrorClassifierTest, Table)
{
    using K = PlayerFailureKind;
    // Several rows hold a clash on purpose: "too many connections, timed out" has a limit clue and
    // a network clue and must give connectionLimit, and "Failed to open stream: 404" must give
    // notAvailable. A status has to stand alone as a number, so 5030 is not read as 503.
    const Case cases[] = {
        {"404 beats http error", "HTTP error 404 Not Found", {}, {}, K::notAvailable},
        {"410 gone", "Server returned 410", {}, {}, K::notAvailable},
        {"509 is a connection limit", "Server returned 509 Bandwidth Limit Exceeded", {}, {}, K::connectionLimit},
        {"403 is a connection limit", "HTTP error 403 Forbidden", {}, {}, K::connectionLimit},
        {"max connections in any case", "Max_Connections reached", {}, {}, K::connectionLimit},
        {"limit beats time-out", "too many connections, timed out", {}, {}, K::connectionLimit},
        {"user already connected", "", {"[ffmpeg] USER_ALREADY_CONNECTED"}, {}, K::connectionLimit},
        {"address with 403 only", "http://host:8080/live/403/network/1.ts", {}, {}, K::unknown},
        {"address with several schemes", "failed to open rtmp://a/403 and https://b/509", {}, {}, K::network},
        {"503 is network", "Server returned 503 Service Unavailable", {}, {}, K::network},
        {"5030 is no status", "code 5030", {}, {}, K::unknown},
        {"decoder line before network", "failed to open", {}, {"[ffmpeg/video] error: hwdec init failed"}, K::decoder},
        {"decoder words in a player line", "", {"[vd] error: hwdec init failed"}, {}, K::decoder},
        {"decoder line does not count for network", "", {}, {"[ffmpeg/demuxer] connection reset"}, K::unknown},
        {"failed to initialize vo", "Failed to initialize VO", {}, {}, K::decoder},
        {"failed to initialize video output", "failed to initialize video output", {}, {}, K::decoder},
        {"failed to initialize audio", "failed to initialize audio", {}, {}, K::unknown},
        {"could not open codec", "Could not open codec", {}, {}, K::decoder},
        {"mediacodec failure", "mediacodec: fail", {}, {}, K::decoder},
        {"failed to init decoder", "Failed to init h264 decoder", {}, {}, K::decoder},
        {"404 with failed to open", "Failed to open stream: 404", {}, {}, K::notAvailable},
        {"end of file", "end of file", {}, {}, K::network},
        {"tls", "TLS handshake failed", {}, {}, K::network},
        {"empty", "", {}, {}, K::unknown},
        {"empty lines skipped", "", {"", ""}, {}, K::unknown},
        {"not found in a player line", "loading failed", {"[ffmpeg] http: not found"}, {}, K::notAvailable},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the row's name tells which one
    // failed.
    for (const Case &c : cases)
        EXPECT_EQ(classifyPlaybackError(c.message, c.playerLines, c.decoderLines), c.expected) << c.name;
}

TEST(PlaybackErrorClassifierTest, StripUrlsRemovesWholeAddresses)
{
    // One space replaces the address up to the next white space. With the blanks on both sides
    // that makes three in "x   y"; in the check after it the closing bracket belongs to the same
    // run and goes too.
    EXPECT_EQ(stripUrls(QStringLiteral("x http://u:p@h/a?b=1 y")), QStringLiteral("x   y"));
    // Not preceded by a scheme character: "ahttp://" is one scheme.
    EXPECT_EQ(stripUrls(QStringLiteral("[ahttp://x]")), QStringLiteral("[ "));
    EXPECT_EQ(stripUrls(QStringLiteral("no address")), QStringLiteral("no address"));
}

} // namespace

#pragma once
// Tells from a failure message and the player's recent log lines why a
// playback attempt failed. Pure functions over texts.

#include "player/player_types.h"

namespace torvel {

// Removes every address (scheme://...) so that numbers and words inside it never count.
QString stripUrls(const QString &text);

// Each takes one lower-cased text with its addresses removed.
bool isConnectionLimitText(const QString &text);
bool isNotFoundText(const QString &text);
bool isDecoderFailureText(const QString &text);
bool isNetworkText(const QString &text);

// message: already redacted; playerLines: log lines of the attempt that do not
// come from the decoders; decoderLines: those of ffmpeg/video, ffmpeg/audio and
// ffmpeg/demuxer.
PlayerFailureKind classifyPlaybackError(const QString &message, const QStringList &playerLines,
                                        const QStringList &decoderLines);

} // namespace torvel

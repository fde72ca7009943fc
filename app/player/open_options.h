#pragma once
// The option maps of one open: network options from the media and the
// account, and the per-open options that the player controller supplies.

#include "data/stream_login.h"
#include "player/player_types.h"

#include <QSize>

#include <optional>
#include <stdexcept>

namespace torvel {

// Option names and values in the order they are applied.
using OptionList = QList<std::pair<QString, QString>>;

QString optionValue(const OptionList &options, const QString &name); // last one wins; empty when absent
void setOption(OptionList &options, const QString &name, const QString &value);

// A stream header that could change the request it is sent with.
struct InvalidStreamHeader : std::invalid_argument {
    explicit InvalidStreamHeader(const QString &name)
        : std::invalid_argument("stream header refused: " + name.toStdString()), headerName(name)
    {}
    QString headerName;
};

// Throws InvalidStreamHeader for a name or value holding CR, LF or NUL, or an
// empty name.
void checkStreamHeaders(const StreamHeaders &headers);

// True when the address names a file on this machine (a path or file://).
bool isLocalFileAddress(const QString &url);

// Protocols libmpv may open for this address: "file" only for a local file.
QStringList protocolsForAddress(const QStringList &protocols, const QString &url);
QString demuxerLavfOptions(const QStringList &protocols, bool allowAllExtensions);

// The "demuxer-lavf-o" value that an open of this address needs: a remote
// playlist must not reach local files, so "file" and every file extension
// are allowed only when the address itself is a local file. An empty address
// gives the restrictive value the player is created with.
QString protocolRestrictionFor(const QStringList &protocols, const QString &url);

// The media as libmpv opens it: the address loses its inline request
// headers after a "|" (the reading of frame/pipe_headers.h), which are merged
// into the media's headers (an inline header replaces one of the same name,
// compared ignoring case), and gets the playlist's login back
// (`addressWithLogin`) when one is given. The headers pass the same checks
// (`checkStreamHeaders`) as the media's own. Everything else is kept.
PlayableMedia mediaAsPlayed(const PlayableMedia &media, const std::optional<StreamLogin> &login);

OptionList buildNetworkOptions(const PlayableMedia &media, bool lowRam, std::optional<int> maxConnections);

QString formatSpeed(double speed);
QString videoAspectOverride(AspectMode mode, std::optional<QSize> firstDisplay);
// How libmpv lays the picture into the video view for a mode, centred and
// black around it: `original` scales it down to fit but never up, `fit`
// contains it, `fill` covers the view and crops the overflow, `stretch`
// fills the view whatever the proportions ("keepaspect", "panscan",
// "video-unscaled", in that order).
OptionList pictureFitOptions(AspectMode mode);
// The mode those properties amount to as libmpv reports them (its own
// texts: "yes"/"no", panscan as a number, "no"/"yes"/"downscale-big"); none
// when a value is missing or not one libmpv gives. A stretching aspect
// override ("video-aspect-override" above 0) counts as `stretch`.
struct PictureFitValues {
    std::optional<QString> keepAspect, panscan, unscaled, aspectOverride;
};
std::optional<AspectMode> pictureModeOf(const PictureFitValues &values);
bool isBitmapSubtitleCodec(const std::optional<QString> &codec);

// What the player controller knows when it builds the options of an open.
struct OpenOptionInputs {
    bool sameItem = false; // same address, headers and catch-up window as the current request
    std::optional<QString> audioOverride;
    std::optional<QString> subtitleOverride;
    QList<PlayerTrack> currentSubtitles;
    double speed = 1.0;
    AspectMode aspect = AspectMode::fit;
    // Settings (defaults when a read fails).
    QString audioLang;
    QString subLang;
    bool subsDefaultOn = false;
    AudioOutput audioOutput = AudioOutput::normal;
    std::optional<QSize> firstDisplay;
};

OptionList buildOpenOptions(const PlayableMedia &media, const OpenOptionInputs &in);

} // namespace torvel

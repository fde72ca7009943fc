#pragma once
// The texts of the player page: the controls, the toasts, the prompt and
// notice cards, the options panel and the stream information.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

// The ids reach QML as `PlayerText.back` and so on, for the texts QML asks
// for by id (the control labels).
namespace player_text_ids {
Q_NAMESPACE
QML_NAMED_ELEMENT(PlayerText)

enum class PlayerText {
    // controls
    back,
    previous,
    play,
    pause,
    next,
    options,
    lastChannel,
    live,
    replay,
    radio,
    onDemand,
    // toasts and the seek bar
    muted,
    volume,
    watched,
    // state cards
    reconnecting,
    streamStopped,
    connectionLimitCount,
    connectionLimit,
    channelUnavailable,
    drmUnsupported,
    decodeFailed,
    playbackFailed,
    protectedStream,
    playbackStopped,
    retry,
    nothingPlaying,
    pickSomething,
    loading,
    // prompts
    resumeTitle,
    resumeMessage,
    resumeFrom,
    startOver,
    sleepTitle,
    sleepMessage,
    continueWatching,
    stop,
    nextEpisode,
    startsIn,
    playNow,
    cancel,
    playNextEpisode,
    // notices
    seekFailed,
    pictureSubtitlesUnavailable,
    dismiss,
    decoderSteppedDown,
    stepDownOffered,
    useMode,
    performanceSuggested,
    // decoding modes
    decoderPerformance,
    decoderSoftware,
    decoderDefault,
    // options panel
    minutes,
    endsIn,
    normalSpeed,
    normalOutput,
    stereo,
    subtitlesOff,
    sleepOff,
    aspectOriginal,
    aspectFit,
    aspectFill,
    aspectStretch,
    pageAudio,
    pageSubtitles,
    pageSpeed,
    pagePicture,
    pageSleep,
    pageAudioOutput,
    pageInfo,
    originalDetail,
    fitDetail,
    fillDetail,
    stretchDetail,
    normalOutputDetail,
    stereoDetail,
    // stream information
    videoCodec,
    decoderInUse,
    videoSize,
    frameRate,
    framesPerSecond,
    audioCodec,
    audioChannels,
    bitrate,
    kilobitsPerSecond,
};
Q_ENUM_NS(PlayerText)

} // namespace player_text_ids

using player_text_ids::PlayerText;

TORVEL_TEXT_CATALOGUE_OF(PlayerText);

template <typename... Values>
QString playerText(const AppLocalizations &l10n, PlayerText text, const Values &...values)
{
    return catalogueText(l10n, text, values...);
}

} // namespace torvel

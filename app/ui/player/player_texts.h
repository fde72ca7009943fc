#pragma once
// The texts of the player page: the controls, the toasts, the prompt and
// notice cards, the options panel and the stream information.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

// The ids of the player's texts. QML names an enumeration value with a
// capital letter, so the texts QML asks for by id (the control labels) have
// a second name there, `PlayerTexts.Back` and so on, that stands for the same
// id.
class PlayerTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("only the ids of the player's texts")

public:
    enum Id {
        // controls
        back,
        previous,
        play,
        pause,
        next,
        options,
        lastChannel,
        episodes,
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
        startPositionUnavailable,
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
        closeOptions,
        backToOptions,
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
    Q_ENUM(Id)
    enum Label {
        Back = back,
        Previous = previous,
        Play = play,
        Pause = pause,
        Next = next,
        Options = options,
        LastChannel = lastChannel,
        Episodes = episodes,
        Live = live,
        Radio = radio,
        CloseOptions = closeOptions,
        BackToOptions = backToOptions,
    };
    Q_ENUM(Label)
};

using PlayerText = PlayerTexts::Id;

TORVEL_TEXT_CATALOGUE_OF(PlayerText);

template <typename... Values>
QString playerText(const AppLocalizations &l10n, PlayerText text, const Values &...values)
{
    return catalogueText(l10n, text, values...);
}

} // namespace torvel

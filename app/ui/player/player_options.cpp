/*
 * Builds the texts and choices of the player's options from one set of inputs, and tracks which
 * page is open. optionsMainRows gives a row per available page with its current value;
 * optionsChoices lists one page's entries, each with a value and a mark on the current one, which
 * initialChoice then looks up. These functions keep no state. PlayerOptionsPanel does: it holds
 * the open page, the page last closed and the keys pressed during a transition, which
 * takeQueuedKey hands out in order.
 */
#include "ui/player/player_options.h"

#include "frame/l10n/l10n.h"
#include "player/open_options.h"
#include "player/track_labels.h"
#include "ui/focus/key_vocabulary.h"
#include "ui/player/player_overlays.h"
#include "ui/player/player_texts.h"

#include <cmath>

namespace torvel {

namespace {

const QString kSep = QStringLiteral(" · ");

// Falls back to the first track when no id is selected or the id is not in the list, so a list
// with tracks always yields one to show. The result is empty just for an empty list.
std::optional<PlayerTrack> shownAudioTrack(const PlayerTracks &t)
{
    for (const PlayerTrack &track : t.audio)
        if (t.selectedAudio && track.id == *t.selectedAudio)
            return track;
    if (t.audio.isEmpty())
        return std::nullopt;
    return t.audio.first();
}

QString minutesText(int n, const AppLocalizations &l) { return playerText(l, PlayerText::minutes, QString::number(n)); }

QString endsInText(const SleepTimerState &s, const AppLocalizations &l)
{
    // The time left wins over the chosen length: 30 minutes chosen with 12 left gives 12. With
    // neither set the text says 0.
    const int n = s.minutesLeft.value_or(s.minutes.value_or(0));
    return playerText(l, PlayerText::endsIn, QString::number(n));
}

QString normalSpeedText(const AppLocalizations &l) { return playerText(l, PlayerText::normalSpeed); }
QString normalOutputText(const AppLocalizations &l) { return playerText(l, PlayerText::normalOutput); }
QString stereoText(const AppLocalizations &l) { return playerText(l, PlayerText::stereo); }
QString subtitlesOffText(const AppLocalizations &l) { return playerText(l, PlayerText::subtitlesOff); }
QString sleepOffText(const AppLocalizations &l) { return playerText(l, PlayerText::sleepOff); }

} // namespace

QString formatSpeedLabel(double speed) { return isolateLtr(formatSpeed(speed) + u'×'); }

QString aspectModeLabel(AspectMode mode, const AppLocalizations &l)
{
    switch (mode) {
    case AspectMode::original: return playerText(l, PlayerText::aspectOriginal);
    case AspectMode::fit: return playerText(l, PlayerText::aspectFit);
    case AspectMode::fill: return playerText(l, PlayerText::aspectFill);
    // Stretch leaves through the break to the final return, which gives the function a result on
    // every path, even for a value outside the enum.
    case AspectMode::stretch: break;
    }
    return playerText(l, PlayerText::aspectStretch);
}

QString optionsPageTitle(PlayerOptionsPage page, const AppLocalizations &l)
{
    switch (page) {
    case PlayerOptionsPage::main: return playerText(l, PlayerText::options);
    case PlayerOptionsPage::audio: return playerText(l, PlayerText::pageAudio);
    case PlayerOptionsPage::subtitles: return playerText(l, PlayerText::pageSubtitles);
    case PlayerOptionsPage::speed: return playerText(l, PlayerText::pageSpeed);
    case PlayerOptionsPage::picture: return playerText(l, PlayerText::pagePicture);
    case PlayerOptionsPage::sleep: return playerText(l, PlayerText::pageSleep);
    case PlayerOptionsPage::audioOutput: return playerText(l, PlayerText::pageAudioOutput);
    case PlayerOptionsPage::info: break;
    }
    return playerText(l, PlayerText::pageInfo);
}

QList<PlayerOptionRowValue> optionsMainRows(const OptionsInputs &in, const AppLocalizations &l)
{
    using P = PlayerOptionsPage;
    QList<PlayerOptionRowValue> rows;
    const PlayerTracks &t = in.tracks;
    // Two or more audio tracks always earn a row. A single track earns one just when its codec has
    // a label, since there is nothing to choose between.
    if (t.audio.size() >= 2 || (t.audio.size() == 1 && trackCodecLabel(t.audio.first().codec))) {
        std::optional<QString> value;
        if (const auto track = shownAudioTrack(t))
            value = trackLabelParts(*track, l).join(kSep);
        rows.append({P::audio, optionsPageTitle(P::audio, l), value, QStringLiteral("equalizer")});
    }
    if (!t.subtitles.isEmpty()) {
        const auto track = selectedSubtitleTrack(t);
        rows.append({P::subtitles, optionsPageTitle(P::subtitles, l),
                     track ? trackLabelParts(*track, l).join(kSep) : subtitlesOffText(l), QStringLiteral("subtitles")});
    }
    // Without media the test fails and the speed row stays; it is left out just for live media
    // without catch-up.
    if (!(in.media && isLiveWithoutCatchup(*in.media)))
        rows.append({P::speed, optionsPageTitle(P::speed, l),
                     in.speed == 1.0 ? normalSpeedText(l) : formatSpeedLabel(in.speed), QStringLiteral("speed")});
    rows.append(
        {P::picture, optionsPageTitle(P::picture, l), aspectModeLabel(in.aspect, l), QStringLiteral("aspectRatio")});
    rows.append({P::sleep, optionsPageTitle(P::sleep, l), in.sleep.isOff() ? sleepOffText(l) : endsInText(in.sleep, l),
                 QStringLiteral("bedtime")});
    rows.append({P::audioOutput, optionsPageTitle(P::audioOutput, l),
                 in.audioOutput == AudioOutput::stereo ? stereoText(l) : normalOutputText(l),
                 QStringLiteral("speaker")});
    QStringList info{decoderModeLabel(in.decoderMode, l)};
    // The size is added when both sides are known and positive, so a width without a height leaves
    // the decoder label alone.
    if (in.videoWidth.value_or(0) > 0 && in.videoHeight.value_or(0) > 0)
        info << isolateLtr(QString::number(*in.videoWidth) + QStringLiteral(" × ") + QString::number(*in.videoHeight));
    rows.append({P::info, optionsPageTitle(P::info, l), info.join(kSep), QStringLiteral("info")});
    return rows;
}

QList<PlayerOptionChoice> optionsChoices(PlayerOptionsPage page, const OptionsInputs &in, const AppLocalizations &l)
{
    using P = PlayerOptionsPage;
    QList<PlayerOptionChoice> choices;
    const PlayerTracks &t = in.tracks;
    switch (page) {
    case P::audio: {
        const auto shown = shownAudioTrack(t);
        for (qsizetype i = 0; i < t.audio.size(); ++i) {
            const PlayerTrack &track = t.audio[i];
            std::optional<QString> detail;
            // The title becomes the detail when the language has a name and the title is not blank
            // after trimming; otherwise the entry has no detail.
            if (languageName(track.language) && track.title && !track.title->trimmed().isEmpty())
                detail = track.title->trimmed();
            choices.append({trackLabel(int(i) + 1, track, l), shown && shown->id == track.id, detail, track.id});
        }
        break;
    }
    case P::subtitles: {
        const auto selected = selectedSubtitleTrack(t);
        // Off comes first with the value "no" and is marked when no track is selected. It shifts
        // the tracks by one row: the first track sits at index 1, and its label is still given the
        // number 1.
        choices.append({subtitlesOffText(l), !selected, std::nullopt, QStringLiteral("no")});
        for (qsizetype i = 0; i < t.subtitles.size(); ++i) {
            const PlayerTrack &track = t.subtitles[i];
            std::optional<QString> detail;
            // Unlike on the audio page, a closed caption track gets no detail even when it has a
            // title.
            if (languageName(track.language) && !isClosedCaptionTrack(track.codec, track.title) && track.title &&
                !track.title->trimmed().isEmpty())
                detail = track.title->trimmed();
            choices.append({trackLabel(int(i) + 1, track, l), selected && selected->id == track.id, detail, track.id});
        }
        break;
    }
    case P::speed:
        // These speeds are exact in binary, so comparing with == is reliable for a speed taken
        // from this list. A speed such as 1.1 marks no entry.
        for (const double v : {0.5, 0.75, 1.0, 1.25, 1.5, 2.0})
            choices.append({v == 1.0 ? normalSpeedText(l) + kSep + formatSpeedLabel(1.0) : formatSpeedLabel(v),
                            in.speed == v, std::nullopt, v});
        break;
    case P::picture: {
        const std::pair<AspectMode, QString> modes[] = {
            {AspectMode::original, playerText(l, PlayerText::originalDetail)},
            {AspectMode::fit, playerText(l, PlayerText::fitDetail)},
            {AspectMode::fill, playerText(l, PlayerText::fillDetail)},
            {AspectMode::stretch, playerText(l, PlayerText::stretchDetail)},
        };
        for (const auto &[mode, detail] : modes)
            choices.append({aspectModeLabel(mode, l), in.aspect == mode, detail, mode});
        break;
    }
    case P::sleep: {
        // Zero stands for off and matches the first entry. A timer that is not off must have its
        // minutes set, as they are read here without a test.
        const int chosen = in.sleep.isOff() ? 0 : *in.sleep.minutes;
        for (const int m : {0, 15, 30, 45, 60, 90, 120}) {
            const bool selected = m == chosen;
            std::optional<QString> detail;
            // Just the chosen length tells when it ends: with 45 chosen and 20 left, the 45 entry
            // is marked and its detail says 20. A length outside the list marks nothing.
            if (selected && m > 0)
                detail = endsInText(in.sleep, l);
            choices.append({m == 0 ? sleepOffText(l) : minutesText(m, l), selected, detail, m});
        }
        break;
    }
    case P::audioOutput:
        choices.append({normalOutputText(l), in.audioOutput == AudioOutput::normal,
                        playerText(l, PlayerText::normalOutputDetail), AudioOutput::normal});
        choices.append({stereoText(l), in.audioOutput == AudioOutput::stereo, playerText(l, PlayerText::stereoDetail),
                        AudioOutput::stereo});
        break;
    // These two pages offer nothing to choose, so the list comes back empty.
    case P::main:
    case P::info: break;
    }
    return choices;
}

// Gives 0 when nothing is marked, and for an empty list too, so the result alone does not prove
// that a row exists.
int initialChoice(const QList<PlayerOptionChoice> &choices)
{
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (choices[i].selected)
            return int(i);
    return 0;
}

QList<StreamInfoRow> streamInfoRows(const StreamStats &s, std::optional<int> snapshotWidth,
                                    std::optional<int> snapshotHeight, const AppLocalizations &l)
{
    const QString none = QStringLiteral("—");
    auto orNone = [&](const std::optional<QString> &v) { return v ? isolateLtr(*v) : none; };
    // 0: unknown.
    const int w = s.width ? *s.width : std::max(0, snapshotWidth.value_or(0));
    // Each side falls back to the snapshot on its own: a measured width of 1280 without a height,
    // and a snapshot height of 720, give 1280 × 720. A negative snapshot value becomes 0.
    const int h = s.height ? *s.height : std::max(0, snapshotHeight.value_or(0));
    QString decoder = decoderModeLabel(s.decoderMode, l);
    if (s.hwdec)
        decoder += QStringLiteral(" (") + isolateLtr(*s.hwdec) + u')';
    QString channels = none;
    if (s.audioChannels) {
        // A channel count that has no layout label is shown as a plain number.
        const auto layout = channelLayoutLabel(*s.audioChannels, l);
        channels = layout ? *layout : isolateLtr(QString::number(*s.audioChannels));
    }
    // The same seven rows come back in the same order each time; a missing value shows the dash
    // instead of dropping its row.
    return {
        {QStringLiteral("movie"), playerText(l, PlayerText::videoCodec), orNone(s.videoCodec)},
        {QStringLiteral("memory"), playerText(l, PlayerText::decoderInUse), decoder},
        {QStringLiteral("aspectRatio"), playerText(l, PlayerText::videoSize),
         w > 0 && h > 0 ? isolateLtr(QString::number(w) + QStringLiteral(" × ") + QString::number(h)) : none},
        {QStringLiteral("slowMotion"), playerText(l, PlayerText::frameRate),
         s.fps ? playerText(l, PlayerText::framesPerSecond, isolateLtr(formatFrameRate(*s.fps))) : none},
        {QStringLiteral("equalizer"), playerText(l, PlayerText::audioCodec), orNone(s.audioCodec)},
        {QStringLiteral("surroundSound"), playerText(l, PlayerText::audioChannels), channels},
        {QStringLiteral("network"), playerText(l, PlayerText::bitrate),
         s.bitrateKbps ? playerText(l, PlayerText::kilobitsPerSecond, isolateLtr(QString::number(*s.bitrateKbps)))
                       : none},
    };
}

// ---- the page holder ----------------------------------------------------------------------

void PlayerOptionsPanel::openPage(PlayerOptionsPage page)
{
    if (page == page_)
        return;
    page_ = page;
    emit changed();
}

// False means the main page was already open and nothing changed; true means a subpage was left.
bool PlayerOptionsPanel::closePage()
{
    if (page_ == PlayerOptionsPage::main)
        return false;
    // Stored before page_ is overwritten, and before changed() goes out, so that listeners can
    // already read where the user came from.
    returnPage_ = page_;
    page_ = PlayerOptionsPage::main;
    emit changed();
    return true;
}

void PlayerOptionsPanel::backToMain()
{
    // Cleared ahead of the early return, so a remembered page is dropped even when main is already
    // open. In that case no signal follows.
    returnPage_.reset();
    if (page_ == PlayerOptionsPage::main)
        return;
    page_ = PlayerOptionsPage::main;
    emit changed();
}

bool PlayerOptionsPanel::filterKey(int key, bool press, bool repeat)
{
    // During a transition, presses of arrow and activate keys are held back. Releases and other
    // keys pass through.
    if (!transition_ || !press || !(isArrowKey(key) || isStandardActivateKey(key)))
        return false;
    // Repeats are swallowed but not stored, so a key held down through the transition leaves at
    // most the one entry from its press.
    if (!repeat)
        queue_.append(key);
    return true;
}

std::optional<int> PlayerOptionsPanel::takeQueuedKey()
{
    // The transition ends on the call that finds the queue empty, so the caller has to go on until
    // it gets no key. After Down, Down, Return, three calls give the keys and the fourth ends it;
    // presses that arrive in between still join the end of the queue.
    if (queue_.isEmpty()) {
        transition_ = false;
        return std::nullopt;
    }
    return queue_.takeFirst();
}

} // namespace torvel

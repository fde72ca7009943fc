#include "ui/player/player_options.h"

#include "frame/l10n/l10n.h"
#include "player/open_options.h"
#include "player/track_labels.h"
#include "ui/focus/key_vocabulary.h"
#include "ui/player/player_overlays.h"

#include <cmath>

namespace torvel {

namespace {

const QString kSep = QStringLiteral(" · ");

std::optional<PlayerTrack> shownAudioTrack(const PlayerTracks &t)
{
    for (const PlayerTrack &track : t.audio)
        if (t.selectedAudio && track.id == *t.selectedAudio)
            return track;
    if (t.audio.isEmpty())
        return std::nullopt;
    return t.audio.first();
}

QString minutesText(int n, const AppLocalizations &l)
{
    return QString::number(n) + l.pick(u" min", u" min", u" دقيقة");
}

QString endsInText(const SleepTimerState &s, const AppLocalizations &l)
{
    const int n = s.minutesLeft.value_or(s.minutes.value_or(0));
    return l.pick(u"Se termine dans ", u"Ends in ", u"ينتهي بعد ") + QString::number(n) +
           l.pick(u" min", u" min", u" دقيقة");
}

QString normalSpeedText(const AppLocalizations &l) { return l.pick(u"Normale", u"Normal", u"عادية"); }
QString normalOutputText(const AppLocalizations &l) { return l.pick(u"Normale", u"Normal", u"عادي"); }
QString stereoText(const AppLocalizations &l) { return l.pick(u"Stéréo", u"Stereo", u"ستيريو"); }
QString subtitlesOffText(const AppLocalizations &l) { return l.pick(u"Désactivés", u"Off", u"إيقاف"); }
QString sleepOffText(const AppLocalizations &l) { return l.pick(u"Désactivée", u"Off", u"متوقّف"); }

} // namespace

QString formatSpeedLabel(double speed) { return isolateLtr(formatSpeed(speed) + u'×'); }

QString aspectModeLabel(AspectMode mode, const AppLocalizations &l)
{
    switch (mode) {
    case AspectMode::original: return l.pick(u"Originale", u"Original", u"الأصلي");
    case AspectMode::fit: return l.pick(u"Ajuster", u"Fit", u"ملاءمة");
    case AspectMode::fill: return l.pick(u"Remplir", u"Fill", u"ملء");
    case AspectMode::stretch: break;
    }
    return l.pick(u"Étirer", u"Stretch", u"تمديد");
}

QString optionsPageTitle(PlayerOptionsPage page, const AppLocalizations &l)
{
    switch (page) {
    case PlayerOptionsPage::main: return l.pick(u"Options", u"Options", u"الخيارات");
    case PlayerOptionsPage::audio: return l.pick(u"Audio", u"Audio", u"الصوت");
    case PlayerOptionsPage::subtitles: return l.pick(u"Sous-titres", u"Subtitles", u"الترجمة");
    case PlayerOptionsPage::speed: return l.pick(u"Vitesse de lecture", u"Playback speed", u"سرعة التشغيل");
    case PlayerOptionsPage::picture: return l.pick(u"Taille de l’image", u"Picture size", u"حجم الصورة");
    case PlayerOptionsPage::sleep: return l.pick(u"Minuterie de veille", u"Sleep timer", u"مؤقّت النوم");
    case PlayerOptionsPage::audioOutput: return l.pick(u"Sortie audio", u"Audio output", u"مخرج الصوت");
    case PlayerOptionsPage::info: break;
    }
    return l.pick(u"Infos du flux", u"Stream info", u"معلومات البث");
}

QList<PlayerOptionRowValue> optionsMainRows(const OptionsInputs &in, const AppLocalizations &l)
{
    using P = PlayerOptionsPage;
    QList<PlayerOptionRowValue> rows;
    const PlayerTracks &t = in.tracks;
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
            if (languageName(track.language) && track.title && !track.title->trimmed().isEmpty())
                detail = track.title->trimmed();
            choices.append({trackLabel(int(i) + 1, track, l), shown && shown->id == track.id, detail, track.id});
        }
        break;
    }
    case P::subtitles: {
        const auto selected = selectedSubtitleTrack(t);
        choices.append({subtitlesOffText(l), !selected, std::nullopt, QStringLiteral("no")});
        for (qsizetype i = 0; i < t.subtitles.size(); ++i) {
            const PlayerTrack &track = t.subtitles[i];
            std::optional<QString> detail;
            if (languageName(track.language) && !isClosedCaptionTrack(track.codec, track.title) && track.title &&
                !track.title->trimmed().isEmpty())
                detail = track.title->trimmed();
            choices.append({trackLabel(int(i) + 1, track, l), selected && selected->id == track.id, detail, track.id});
        }
        break;
    }
    case P::speed:
        for (const double v : {0.5, 0.75, 1.0, 1.25, 1.5, 2.0})
            choices.append({v == 1.0 ? normalSpeedText(l) + kSep + formatSpeedLabel(1.0) : formatSpeedLabel(v),
                            in.speed == v, std::nullopt, v});
        break;
    case P::picture: {
        const std::pair<AspectMode, QString> modes[] = {
            {AspectMode::original,
             l.pick(u"Taille native, jamais agrandie", u"Native size, never enlarged", u"بحجمها الأصلي دون تكبير")},
            {AspectMode::fit, l.pick(u"Toute l’image, avec des bandes si besoin",
                                     u"The whole picture, with bars if needed", u"الصورة كاملة، مع أشرطة عند الحاجة")},
            {AspectMode::fill, l.pick(u"Remplit l’écran, les bords sont rognés", u"Fills the screen, edges are cropped",
                                      u"تملأ الشاشة مع قصّ الأطراف")},
            {AspectMode::stretch, l.pick(u"Remplit l’écran, les proportions changent",
                                         u"Fills the screen, the shape changes", u"تملأ الشاشة مع تغيّر الأبعاد")},
        };
        for (const auto &[mode, detail] : modes)
            choices.append({aspectModeLabel(mode, l), in.aspect == mode, detail, mode});
        break;
    }
    case P::sleep: {
        const int chosen = in.sleep.isOff() ? 0 : *in.sleep.minutes;
        for (const int m : {0, 15, 30, 45, 60, 90, 120}) {
            const bool selected = m == chosen;
            std::optional<QString> detail;
            if (selected && m > 0)
                detail = endsInText(in.sleep, l);
            choices.append({m == 0 ? sleepOffText(l) : minutesText(m, l), selected, detail, m});
        }
        break;
    }
    case P::audioOutput:
        choices.append(
            {normalOutputText(l), in.audioOutput == AudioOutput::normal,
             l.pick(u"Telle que le flux l’envoie, en surround si disponible",
                    u"As the stream sends it, surround when available", u"كما يرسله البث، مع الصوت المحيطي إن توفّر"),
             AudioOutput::normal});
        choices.append({stereoText(l), in.audioOutput == AudioOutput::stereo,
                        l.pick(u"Deux canaux, idéal pour les haut-parleurs de la TV et les casques",
                               u"Two channels, best for TV speakers and headphones",
                               u"قناتان، الأنسب لسماعات التلفاز والسماعات الرأسية"),
                        AudioOutput::stereo});
        break;
    case P::main:
    case P::info: break;
    }
    return choices;
}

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
    const int h = s.height ? *s.height : std::max(0, snapshotHeight.value_or(0));
    QString decoder = decoderModeLabel(s.decoderMode, l);
    if (s.hwdec)
        decoder += QStringLiteral(" (") + isolateLtr(*s.hwdec) + u')';
    QString channels = none;
    if (s.audioChannels) {
        const auto layout = channelLayoutLabel(*s.audioChannels, l);
        channels = layout ? *layout : isolateLtr(QString::number(*s.audioChannels));
    }
    return {
        {QStringLiteral("movie"), l.pick(u"Codec vidéo", u"Video codec", u"ترميز الفيديو"), orNone(s.videoCodec)},
        {QStringLiteral("memory"), l.pick(u"Décodeur utilisé", u"Decoder in use", u"وحدة فك الترميز المستخدمة"),
         decoder},
        {QStringLiteral("aspectRatio"), l.pick(u"Taille de la vidéo", u"Video size", u"دقة الفيديو"),
         w > 0 && h > 0 ? isolateLtr(QString::number(w) + QStringLiteral(" × ") + QString::number(h)) : none},
        {QStringLiteral("slowMotion"), l.pick(u"Images par seconde", u"Frame rate", u"معدّل الإطارات"),
         s.fps ? isolateLtr(formatFrameRate(*s.fps)) + l.pick(u" i/s", u" fps", u" إطار/ث") : none},
        {QStringLiteral("equalizer"), l.pick(u"Codec audio", u"Audio codec", u"ترميز الصوت"), orNone(s.audioCodec)},
        {QStringLiteral("surroundSound"), l.pick(u"Canaux audio", u"Audio channels", u"قنوات الصوت"), channels},
        {QStringLiteral("network"), l.pick(u"Débit", u"Bitrate", u"معدّل البت"),
         s.bitrateKbps ? isolateLtr(QString::number(*s.bitrateKbps)) + l.pick(u" kbit/s", u" kbit/s", u" كيلوبت/ث")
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

bool PlayerOptionsPanel::closePage()
{
    if (page_ == PlayerOptionsPage::main)
        return false;
    returnPage_ = page_;
    page_ = PlayerOptionsPage::main;
    emit changed();
    return true;
}

void PlayerOptionsPanel::backToMain()
{
    returnPage_.reset();
    if (page_ == PlayerOptionsPage::main)
        return;
    page_ = PlayerOptionsPage::main;
    emit changed();
}

bool PlayerOptionsPanel::filterKey(int key, bool press, bool repeat)
{
    if (!transition_ || !press || !(isArrowKey(key) || isStandardActivateKey(key)))
        return false;
    if (!repeat)
        queue_.append(key);
    return true;
}

std::optional<int> PlayerOptionsPanel::takeQueuedKey()
{
    if (queue_.isEmpty()) {
        transition_ = false;
        return std::nullopt;
    }
    return queue_.takeFirst();
}

} // namespace torvel

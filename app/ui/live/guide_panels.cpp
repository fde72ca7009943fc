/*
 * Supplies the guide's side panels with values ready to draw. Each model keeps the last channel,
 * programme and time handed to it and works out its texts and numbers on demand in the getters, so
 * nothing derived can go stale. Setters replace the stored values and emit the one `changed`
 * signal, on which QML reads the properties again. The language arrives as an argument of the text
 * methods and is not stored.
 */
#include "ui/live/guide_panels.h"

#include "frame/l10n/l10n.h"
#include "ui/kit/theme_rules.h"
#include "ui/live/guide_texts.h"
#include "ui/live/live_player_hooks.h"

#include <QDateTime>
#include <QTimeZone>

#include <array>

namespace torvel {

namespace {

// Floored to whole milliseconds, the finest step QDateTime holds.
QDateTime asDateTime(UtcTime t) { return QDateTime::fromMSecsSinceEpoch(floorMillisSinceEpoch(t), Qt::UTC); }

} // namespace

GuideTexts GuideTexts::make(const AppLocalizations &l10n)
{
    GuideTexts t;
    t.back = guideText(l10n, GuideText::back);
    t.fullGuide = guideText(l10n, GuideText::fullGuide);
    t.onNow = guideText(l10n, GuideText::onNow);
    t.watchLive = guideText(l10n, GuideText::watchLive);
    t.startOver = guideText(l10n, GuideText::startOver);
    t.live = guideText(l10n, GuideText::live);
    t.close = guideText(l10n, GuideText::close);
    return t;
}

const GuideTexts &GuideTexts::of(const L10nTexts *texts) { return textsMadeFor<GuideTexts>(texts); }

ChannelGuideHeaderModel::ChannelGuideHeaderModel(QObject *parent) : QObject(parent) {}

// Emits even when the same channel is set again; an empty value turns the texts empty, the
// playlist id to 0 and the badge off.
void ChannelGuideHeaderModel::setChannel(std::optional<Channel> channel)
{
    channel_ = std::move(channel);
    emit changed();
}

QString ChannelGuideHeaderModel::name() const { return channel_ ? (*channel_)->name : QString(); }
QString ChannelGuideHeaderModel::logo() const { return channel_ ? (*channel_)->logo.value_or(QString()) : QString(); }
int ChannelGuideHeaderModel::playlistId() const { return channel_ ? int((*channel_)->playlistId) : 0; }
bool ChannelGuideHeaderModel::badgeShown() const { return channel_ && catchupBadgeDaysOf(*channel_).has_value(); }

QColor ChannelGuideHeaderModel::badgeColor() { return brand::green; }

QString ChannelGuideHeaderModel::badgeText(L10nTexts *texts) const
{
    // Both may be missing: the channel while it loads, and `texts` when QML passes null.
    if (!channel_ || !texts)
        return {};
    const std::optional<qint64> days = catchupBadgeDaysOf(*channel_);
    return days ? catchupBadgeText(texts->localizations(), *days) : QString();
}

QString ChannelGuideHeaderModel::semanticLabel(L10nTexts *texts) const
{
    return texts ? channelGuideHeaderLabel(texts->localizations(), name()) : QString();
}

OnNowPanelModel::OnNowPanelModel(QObject *parent) : QObject(parent) {}

// All values change before the single signal, so QML never sees a new programme with the old
// channel. Leaving out `startOver` clears an earlier one and makes canStartOver false.
void OnNowPanelModel::set(Channel channel, Programme programme, UtcTime now, bool clock24h, HookAction watchLive,
                          HookAction startOver)
{
    channel_ = std::move(channel);
    programme_ = std::move(programme);
    now_ = now;
    clock24h_ = clock24h;
    watchLive_ = std::move(watchLive);
    startOver_ = std::move(startOver);
    emit changed();
}

// Progress and minutes left are computed from this time alone; the model has no timer, so they
// stand still until the next call.
void OnNowPanelModel::setNow(UtcTime now)
{
    now_ = now;
    emit changed();
}

QString OnNowPanelModel::title() const
{
    if (!programme_)
        return {};
    const QString title = (*programme_)->title.trimmed();
    // Trimming only decides whether the title is blank; a title with text is returned with its
    // spaces as they are.
    return title.isEmpty() && channel_ ? (*channel_)->name : (*programme_)->title;
}

double OnNowPanelModel::progress() const { return programme_ ? programmeProgress(*programme_, now_) : 0.0; }

qint64 OnNowPanelModel::minutesLeft() const { return programme_ ? onNowMinutesLeft(*programme_, now_) : 0; }

QString OnNowPanelModel::timesText(L10nTexts *texts) const
{
    if (!programme_ || !texts)
        return {};
    const AppLocalizations &l10n = texts->localizations();
    const QString range = formatTimeRange(asDateTime((*programme_)->startUtc), asDateTime((*programme_)->stopUtc),
                                          clock24h_, l10n.localeName());
    // The number is isolated as left-to-right text so that it keeps its place in a right-to-left
    // sentence.
    const QString left = guideText(l10n, GuideText::minutesLeft, isolateLtr(QString::number(minutesLeft())));
    return catalogueText(l10n, GuideText::rangeAndMinutesLeft, range, left);
}

void OnNowPanelModel::watchLive() const { callPlaybackHook(watchLive_, QStringLiteral("watchLive")); }
void OnNowPanelModel::startOver() const { callPlaybackHook(startOver_, QStringLiteral("startOver")); }

} // namespace torvel

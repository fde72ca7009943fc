/*
 * Shows one channel's programmes for one day and plays or replays them. The active playlist starts
 * a watch of the excluded categories, each result of that starts a watch of the channel, and a
 * changed channel loads the day shown. Each of these steps has its own scope slot, so results of a
 * superseded step can be dropped. Changes of channel, day, clock format or minute go through
 * rebuildPanels, which brings header, on-now panel and cards to the same moment. begin must store
 * the services before the watches report, and coroutines that touch the page after waiting check a
 * scope token first.
 */
#include "ui/live/channel_programme_screen.h"

#include "data/read_providers.h"
#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "frame/redact.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "guide/epg_matcher.h"
#include "guide/guide_read_providers.h"
#include "guide/programme_days.h"
#include "guide/programme_reads.h"
#include "guide/replay_session.h"
#include "sync/sync_providers.h"
#include "sync/sync_scheduler.h"
#include "ui/kit/active_playlist_follow.h"
#include "ui/kit/guide_channel_picker.h"
#include "ui/kit/ui_services.h"
#include "ui/live/guide_grid_model.h"
#include "ui/live/guide_grid_rules.h"
#include "ui/live/guide_texts.h"
#include "ui/live/live_player_hooks.h"
#include "ui/live/live_providers.h"
#include "ui/live/minute_clock.h"
#include "ui/live/slot_watch.h"
#include "ui/live/tv_guide_screen.h"
#include "ui/routes/route_table.h"

#include <algorithm>
#include <exception>

namespace torvel {

namespace channel_programme_detail {

// Puts this screen's name on the guide's shared step runner. The callers here drop the returned
// task, so they go on without waiting for the step to end.
QCoro::Task<void> runProgrammeScreenStep(QCoro::Task<void> task, QString what)
{
    return runGuideScreenStep(std::move(task), QStringLiteral("channel programmes"), std::move(what));
}

// The start time identifies a programme within the channel's list. Unfolded cards are remembered
// by this key and not by row, so they stay unfolded when a reload shifts the rows.
qint64 startKeyOf(const Programme &p) { return microsSinceEpoch(p->startUtc); }

} // namespace channel_programme_detail

using channel_programme_detail::runProgrammeScreenStep;
using channel_programme_detail::startKeyOf;

// ---- rules ------------------------------------------------------------------

int programmeDayWindowFor(const Channel &channel) { return int(std::clamp<qint64>(channel->catchupDays, 1, 7)); }

// The route's day is limited to a week either way, and once the channel is known the past side
// shrinks to its catch-up window. Day -5 on a channel with 3 catch-up days becomes -3; a channel
// with 0 catch-up days still has a window of 1, so yesterday stays reachable.
int programmeDayFor(int routeDay, const std::optional<Channel> &channel)
{
    const int day = std::clamp(routeDay, -7, 7);
    return channel ? std::clamp(day, -programmeDayWindowFor(*channel), 7) : day;
}

// Season 2 and episode 5 give "S2 E5"; either part may be missing, and with neither the line is
// empty. The result is isolated as left-to-right so that it keeps its order inside right-to-left
// text.
QString programmeMetaLine(const Programme &programme)
{
    QStringList parts;
    if (programme->season)
        parts << QStringLiteral("S") + QString::number(*programme->season);
    if (programme->episode)
        parts << QStringLiteral("E") + QString::number(*programme->episode);
    return parts.isEmpty() ? QString() : isolateLtr(parts.join(QLatin1Char(' ')));
}

// Empty parts are left out before joining, so the separator only stands between two texts that are
// both there.
QString programmeCardMeta(const Programme &programme)
{
    QStringList parts;
    if (const QString meta = programmeMetaLine(programme); !meta.isEmpty())
        parts << meta;
    if (const QString sub = programme->subTitle.value_or(QString()).trimmed(); !sub.isEmpty())
        parts << sub;
    return parts.join(QStringLiteral(" · "));
}

double programmeTimeColumnWidth(double screenWidth, double textFactor)
{
    // The 600 limit is compared with the unscaled screen width; only the chosen column width grows
    // with the text factor.
    return scaleWithText(screenWidth < 600 ? 64 : 128, textFactor);
}

ProgrammeCardLook programmeCardLook(const Programme &programme, const Channel &channel, UtcTime now, bool clock24h,
                                    bool upNext, QStringView languageCode)
{
    ProgrammeCardLook look;
    // One timing decides on air, replayable and dimmed, so these cannot contradict each other. A
    // past programme is either replayable or dimmed, and a future one is neither.
    const ProgrammeTiming timing = programmeTimingAt(programme, now);
    look.startText = formatProgrammeTime(programme->startUtc, clock24h, languageCode);
    look.endText = formatProgrammeTime(programme->stopUtc, clock24h, languageCode);
    look.onAir = timing == ProgrammeTiming::onAir;
    look.upNext = upNext;
    look.replayable = timing == ProgrammeTiming::past && !replayIssueOf(channel, programme, now);
    look.title = programme->title.trimmed();
    look.meta = programmeCardMeta(programme);
    look.description = programme->descr.value_or(QString()).trimmed();
    // Progress is only worked out on air; other cards carry 0.
    look.progress = look.onAir ? programmeProgress(programme, now) : 0.0;
    look.dimmed = timing == ProgrammeTiming::past && !look.replayable;
    return look;
}

int programmeOnAirRow(const QList<Programme> &programmes, UtcTime now)
{
    for (int i = 0; i < programmes.size(); ++i)
        if (programmeTimingAt(programmes[i], now) == ProgrammeTiming::onAir)
            return i;
    return -1;
}

// Takes the first future row, so the list must be in order of start time for that row to be the
// next programme.
int programmeNextRow(const QList<Programme> &programmes, UtcTime now)
{
    for (int i = 0; i < programmes.size(); ++i)
        if (programmeTimingAt(programmes[i], now) == ProgrammeTiming::future)
            return i;
    return -1;
}

// The row that takes the first focus: the one on air, else today's next one, else the first. The
// next programme counts on today's list only, because on a later day every row may be in the
// future and the first row is the natural start. An empty list gives -1.
int programmeInitialRow(const QList<Programme> &programmes, UtcTime now, bool today)
{
    if (programmes.isEmpty())
        return -1;
    if (const int onAir = programmeOnAirRow(programmes, now); onAir >= 0)
        return onAir;
    if (const int next = today ? programmeNextRow(programmes, now) : -1; next >= 0)
        return next;
    return 0;
}

// ---- the cards ----------------------------------------------------------------

void ProgrammeListModel::reset(QList<Programme> programmes, Inputs inputs)
{
    beginResetModel();
    programmes_ = std::move(programmes);
    inputs_ = std::move(inputs);
    makeLooks();
    endResetModel();
}

void ProgrammeListModel::refresh(Inputs inputs)
{
    inputs_ = std::move(inputs);
    makeLooks();
    // No roles are named, which tells views that any of them may have changed. The check for an
    // empty list avoids asking for an index at row -1.
    if (!programmes_.isEmpty())
        emit dataChanged(index(0), index(int(programmes_.size()) - 1));
}

void ProgrammeListModel::makeLooks()
{
    // The pointer leads to a set owned by the caller, so its content is copied and the pointer
    // dropped at once; data() then reads only the model's own copy.
    expanded_ = inputs_.expanded ? *inputs_.expanded : QSet<qint64>();
    inputs_.expanded = nullptr;
    looks_.clear();
    if (!inputs_.channel)
        return;
    // Looked up once for the whole list, so at most one card is marked as up next; on other days
    // -1 matches no row.
    const int next = inputs_.today ? programmeNextRow(programmes_, inputs_.now) : -1;
    looks_.reserve(programmes_.size());
    for (int i = 0; i < programmes_.size(); ++i)
        looks_.append(programmeCardLook(programmes_[i], *inputs_.channel, inputs_.now, inputs_.clock24h, i == next,
                                        inputs_.languageCode));
}

int ProgrammeListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(looks_.size()); }

QVariant ProgrammeListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= looks_.size())
        return {};
    const ProgrammeCardLook &l = looks_[index.row()];
    switch (role) {
    // The same key that marks unfolded cards, given out as decimal text.
    case StartRole: return QString::number(startKeyOf(programmes_[index.row()]));
    case StartTextRole: return l.startText;
    case EndTextRole: return l.endText;
    case OnAirRole: return l.onAir;
    case UpNextRole: return l.upNext;
    case ReplayableRole: return l.replayable;
    case TitleRole: return l.title;
    case MetaRole: return l.meta;
    case DescriptionRole: return l.description;
    case ExpandedRole: return expanded_.contains(startKeyOf(programmes_[index.row()]));
    case ProgressRole: return l.progress;
    case DimmedRole: return l.dimmed;
    // An autofocusRow of -1 matches no card, which is how the page withdraws the focus request.
    case AutofocusRole: return index.row() == inputs_.autofocusRow;
    default: return {};
    }
}

QHash<int, QByteArray> ProgrammeListModel::roleNames() const
{
    return {{StartRole, "start"},        {StartTextRole, "startText"}, {EndTextRole, "endText"},
            {OnAirRole, "onAir"},        {UpNextRole, "upNext"},       {ReplayableRole, "replayable"},
            {TitleRole, "title"},        {MetaRole, "meta"},           {DescriptionRole, "description"},
            {ExpandedRole, "expanded"},  {ProgressRole, "progress"},   {DimmedRole, "dimmed"},
            {AutofocusRole, "autofocus"}};
}

// ---- texts --------------------------------------------------------------------

ChannelProgrammeTexts ChannelProgrammeTexts::make(const AppLocalizations &l10n)
{
    ChannelProgrammeTexts t;
    t.back = guideText(l10n, GuideText::back);
    t.day = guideText(l10n, GuideText::day);
    t.noPlaylistTitle = guideText(l10n, GuideText::noPlaylistTitle);
    t.noPlaylistMessage = guideText(l10n, GuideText::noPlaylistMessage);
    t.addPlaylist = guideText(l10n, GuideText::addPlaylist);
    t.notFoundTitle = guideText(l10n, GuideText::channelNotFoundTitle);
    t.notFoundMessage = guideText(l10n, GuideText::channelNotFoundMessage);
    t.noProgrammesTitle = guideText(l10n, GuideText::noProgrammesTitle);
    t.noProgrammesMessage = guideText(l10n, GuideText::noProgrammesMessage);
    t.backToToday = guideText(l10n, GuideText::backToToday);
    t.fullGuide = guideText(l10n, GuideText::fullGuide);
    t.pickGuideChannel = guideText(l10n, GuideText::pickGuideChannel);
    t.play = guideText(l10n, GuideText::play);
    t.details = guideText(l10n, GuideText::details);
    t.noInformation = guideText(l10n, GuideText::noInformation);
    t.live = guideText(l10n, GuideText::live);
    t.upNext = guideText(l10n, GuideText::upNext);
    t.replay = guideText(l10n, GuideText::replay);
    t.more = guideText(l10n, GuideText::more);
    t.less = guideText(l10n, GuideText::less);
    return t;
}

const ChannelProgrammeTexts &ChannelProgrammeTexts::of(const L10nTexts *texts)
{
    return textsMadeFor<ChannelProgrammeTexts>(texts);
}

// ---- the screen ---------------------------------------------------------------

ChannelProgrammePage::ChannelProgrammePage(QObject *parent) : ScreenPage(parent) {}

ChannelProgrammePage::ChannelProgrammePage(ChannelProgrammeServices services, QObject *parent)
    : ChannelProgrammePage(parent)
{
    // Services handed in this way replace what start() would read from the container, so start's
    // playlist and clock watches are not set up here.
    begin(std::move(services));
}

// Disposed here, while this class's own members still exist for the clean-up to use.
ChannelProgrammePage::~ChannelProgrammePage() { dispose(); }

void ChannelProgrammePage::pageLocationChanged()
{
    // The route counts until the channel is followed. The active playlist
    // can be known before the page's location reaches this state (a page
    // made while the playlist is already read): the key then starts the
    // watches late rather than leaving the page on "Channel not found".
    if (known_ && key_)
        return;
    const RouteMatch match = resolveLocation(pageLocation());
    key_ = match.args.key;
    routeDay_ = match.args.day;
    dayOffset_ = programmeDayFor(routeDay_, std::nullopt);
    if (known_ && key_) {
        // setActivePlaylistId returns early when the id is known and unchanged. Clearing known_
        // lets the same id through once more, now with a key to start the watches.
        known_ = false;
        setActivePlaylistId(playlistId_);
    }
}

// Gathers the services from the container, stores them with begin and only then follows the clock
// format and the active playlist. Several of the stored functions keep a plain pointer to the
// container, so it must outlive their use.
void ChannelProgrammePage::start()
{
    ProviderContainer *container = this->container();
    GuideScreenMoves moves = guideScreenMovesOf(*container);
    const std::shared_ptr<CatalogDatabase> reader = container->read(catalogReaderProvider());
    const std::shared_ptr<ProgrammeDayService> days = container->read(programmeDayServiceProvider());
    const GuideGridServices clock = guideGridServicesFor(*container, this);
    ProviderContainer *c = container;
    const AppLocalizations *l10n = &AppLocalizations::of(this);
    begin({.data = container->read(liveTvDataProvider()),
           .watchChannel =
               [reader](qint64 playlistId, ItemKey key, CategoryIdSet excluded) {
                   return watchCurrentChannel(*reader, playlistId, std::move(key), std::move(excluded));
               },
           .loadDay = [days](qint64 playlistId, Channel channel,
                             QDate day) { return days->loadDayProgrammes(playlistId, std::move(channel), day); },
           .now = clock.now,
           .minute = clock.minute,
           .zone = clock.zone,
           .launcher = [c] { return makeReplayLauncher(*c); },
           .popToPlayer = std::move(moves.popToPlayer),
           .go = std::move(moves.go),
           .push = std::move(moves.push),
           .pop = std::move(moves.pop),
           .noticeTimers = container->read(guideTimerClockProvider()),
           .pickGuideChannel = [c, l10n](Channel channel, qint64 playlistId) -> QCoro::Task<bool> {
               // An empty name key is passed as no key at all, so that the matcher can tell a
               // missing key from a real one.
               EpgMatchChannel match(channel->key, channel->name,
                                     channel->epgNameKey.isEmpty() ? std::nullopt
                                                                   : std::optional<QString>(channel->epgNameKey),
                                     channel->epgXmlId, channel->tvgName);
               return showGuideChannelPicker(*c, std::move(match), channel->name, playlistId, *l10n);
           },
           .runDueSyncs =
               [c] {
                   // The scheduler is read when a sync is wanted, not when the page starts;
                   // without one the call does nothing.
                   const std::shared_ptr<SyncScheduler> scheduler = c->read(syncSchedulerProvider());
                   if (!scheduler)
                       return;
                   runProgrammeScreenStep(scheduler->runDueSyncs(), QStringLiteral("the due syncs"));
               }});
    // These come after begin because a reported playlist makes setActivePlaylistId read services_
    // to start its watches.
    clockWatch_ = followClock24h(*container, [this](bool on) { setClock24h(on); });
    active_ = followActivePlaylist(this, scope(), "channel programmes",
                                   [this](std::optional<qint64> id) { setActivePlaylistId(id); });
}

void ChannelProgrammePage::begin(ChannelProgrammeServices services)
{
    services_ = std::move(services);
    // The notice controller exists even without a timer service, in which case it falls back on
    // its default construction.
    notice_ = services_.noticeTimers ? std::make_unique<ReplayNoticeController>(services_.noticeTimers)
                                     : std::make_unique<ReplayNoticeController>();
    emit noticeChanged();
}

void ChannelProgrammePage::disposing()
{
    // These three hold the subscriptions whose callbacks point at this page, so dropping them
    // stops further reports.
    minute_.reset();
    clockWatch_.reset();
    active_.reset();
    if (notice_)
        notice_->clear();
}

UtcTime ChannelProgrammePage::clockNow() const { return services_.now ? services_.now() : systemUtcNow(); }

// While a playlist is active, the panels use the time of the last minute tick, so everything drawn
// between two ticks agrees. Before the first tick, or without a playlist, the clock is read
// directly. Decisions about playing use clockNow instead, since the tick may be almost a minute
// old.
UtcTime ChannelProgrammePage::shownNow() const { return playlistId_ && minuteNow_ ? *minuteNow_ : clockNow(); }

void ChannelProgrammePage::bump()
{
    ++revision_;
    emit changed();
}

// Until the playlist is reported and the channel watch has answered, the schedule body is used, so
// neither "no playlist" nor "not found" flashes up during the start.
ChannelProgrammeBody ChannelProgrammePage::body() const
{
    if (known_ && !playlistId_)
        return ChannelProgrammeBody::noPlaylist;
    if (loaded_ && !channel_)
        return ChannelProgrammeBody::notFound;
    return ChannelProgrammeBody::schedule;
}

ChannelProgrammePage::Body ChannelProgrammePage::shownBody() const
{
    switch (body()) {
    case ChannelProgrammeBody::noPlaylist: return Body::NoPlaylist;
    case ChannelProgrammeBody::notFound: return Body::NotFound;
    case ChannelProgrammeBody::schedule: break;
    }
    return Body::Schedule;
}

ChannelProgrammePage::List ChannelProgrammePage::list() const
{
    // Tested before the channel, because a watch can fail before any channel has arrived, and that
    // must show as an error instead of endless loading.
    if (load_ == ProgrammeDayLoad::error)
        return List::Error;
    if (!channel_ || load_ == ProgrammeDayLoad::loading)
        return List::Loading;
    return programmesShown_.isEmpty() ? List::Empty : List::Cards;
}

QString ChannelProgrammePage::listName() const
{
    switch (list()) {
    case List::Loading: break;
    case List::Error: return QStringLiteral("error");
    case List::Cards: return QStringLiteral("cards");
    case List::Empty: return QStringLiteral("empty");
    }
    return QStringLiteral("loading");
}

// Collects what the cards depend on at this moment. expanded_ goes in as a pointer that the model
// copies from during the call. Once the first focus is taken, the autofocus row stays -1 until
// another day's list arrives.
ProgrammeListModel::Inputs ChannelProgrammePage::listInputs() const
{
    const UtcTime now = shownNow();
    return {.channel = channel_,
            .now = now,
            .clock24h = clock24h_,
            .today = dayOffset_ == 0,
            .languageCode = l10n().localeName(),
            .expanded = &expanded_,
            .autofocusRow = initialFocusApplied_ ? -1 : programmeInitialRow(programmesShown_, now, dayOffset_ == 0)};
}

// The header, the on-now panel and the cards at the time shown.
void ChannelProgrammePage::rebuildPanels()
{
    header_->setChannel(channel_);
    const UtcTime now = shownNow();
    // Only today's finished list can feed the on-now panel. While a day loads this is -1, although
    // programmesShown_ still holds the previous list.
    const int onAir =
        dayOffset_ == 0 && load_ == ProgrammeDayLoad::ready && channel_ ? programmeOnAirRow(programmesShown_, now) : -1;
    const bool wasShown = onNowRow_ >= 0;
    if (onAir >= 0) {
        const Programme programme = programmesShown_[onAir];
        // The actions can outlive the page in the panel that holds them, so each checks this token
        // before it uses the page pointer.
        const ScreenScope::Token alive = scope().token();
        HookAction watch = [this, alive, programme]() -> QCoro::Task<void> {
            if (!alive.alive())
                co_return;
            QCoro::Task<void> step = activateProgramme(programme);
            co_await step;
        };
        HookAction startOver;
        // Without a possible replay the action stays empty, so the panel gets nothing to start
        // over with.
        if (!replayIssueOf(*channel_, programme, now))
            startOver = [this, alive, programme]() -> QCoro::Task<void> {
                if (!alive.alive())
                    co_return;
                QCoro::Task<void> step = startReplayFromList(programme);
                co_await step;
            };
        // The panel is filled anew only when another row is on air; a plain tick just moves its
        // time and leaves its actions in place. Setting onNowRow_ to -1 elsewhere forces the full
        // fill, needed when the row number is equal but its content is not.
        if (onAir != onNowRow_ || !wasShown)
            onNow_->set(*channel_, programme, now, clock24h_, std::move(watch), std::move(startOver));
        else
            onNow_->setNow(now);
    }
    onNowRow_ = onAir;
    list_->refresh(listInputs());
    bump();
}

void ChannelProgrammePage::setClock24h(bool on)
{
    if (on == clock24h_)
        return;
    clock24h_ = on;
    onNowRow_ = -1; // made again with the new clock
    rebuildPanels();
}

void ChannelProgrammePage::setNow(UtcTime now)
{
    if (scope().disposed())
        return;
    minuteNow_ = now;
    rebuildPanels();
}

// Chips need the channel, whose catch-up days limit how far back they go. Today is taken from the
// clock in the page's zone, and the range ends 7 days ahead.
QVariantList ChannelProgrammePage::dayChips(L10nTexts *texts) const
{
    QVariantList out;
    if (!channel_)
        return out;
    const QDateTime today = localNow([this] { return clockNow(); }, services_.zone);
    const AppLocalizations &l10n = localizationsOf(texts);
    for (const GuideChipView &chip : guideDayChips(l10n, firstDay(), 7, dayOffset_, today))
        out.append(QVariant::fromValue(chip));
    return out;
}

ChannelProgrammeTexts ChannelProgrammePage::labels() const { return ChannelProgrammeTexts::of(texts()); }

// ---- the playlist's watches ------------------------------------------------------

void ChannelProgrammePage::setActivePlaylistId(std::optional<qint64> id)
{
    if (scope().disposed())
        return;
    // The first report passes even when it carries no playlist: known_ was false, so "none" is
    // recorded as an answer and the body can switch to its no-playlist form.
    const bool wasKnown = known_;
    known_ = true;
    if (wasKnown && id == playlistId_)
        return;
    playlistId_ = id;
    // Both slots move on before anything new starts, so late results of the former playlist's
    // watches no longer count.
    scope().advance(excludedSlot);
    scope().advance(channelSlot);
    loaded_ = false;
    channel_.reset();
    watchFailed_ = false;
    // Listened to once and kept across playlist changes; shownNow ignores the ticks while there is
    // no playlist.
    if (!minute_ && id && services_.minute)
        minute_ = services_.minute->listen([this](UtcTime t) { setNow(t); });
    if (id && services_.data && key_) {
        const unsigned long long generation = scope().start(excludedSlot);
        followSlotWatch<CategoryIdSet>(
            scope(), excludedSlot, generation, services_.data->watchExcludedCategoryIds(*id),
            [this](const CategoryIdSet &ids) { onExcluded(ids); },
            [this](const std::exception_ptr &error) { watchFailed(error); });
    } else if (id && !key_) {
        // No channel can match a missing key.
        loaded_ = true;
    }
    rebuildPanels();
}

// The excluded ids are fixed when a channel watch is made, so each new set replaces the running
// watch with another. The slot is advanced first, so the old watch cannot report after this.
void ChannelProgrammePage::onExcluded(const CategoryIdSet &ids)
{
    if (!playlistId_ || !services_.watchChannel || !key_)
        return;
    scope().advance(channelSlot);
    const unsigned long long generation = scope().start(channelSlot);
    followSlotWatch<std::optional<Channel>>(
        scope(), channelSlot, generation, services_.watchChannel(*playlistId_, *key_, ids),
        [this](const std::optional<Channel> &channel) { onChannel(channel); },
        [this](const std::exception_ptr &error) { watchFailed(error); });
}

// Marks the list as failed and remembers that a watch was the cause, so retry knows to start the
// watches again and not just reload the day. The message is redacted before it is logged; an
// exception of another type leaves the reason blank.
void ChannelProgrammePage::watchFailed(const std::exception_ptr &error)
{
    QString why;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        why = redactForLog(QString::fromUtf8(e.what()));
    } catch (...) {}
    logLine(QStringLiteral("channel programmes: a watch failed: %1").arg(why));
    watchFailed_ = true;
    load_ = ProgrammeDayLoad::error;
    rebuildPanels();
}

void ChannelProgrammePage::onChannel(const std::optional<Channel> &channel)
{
    if (scope().disposed())
        return;
    const bool keyChanged = channel.has_value() != channel_.has_value();
    // The watch may deliver an equal channel again; that refreshes the panels but does not load
    // the day a second time. The first delivery after a playlist change always counts as a change.
    const bool change = keyChanged || !loaded_ || channel != channel_;
    loaded_ = true;
    channel_ = channel;
    // The day was chosen before the catch-up window was known, so it is narrowed here, ahead of
    // the load that uses it.
    if (channel_)
        dayOffset_ = std::clamp(dayOffset_, -programmeDayWindowFor(*channel_), 7);
    rebuildPanels();
    if (change && channel_)
        loadDay();
}

// ---- the day ----------------------------------------------------------------------

void ChannelProgrammePage::loadDay()
{
    if (scope().disposed() || !channel_ || !playlistId_ || !services_.loadDay)
        return;
    // Starting the slot again makes any load still under way outdated; runDayLoad compares its
    // number after waiting.
    const unsigned long long request = scope().start(daySlot);
    ++request_;
    load_ = ProgrammeDayLoad::loading;
    rebuildPanels();
    // Calendar days from today's local date: whole across daylight-saving changes.
    const QDate day = localNow([this] { return clockNow(); }, services_.zone).date().addDays(dayOffset_);
    runProgrammeScreenStep(runDayLoad(request, *playlistId_, *channel_, day), QStringLiteral("a day's load"));
}

QCoro::Task<void> ChannelProgrammePage::runDayLoad(unsigned long long request, qint64 playlistId, Channel channel,
                                                   QDate day)
{
    // Taken before the wait, since the page may be gone when the read returns.
    const ScreenScope::Token alive = scope().token();
    QList<Programme> programmes;
    bool failed = false;
    try {
        QCoro::Task<QList<Programme>> read = services_.loadDay(playlistId, std::move(channel), day);
        programmes = co_await read;
    } catch (const std::exception &e) {
        failed = true;
        logLine(
            QStringLiteral("channel programmes: the day failed: %1").arg(redactForLog(QString::fromUtf8(e.what()))));
    } catch (...) {
        failed = true;
    }
    // The token is asked first: if the page is gone, the scope must not be touched. The second
    // test drops a day that was replaced by a newer request.
    if (!alive.alive() || !scope().isCurrent(request, daySlot))
        co_return;
    if (failed) {
        load_ = ProgrammeDayLoad::error;
        rebuildPanels();
        co_return;
    }
    load_ = ProgrammeDayLoad::ready;
    // A newly loaded list may claim the focus again, even if the previous one had already given it
    // away.
    initialFocusApplied_ = false;
    programmesShown_ = std::move(programmes);
    // The new list may have its on-air programme at the same row number as the old one; -1 makes
    // the on-now panel take the new programme.
    onNowRow_ = -1;
    // The list shows before its cards come, so that the one that takes the
    // focus can take it.
    bump();
    // The rows themselves differ now, so the model is reset; listInputs already reads the new
    // programmesShown_ to find the autofocus row.
    list_->reset(programmesShown_, listInputs());
    rebuildPanels();
}

void ChannelProgrammePage::selectDay(int offset)
{
    if (scope().disposed() || offset == dayOffset_)
        return;
    dayOffset_ = offset;
    // Unfolded cards belong to the day being left, so the new day starts with all of them folded.
    expanded_.clear();
    rebuildPanels();
    loadDay();
}

// After a failed watch, or with no channel, the whole chain starts again from the playlist;
// otherwise only the day is read again.
void ChannelProgrammePage::retry()
{
    if (scope().disposed())
        return;
    if (watchFailed_ || !channel_) {
        const std::optional<qint64> id = playlistId_;
        // Emptied so that the same id counts as a change in setActivePlaylistId, which would
        // return early otherwise.
        playlistId_.reset();
        load_ = ProgrammeDayLoad::loading;
        bump();
        setActivePlaylistId(id);
        return;
    }
    loadDay();
}

// Called once a card has the focus. The refresh clears the autofocus role on the cards, so later
// minute ticks do not pull the focus back.
void ChannelProgrammePage::initialFocusTaken()
{
    if (initialFocusApplied_)
        return;
    initialFocusApplied_ = true;
    list_->refresh(listInputs());
}

void ChannelProgrammePage::toggleExpanded(int row)
{
    // Only a description unfolds.
    if (row < 0 || row >= programmesShown_.size() ||
        programmesShown_[row]->descr.value_or(QString()).trimmed().isEmpty())
        return;
    const qint64 key = startKeyOf(programmesShown_[row]);
    // remove tells whether the key was there: if so the card is now folded, if not it is added and
    // unfolds.
    if (!expanded_.remove(key))
        expanded_.insert(key);
    list_->refresh(listInputs());
    bump();
}

// ---- moves ------------------------------------------------------------------------

void ChannelProgrammePage::back()
{
    // A successful pop ends the move; with nothing to pop, the live screen is opened so that back
    // still leads somewhere.
    if (services_.pop && services_.pop())
        return;
    if (services_.go)
        services_.go(QStringLiteral("/live"));
}

void ChannelProgrammePage::fullGuide()
{
    if (services_.push)
        services_.push(QStringLiteral("/live/guide"));
}

void ChannelProgrammePage::addPlaylist()
{
    if (services_.go)
        services_.go(QStringLiteral("/playlists"));
}

// ---- programmes -------------------------------------------------------------------

void ChannelProgrammePage::showIssue(ReplayIssue issue, const Programme &programme, bool clock24h)
{
    if (notice_)
        notice_->show(issue, formatProgrammeTime(programme->startUtc, clock24h, l10n().localeName()));
}

void ChannelProgrammePage::activateRow(int row)
{
    if (row < 0 || row >= programmesShown_.size())
        return;
    runProgrammeScreenStep(activateProgramme(programmesShown_[row]), QStringLiteral("programme activation"));
}

// Picks the action by timing: a future programme only shows a notice, one on air plays the live
// channel, and a past one goes on to the replay.
QCoro::Task<void> ChannelProgrammePage::activateProgramme(Programme programme)
{
    if (!channel_ || scope().disposed())
        co_return;
    // A copy, because the channel watch may replace channel_ while the task waits.
    const Channel channel = *channel_;
    // The timing now, not at the last minute: a programme may have ended since.
    switch (programmeTimingAt(programme, clockNow())) {
    case ProgrammeTiming::future: showIssue(ReplayIssue::notStarted, programme, clock24h_); co_return;
    case ProgrammeTiming::onAir: {
        if (services_.popToPlayer)
            services_.popToPlayer();
        if (!services_.launcher)
            co_return;
        ReplayLauncher launcher = services_.launcher();
        QCoro::Task<void> open = launcher.playLive(channel);
        co_await open;
        co_return;
    }
    case ProgrammeTiming::past: break;
    }
    QCoro::Task<void> replay = startReplayFromList(std::move(programme));
    co_await replay;
}

// A replay issue found beforehand is shown without asking the launcher. Otherwise the launcher
// tries, and an issue it returns is shown in the same way.
QCoro::Task<void> ChannelProgrammePage::startReplayFromList(Programme programme)
{
    if (!channel_ || scope().disposed())
        co_return;
    const ScreenScope::Token alive = scope().token();
    const Channel channel = *channel_;
    const bool clock24h = clock24h_;
    std::optional<ReplayIssue> issue = replayIssueOf(channel, programme, clockNow());
    if (!issue) {
        if (!services_.launcher)
            co_return;
        ReplayLauncher launcher = services_.launcher();
        // When pages were popped this screen left the stack, and the way
        // back from the replay opens it again.
        const bool popped = services_.popToPlayer && services_.popToPlayer();
        QCoro::Task<std::optional<ReplayIssue>> replay = launcher.startReplay(channel, programme, !popped, clock24h);
        issue = co_await replay;
        // No issue means the replay began and there is nothing to show. With an issue, the page
        // may still have been closed during the wait, and then its notice must not be touched.
        if (!issue || !alive.alive())
            co_return;
    }
    showIssue(*issue, programme, clock24h);
}

void ChannelProgrammePage::pickGuideChannel()
{
    runProgrammeScreenStep(pickGuideChannelTask(), QStringLiteral("the guide-channel picker"));
}

// Waits for the picker and acts only when a choice was saved. The due syncs are started but not
// awaited, so the day's reload does not depend on their end.
QCoro::Task<void> ChannelProgrammePage::pickGuideChannelTask()
{
    if (!channel_ || !playlistId_ || !services_.pickGuideChannel || scope().disposed())
        co_return;
    const ScreenScope::Token alive = scope().token();
    QCoro::Task<bool> pick = services_.pickGuideChannel(*channel_, *playlistId_);
    const bool saved = co_await pick;
    // Short-circuits on an unsaved choice; after a saved one the token is checked, because
    // services_ and loadDay belong to a page that may have closed while the picker was open.
    if (!saved || !alive.alive())
        co_return;
    if (services_.runDueSyncs)
        services_.runDueSyncs();
    loadDay();
}

} // namespace torvel

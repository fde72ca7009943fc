/*
 * Turns the playback's signals into the values QML binds, one part for each area of the player
 * page. PlayerFacts listens to the playback and emits changed or positionChanged; the parts then
 * read the facts again, compare the result with what they hold and signal a difference. Commands
 * such as a volume step go straight to the playback, and the toast raised afterwards reads the new
 * value back. Timers come from the given TimerClock, and most refreshes do nothing once the facts
 * have stopped following. A part needs its follow() or start() before its other calls, since that
 * is where its pointers and timers are set.
 */
#include "ui/player/player_screen_parts.h"

#include "frame/l10n/l10n.h"
#include "frame/l10n/l10n_bridge.h"
#include "player/player_presence.h"
#include "player/track_labels.h"
#include "ui/player/player_texts.h"

#include <algorithm>

namespace torvel {

using namespace std::chrono_literals;

namespace {

constexpr auto kHideAfter = 4s;
constexpr auto kToastFor = 1500ms;
constexpr auto kNoticeFor = 8s;
// Counted in ticks of one second, see PlayerAutoplayPart::tick().
constexpr int kCountdownSeconds = 10;

// Takes `next` when it differs; true when it did.
template <typename T>
bool takeWhenChanged(T &held, T next)
{
    if (held == next)
        return false;
    held = std::move(next);
    return true;
}

// Ends the connections in `connections`.
void disconnectAll(QList<QMetaObject::Connection> &connections)
{
    // The list is emptied before the loop runs, so a second call finds nothing left to end.
    for (const auto &c : std::exchange(connections, {}))
        QObject::disconnect(c);
}

} // namespace

// ---- the facts ----------------------------------------------------------------------------

void PlayerFacts::follow(PlayerScreenPlayback *playback, const PlayerAutoplayPart *autoplay)
{
    // Ending the old connections first keeps a second follow() from delivering each signal twice.
    disconnectAll(connections_);
    playback_ = playback;
    autoplay_ = autoplay;
    stopped_ = false;
    lastRequest_ = currentRequest();
    // The starting point for onSnapshot(): a first snapshot with the same media, request, video
    // flag and state counts as a mere change of position.
    shown_ = shownKey();
    if (playback_) {
        connections_ << connect(playback_, &PlayerScreenPlayback::snapshotChanged, this, &PlayerFacts::onSnapshot);
        // The sources of pinned() are not part of ShownKey, so their signal is passed on without a
        // comparison.
        connections_ << connect(playback_, &PlayerScreenPlayback::pinSourcesChanged, this, &PlayerFacts::changed);
    }
    // The countdown emits this at each step, so during an offer the facts report a change every
    // second and the overlay's remaining time follows.
    if (autoplay_)
        connections_ << connect(autoplay_, &PlayerAutoplayPart::changed, this, &PlayerFacts::changed);
    // Sent without a comparison, as listeners may still hold values of the playback followed
    // before.
    emit changed();
    emit positionChanged();
}

void PlayerFacts::stop()
{
    // The playback pointer stays, so the getters still answer from it after the stop.
    disconnectAll(connections_);
    stopped_ = true;
}

void PlayerFacts::setTexts(L10nTexts *texts)
{
    texts_ = texts;
    // Parts keep finished texts, so a new language has to make them build their values again.
    emit changed();
}

const AppLocalizations &PlayerFacts::l10n() const { return localizationsOf(texts_); }

PlayerFacts::ShownKey PlayerFacts::shownKey() const
{
    if (!playback_)
        return {};
    // Position and duration are left out on purpose of the comparison: they move constantly and
    // travel by positionChanged.
    const PlayerSnapshot s = playback_->snapshot();
    return {s.media, playback_->currentRequest(), playback_->hasVideo(), s.state};
}

void PlayerFacts::onSnapshot()
{
    // A request that ends leaves the last one in place, so the state overlay can still name its
    // title.
    if (PlayRequestPtr current = playback_->currentRequest())
        lastRequest_ = std::move(current);
    emit positionChanged();
    // A new position alone reaches only the seek bar's bindings.
    if (!takeWhenChanged(shown_, shownKey()))
        return;
    emit changed();
}

std::optional<PlayableMedia> PlayerFacts::shownMedia() const
{
    if (!playback_)
        return std::nullopt;
    const PlayerSnapshot s = playback_->snapshot();
    // The snapshot's media wins; the request's media fills the gap while the snapshot carries
    // none.
    if (s.media)
        return s.media;
    if (const PlayRequestPtr r = playback_->currentRequest())
        return r->media;
    return std::nullopt;
}

PlayerState PlayerFacts::state() const { return playback_ ? playback_->snapshot().state : PlayerState::idle; }

bool PlayerFacts::playbackDown() const
{
    if (!playback_)
        return true;
    const PlayerSnapshot s = playback_->snapshot();
    // Idle counts as down only without media in the snapshot. A request alone doesn't lift it, so
    // shownMedia() can hold a value while this is true.
    return s.state == PlayerState::error || (s.state == PlayerState::idle && !s.media);
}

bool PlayerFacts::pinned() const
{
    // Down wins over the prompts: an error during a next-episode offer is not pinned.
    if (!playback_ || playbackDown())
        return false;
    return (autoplay_ && autoplay_->offered()) || playback_->resumePromptStands() || playback_->sleepPaused();
}

bool PlayerFacts::audioOnly() const
{
    const auto media = shownMedia();
    if (!media || playbackDown() || pinned())
        return false;
    // hasVideo() has three answers. Unknown (no value) is not audio-only; an explicit false is,
    // and radio is whatever the answer.
    return (*media)->isRadio || playback_->hasVideo() == std::optional(false);
}

bool PlayerFacts::plainLive() const
{
    const auto media = shownMedia();
    return media && isLiveWithoutCatchup(*media);
}

qint64 PlayerFacts::positionMs() const
{
    return playback_ ? std::chrono::duration_cast<std::chrono::milliseconds>(playback_->snapshot().position).count()
                     : 0;
}

qint64 PlayerFacts::durationMs() const
{
    if (!playback_)
        return 0;
    const auto d = playback_->snapshot().duration;
    // An unknown duration reads as 0, the same as having no playback.
    return d ? std::chrono::duration_cast<std::chrono::milliseconds>(*d).count() : 0;
}

// ---- the bars -----------------------------------------------------------------------------

template <typename Change>
bool PlayerBarsPart::update(Change change)
{
    // State is compared before and after the change, so a change without effect stays silent and
    // returns false. Hiding bars that took keys emits takingKeysEnds and then changed; hiding
    // passive bars emits changed alone.
    const Shown before = current();
    change();
    const Shown after = current();
    if (after == before)
        return false;
    // Before their controls stop taking the focus, the one that holds it
    // gives it up (Qt keeps a focused control focusable, and a hidden one
    // would hold it).
    if (before.shown && !before.passive && !(after.shown && !after.passive))
        emit takingKeysEnds();
    emit changed();
    return true;
}

bool PlayerBarsPart::reveal()
{
    // Also turns passively shown bars into ones that take keys. The hide timer is not started
    // here; armHideTimer() does that.
    return update([this] {
        visible_ = true;
        passive_ = false;
    });
}

bool PlayerBarsPart::revealPassively()
{
    // Bars that already show keep their mode, so a passive reveal never takes the keys away from
    // them.
    if (visible_)
        return false;
    return update([this] {
        visible_ = true;
        passive_ = true;
    });
}

bool PlayerBarsPart::hide()
{
    // Stopped even when the bars are already hidden, so no earlier timeout comes through later.
    stopHideTimer();
    if (!visible_)
        return false;
    return update([this] {
        visible_ = false;
        passive_ = false;
    });
}

void PlayerBarsPart::follow(const PlayerFacts *facts, const PlayerPanelsPart *panels, TimerClock &clock)
{
    facts_ = facts;
    panels_ = panels;
    hideTimer_ = clock.createTimer(false);
    // The state may have changed since the timer was started, so the conditions are asked again.
    // The part only announces that hiding is due; it doesn't hide the bars itself.
    connect(hideTimer_.get(), &ClockTimer::timeout, this, [this] {
        if (facts_->following() && (autoHides() || passive_))
            emit hideDue();
    });
    connect(facts_, &PlayerFacts::changed, this, &PlayerBarsPart::refresh);
    connect(facts_, &PlayerFacts::positionChanged, this, &PlayerBarsPart::refreshPosition);
    connect(panels_, &PlayerPanelsPart::changed, this, &PlayerBarsPart::refresh);
    refresh();
    refreshPosition();
}

void PlayerBarsPart::stopHideTimer()
{
    if (hideTimer_)
        hideTimer_->stop();
}

bool PlayerBarsPart::nothingOver() const { return !panels_->anyOpen() && !facts_->playbackDown() && !facts_->pinned(); }

bool PlayerBarsPart::autoHides() const
{
    // Paused or ended playback keeps the bars up, as does an open panel, a prompt or playback that
    // is down.
    const PlayerState state = facts_->state();
    return nothingOver() && state != PlayerState::paused && state != PlayerState::ended;
}

void PlayerBarsPart::armHideTimer()
{
    if (!facts_ || !facts_->following())
        return;
    hideTimer_->stop();
    // Passive bars get the timer even while paused, where autoHides() is false. When neither case
    // holds, the timer stays stopped from the line above.
    if (visible_ && (autoHides() || (passive_ && nothingOver())))
        hideTimer_->start(kHideAfter);
}

void PlayerBarsPart::refresh()
{
    if (!facts_->following())
        return;
    // The facts are taken inside update() so that a fact which ends the bars' hold on the keys
    // raises takingKeysEnds before changed, just as hide() does.
    update([this] {
        f_ = {.pinned = facts_->pinned(),
              .playbackDown = facts_->playbackDown(),
              .hasMedia = facts_->shownMedia().has_value(),
              .audioOnly = facts_->audioOnly(),
              .playing = facts_->state() == PlayerState::playing,
              .plainLive = facts_->plainLive(),
              .panelOpen = panels_->anyOpen()};
    });
}

void PlayerBarsPart::refreshPosition()
{
    if (!facts_->following())
        return;
    // Taken ahead of the condition below: inside the || a changed duration would skip it and leave
    // the position stale.
    const bool position = takeWhenChanged(positionMs_, facts_->positionMs());
    if (takeWhenChanged(durationMs_, facts_->durationMs()) || position)
        emit positionChanged();
}

// ---- the shown item -----------------------------------------------------------------------

void PlayerShownItemPart::follow(const PlayerFacts *facts, const PlayerPiecesPart *pieces)
{
    facts_ = facts;
    pieces_ = pieces;
    connect(facts_, &PlayerFacts::changed, this, &PlayerShownItemPart::refresh);
    connect(pieces_, &PlayerPiecesPart::changed, this, &PlayerShownItemPart::refresh);
    refresh();
}

void PlayerShownItemPart::refresh()
{
    if (!facts_->following())
        return;
    // No kind line until the page has texts.
    const AppLocalizations *l = facts_->texts() ? &facts_->texts()->localizations() : nullptr;
    const bool audioOnly = facts_->audioOnly();
    // Built from empty each time, so nothing of the previous item remains when media or request is
    // missing.
    Values next;
    if (const auto media = facts_->shownMedia()) {
        next.title = (*media)->title.value_or(QString());
        next.image = (*media)->image.value_or(QString()).trimmed();
        next.playlistId = (*media)->playlistId;
        // Catch-up is asked before the kind, so a live channel played from its archive reads as a
        // replay. Plain live gets no badge; other kinds read as radio or on demand by whether the
        // screen is audio-only.
        if (l && (*media)->catchupBase)
            next.kindBadge = playerText(*l, PlayerText::replay);
        else if (l && (*media)->kind != MediaKind::live)
            next.kindBadge = playerText(*l, audioOnly ? PlayerText::radio : PlayerText::onDemand);
    }
    // Taken from the current request, not the last one: once it ends, the buttons for previous,
    // next, last channel and episodes go.
    if (const PlayRequestPtr r = facts_->currentRequest()) {
        next.hasPrevious = r->hooks.previous.has_value();
        next.hasNext = r->hooks.next.has_value();
        next.hasLastChannel = bool(r->hooks.onLastChannel);
        next.hasEpisodes = bool(r->hooks.episodesPanelBuilder);
    }
    next.infoInControls = pieces_->infoModel() != nullptr && !audioOnly;
    if (takeWhenChanged(v_, std::move(next)))
        emit changed();
}

// ---- the layout ---------------------------------------------------------------------------

void PlayerControlsLayoutPart::follow(WindowChannel *window, const PlayerBarsPart *bars,
                                      std::shared_ptr<SubtitleStyleState> subtitles)
{
    // Following again first lets the old services go and puts the old subtitles back to reach 0,
    // so they aren't left raised. Each argument may be null.
    disconnectAll(connections_);
    if (subtitles_)
        subtitles_->setControlsReach(0);
    window_ = window;
    bars_ = bars;
    subtitles_ = std::move(subtitles);
    if (window_)
        connections_ << connect(window_, &WindowChannel::fullScreenChanged, this, &PlayerControlsLayoutPart::changed);
    if (bars_)
        connections_ << connect(bars_, &PlayerBarsPart::changed, this, &PlayerControlsLayoutPart::tellReach);
    tellReach();
}

void PlayerControlsLayoutPart::report(qreal top, qreal bottom, qreal edge, qreal below)
{
    // With top 120 and edge 24 the inset is 120 - 48 + 16 = 88; with top 30 it would be -2 and
    // becomes 0.
    const qreal t = std::max<qreal>(0, top - 2 * edge + 16);
    const qreal b = std::max<qreal>(0, bottom - 2 * edge + 16);
    // The reach keeps the full height of the bottom bar plus the margin below the page: 100 and 20
    // give 120. The edge is not taken off here.
    const qreal reach = std::max<qreal>(0, bottom) + std::max<qreal>(0, below);
    if (topInset_ == t && bottomInset_ == b && reach_ == reach)
        return;
    // QML hears of changed insets only; a new reach alone concerns just the subtitles.
    const bool insets = topInset_ != t || bottomInset_ != b;
    topInset_ = t;
    bottomInset_ = b;
    reach_ = reach;
    if (insets)
        emit changed();
    tellReach();
}

void PlayerControlsLayoutPart::tellReach()
{
    // Hidden bars count as reach 0, yet reach_ is kept, so the next showing raises the subtitles
    // without a new report.
    if (subtitles_ && bars_)
        subtitles_->setControlsReach(bars_->shown() ? reach_ : 0);
}

// ---- the toasts ---------------------------------------------------------------------------

void PlayerToastsPart::follow(const PlayerFacts *facts, const PlayerBarsPart *bars, TimerClock &clock)
{
    facts_ = facts;
    bars_ = bars;
    // The clock is used only while follow() runs; the timeout handler holds its own copy of `end`.
    // Each timeout clears its flag first and then refreshes, so the toast disappears.
    auto timer = [this, &clock](auto end) {
        auto t = clock.createTimer(false);
        connect(t.get(), &ClockTimer::timeout, this, [this, end] {
            end();
            refresh();
        });
        return t;
    };
    seekStripTimer_ = timer([this] { seekStrip_ = false; });
    volumeTimer_ = timer([this] { volume_ = false; });
    trackTimer_ = timer([this] { track_.reset(); });
    connect(facts_, &PlayerFacts::changed, this, &PlayerToastsPart::refresh);
    connect(bars_, &PlayerBarsPart::changed, this, &PlayerToastsPart::refresh);
    if (PlayerScreenPlayback *p = facts_->playback())
        connect(p, &PlayerScreenPlayback::volumeChanged, this, &PlayerToastsPart::refresh);
    refresh();
}

void PlayerToastsPart::stop()
{
    // May come before follow(), when the timers don't exist yet. The flags stay as they are.
    for (const auto &t : {seekStripTimer_.get(), volumeTimer_.get(), trackTimer_.get()})
        if (t)
            t->stop();
}

void PlayerToastsPart::raiseSeekStrip()
{
    seekStrip_ = true;
    seekStripTimer_->start(kToastFor);
    refresh();
}

void PlayerToastsPart::raiseVolume()
{
    volume_ = true;
    volumeTimer_->start(kToastFor);
    refresh();
}

void PlayerToastsPart::raiseTrack(Track track)
{
    track_ = std::move(track);
    trackTimer_->start(kToastFor);
    refresh();
}

void PlayerToastsPart::toggleMute()
{
    facts_->playback()->toggleMute();
    // Raised after the switch, so the toast reads the new mute state.
    raiseVolume();
}

void PlayerToastsPart::stepVolume(int step)
{
    PlayerScreenPlayback *p = facts_->playback();
    p->setVolume(p->volume() + step);
    raiseVolume();
}

void PlayerToastsPart::cycleAudio()
{
    PlayerScreenPlayback *p = facts_->playback();
    const PlayerTracks tracks = p->tracks();
    if (!p->currentRequest() || tracks.audio.isEmpty())
        return;
    // Without a known selection the index stays -1, and (-1 + 1) % n picks the first track. With
    // three tracks, index 2 wraps round to 0.
    qsizetype index = -1;
    for (qsizetype i = 0; i < tracks.audio.size(); ++i)
        if (tracks.selectedAudio && tracks.audio[i].id == *tracks.selectedAudio)
            index = i;
    const PlayerTrack &next = tracks.audio[(index + 1) % tracks.audio.size()];
    // A single track that is already selected isn't selected again, but its toast still shows.
    if (tracks.audio.size() > 1 || index < 0)
        p->selectAudioTrack(next.id);
    raiseTrack({QStringLiteral("audioTrack"), next, tracks.audio});
}

void PlayerToastsPart::cycleSubtitles()
{
    PlayerScreenPlayback *p = facts_->playback();
    if (!p->currentRequest())
        return;
    // Off, the first track, the second, ..., the last, off again.
    const PlayerTracks tracks = p->tracks();
    const std::optional<PlayerTrack> selected = selectedSubtitleTrack(tracks);
    // No selection gives -1, so the next is track 0. With two tracks, index 1 leads to 2, past the
    // end, and subtitles go off; an empty list goes to off at once.
    const qsizetype index = selected ? tracks.subtitles.indexOf(*selected) : -1;
    if (index + 1 < tracks.subtitles.size()) {
        const PlayerTrack &next = tracks.subtitles[index + 1];
        p->selectSubtitleTrack(next.id);
        raiseTrack({QStringLiteral("subtitles"), next, tracks.subtitles});
    } else {
        // "no" is passed in place of a track id to turn subtitles off. The toast then holds no
        // track, which trackTextIn() words as subtitles off.
        p->selectSubtitleTrack(QStringLiteral("no"));
        raiseTrack({QStringLiteral("subtitlesOff"), std::nullopt, {}});
    }
}

QString PlayerToastsPart::volumeTextIn(const L10nTexts *texts) const
{
    const PlayerScreenPlayback *p = facts_ ? facts_->playback() : nullptr;
    if (!texts || !p)
        return {};
    const AppLocalizations &l = texts->localizations();
    if (p->muted())
        return playerText(l, PlayerText::muted);
    return playerText(l, PlayerText::volume, isolateLtr(QString::number(p->volume()) + u'%'));
}

QString PlayerToastsPart::trackTextIn(const L10nTexts *texts) const
{
    if (!texts || !track_)
        return {};
    const AppLocalizations &l = texts->localizations();
    if (!track_->track)
        return playerText(l, PlayerText::subtitlesOff);
    return trackLabelInList(*track_->track, track_->list, l);
}

void PlayerToastsPart::refresh()
{
    if (!facts_->following())
        return;
    const PlayerScreenPlayback *p = facts_->playback();
    const auto media = facts_->shownMedia();
    const int volume = p->volume();
    // The volume toast covers the track toast while both timers run. Volume raised at 0 s and a
    // track at 1 s: volume shows until 1.5 s, then the track until 2.5 s.
    const bool trackShown = track_.has_value() && !volume_;
    // The strip gives way to shown bars and to live without catch-up, where seeking has no place,
    // but its flag lasts until its timer ends. The icon is off when muted or at 0, down from 1 to
    // 49 and up from 50.
    Values next{
        .seekStripVisible = seekStrip_ && !bars_->shown() && media && !isLiveWithoutCatchup(*media),
        .volumeVisible = volume_,
        .volumeIcon = p->muted() || volume <= 0 ? QStringLiteral("volumeOff")
                      : volume < 50             ? QStringLiteral("volumeDown")
                                                : QStringLiteral("volumeUp"),
        .volumeText = volume_ ? volumeTextIn(facts_->texts()) : QString(),
        .trackShown = trackShown,
        .trackIcon = track_ ? track_->icon : QString(),
        .trackText = trackShown ? trackTextIn(facts_->texts()) : QString(),
    };
    if (takeWhenChanged(v_, std::move(next)))
        emit changed();
}

void PlayerAutoplayPart::start(TimerClock &clock, std::function<void()> due)
{
    // offer() and cancel() use the ticker without a check, so this must run before them; stop()
    // alone copes without it.
    due_ = std::move(due);
    ticker_ = clock.createTimer(true);
    connect(ticker_.get(), &ClockTimer::timeout, this, &PlayerAutoplayPart::tick);
}

void PlayerAutoplayPart::stop()
{
    if (ticker_)
        ticker_->stop();
}

void PlayerAutoplayPart::offer(HookItem next, bool countDown)
{
    // A new offer replaces the old one and its countdown. Without a countdown the remaining time
    // is empty and the ticker stays stopped, so the offer stands until cancelled or replaced.
    ticker_->stop();
    offer_ = Offer{std::move(next), countDown ? std::optional(kCountdownSeconds) : std::nullopt};
    if (countDown)
        ticker_->start(1s);
    emit changed();
}

bool PlayerAutoplayPart::cancel()
{
    ticker_->stop();
    // False tells the caller that no offer stood; nothing is signalled then.
    if (!offer_)
        return false;
    offer_.reset();
    emit changed();
    return true;
}

void PlayerAutoplayPart::tick()
{
    if (!offer_) {
        ticker_->stop();
        return;
    }
    const int remaining = offer_->remaining.value_or(0);
    // From 10, nine ticks bring the count down to 1 and the tenth calls due_, ten seconds after
    // the offer. The offer is not cleared here: that is left to cancel() or the next offer().
    if (remaining <= 1) {
        ticker_->stop();
        if (due_)
            due_();
        return;
    }
    offer_->remaining = remaining - 1;
    emit changed();
}

// ---- the overlay and notices --------------------------------------------------------------

void PlayerNoticesPart::follow(const PlayerFacts *facts, TimerClock &clock)
{
    facts_ = facts;
    PlayerScreenPlayback *p = facts_->playback();
    extraTimer_ = clock.createTimer(false);
    decoderTimer_ = clock.createTimer(false);
    connect(extraTimer_.get(), &ClockTimer::timeout, this, [p] { p->clearExtraNotice(); });
    // The notice is read afresh at the timeout, because an offer that needs an answer must not be
    // dismissed by time.
    connect(decoderTimer_.get(), &ClockTimer::timeout, this, [p] {
        const auto notice = p->decoderNotice();
        if (notice && notice->type != EngineNotice::Type::stepDownOffered)
            p->dismissDecoderNotice();
    });
    connect(facts_, &PlayerFacts::changed, this, &PlayerNoticesPart::refresh);
    connect(p, &PlayerScreenPlayback::engineChanged, this, &PlayerNoticesPart::refresh);
    connect(p, &PlayerScreenPlayback::extraNoticeChanged, this, &PlayerNoticesPart::onExtraNotice);
    connect(p, &PlayerScreenPlayback::decoderNoticeChanged, this, &PlayerNoticesPart::onDecoderNotice);
    refresh();
    // Notices that came before this part listened send no further signal, so they are handled as
    // if they had just arrived and get their timers.
    if (p->extraNotice())
        onExtraNotice();
    if (p->decoderNotice())
        onDecoderNotice();
}

void PlayerNoticesPart::stop()
{
    for (const auto &t : {extraTimer_.get(), decoderTimer_.get()})
        if (t)
            t->stop();
}

PlayerStateOverlay PlayerNoticesPart::currentOverlay(const AppLocalizations &l) const
{
    const PlayerScreenPlayback *p = facts_->playback();
    // The prompts (resume, sleep, next episode) are tried first; the overlay of the playback's
    // state is built only when none of them gives a card.
    PromptInputs prompt;
    prompt.playbackDown = facts_->playbackDown();
    // A standing prompt without details still counts, with an empty ResumePrompt in its place.
    if (p->resumePromptStands())
        prompt.resume = p->resumePrompt().value_or(ResumePrompt{});
    prompt.sleepPaused = p->sleepPaused();
    if (const auto &offer = facts_->autoplay()->current())
        prompt.next = PromptInputs::NextOffer{offer->next.label, offer->next.subtitle, offer->remaining};
    if (auto card = playerPrompt(prompt, l))
        return *card;
    StateInputs state;
    // The last request, not the current one, supplies the title, so it is still there after the
    // request has ended.
    state.snapshot = p->snapshot();
    if (const PlayRequestPtr &last = facts_->lastRequest())
        state.lastTitle = last->media->title;
    const PlayerEngineSnapshot engine = p->engineSnapshot();
    state.reconnect = engine.reconnect;
    state.maxConnections = engine.maxConnections;
    return playerStateOverlay(state, l);
}

void PlayerNoticesPart::refresh()
{
    if (!facts_->following())
        return;
    const PlayerScreenPlayback *p = facts_->playback();
    const AppLocalizations &l = facts_->l10n();
    const PlayerStateOverlay overlay = currentOverlay(l);
    // Overlay and actions have separate signals, so a countdown step that changes only the overlay
    // doesn't make QML build its buttons again.
    if (takeWhenChanged(overlay_, overlayView(overlay)))
        emit overlayChanged();
    if (takeWhenChanged(actions_, overlayActionViews(overlay)))
        emit overlayActionsChanged();
    const auto decoder = p->decoderNotice();
    // Taken before the || below, which would otherwise skip this card whenever the decoder card
    // changed. It is also told whether a decoder notice stands.
    const bool extraChanged =
        takeWhenChanged(extra_, noticeView(extraNoticeCard(p->extraNotice(), decoder.has_value(), l)));
    if (takeWhenChanged(decoder_, noticeView(decoderNoticeCard(decoder, l))) || extraChanged)
        emit changed();
}

void PlayerNoticesPart::onExtraNotice()
{
    if (!facts_->following())
        return;
    // A notice that replaces another gets its own full eight seconds; a cleared one just leaves
    // the timer stopped.
    extraTimer_->stop();
    if (facts_->playback()->extraNotice())
        extraTimer_->start(kNoticeFor);
    refresh();
}

void PlayerNoticesPart::onDecoderNotice()
{
    if (!facts_->following())
        return;
    const std::optional<EngineNotice> notice = facts_->playback()->decoderNotice();
    // The same notice signalled again refreshes the cards but neither restarts the eight seconds
    // nor announces an offer twice.
    const bool fresh = notice != shownDecoderNotice_;
    shownDecoderNotice_ = notice;
    refresh();
    if (!fresh)
        return;
    // Ends the previous notice's time, which would otherwise cut the new one short.
    decoderTimer_->stop();
    if (!notice)
        return;
    // An offer stays until answered.
    if (notice->type == EngineNotice::Type::stepDownOffered)
        emit decoderOfferCame();
    else
        decoderTimer_->start(kNoticeFor);
}

bool PlayerPanelsPart::setOpen(Panel panel)
{
    // Opening the panel that is already open changes nothing and returns false.
    if (!takeWhenChanged(open_, panel))
        return false;
    emit changed();
    return true;
}

QString PlayerPanelsPart::name(Panel panel)
{
    // These names are the ones fromName() reads back; keep the two in step.
    switch (panel) {
    case Panel::Channels: return QStringLiteral("channels");
    case Panel::Episodes: return QStringLiteral("episodes");
    case Panel::Options: return QStringLiteral("options");
    case Panel::None: break;
    }
    return QStringLiteral("none");
}

PlayerPanelsPart::Panel PlayerPanelsPart::fromName(const QString &name)
{
    if (name == u"channels")
        return Panel::Channels;
    if (name == u"episodes")
        return Panel::Episodes;
    if (name == u"options")
        return Panel::Options;
    // An unknown name gives None, the same as "none", and no error is reported.
    return Panel::None;
}

void PlayerPiecesPart::show(Values values)
{
    // All pieces are compared as one set and share one signal, so showing the same set again stays
    // silent.
    if (takeWhenChanged(v_, std::move(values)))
        emit changed();
}

} // namespace torvel

/*
 * Holds what the options panel draws as one set of shown values, rebuilt by refresh() from the
 * panel's page, the playback and the texts, and signalled only when it differs. Setting a screen
 * connects to its playback once the page has started; from then on playback signals lead to
 * refresh() and page changes to onPanelChanged(). A page change opens a transition, rebuilds the
 * values, waits for a frame, names the row to focus and then replays the queued keys. The stream
 * information is kept apart: a timer reads samples only while its page is open.
 */
#include "ui/player/player_options_model.h"

#include "frame/l10n/l10n.h"
#include "ui/focus/key_vocabulary.h"

namespace torvel {

using namespace std::chrono_literals;

namespace {

constexpr auto kPollEvery = 1s;

// The same text serves as the QML page name, as the input of openPage() and as the end of a row's
// focus label, as in "player-option-speed".
QString pageName(PlayerOptionsPage page) { return enumText(page); }

PlayerOptionsModel::Move moveOf(NavDirection d)
{
    using M = PlayerOptionsModel::Move;
    switch (d) {
    case NavDirection::up: return M::Up;
    case NavDirection::down: return M::Down;
    case NavDirection::left: return M::Left;
    case NavDirection::right: break;
    }
    return M::Right;
}

PlayerOptionsModel::PageForm formOf(PlayerOptionsPage page)
{
    using F = PlayerOptionsModel::PageForm;
    switch (page) {
    case PlayerOptionsPage::main: return F::Main;
    case PlayerOptionsPage::info: return F::Info;
    // Whatever is neither main nor info counts as a choice page, so a new page lands here unless
    // it gets a case of its own.
    default: return F::Choices;
    }
}

} // namespace

PlayerOptionsModel::PlayerOptionsModel(QObject *parent) : QObject(parent) {}

PlayerOptionsModel::~PlayerOptionsModel()
{
    // The token has to die before the members do, since frame callbacks and a running stream read
    // still hold this object's pointer. QObject would drop the connections too, but only in its
    // own destructor, after this class's members are gone.
    scope_.dispose();
    for (const auto &c : connections_)
        disconnect(c);
}

const AppLocalizations &PlayerOptionsModel::localizations() const { return localizationsOf(texts_); }

void PlayerOptionsModel::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return;
    texts_ = texts;
    refresh();
    // The stream information is built on each read and is not part of the shown values, so
    // refresh() cannot announce its new labels.
    emit streamInfoChanged();
}

void PlayerOptionsModel::setScreen(PlayerPage *screen)
{
    if (screen_ == screen)
        return;
    for (const auto &c : connections_)
        disconnect(c);
    connections_.clear();
    pollTimer_.reset();
    // Lets attachPlayback() run again for the new screen.
    attached_ = false;
    screen_ = screen;
    if (screen_)
        // The page starts after its QML is complete: the playback is attached then.
        connections_ << connect(screen_, &PlayerPage::changed, this, [this] {
            attachPlayback();
            updatePolling();
        });
    // Covers a page that had already started, without waiting for its next signal.
    attachPlayback();
    emit screenChanged();
    refresh();
    updatePolling();
}

void PlayerOptionsModel::attachPlayback()
{
    if (attached_ || !screen_ || !screen_->isStarted() || !screen_->playback())
        return;
    // The screen's changed signal can arrive many times; the flag keeps a second round from
    // connecting everything twice.
    attached_ = true;
    PlayerScreenPlayback *p = screen_->playback();
    connections_ << connect(screen_->optionsPanel(), &PlayerOptionsPanel::changed, this,
                            &PlayerOptionsModel::onPanelChanged);
    connections_ << connect(p, &PlayerScreenPlayback::optionsChanged, this, &PlayerOptionsModel::refresh);
    connections_ << connect(p, &PlayerScreenPlayback::engineChanged, this, [this] {
        refresh();
        if (!sample_) // the engine's size and decoder stand in until the first sample
            emit streamInfoChanged();
    });
    connections_ << connect(p, &PlayerScreenPlayback::snapshotChanged, this, &PlayerOptionsModel::refresh);
    // Without a clock there is no timer, and updatePolling() then does nothing. The timeout
    // connection is not listed in connections_ because it ends when the timer is destroyed.
    if (screen_->clock()) {
        pollTimer_ = screen_->clock()->createTimer(true);
        connect(pollTimer_.get(), &ClockTimer::timeout, this, &PlayerOptionsModel::poll);
    }
    // Picks up what changed in the playback before the connections existed.
    refresh();
}

OptionsInputs PlayerOptionsModel::inputs() const
{
    OptionsInputs in;
    // Without playback the defaults stand: speed 1.0, aspect fit, no media.
    if (!screen_ || !screen_->playback())
        return in;
    const PlayerScreenPlayback *p = screen_->playback();
    in.tracks = p->tracks();
    in.speed = p->speed();
    in.aspect = p->aspect();
    in.sleep = p->sleepState();
    in.audioOutput = p->audioOutput();
    if (const PlayRequestPtr r = p->currentRequest())
        in.media = r->media;
    const PlayerEngineSnapshot e = p->engineSnapshot();
    in.decoderMode = e.mode;
    in.videoWidth = e.videoWidth;
    in.videoHeight = e.videoHeight;
    return in;
}

QVariantList PlayerOptionsModel::buildRows() const
{
    QVariantList list;
    for (const PlayerOptionRowValue &r : optionsMainRows(inputs(), localizations())) {
        // QML gets an empty string for a missing value, and the reading direction comes from the
        // value alone, not from the label.
        const QString value = r.value.value_or(QString());
        list.append(QVariant::fromValue(
            PlayerOptionRowView{pageName(r.page), r.label, value, r.icon, textDirectionOf(value) == Qt::RightToLeft}));
    }
    return list;
}

QVariantList PlayerOptionsModel::buildChoices() const
{
    QVariantList list;
    if (!screen_)
        return list;
    // The views carry no action; choose() finds it again by index in a list built the same way.
    for (const PlayerOptionChoice &c : optionsChoices(screen_->optionsPanel()->page(), inputs(), localizations()))
        list.append(QVariant::fromValue(PlayerOptionChoiceView{c.label, c.selected, c.detail.value_or(QString())}));
    return list;
}

void PlayerOptionsModel::refresh()
{
    Shown next;
    const PlayerOptionsPage p = screen_ ? screen_->optionsPanel()->page() : PlayerOptionsPage::main;
    const AppLocalizations &l = localizations();
    next.page = pageName(p);
    next.pageForm = formOf(p);
    next.pageTitle = optionsPageTitle(p, l);
    const OptionsInputs in = inputs();
    next.mediaTitle = in.media ? (*in.media)->title.value_or(QString()).trimmed() : QString();
    next.rows = buildRows();
    next.choices = buildChoices();
    next.initialChoice = initialChoice(optionsChoices(p, in, l));
    if (p == PlayerOptionsPage::main) {
        const auto list = optionsMainRows(in, l);
        // The first listed row takes the focus when the main page has no row to return to.
        next.initialRow = list.isEmpty() ? QString() : QStringLiteral("player-option-") + pageName(list.first().page);
    } else if (p == PlayerOptionsPage::info) {
        next.initialRow = QStringLiteral("player-options-back");
    } else {
        // On the speed page with the third choice selected this gives "player-choice-speed-2";
        // with none selected the index is 0.
        next.initialRow = QStringLiteral("player-choice-%1-%2").arg(next.page).arg(next.initialChoice);
    }
    // Playback signals that alter nothing visible stop here, so QML does not bind again for them.
    if (next == shown_)
        return;
    // Has to be compared before the move below replaces the old list.
    const bool countChanged = next.choices.size() != shown_.choices.size();
    shown_ = std::move(next);
    QStringList pages;
    for (const QVariant &r : shown_.rows)
        pages << r.value<PlayerOptionRowView>().page;
    const bool pagesChanged = pages != rowPages_;
    rowPages_ = std::move(pages);
    // Both the shown values and the row pages are in place before the first signal, so a slot that
    // reads either sees the new state.
    emit changed();
    if (pagesChanged) {
        emit rowPagesChanged();
        // The rows were made anew under the focus: it goes back to its row
        // once they are drawn (a page change focuses its own rows).
        if (showsMainRows() && !screen_->optionsPanel()->inTransition()) {
            // A focused row that has gone leaves the text empty, which asks for the page's initial
            // row.
            const QString row =
                rowPages_.contains(focusedRow_) ? QStringLiteral("player-option-") + focusedRow_ : QString();
            // The panel may close or change page before the frame is drawn, so the condition is
            // checked again then.
            screen_->runAfterFrame([this, alive = scope_.token(), row] {
                if (alive.alive() && showsMainRows())
                    emit pageBuilt(row);
            });
        }
    }
    if (countChanged)
        emit choiceCountChanged();
}

bool PlayerOptionsModel::showsMainRows() const
{
    // Goes by the page form last stored by refresh(), not by the panel's current page.
    return screen_ && shown_.pageForm == PageForm::Main &&
           screen_->panelsPart()->open() == PlayerPanelsPart::Panel::Options;
}

PlayerOptionRowView PlayerOptionsModel::row(const QString &page) const
{
    for (const QVariant &r : shown_.rows)
        if (const auto row = r.value<PlayerOptionRowView>(); row.page == page)
            return row;
    return {};
}

PlayerOptionRowView PlayerOptionsModel::rowAt(int index) const
{
    // QList::value() gives an invalid QVariant for an index out of range, negative ones included,
    // and that converts to an empty row.
    return shown_.rows.value(index).value<PlayerOptionRowView>();
}

PlayerOptionChoiceView PlayerOptionsModel::choiceAt(int index) const
{
    return shown_.choices.value(index).value<PlayerOptionChoiceView>();
}

QVariantList PlayerOptionsModel::streamInfo() const
{
    const OptionsInputs in = inputs();
    // Until the first sample: the engine snapshot's decoder and size.
    const StreamStats shown = sample_ ? *sample_ : StreamStats{.decoderMode = in.decoderMode};
    QVariantList list;
    for (const StreamInfoRow &r : streamInfoRows(shown, in.videoWidth, in.videoHeight, localizations()))
        list.append(QVariant::fromValue(PlayerStreamInfoView{r.icon, r.label, r.value}));
    return list;
}

void PlayerOptionsModel::openPage(const QString &name)
{
    if (!screen_)
        return;
    // A name that matches no page is ignored. The rest of the change follows from the panel's
    // signal.
    if (const auto page = parseEnum<PlayerOptionsPage>(name))
        screen_->optionsPanel()->openPage(*page);
}

bool PlayerOptionsModel::closePage() { return screen_ && screen_->optionsPanel()->closePage(); }

void PlayerOptionsModel::close()
{
    if (screen_)
        screen_->closePanel();
}

void PlayerOptionsModel::choose(int index)
{
    if (!screen_ || !screen_->playback())
        return;
    const PlayerOptionsPage page = screen_->optionsPanel()->page();
    const QList<PlayerOptionChoice> list = optionsChoices(page, inputs(), localizations());
    if (index < 0 || index >= list.size())
        return;
    PlayerScreenPlayback *p = screen_->playback();
    // Refers into the local list, so it stays valid even if a setter below leads to refresh().
    const OptionChoiceAction &action = list[index].action;
    // The type of the action tells the settings apart, except that audio and subtitle tracks both
    // carry a text id; there the page decides.
    if (const auto *id = std::get_if<QString>(&action)) {
        if (page == PlayerOptionsPage::audio)
            p->selectAudioTrack(*id);
        else
            p->selectSubtitleTrack(*id);
    } else if (const auto *speed = std::get_if<double>(&action)) {
        p->setSpeed(*speed);
    } else if (const auto *mode = std::get_if<AspectMode>(&action)) {
        p->setAspectMode(*mode);
    } else if (const auto *minutes = std::get_if<int>(&action)) {
        p->setSleepTimer(*minutes);
    } else if (const auto *output = std::get_if<AudioOutput>(&action)) {
        p->setAudioOutput(*output);
    }
    screen_->optionsPanel()->closePage();
}

bool PlayerOptionsModel::filterKey(int key, bool press, bool repeat)
{
    return screen_ && screen_->optionsPanel()->filterKey(key, press, repeat);
}

void PlayerOptionsModel::onPanelChanged()
{
    if (!screen_)
        return;
    PlayerOptionsPanel *panel = screen_->optionsPanel();
    QString focusRow;
    // The remembered page is taken only on the main page, and taking it clears it, so a later
    // opening does not focus an old row. After the speed page the row is "player-option-speed".
    if (panel->page() == PlayerOptionsPage::main)
        if (const auto back = panel->takeReturnPage())
            focusRow = QStringLiteral("player-option-") + pageName(*back);
    // Must come before refresh(), which otherwise could schedule a focus change of its own when
    // the rows differ.
    panel->beginTransition();
    refresh();
    updatePolling();
    screen_->runAfterFrame([this, alive = scope_.token(), focusRow] {
        if (!alive.alive() || !screen_)
            return;
        // The focus is placed first, so that the replayed keys act on the new page's row.
        emit pageBuilt(focusRow);
        drain();
    });
}

void PlayerOptionsModel::drain()
{
    const ScreenScope::Token alive = scope_.token();
    // Each replayed key runs slots that may destroy this object or take the screen away, so both
    // are checked in every round.
    while (alive.alive() && screen_) {
        PlayerOptionsPanel *panel = screen_->optionsPanel();
        const std::optional<int> key = panel->takeQueuedKey();
        if (!key)
            return; // the transition has ended
        if (isStandardActivateKey(*key)) {
            // The transition is ended before an activation so that finding it on again afterwards
            // means the activation changed the page. With down, activate, down queued, the first
            // down moves the focus; if the activation opens a page, the loop leaves and the last
            // down waits for that page. If not, the transition resumes and the last down is
            // replayed here.
            panel->endTransition();
            emit replayKey(*key);
            emit replayActivate();
            if (!alive.alive() || !screen_ || screen_->optionsPanel()->inTransition())
                return; // a new page change drains the rest after its own frame
            panel->beginTransition();
        } else {
            emit replayKey(*key);
            if (const auto direction = arrowDirection(*key))
                emit replayMove(moveOf(*direction));
        }
    }
}

void PlayerOptionsModel::updatePolling()
{
    if (!pollTimer_ || !screen_)
        return;
    const bool wanted = screen_->openPanelKind() == PlayerPage::Panel::Options &&
                        screen_->optionsPanel()->page() == PlayerOptionsPage::info;
    // Repeated calls with the same answer neither restart the period nor cause an extra read.
    if (wanted == pollTimer_->isActive())
        return;
    if (!wanted) {
        pollTimer_->stop();
        // Reopening the page then starts from the engine's values instead of an old sample.
        sample_.reset();
        return;
    }
    pollTimer_->start(kPollEvery);
    // Reads at once, so the first sample does not wait for the first tick.
    poll();
}

void PlayerOptionsModel::poll()
{
    if (busy_ || !screen_ || !screen_->playback())
        return;
    busy_ = true;
    // The lambda captures nothing on purpose: parameters are kept in the coroutine's frame, while
    // captures would vanish with the temporary lambda at the first suspension.
    [](PlayerOptionsModel *self, ScreenScope::Token alive) -> QCoro::Task<void> {
        std::optional<StreamStats> sample;
        try {
            sample = co_await self->screen_->playback()->readStreamStats();
        } catch (...) {
            // The last sample stays; the next tick tries again.
        }
        // Nothing of the model may be touched before this check, as it may have been destroyed
        // during the read.
        if (!alive.alive())
            co_return;
        self->busy_ = false;
        // A read that ends after polling stopped is dropped, so the cleared sample stays cleared.
        const bool shown = self->pollTimer_ && self->pollTimer_->isActive();
        if (sample && shown && sample != self->sample_) {
            self->sample_ = std::move(sample);
            ++self->streamInfoRevision_;
            emit self->streamInfoChanged();
        }
    }(this, scope_.token());
}

} // namespace torvel

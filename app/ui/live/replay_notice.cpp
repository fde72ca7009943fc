/*
 * Keeps one optional issue with its time text and reports changes through a single signal. show()
 * stores the pair and starts a timer whose timeout runs clear(), the same path as closing by hand.
 * The clock behind the timer comes from the constructor, the container or the system, whichever is
 * taken first.
 */
#include "ui/live/replay_notice.h"

#include "ui/kit/theme_rules.h"
#include "ui/kit/ui_services.h"
#include "ui/live/guide_texts.h"
#include "ui/live/minute_clock.h"

namespace torvel {

ReplayNoticeController::ReplayNoticeController(QObject *parent) : QObject(parent) {}

ReplayNoticeController::ReplayNoticeController(std::shared_ptr<TimerClock> clock, QObject *parent) : QObject(parent)
{
    useClock(std::move(clock));
}

ReplayNoticeController::~ReplayNoticeController() = default;

void ReplayNoticeController::componentComplete()
{
    // A clock given to the constructor, or taken by an early show(), stays: a new one would
    // replace a timer that may be running.
    if (clock_)
        return;
    if (ProviderContainer *container = UiServices::containerOf(this))
        useClock(container->read(guideTimerClockProvider()));
    else
        useClock(systemTimerClock());
}

void ReplayNoticeController::useClock(std::shared_ptr<TimerClock> clock)
{
    clock_ = std::move(clock);
    timer_ = clock_->createTimer();
    connect(timer_.get(), &ClockTimer::timeout, this, &ReplayNoticeController::clear);
}

void ReplayNoticeController::show(ReplayIssue issue, const QString &timeText)
{
    // show() can come before componentComplete(), and the steps below need a timer.
    if (!clock_)
        useClock(systemTimerClock());
    // A notice that replaces another after 3 s stays until 6.5 s, not 3.5 s.
    timer_->stop();
    issue_ = issue;
    timeText_ = timeText;
    timer_->start(kShownFor);
    emit changed();
}

void ReplayNoticeController::clear()
{
    if (timer_)
        timer_->stop();
    // With nothing shown there is no signal, so a second clear() causes no redraw.
    if (!issue_)
        return;
    issue_.reset();
    timeText_.clear();
    emit changed();
}

QString ReplayNoticeController::issueName() const { return issue_ ? enumText(*issue_) : QString(); }

QString ReplayNoticeController::icon() const
{
    // Without an issue the look of unavailable is returned, so the bindings have a value while the
    // notice is hidden.
    switch (issue_.value_or(ReplayIssue::unavailable)) {
    case ReplayIssue::notStarted: return QStringLiteral("clock");
    case ReplayIssue::noCatchup: return QStringLiteral("historyOff");
    case ReplayIssue::unavailable: break;
    }
    return QStringLiteral("eventBusy");
}

QColor ReplayNoticeController::tone() const
{
    switch (issue_.value_or(ReplayIssue::unavailable)) {
    case ReplayIssue::notStarted: return brand::violet;
    case ReplayIssue::noCatchup: return brand::blue;
    case ReplayIssue::unavailable: break;
    }
    return brand::coral;
}

QString ReplayNoticeController::title(L10nTexts *texts) const
{
    if (!issue_ || !texts)
        return {};
    return replayIssueTitle(texts->localizations(), *issue_);
}

QString ReplayNoticeController::message(L10nTexts *texts) const
{
    if (!issue_ || !texts)
        return {};
    return replayIssueMessage(texts->localizations(), *issue_, timeText_);
}

} // namespace torvel

namespace torvel {

GuideTexts ReplayNoticeController::labels(L10nTexts *texts) const { return GuideTexts::of(texts); }

} // namespace torvel

#pragma once
// The one short notice of a guide screen that says why a programme cannot
// be played: shown for 3.5 s, replaced at once by a newer one (which gets
// its own 3.5 s), gone when closed. One per guide screen, made and disposed
// with it.

#include "frame/l10n/l10n_bridge.h"
#include "frame/timer_clock.h"
#include "guide/replay_session.h"
#include "ui/live/guide_panels.h"

#include <QColor>
#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

class ReplayNoticeController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // "notStarted", "noCatchup" or "unavailable"; "" when nothing is shown.
    Q_PROPERTY(QString issueName READ issueName NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    // The issue's icon and colour.
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QColor tone READ tone NOTIFY changed)

public:
    explicit ReplayNoticeController(QObject *parent = nullptr);
    // Over the timers of `clock` (tests hand in a hand-moved one).
    explicit ReplayNoticeController(std::shared_ptr<TimerClock> clock, QObject *parent = nullptr);
    ~ReplayNoticeController() override;

    void classBegin() override {}
    void componentComplete() override;

    static constexpr std::chrono::milliseconds kShownFor{3500};

    void show(ReplayIssue issue, const QString &timeText);
    Q_INVOKABLE void clear();

    bool shown() const { return issue_.has_value(); }
    std::optional<ReplayIssue> issue() const { return issue_; }
    QString issueName() const;
    QString timeText() const { return timeText_; }
    QString icon() const;
    QColor tone() const;
    bool isTiming() const { return timer_ && timer_->isActive(); }

    // The card's title and message in the language of `texts`.
    Q_INVOKABLE QString title(torvel::L10nTexts *texts) const;
    Q_INVOKABLE QString message(torvel::L10nTexts *texts) const;
    Q_INVOKABLE torvel::GuideTexts labels(torvel::L10nTexts *texts) const;

signals:
    void changed();

private:
    void useClock(std::shared_ptr<TimerClock> clock);

    std::shared_ptr<TimerClock> clock_;
    std::unique_ptr<ClockTimer> timer_;
    std::optional<ReplayIssue> issue_;
    QString timeText_;
};

} // namespace torvel

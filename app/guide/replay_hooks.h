#pragma once
// The two views a replay hooks into the player page: the caption under the
// title ("Replay · " with the programme's local start and stop, and the
// channel's name) and the "Back to replay list" button at the end of the
// action row. Their files (ReplayBadge.qml, BackToReplayListButton.qml)
// draw these models.

#include "frame/clock.h"
#include "frame/l10n/l10n_bridge.h"
#include "player/play_request.h"

#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class ReplayCaption : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a replay's hooks")
    Q_PROPERTY(QString channelName READ channelName CONSTANT)
public:
    ReplayCaption(QString channelName, UtcTime start, UtcTime stop, bool clock24h,
                  QTimeZone zone = QTimeZone::systemTimeZone());

    QString channelName() const { return channelName_; }
    // "Replay · " and the start–stop range in local times of day.
    Q_INVOKABLE QString replayText(torvel::L10nTexts *texts) const;

private:
    QString channelName_;
    UtcTime start_;
    UtcTime stop_;
    bool clock24h_;
    QTimeZone zone_;
};

class ReplayBackControl : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a replay's hooks")
public:
    explicit ReplayBackControl(HookAction back);

    // "Back to replay list".
    Q_INVOKABLE static QString label(torvel::L10nTexts *texts);
    // Runs the opener's back action; its failure is logged, never raised.
    Q_INVOKABLE void activate() const;

private:
    HookAction back_;
};

// The views' files in the module.
QUrl replayCaptionView();
QUrl replayBackView();

} // namespace torvel

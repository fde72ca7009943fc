#pragma once
// The models of the panels that show one channel and its programme in the
// guide screens: the channel header and the on-now panel. C++ decides the
// texts, the badge, the minutes left and the layout rule; QML draws them.

#include "data/catalog_values.h"
#include "frame/clock.h"
#include "frame/l10n/l10n_bridge.h"
#include "player/play_request.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <optional>

namespace torvel {

// The fixed texts of the guide panels in one language.
class GuideTexts {
    Q_GADGET
    QML_VALUE_TYPE(guideTexts)
    Q_PROPERTY(QString back MEMBER back CONSTANT)
    Q_PROPERTY(QString fullGuide MEMBER fullGuide CONSTANT)
    Q_PROPERTY(QString onNow MEMBER onNow CONSTANT)
    Q_PROPERTY(QString watchLive MEMBER watchLive CONSTANT)
    Q_PROPERTY(QString startOver MEMBER startOver CONSTANT)
    Q_PROPERTY(QString live MEMBER live CONSTANT)
    Q_PROPERTY(QString close MEMBER close CONSTANT)
public:
    static const GuideTexts &of(const L10nTexts *texts);
    static GuideTexts make(const AppLocalizations &l10n);

    QString back;
    QString fullGuide;
    QString onNow;
    QString watchLive;
    QString startOver;
    QString live;
    QString close;
};

class ChannelGuideHeaderModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its screen")
    Q_PROPERTY(bool hasChannel READ hasChannel NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString logo READ logo NOTIFY changed)
    Q_PROPERTY(int playlistId READ playlistId NOTIFY changed)
    Q_PROPERTY(bool badgeShown READ badgeShown NOTIFY changed)
    Q_PROPERTY(QColor badgeColor READ badgeColor CONSTANT)
public:
    explicit ChannelGuideHeaderModel(QObject *parent = nullptr);
    // None while the channel loads.
    void setChannel(std::optional<Channel> channel);

    bool hasChannel() const { return channel_.has_value(); }
    QString name() const;
    QString logo() const;
    int playlistId() const;
    bool badgeShown() const;
    static QColor badgeColor();

    Q_INVOKABLE QString badgeText(torvel::L10nTexts *texts) const;
    // "Channel guide: " and the name.
    Q_INVOKABLE QString semanticLabel(torvel::L10nTexts *texts) const;
    Q_INVOKABLE torvel::GuideTexts labels(torvel::L10nTexts *texts) const { return GuideTexts::of(texts); }

signals:
    void changed();

private:
    std::optional<Channel> channel_;
};

class OnNowPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its screen")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool canStartOver READ canStartOver NOTIFY changed)
    Q_PROPERTY(int minutesLeft READ minutesLeftShown NOTIFY changed)
public:
    explicit OnNowPanelModel(QObject *parent = nullptr);

    // The programme on air on the channel at `now`; "Start over" only with
    // `startOver`.
    void set(Channel channel, Programme programme, UtcTime now, bool clock24h, HookAction watchLive,
             HookAction startOver = {});
    void setNow(UtcTime now);

    // The title, or the channel's name when the title is blank.
    QString title() const;
    double progress() const;
    bool canStartOver() const { return bool(startOver_); }
    qint64 minutesLeft() const;
    int minutesLeftShown() const { return int(std::min<qint64>(minutesLeft(), 1 << 30)); }

    // The programme's times and the minutes left: "20:00–21:00 · 12 min left".
    Q_INVOKABLE QString timesText(torvel::L10nTexts *texts) const;
    // The two buttons stand side by side above 320 wide when each label fits
    // in half of the `content` width (8 between), else stacked: a label is
    // never broken or cut.
    Q_INVOKABLE static bool buttonsSideBySide(qreal width, qreal content, qreal widestButton)
    {
        return width > 320 && widestButton <= (content - 8) / 2;
    }
    Q_INVOKABLE torvel::GuideTexts labels(torvel::L10nTexts *texts) const { return GuideTexts::of(texts); }
    Q_INVOKABLE void watchLive() const;
    Q_INVOKABLE void startOver() const;

signals:
    void changed();

private:
    std::optional<Channel> channel_;
    std::optional<Programme> programme_;
    UtcTime now_{};
    bool clock24h_ = true;
    HookAction watchLive_;
    HookAction startOver_;
};

} // namespace torvel

#pragma once
// The values the live screen's panels read: the details of a channel, what
// it airs, the phone layout's chips and a notice shown by the player layer.
// Each one's defaults are what a panel shows when there is nothing to show.

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

// A channel of the preview (pane, card and phone strip); the default value
// stands for no channel.
class LiveChannelInfo {
    Q_GADGET
    QML_VALUE_TYPE(liveChannelInfo)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString logo MEMBER logo CONSTANT)
    // The guide's icon for the channel, the logo's fallback.
    Q_PROPERTY(QString guideIcon MEMBER guideIcon CONSTANT)
    // The number in a left-to-right isolate; empty without one.
    Q_PROPERTY(QString numberText MEMBER numberText CONSTANT)
    // The catch-up days ("7 days"); empty without catch-up.
    Q_PROPERTY(QString catchupText MEMBER catchupText CONSTANT)
    Q_PROPERTY(bool radio MEMBER radio CONSTANT)
    Q_PROPERTY(bool drm MEMBER drm CONSTANT)
    Q_PROPERTY(bool favorite MEMBER favorite CONSTANT)
    Q_PROPERTY(bool locked MEMBER locked CONSTANT)
    Q_PROPERTY(int playlistId MEMBER playlistId CONSTANT)

public:
    QString key;
    QString name;
    QString logo;
    QString guideIcon;
    QString numberText;
    QString catchupText;
    bool radio = false;
    bool drm = false;
    bool favorite = false;
    bool locked = false;
    int playlistId = 0;
    bool operator==(const LiveChannelInfo &) const = default;
};

// The states of what a channel airs (`LiveProgrammeState.Ready` in QML).
class LiveProgrammeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("only the states of a channel's programme")
public:
    enum class State { Skeleton, NoInfo, Ready };
    Q_ENUM(State)
};

// What a channel airs: Skeleton while it is read, NoInfo without a
// programme now, else Ready with the now programme and, when `hasNext`,
// the next one.
class LiveProgrammeView {
    Q_GADGET
    QML_VALUE_TYPE(liveProgramme)
    Q_PROPERTY(torvel::LiveProgrammeState::State state MEMBER state CONSTANT)
    Q_PROPERTY(QString nowTitle MEMBER nowTitle CONSTANT)
    Q_PROPERTY(QString nowRange MEMBER nowRange CONSTANT)
    Q_PROPERTY(double progress MEMBER progress CONSTANT)
    Q_PROPERTY(QString remark MEMBER remark CONSTANT)
    // The time range and the remark on one line ("20:00 – 21:00 · 44 min left").
    Q_PROPERTY(QString nowLine MEMBER nowLine CONSTANT)
    Q_PROPERTY(bool hasNext MEMBER hasNext CONSTANT)
    Q_PROPERTY(QString nextTitle MEMBER nextTitle CONSTANT)
    Q_PROPERTY(QString nextRange MEMBER nextRange CONSTANT)
    Q_PROPERTY(QString nextStart MEMBER nextStart CONSTANT)

public:
    LiveProgrammeState::State state = LiveProgrammeState::State::Skeleton;
    QString nowTitle;
    QString nowRange;
    double progress = 0;
    QString remark;
    QString nowLine;
    bool hasNext = false;
    QString nextTitle;
    QString nextRange;
    QString nextStart;
    bool operator==(const LiveProgrammeView &) const = default;
};

// A chip of the phone layout's category row.
class LiveCategoryChipView {
    Q_GADGET
    QML_VALUE_TYPE(liveCategoryChip)
    Q_PROPERTY(QString wire MEMBER wire CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(bool locked MEMBER locked CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected CONSTANT)

public:
    QString wire;
    QString label;
    QString icon;
    bool locked = false;
    bool selected = false;
    bool operator==(const LiveCategoryChipView &) const = default;
};

// A notice card of the preview pane: its icon, title, text and whether it
// warns (the alert tint).
class LiveNoticeView {
    Q_GADGET
    QML_VALUE_TYPE(liveNotice)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(bool alert MEMBER alert CONSTANT)

public:
    QString icon;
    QString title;
    QString text;
    bool alert = false;
    bool operator==(const LiveNoticeView &) const = default;
};

// A notice of the live controller: its id, kind ("drm", "favoriteAdded",
// "favoriteRemoved", "noChannel") and the channel number it names (0 and
// `hasNumber` false without one).
class LiveToastView {
    Q_GADGET
    QML_VALUE_TYPE(liveToast)
    Q_PROPERTY(int id MEMBER id CONSTANT)
    Q_PROPERTY(QString kind MEMBER kind CONSTANT)
    Q_PROPERTY(int number MEMBER number CONSTANT)
    Q_PROPERTY(bool hasNumber MEMBER hasNumber CONSTANT)

public:
    int id = 0;
    QString kind;
    int number = 0;
    bool hasNumber = false;
    bool operator==(const LiveToastView &) const = default;
};

} // namespace torvel

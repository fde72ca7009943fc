#pragma once
// The settings controls' rules for QML (the singleton SettingsKit) and the
// opener of a choice setting's picker (SettingsChoicePicker). Options reach
// QML as settingsChoice values: the value stored, the label and the
// subtitle shown only in the picker.

#include "frame/async/screen_scope.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class L10nTexts;

class SettingsChoiceOption {
    Q_GADGET
    QML_VALUE_TYPE(settingsChoice)
    Q_PROPERTY(QVariant value MEMBER value CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
public:
    QVariant value;
    QString label;
    QString subtitle;
    bool operator==(const SettingsChoiceOption &) const = default;
};

class SettingsKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum RowLayout { StackedColumn, PillUnderSubtitle, InlineTrailing };
    Q_ENUM(RowLayout)
    enum StepperFocus { NoStepperFocus, MinusFocus, PlusFocus };
    Q_ENUM(StepperFocus)

    explicit SettingsKit(QObject *parent = nullptr) : QObject(parent) {}

    // The row frame's layout for the width its content has (a width that is
    // not a finite number counts as unbounded, so wide).
    Q_INVOKABLE static int rowLayout(const QVariant &width, bool stacked, bool hasValuePill);
    Q_INVOKABLE static bool dividerAbove(int index, int rowCount);
    Q_INVOKABLE static int stepperFocus(bool autofocus, bool canDecrement, bool canIncrement);
    // The chip that takes the initial focus, -1 for none.
    Q_INVOKABLE static int chipFocus(bool autofocus, int chipCount);
    // The first option (settingsChoice values) whose value equals `value`,
    // -1 for none; and its label, empty for none.
    Q_INVOKABLE static int currentIndex(const QVariantList &options, const QVariant &value);
    Q_INVOKABLE static QString currentLabel(const QVariantList &options, const QVariant &value);
    // A name the user typed, laid out in `direction` (Qt.LeftToRight or
    // Qt.RightToLeft; anything else leaves it as it is).
    Q_INVOKABLE static QString titleInDirection(const QString &title, const QVariant &direction);
    // The subtitle preview's title, caption and sample text.
    Q_INVOKABLE static QString previewTitle(torvel::L10nTexts *texts);
    Q_INVOKABLE static QString previewCaption(torvel::L10nTexts *texts);
    Q_INVOKABLE static QString previewSample(torvel::L10nTexts *texts);
    // The playback page puts its preview beside the sections from 988.
    Q_INVOKABLE static bool playbackTwoColumns(qreal screenWidth);
};

// Opens the picker of a choice setting through the container's dialogs:
// `chosen` follows with the value picked (also the current one), nothing
// when the picker is dismissed or the opener is gone.
class SettingsChoicePicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title MEMBER title_ NOTIFY changed)
    Q_PROPERTY(QVariantList options MEMBER options_ NOTIFY changed)
    Q_PROPERTY(QVariant value MEMBER value_ NOTIFY changed)
public:
    explicit SettingsChoicePicker(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE void open();

signals:
    void changed();
    void chosen(const QVariant &value);

private:
    QString title_;
    QVariantList options_;
    QVariant value_;
    ScreenScope scope_;
};

} // namespace torvel

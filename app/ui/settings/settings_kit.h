#pragma once
// The settings screens' rules for QML (the singleton SettingsKit) and the
// opener of a choice setting's picker (SettingsChoicePicker). Options reach
// QML as settingsChoice values (ui/kit/settings_rows.h), whose subtitle only
// the picker shows.

#include "frame/async/screen_scope.h"
#include "ui/kit/settings_rows.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class L10nTexts;

class SettingsKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum StepperFocus { NoStepperFocus, MinusFocus, PlusFocus };
    Q_ENUM(StepperFocus)

    explicit SettingsKit(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static bool dividerAbove(int index, int rowCount);
    Q_INVOKABLE static int stepperFocus(bool autofocus, bool canDecrement, bool canIncrement);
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

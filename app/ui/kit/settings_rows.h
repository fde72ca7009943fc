#pragma once
// The rules of the settings-style rows (the row frame, the switch row, the
// choice group and the read-only value row) for QML, the singleton
// SettingsRows, and their plain functions. Options reach QML as
// settingsChoice values: the value stored, the label and the subtitle shown
// only in a picker.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtGlobal>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

// Rows narrower than this move their value pill, or a stacked trailing
// control, under the title block.
inline constexpr qreal kSettingsRowNarrowBelow = 384;

enum class SettingsRowLayout {
    // The title block, then under it the trailing control at the end edge,
    // scaled down to fit.
    stackedColumn,
    // The title block with the value pill under the subtitle, then the
    // chevron alone.
    pillUnderSubtitle,
    // The title block, then the trailing control at most half the width.
    inlineTrailing,
};

// The layout of a row whose content has `width` units (none: unbounded,
// which counts as wide).
SettingsRowLayout settingsRowLayout(std::optional<qreal> width, bool stacked, bool hasValuePill);

// The current option of a choice is currentChoiceIndex (ui/kit/kit_rules.h).

// The chip that takes the initial focus of a choice group: the first one
// (not the selected one) when the group has autofocus and any chip.
std::optional<int> choiceGroupInitialFocus(bool autofocus, int chipCount);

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

class SettingsRows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum RowLayout { StackedColumn, PillUnderSubtitle, InlineTrailing };
    Q_ENUM(RowLayout)

    explicit SettingsRows(QObject *parent = nullptr) : QObject(parent) {}

    // The row frame's layout for the width its content has (a width that is
    // not a finite number counts as unbounded, so wide).
    Q_INVOKABLE static int rowLayout(const QVariant &width, bool stacked, bool hasValuePill);
    // The chip that takes the initial focus, -1 for none.
    Q_INVOKABLE static int chipFocus(bool autofocus, int chipCount);
    // The first option (settingsChoice values) whose value equals `value`,
    // -1 for none; and its label, empty for none.
    Q_INVOKABLE static int currentIndex(const QVariantList &options, const QVariant &value);
    Q_INVOKABLE static QString currentLabel(const QVariantList &options, const QVariant &value);
};

} // namespace torvel

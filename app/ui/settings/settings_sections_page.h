#pragma once
// A settings screen as a table of sections and rows (settingsScreenTable),
// shown by one SettingsSectionsPage: each row's value follows its
// setting's watch (the store's read until the watch delivers), and a change
// bumps `revision`, so the rows' bindings read again and every row keeps its
// item and its focus. Choices and switches write through saveSetting.

#include "frame/settings/setting_descriptors.h"
#include "ui/kit/screen_page.h"
#include "ui/settings/settings_texts.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class L10nTexts;
class ProviderContainer;
class SettingWatch;

enum class SettingsRowKind { choice, toggle, chips };

// Where an option's label comes from: a text of the catalogue, a fixed text
// (a language's own name), the seek step's seconds, the decoder's name, or a
// number of minutes or hours.
enum class SettingsOptionLabel { text, fixed, seconds, decoder, minutes, hours };

struct SettingsOptionSpec {
    SettingValue value;
    SettingsText label = SettingsText::cancel;
    SettingsOptionLabel from = SettingsOptionLabel::text;
    QString fixedLabel = {};
    std::optional<SettingsText> subtitle = {};
};

struct SettingsRowSpec {
    SettingsRowKind kind = SettingsRowKind::choice;
    QString key;
    SettingsText title = SettingsText::cancel;
    std::optional<SettingsText> subtitle;
    const SettingDescriptor *descriptor = nullptr;
    std::vector<SettingsOptionSpec> options = {};
    // Takes the initial focus on a television.
    bool autofocusOnTv = false;
};

struct SettingsSectionSpec {
    QString key;
    SettingsText title = SettingsText::cancel;
    QString icon;
    QColor accent;
    std::vector<SettingsRowSpec> rows;
};

struct SettingsScreenSpec {
    SettingsText title = SettingsText::cancel;
    SettingsText subtitle = SettingsText::cancel;
    std::vector<SettingsSectionSpec> sections;
};

// The table of "general", "playback", "epg" (the TV guide's corrections) or
// "storage" (the default catalog refresh interval);
// none for another name.
const SettingsScreenSpec *settingsScreenTable(const QString &screen);

// The value as QML sees it: a text, a bool, a number, or an enumeration's
// stored name.
QVariant settingValueForQml(const SettingValue &value);

class SettingsPageView {
    Q_GADGET
    QML_VALUE_TYPE(settingsPageView)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
public:
    QString title;
    QString subtitle;
    bool operator==(const SettingsPageView &) const = default;
};

class SettingsSectionView {
    Q_GADGET
    QML_VALUE_TYPE(settingsSectionView)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(int rowCount MEMBER rowCount CONSTANT)
public:
    QString key;
    QString title;
    QString icon;
    QColor accent;
    int rowCount = 0;
    bool operator==(const SettingsSectionView &) const = default;
};

class SettingsRowView;

class SettingsSectionsPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // "general" or "playback", set once.
    Q_PROPERTY(QString screen READ screen WRITE setScreen NOTIFY structureChanged)
    Q_PROPERTY(int sectionCount READ sectionCount NOTIFY structureChanged)
    // Whether the device is a television (known once the model is complete).
    Q_PROPERTY(bool tv READ tv NOTIFY structureChanged)
    // Bumped by every value a watch delivers.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    // How a row shows: a choice of options, a switch or chips.
    enum class RowKind { Choice, Toggle, Chips };
    Q_ENUM(RowKind)

    explicit SettingsSectionsPage(QObject *parent = nullptr);
    ~SettingsSectionsPage() override;

    QString screen() const { return screen_; }
    void setScreen(const QString &screen);
    int sectionCount() const;
    int revision() const { return revision_; }
    bool tv() const { return tv_; }

    // The title and subtitle of the table `screen`.
    Q_INVOKABLE static torvel::SettingsPageView page(const QString &screen, torvel::L10nTexts *texts);
    Q_INVOKABLE torvel::SettingsSectionView section(int section, torvel::L10nTexts *texts) const;
    // Whether the row takes the page's first focus, when the page takes one
    // (`opensFocused`: on a television, or opened by keys). Kept apart from
    // row(): a focus binding that read again with every value would take the
    // focus from the row the user is on.
    Q_INVOKABLE bool autofocusAt(int section, int row, bool opensFocused) const;
    // `revision` only makes the binding read again.
    Q_INVOKABLE torvel::SettingsRowView row(int section, int row, torvel::L10nTexts *texts, int revision) const;
    // The user's pick: the option equal to `value` is written.
    Q_INVOKABLE void choose(int section, int row, const QVariant &value);
    Q_INVOKABLE void toggle(int section, int row, bool value);

    // The value a row shows.
    SettingValue valueOf(int section, int row) const;

signals:
    void structureChanged();
    void revisionChanged();

protected:
    void start() override;

private:
    const SettingsRowSpec *rowSpec(int section, int row) const;
    void write(const SettingsRowSpec &row, SettingValue value);

    QString screen_;
    const SettingsScreenSpec *spec_ = nullptr;
    bool tv_ = false;
    // Per descriptor in the rows: its watch, once made.
    std::vector<std::pair<const SettingDescriptor *, std::shared_ptr<SettingWatch>>> watches_;
    int revision_ = 0;
};

class SettingsRowView {
    Q_GADGET
    QML_VALUE_TYPE(settingsRowView)
    Q_PROPERTY(torvel::SettingsSectionsPage::RowKind kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    // settingsChoice values.
    Q_PROPERTY(QVariantList options MEMBER options CONSTANT)
    Q_PROPERTY(QVariant value MEMBER value CONSTANT)
public:
    SettingsSectionsPage::RowKind kind = SettingsSectionsPage::RowKind::Choice;
    QString key;
    QString title;
    QString subtitle;
    QVariantList options;
    QVariant value;
    bool operator==(const SettingsRowView &) const = default;
};

} // namespace torvel

#pragma once
// The two questions the categories screen asks through the dialog service:
// what to do with one category (its actions, chosen by position, hidden
// flag, lock state and form factor; the first usable one focused) and which
// playlist to arrange (the selected one checked and focused). Both dialogs
// only answer; the screen applies the answer.

#include "frame/enum_table.h"
#include "frame/provider_container.h"
#include "parental/parental_controller.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace torvel {

class AppLocalizations;
struct Playlist;

enum class CategoryAction { moveMode, up, down, top, bottom, show, hide, lock, unlock, parentalSettings };
TORVEL_ENUM_TABLE(CategoryAction, {moveMode, u"moveMode"}, {up, u"up"}, {down, u"down"}, {top, u"top"},
                  {bottom, u"bottom"}, {show, u"show"}, {hide, u"hide"}, {lock, u"lock"}, {unlock, u"unlock"},
                  {parentalSettings, u"parentalSettings"});
// "CategoryAction.moveMode" …
inline QString toString(CategoryAction action) { return qualifiedEnumText(action); }

// What the actions dialog is asked about; position and count are already
// formatted (1-based, thousands grouped).
struct CategoryActionsInput {
    QString name;
    QString position;
    QString count;
    bool hidden = false;
    CategoryLockState lockState = CategoryLockState::none;
    bool tv = false;
    bool canMoveUp = false;
    bool canMoveDown = false;
};

// One action row: the action (its CategoryAction number and name), icon, label,
// whether it can be used, the icon's colour and an optional detail line.
class CategoryActionItem {
    Q_GADGET
    QML_VALUE_TYPE(categoryActionItem)
    Q_PROPERTY(int action MEMBER action CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(bool enabled MEMBER enabled CONSTANT)
    Q_PROPERTY(QColor iconColor MEMBER iconColor CONSTANT)
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
public:
    int action = 0;
    QString key; // the action's name: "moveMode", "up" …
    QString icon;
    QString label;
    bool enabled = false;
    QColor iconColor;
    QString detail;
    bool operator==(const CategoryActionItem &) const = default;
};

// The rows offered, in their fixed order.
std::vector<CategoryActionItem> categoryActionItems(const AppLocalizations &l10n, const CategoryActionsInput &input);
// The first row that can be used, -1 for none.
int firstEnabledActionIndex(const std::vector<CategoryActionItem> &items);

// What the actions dialog draws.
class CategoryActionsView {
    Q_GADGET
    QML_VALUE_TYPE(categoryActionsView)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString positionLine MEMBER positionLine CONSTANT)
    Q_PROPERTY(QString note MEMBER note CONSTANT)
    Q_PROPERTY(QVariantList items MEMBER items CONSTANT)
    Q_PROPERTY(int initialIndex MEMBER initialIndex CONSTANT)
public:
    QString name;
    QString positionLine;
    QString note;
    QVariantList items; // CategoryActionItem values
    int initialIndex = -1;
    bool operator==(const CategoryActionsView &) const = default;
};
CategoryActionsView categoryActionsView(const AppLocalizations &l10n, const CategoryActionsInput &input);

// A playlist of the chooser.
class PlaylistChoiceRow {
    Q_GADGET
    QML_VALUE_TYPE(playlistChoiceRow)
    // A number QML reads exactly (ids stay far below 2^53).
    Q_PROPERTY(double playlistId MEMBER playlistId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected CONSTANT)
public:
    double playlistId = 0;
    QString name;
    bool selected = false;
    bool operator==(const PlaylistChoiceRow &) const = default;
};

class PlaylistChooserView {
    Q_GADGET
    QML_VALUE_TYPE(playlistChooserView)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QVariantList rows MEMBER rows CONSTANT)
    Q_PROPERTY(int initialIndex MEMBER initialIndex CONSTANT)
public:
    QString title;
    QVariantList rows; // PlaylistChoiceRow values
    int initialIndex = 0;
    bool operator==(const PlaylistChooserView &) const = default;
};
PlaylistChooserView playlistChooserView(const AppLocalizations &l10n, const QList<Playlist> &playlists,
                                        std::optional<qint64> selectedId);

// Shows the dialogs; none when dismissed (or answered with something that
// is not one of their values).
QCoro::Task<std::optional<CategoryAction>> askCategoryAction(ProviderContainer &container, CategoryActionsView view);
QCoro::Task<std::optional<qint64>> askPlaylistChoice(ProviderContainer &container, PlaylistChooserView view);

} // namespace torvel

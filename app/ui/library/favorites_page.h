#pragma once
// The favorites page ("/favorites"): the tab from the page's location, the
// active playlist followed (the no-playlist block without one), and three
// list models over the favorites watch of that playlist, one per section
// (live, movie, series), all running while the page shows, each with the
// parental filter in force. Opening, the options sheet, the confirmations
// and the removal are its own; QML (FavoritesScreen.qml) lays out and binds.

#include "data/item_key.h"
#include "data/user_reads.h"
#include "frame/async/screen_scope.h"
#include "frame/clock.h"
#include "frame/device_profile.h"
#include "frame/l10n/l10n_bridge.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/form_factor_kind.h"
#include "ui/kit/screen_page.h"
#include "ui/library/catalog_section.h"
#include "ui/library/favorites_texts.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class ActivePlaylistId;
class ExcludedCategoryIds;
class ParentalController;
class WatchListModelBase;

// One favorite as the page lists it: the watch's row and its age in whole
// days, reckoned on the clock when the list was delivered.
struct FavoriteTileRow {
    FavoriteListEntry entry;
    qint64 days = 0;
    bool operator==(const FavoriteTileRow &) const = default;
};

// What the page reads, shows and where it goes.
struct FavoritesServices {
    std::shared_ptr<FavoritesRepository> favorites;
    std::shared_ptr<ParentalController> parental;
    // The corrected clock's now.
    TimeSource now;
    // Replaces the current location / puts one on top of the page.
    std::function<void(const QString &)> go;
    std::function<void(const QString &)> push;
    // A yes/no confirmation (true for yes), an options sheet (the chosen
    // row), a snack bar in place of any other.
    std::function<QCoro::Task<bool>(DialogRequest)> confirm;
    std::function<QCoro::Task<std::optional<int>>(OptionsSheet)> sheet;
    std::function<void(const QString &, std::optional<SnackbarAction>)> notify;
};

// The page's layout and key rules for QML.
class FavoritesRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit FavoritesRules(QObject *parent = nullptr) : QObject(parent) {}
    // `section` "live", "movie" or "series".
    Q_INVOKABLE static int columnsFor(torvel::FormFactorKind::Kind formFactor, const QString &section, double width);
    // A back key that the page takes: focus inside the content and not in
    // the tab row.
    Q_INVOKABLE static bool takesBack(int key, bool inContent, bool inTabRow);
    // The page's fixed texts in the language of `texts`, worded for the form factor.
    Q_INVOKABLE static torvel::FavoritesTexts texts(torvel::L10nTexts *texts, torvel::FormFactorKind::Kind formFactor);
};

class FavoritesPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("ui/focus/watch_list_model.h")
    Q_PROPERTY(torvel::FormFactorKind::Kind formFactor READ formFactorKind WRITE setFormFactorKind NOTIFY inputsChanged
                   REQUIRED)
    // Loading until the active playlist is known, then None or Screen.
    Q_PROPERTY(torvel::FavoritesPage::View view READ view NOTIFY changed)
    Q_PROPERTY(int playlistId READ playlistId NOTIFY changed)
    Q_PROPERTY(torvel::CatalogSection::Kind tab READ tabKind NOTIFY changed)
    // The tab's name in keys and calls: "live", "movie" or "series".
    Q_PROPERTY(QString tabKey READ tabText NOTIFY changed)
    // The tab strip: one catalogSectionRow per section, in order.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    // The current tab's body.
    Q_PROPERTY(torvel::FavoritesPage::Content content READ content NOTIFY changed)
    // Rows with the roles favoriteId, itemKey, title, imageUrl, number,
    // rating, orphan and days.
    Q_PROPERTY(torvel::WatchListModelBase *liveModel READ liveModel NOTIFY modelsChanged)
    Q_PROPERTY(torvel::WatchListModelBase *movieModel READ movieModel NOTIFY modelsChanged)
    Q_PROPERTY(torvel::WatchListModelBase *seriesModel READ seriesModel NOTIFY modelsChanged)
    // Raised on every change, so that bindings over countOf() run again.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    enum class View { Loading, None, Screen };
    Q_ENUM(View)
    enum class Content { Placeholder, Error, Empty, Grid };
    Q_ENUM(Content)

    explicit FavoritesPage(QObject *parent = nullptr);
    // A controller with its services, started at once (tests): `active` is
    // the active playlist id, none without one.
    FavoritesPage(std::optional<qint64> active, const QString &location, FormFactor formFactor,
                  FavoritesServices services, QObject *parent = nullptr);
    ~FavoritesPage() override;
    FormFactorKind::Kind formFactorKind() const { return FormFactorKind::of(formFactor_); }
    void setFormFactorKind(FormFactorKind::Kind formFactor);
    bool tv() const { return formFactor_ == FormFactor::tv; }

    View view() const;
    int playlistId() const { return int(activeId_.value_or(0)); }
    Section tab() const { return tab_; }
    QString tabText() const { return enumText(tab_); }
    CatalogSection::Kind tabKind() const { return CatalogSection::of(tab_); }
    static QVariantList tabs();
    Content content() const { return contentOf(tab_); }
    Content contentOf(Section section) const;
    WatchListModelBase *liveModel() const { return modelBase(Section::live); }
    WatchListModelBase *movieModel() const { return modelBase(Section::movie); }
    WatchListModelBase *seriesModel() const { return modelBase(Section::series); }
    WatchListModelBase *modelBase(Section section) const;
    // The rows a section shows now.
    std::vector<FavoriteTileRow> rowsOf(Section section) const;
    int revision() const { return revision_; }
    // Lists started so far (a new playlist, parental filter or retry).
    int listStarts() const { return listStarts_; }

    // A section's count once its watch has loaded; undefined otherwise.
    Q_INVOKABLE QVariant countOf(const QString &section) const;
    Q_INVOKABLE torvel::FavoritesPage::Content contentOfTab(const QString &section) const;
    Q_INVOKABLE QString addedLabel(torvel::L10nTexts *texts, qint64 days) const;
    Q_INVOKABLE QString channelSubtitle(torvel::L10nTexts *texts, bool orphan, qint64 days) const;

    // A chip: that section becomes the current tab.
    Q_INVOKABLE void selectTab(const QString &section);
    // Retry of a failed tab (and of a failed parental set).
    Q_INVOKABLE void retryTab(const QString &section);
    // The empty state's action: "/series", "/movies" or "/live".
    Q_INVOKABLE void browseSection(const QString &section);
    // Pushes "/playlists/add".
    Q_INVOKABLE void addPlaylist();
    // Row `row` of the section's list: open it, its options sheet, the
    // confirmation of its removal.
    Q_INVOKABLE void openFavorite(const QString &section, int row);
    Q_INVOKABLE void showFavoriteOptions(const QString &section, int row);
    Q_INVOKABLE void confirmRemoveFavorite(const QString &section, int row);

    void openEntry(const FavoriteListEntry &entry);
    QCoro::Task<void> showOptionsFor(FavoriteListEntry entry);
    QCoro::Task<void> confirmRemove(FavoriteListEntry entry);
    QCoro::Task<void> confirmRemoveUnavailable(FavoriteListEntry entry);
    QCoro::Task<void> removeAndNotify(FavoriteListEntry entry);

    void setActivePlaylistId(std::optional<qint64> id);

signals:
    void inputsChanged();
    void changed();
    void modelsChanged();

protected:
    void start() override;
    void pageLocationChanged() override;
    void disposing() override;

private:
    void begin(FavoritesServices services);
    void onExcludedChanged();
    void rebuildModels();
    WatchListModelBase *makeModel(Section section, const ParentalFilter &filter);
    std::optional<FavoriteListEntry> entryAt(const QString &section, int row) const;
    void bump();

    FormFactor formFactor_ = FormFactor::desktop;
    Section tab_ = Section::live;
    bool tabChosen_ = false;
    bool known_ = false;
    std::optional<qint64> activeId_;
    FavoritesServices services_;
    std::shared_ptr<ActivePlaylistId> active_;
    std::unique_ptr<ExcludedCategoryIds> excluded_;
    std::optional<ParentalFilter> filter_;
    bool excludedError_ = false;
    std::array<WatchListModelBase *, 3> models_{};
    int listStarts_ = 0;
    int revision_ = 0;
};

} // namespace torvel

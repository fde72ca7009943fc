#pragma once
// The movie and series browse pages ("/movies", "/series"). The page object
// follows the active playlist and reads the route's category; the controller
// of one playlist and section keeps the chosen entry and order, follows what
// parental control hides and the section's categories, and shows the list
// of the entry in force as a list model over a database watch: All and a
// category in pages of 120 (a deeper page asks again with the larger limit,
// offset 0, and is applied as an append), Recently added its 50 newest, My
// favorites one joined watch sorted in memory. A new entry, order, parental
// set or retry is a new list model; a late answer of the one it replaced
// never lands. QML lays out (BrowseScreen.qml) and binds.

#include "data/catalog_values.h"
#include "data/category_selector.h"
#include "frame/async/screen_scope.h"
#include "frame/device_profile.h"
#include "frame/l10n/l10n_bridge.h"
#include "ui/kit/form_factor_kind.h"
#include "ui/kit/screen_page.h"
#include "ui/library/browse_rules.h"
#include "ui/library/catalog_section.h"
#include "ui/library/library_texts.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class ActivePlaylistId;
class CatalogRepository;
class ExcludedCategoryIds;
class FavoritesRepository;
class ParentalController;
class WatchListModelBase;

// The body's arrangement as QML reads it.
class BrowseLayoutView {
    Q_GADGET
    QML_VALUE_TYPE(browseLayout)
    Q_PROPERTY(bool wide MEMBER wide CONSTANT)
    Q_PROPERTY(bool compact MEMBER compact CONSTANT)
    Q_PROPERTY(double margin MEMBER margin CONSTANT)
    Q_PROPERTY(double gap MEMBER gap CONSTANT)
    Q_PROPERTY(double paneWidth MEMBER paneWidth CONSTANT)
public:
    bool wide = false;
    bool compact = false;
    double margin = 24;
    double gap = 16;
    double paneWidth = 0;
    bool operator==(const BrowseLayoutView &) const = default;
};

// The browse screens' layout rules for QML.
class BrowseRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit BrowseRules(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE static torvel::BrowseLayoutView layoutFor(torvel::FormFactorKind::Kind formFactor, double width);
    Q_INVOKABLE static int columnsFor(torvel::FormFactorKind::Kind formFactor, double width);
    Q_INVOKABLE static double tileWidthFor(int columns, double width) { return browseTileWidth(columns, width); }
    Q_INVOKABLE static double tileExtentFor(int columns, double width, double titleLine, double captionLine)
    {
        return posterTileExtent(columns, width, titleLine, captionLine);
    }
    // The fixed texts of a section (Movie or Series) in the language of `texts`.
    Q_INVOKABLE static torvel::BrowseTexts texts(torvel::L10nTexts *texts, torvel::CatalogSection::Kind section);
    // Escape and Back: the keys that take the focus from the grid to the pane.
    Q_INVOKABLE static bool isBackKey(int key);
};

// "/movies" and "/series": the route's section and category, and the active
// playlist, which decides between the skeleton, the no-playlist block and
// the screen of that playlist.
class BrowsePage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // Movie or Series, from the location's path.
    Q_PROPERTY(torvel::CatalogSection::Kind section READ sectionKind NOTIFY pageChanged)
    // The route's category as a wire text ("all" without a valid one).
    Q_PROPERTY(QString categoryWire READ categoryWire NOTIFY pageChanged)
    // Loading until the active playlist and the page's location are known
    // (the page stack sets the location once the page is made, and a body
    // made before it would take the wrong section), then None or Screen.
    Q_PROPERTY(torvel::BrowsePage::View view READ view NOTIFY changed)
    Q_PROPERTY(int playlistId READ playlistId NOTIFY changed)
public:
    enum class View { Loading, None, Screen };
    Q_ENUM(View)

    explicit BrowsePage(QObject *parent = nullptr);
    ~BrowsePage() override;

    Section section() const { return section_; }
    QString sectionText() const { return enumText(section_); }
    CatalogSection::Kind sectionKind() const { return CatalogSection::of(section_); }
    QString categoryWire() const { return selector_.wire(); }
    View view() const;
    int playlistId() const { return int(activeId_.value_or(0)); }

    // Pushes "/playlists/add".
    Q_INVOKABLE void addPlaylist();

    void setActivePlaylistId(std::optional<qint64> id);

signals:
    void changed();

protected:
    void start() override;
    void pageLocationChanged() override;

private:
    Section section_ = Section::movie;
    CategorySelector selector_ = CategorySelector::all();
    bool known_ = false;
    std::optional<qint64> activeId_;
    std::shared_ptr<ActivePlaylistId> active_;
};

// What the controller reads and where it goes.
struct BrowseServices {
    std::shared_ptr<CatalogRepository> catalog;
    std::shared_ptr<FavoritesRepository> favorites;
    std::shared_ptr<ParentalController> parental;
    // Replaces the current location / puts one on top of the page.
    std::function<void(const QString &)> go;
    std::function<void(const QString &)> push;
};

class BrowseController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_MOC_INCLUDE("ui/focus/watch_list_model.h")
    Q_PROPERTY(int playlistId READ playlistId WRITE setPlaylistId NOTIFY inputsChanged REQUIRED)
    Q_PROPERTY(torvel::CatalogSection::Kind section READ sectionKind WRITE setSectionKind NOTIFY inputsChanged REQUIRED)
    // The section's name as the category pane reads it ("movie", "series").
    Q_PROPERTY(QString sectionName READ sectionText NOTIFY inputsChanged)
    // The route's category; read once, when the controller starts.
    Q_PROPERTY(QString initialWire READ initialWire WRITE setInitialWire NOTIFY inputsChanged REQUIRED)
    Q_PROPERTY(torvel::FormFactorKind::Kind formFactor READ formFactorKind WRITE setFormFactorKind NOTIFY inputsChanged
                   REQUIRED)
    // What the content area shows.
    Q_PROPERTY(torvel::BrowseController::Content content READ content NOTIFY changed)
    // The selector in force, as the pane marks it.
    Q_PROPERTY(QString selectorWire READ selectorWire NOTIFY changed)
    Q_PROPERTY(QString sort READ sortText NOTIFY changed)
    Q_PROPERTY(QStringList sortChoices READ sortChoices NOTIFY changed)
    // The empty block offers "Show everything" (Recently added and a category).
    Q_PROPERTY(bool emptyHasAction READ emptyHasAction NOTIFY changed)
    // The tiles shown (roles title, imageUrl, subtitle, lowQuality, rating, itemKey).
    Q_PROPERTY(torvel::WatchListModelBase *tiles READ tiles NOTIFY tilesChanged)
    Q_PROPERTY(int limit READ limit NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool reachedEnd READ reachedEnd NOTIFY changed)
    Q_PROPERTY(bool focusFirstTilePending READ focusFirstTilePending NOTIFY changed)
    Q_PROPERTY(bool lowQualityBadges READ lowQualityBadges NOTIFY inputsChanged)
    // Raised on every change, so that bindings over subtitle() run again.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    // ExcludedError: the parental set could not be read.
    enum class Content { ExcludedError, Skeleton, Error, NoFavorites, Empty, Grid };
    Q_ENUM(Content)

    explicit BrowseController(QObject *parent = nullptr);
    // A controller with its services, started at once (tests).
    BrowseController(qint64 playlistId, Section section, const QString &initialWire, FormFactor formFactor,
                     BrowseServices services, QObject *parent = nullptr);
    ~BrowseController() override;
    void classBegin() override {}
    void componentComplete() override;

    int playlistId() const { return int(playlistId_); }
    void setPlaylistId(int id);
    Section section() const { return section_; }
    QString sectionText() const { return enumText(section_); }
    CatalogSection::Kind sectionKind() const { return CatalogSection::of(section_); }
    void setSectionKind(CatalogSection::Kind section);
    QString initialWire() const { return initialWire_; }
    void setInitialWire(const QString &wire);
    bool tv() const { return formFactor_ == FormFactor::tv; }
    FormFactorKind::Kind formFactorKind() const { return FormFactorKind::of(formFactor_); }
    void setFormFactorKind(FormFactorKind::Kind formFactor);

    Content content() const;
    CategorySelector selector() const { return selector_; }
    CategorySelector selectorInForce() const;
    QString selectorWire() const { return selectorInForce().wire(); }
    CatalogSort sort() const { return sort_; }
    QString sortText() const { return enumText(sort_); }
    QStringList sortChoices() const;
    bool emptyHasAction() const;
    WatchListModelBase *tiles() const { return tiles_; }
    int limit() const;
    bool loadingMore() const;
    bool reachedEnd() const;
    bool focusFirstTilePending() const { return focusFirstTilePending_; }
    bool lowQualityBadges() const { return section_ == Section::movie; }
    int revision() const { return revision_; }
    // The header's subtitle: the label and, with a count, " · " and the count.
    Q_INVOKABLE QString subtitle(torvel::L10nTexts *texts) const;
    QString subtitleIn(const AppLocalizations &l10n) const;
    // Lists started so far (a new entry, order, parental set or retry).
    int listStarts() const { return listStarts_; }
    const std::vector<Category> &categories() const { return categories_; }

    // A pick in the pane (or "Show everything": "all").
    Q_INVOKABLE void selectEntry(const QString &wire);
    Q_INVOKABLE void setSort(const QString &sort);
    // Retry of a failed list or favorites watch.
    Q_INVOKABLE void retry();
    // Retry of the failed parental set.
    Q_INVOKABLE void retryExcluded();
    // Pushes the details page of tile `index`; nothing outside the list or
    // for a favorite whose key does not parse.
    Q_INVOKABLE void openTile(int index);
    // The search page for this section, in place of this page.
    Q_INVOKABLE void openSearch();
    // The grid's scroll position against its largest; near the end asks more.
    Q_INVOKABLE void gridScrolled(double position, double maxPosition);
    // A tile took the focus; near the end of a full list asks more.
    Q_INVOKABLE void tileFocused(int index);
    // Each layout of the grid: its columns and tile extent. True once after a
    // pick on a television: focus tile 0 after this frame.
    Q_INVOKABLE bool gridLaidOut(int columns, double tileExtent);

    // Ends every watch; answers after it change nothing.
    void dispose();

signals:
    void inputsChanged();
    void changed();
    void tilesChanged();

private:
    struct QueryKey {
        qint64 playlistId = 0;
        QString wire;
        CatalogSort sort = CatalogSort::defaultOrder;
        unsigned long long excludedSerial = 0; // the delivered set, by delivery
        bool parentalActive = false;
        int reloadCounter = 0;
        bool operator==(const QueryKey &) const = default;
    };

    void startFromContainer();
    void begin(BrowseServices services);
    void onExcludedChanged();
    void onParentalChanged();
    void runQuery();
    void replaceTiles(WatchListModelBase *model);
    WatchListModelBase *makeListModel(const CategorySelector &selector, int firstLimit);
    WatchListModelBase *makeFavoritesModel();
    void bump();

    qint64 playlistId_ = 0;
    Section section_ = Section::movie;
    QString initialWire_;
    FormFactor formFactor_ = FormFactor::desktop;
    bool complete_ = false;
    bool started_ = false;
    BrowseServices services_;

    CategorySelector selector_ = CategorySelector::all();
    CatalogSort sort_ = CatalogSort::defaultOrder;
    std::vector<Category> categories_;
    bool categoriesLoaded_ = false;
    std::unique_ptr<ExcludedCategoryIds> excluded_;
    CategoryIdSet excludedIds_;
    bool excludedReady_ = false;
    bool excludedError_ = false;
    unsigned long long excludedSerial_ = 0;
    bool parentalActive_ = false;
    int reloadCounter_ = 0;
    int limit_ = kBrowsePageSize;
    std::optional<QueryKey> lastQueryKey_;
    WatchListModelBase *tiles_ = nullptr;
    int listStarts_ = 0;
    int revision_ = 0;
    int columns_ = 3;
    double tileExtent_ = 0;
    bool focusFirstTilePending_ = false;
    ScreenScope scope_;
};

} // namespace torvel

#pragma once
// "/search": the page object of the search destination. It reads `q` and
// `section` from the page's location, follows the active playlist (loading,
// no playlist, or the search page of that playlist), makes the search
// function of the playlist's current inputs (its sections signature, its
// count of completed syncs, what parental control leaves out, the route's
// section) and hands it to its SearchState after the next frame while those
// inputs are still current, keeps the chosen type chip, and turns the
// status into what QML draws: the content, the chips, the strips or the
// grid, all as typed values. It also follows the shell's requests to focus
// the field (not on a television) and opens results. QML
// (SearchScreen.qml) lays out and binds.

#include "data/search_reads.h"
#include "frame/async/screen_scope.h"
#include "frame/device_profile.h"
#include "frame/l10n/l10n_bridge.h"
#include "ui/focus/key_timer.h"
#include "ui/kit/form_factor_kind.h"
#include "ui/kit/screen_page.h"
#include "ui/search/search_rules.h"
#include "ui/search/search_state.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace torvel {

class ActivePlaylistId;
class ExcludedCategoryIds;
class PlaylistSectionsSignature;
class ProviderContainer;
class SearchFocusRequests;
class SyncCompletionCount;

// The page's fixed texts in one language.
class SearchLabels {
    Q_GADGET
    QML_VALUE_TYPE(searchLabels)
    Q_PROPERTY(QString clearSearch MEMBER clearSearch CONSTANT)
    Q_PROPERTY(QString seeAll MEMBER seeAll CONSTANT)
    Q_PROPERTY(QString searchEverywhere MEMBER searchEverywhere CONSTANT)
    Q_PROPERTY(QString idleTitle MEMBER idleTitle CONSTANT)
    Q_PROPERTY(QString idleMessage MEMBER idleMessage CONSTANT)
    Q_PROPERTY(QString startTyping MEMBER startTyping CONSTANT)
    Q_PROPERTY(QString noResultsMessage MEMBER noResultsMessage CONSTANT)
    Q_PROPERTY(QString noPlaylistTitle MEMBER noPlaylistTitle CONSTANT)
    Q_PROPERTY(QString noPlaylistMessage MEMBER noPlaylistMessage CONSTANT)
    Q_PROPERTY(QString addPlaylist MEMBER addPlaylist CONSTANT)
public:
    QString clearSearch, seeAll, searchEverywhere, idleTitle, idleMessage, startTyping, noResultsMessage,
        noPlaylistTitle, noPlaylistMessage, addPlaylist;
    bool operator==(const SearchLabels &) const = default;
    static SearchLabels make(const AppLocalizations &l10n);
};

// One result tile.
class SearchTileView {
    Q_GADGET
    QML_VALUE_TYPE(searchTile)
    Q_PROPERTY(QString section MEMBER section CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString image MEMBER image CONSTANT)
    // Channels above 0; undefined otherwise.
    Q_PROPERTY(QVariant number MEMBER number CONSTANT)
    // The year from 1 on; "" otherwise.
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QVariant rating MEMBER rating CONSTANT)
    // A live channel's tile (else a poster).
    Q_PROPERTY(bool channel MEMBER channel CONSTANT)
public:
    QString section, key, name, image;
    QVariant number;
    QString subtitle;
    QVariant rating;
    bool channel = false;
    bool operator==(const SearchTileView &) const = default;
};

// One chip of the type row.
class SearchChipView {
    Q_GADGET
    QML_VALUE_TYPE(searchChip)
    // "all", "section" or "everywhere"; with the section's name.
    Q_PROPERTY(QString kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString section MEMBER section CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    // The count, undefined without one.
    Q_PROPERTY(QVariant count MEMBER count CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected CONSTANT)
    Q_PROPERTY(bool enabled MEMBER enabled CONSTANT)
public:
    QString kind, section, key, label, icon;
    QVariant count;
    bool selected = false;
    bool enabled = false;
    bool operator==(const SearchChipView &) const = default;
};

// One strip of results.
class SearchStripView {
    Q_GADGET
    QML_VALUE_TYPE(searchStrip)
    Q_PROPERTY(QString section MEMBER section CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    // The total in a left-to-right isolate ("999+" from 1,000).
    Q_PROPERTY(QString countText MEMBER countText CONSTANT)
    // More hits than the strip shows.
    Q_PROPERTY(bool hasMore MEMBER hasMore CONSTANT)
    Q_PROPERTY(QVariantList tiles MEMBER tiles CONSTANT)
public:
    QString section, title, icon, countText;
    bool hasMore = false;
    QVariantList tiles;
    bool operator==(const SearchStripView &) const = default;
};

// The strips as a list model. A new answer changes the strips shown in
// place: a strip of the same section keeps its delegate (its title, count
// and tiles change), so the page draws the answer in the next frame instead
// of building every strip and its tiles again; an answer equal to the one
// shown (the same results while the next search runs) changes nothing.
class SearchStripsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { stripRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setStrips(std::vector<SearchStripView> strips);
    const std::vector<SearchStripView> &strips() const { return strips_; }

private:
    std::vector<SearchStripView> strips_;
};

// What the search function is made from; equal inputs keep the function.
struct SearchInputs {
    std::optional<QString> signature;
    std::optional<QString> excludedError;
    std::optional<std::set<qint64>> excluded;
    bool parentalActive = false;
    qint64 playlistId = 0;
    std::optional<Section> section;
    std::optional<qint64> completions;
    bool operator==(const SearchInputs &) const = default;
};

// What the page acts with.
struct SearchScreenServices {
    // Replaces the current location / puts one on top of the page.
    std::function<void(const QString &)> go;
    std::function<void(const QString &)> push;
    // Runs the callback after the next frame of the page's window.
    std::function<void(std::function<void()>)> afterFrame;
    // The debounce timer.
    KeyTimerFactory timers;
};

class SearchResultsPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // The page's fixed texts in the language of its texts.
    Q_PROPERTY(torvel::SearchLabels labels READ labels NOTIFY textsChanged)
    Q_PROPERTY(torvel::FormFactorKind::Kind formFactor READ formFactorKind WRITE setFormFactorKind NOTIFY
                   formFactorChanged REQUIRED)
    // The route's section name, "" without one.
    Q_PROPERTY(QString routeSection READ routeSectionText NOTIFY pageChanged)
    // Loading until the active playlist is known, then NoPlaylist or Screen.
    Q_PROPERTY(torvel::SearchResultsPage::View view READ view NOTIFY changed)
    Q_PROPERTY(int playlistId READ playlistId NOTIFY changed)
    // The field's text.
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY fieldTextChanged)
    // SearchContent for QML.
    Q_PROPERTY(torvel::SearchResultsPage::Content content READ shownContent NOTIFY changed)
    Q_PROPERTY(bool progressShown READ progressShown NOTIFY changed)
    // The section of the grid, "" for strips.
    Q_PROPERTY(QString gridSection READ gridSectionText NOTIFY changed)
    // The chosen type chip's section, "" for All.
    Q_PROPERTY(QString chosenType READ chosenTypeText NOTIFY changed)
    Q_PROPERTY(QVariantList gridTiles READ gridTiles NOTIFY changed)
    // Raised on every change, so that bindings over the text readers run again.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    // The strips shown in the page's language (texts); while the content is
    // not results shown as strips, the last strips shown (the page hides
    // them). None are shown before the page has its texts.
    Q_PROPERTY(torvel::SearchStripsModel *stripsModel READ stripsModel CONSTANT)
public:
    enum class View { Loading, NoPlaylist, Screen };
    Q_ENUM(View)
    enum class Content { Idle, Placeholder, Results, NoResults, Failed };
    Q_ENUM(Content)

    explicit SearchResultsPage(QObject *parent = nullptr);
    // A page over `container` with its services, started at once (tests).
    SearchResultsPage(ProviderContainer &container, const QString &location, FormFactor formFactor,
                      SearchScreenServices services, QObject *parent = nullptr);
    ~SearchResultsPage() override;

    FormFactorKind::Kind formFactorKind() const { return FormFactorKind::of(formFactor_); }
    void setFormFactorKind(FormFactorKind::Kind formFactor);
    std::optional<Section> routeSection() const { return routeSection_; }
    QString routeSectionText() const { return routeSection_ ? enumText(*routeSection_) : QString(); }
    View view() const;
    int playlistId() const { return int(activeId_.value_or(0)); }
    QString fieldText() const { return fieldText_; }
    SearchContent content() const;
    Content shownContent() const;
    QString contentText() const;
    bool progressShown() const;
    std::optional<Section> gridSection() const;
    QString gridSectionText() const;
    std::optional<Section> chosenType() const { return chosen_; }
    QString chosenTypeText() const { return chosen_ ? enumText(*chosen_) : QString(); }
    QVariantList gridTiles() const;
    int revision() const { return revision_; }
    SearchStripsModel *stripsModel() const { return stripsModel_.get(); }
    SearchState *search() const { return search_.get(); }
    const std::optional<SearchInputs> &lastInputs() const { return lastInputs_; }
    // Search functions handed to the state so far.
    int functionsGiven() const { return functionsGiven_; }

    torvel::SearchLabels labels() const;
    // "Search", or "Search in " and the route section's title.
    Q_INVOKABLE QString title(torvel::L10nTexts *texts) const;
    Q_INVOKABLE QString hint(torvel::L10nTexts *texts) const;
    // "No results for “…”" with the trimmed query.
    Q_INVOKABLE QString noResultsTitle(torvel::L10nTexts *texts) const;
    Q_INVOKABLE QVariantList chips(torvel::L10nTexts *texts) const;
    // The same in the language of `l10n` (tests).
    std::vector<SearchChipView> chipsIn(const AppLocalizations &l10n) const;
    std::vector<SearchStripView> stripsIn(const AppLocalizations &l10n) const;

    // Sizes of the results across `width` for this page's form factor: the
    // visible tiles of a strip, a tile's width for that count, the grid's
    // columns, and the tile heights from the line heights of the title and
    // caption styles.
    Q_INVOKABLE qreal visibleTiles(qreal width, const QString &section) const;
    Q_INVOKABLE qreal stripTileWidth(qreal width, const QString &section) const;
    Q_INVOKABLE int gridColumns(qreal width, const QString &section) const;
    Q_INVOKABLE qreal gridTileWidth(qreal width, const QString &section) const;
    Q_INVOKABLE qreal tileHeight(const QString &section, qreal tileWidth, qreal titleLine, qreal captionLine) const;
    // The placeholder's tiles: the visible poster tiles rounded up.
    Q_INVOKABLE int placeholderTiles(qreal width) const;

    // The field's text direction: "" while empty (the page's), else that of
    // its first letter, "ltr" or "rtl".
    Q_INVOKABLE QString fieldDirection() const;
    // Escape and Back with the focus inside the page's body but not in its
    // field: the field takes the focus and the key goes no further.
    Q_INVOKABLE bool backMovesToField(int key, bool inBody, bool inField) const;

    // The field: every edit, the keyboard's search key or Enter.
    Q_INVOKABLE void edit(const QString &text);
    Q_INVOKABLE void submit(const QString &text);
    // The clear button and "Clear search": empty text, All, focus to the field.
    Q_INVOKABLE void clearSearch();
    // A chip of the row (by its kind and section).
    Q_INVOKABLE void activateChip(const QString &kind, const QString &section);
    // "See all" of a strip.
    Q_INVOKABLE void seeAll(const QString &section);
    // A result tile of `section` (strip or grid) at `index`.
    Q_INVOKABLE void openResult(const QString &section, int index);
    // Retry of the error state: the exclusions read again when they failed,
    // else the current query searched again.
    Q_INVOKABLE void retry();
    // "Start typing": the field takes the focus and the keyboard is asked for.
    Q_INVOKABLE void startTyping();
    // Pushes "/playlists/add".
    Q_INVOKABLE void addPlaylist();
    // Where a result leads: live to the playing channel, movies and series
    // to their details (pushed); none for a key that does not parse.
    static std::optional<std::pair<bool, QString>> resultLocation(const SearchResultItem &item);

    void setActivePlaylistId(std::optional<qint64> id);

signals:
    void formFactorChanged();
    void changed();
    void fieldTextChanged();
    // The field should take the focus (now; once more after the next frame).
    void focusFieldRequested();
    // The on-screen keyboard should show.
    void keyboardRequested();

protected:
    void start() override;
    void pageLocationChanged() override;
    void languageChanged() override { showStrips(); }
    // Ends every watch and the state; answers after it change nothing.
    void disposing() override;

private:
    void begin(ProviderContainer &container, SearchScreenServices services);
    void followPlaylist();
    void configureSearch();
    void onStatusChanged();
    void onFocusRequest();
    void setFieldText(const QString &text);
    void bump();
    void showStrips();
    const SearchSectionResults *shownSection(Section section) const;

    std::optional<QString> routeQuery_;
    std::optional<Section> routeSection_;
    FormFactor formFactor_ = FormFactor::desktop;
    bool known_ = false;
    std::optional<qint64> activeId_;
    QString fieldText_;
    std::optional<Section> chosen_;
    std::unique_ptr<SearchState> search_;
    std::optional<SearchInputs> lastInputs_;
    int functionsGiven_ = 0;
    int revision_ = 0;
    std::unique_ptr<SearchStripsModel> stripsModel_ = std::make_unique<SearchStripsModel>();
    SearchScreenServices services_;
    std::shared_ptr<ActivePlaylistId> active_;
    // The playlist's entries the function is made from, and their watches.
    std::shared_ptr<ExcludedCategoryIds> excluded_;
    std::shared_ptr<PlaylistSectionsSignature> signature_;
    std::shared_ptr<SyncCompletionCount> completions_;
    std::unique_ptr<ScreenScope> playlistScope_;
    std::shared_ptr<SearchFocusRequests> focusRequests_;
};

} // namespace torvel

#pragma once
// CategoryPaneModel: the state of one category pane. It follows the data of
// its (playlist, section) through one subscription at a time, numbered by a
// counter so that a replaced subscription's late events change nothing;
// computes the rows for the filter text, the show-hidden switch, the
// selected row and parental control's locks; and runs the rows' actions.
// Changing the playlist or the section empties the filter and turns the
// switch off. The rows are a list model that keeps the focused row across
// changes. While the pane is not shown (`shown` false: its page is covered)
// a change only marks the rows stale; they are computed once, when the pane
// is shown again.
//
//   CategoryPaneModel { id: pane; playlistId: 3; section: "movie"; selected: "all"; texts: L10n.texts
//                       onSelectRequested: wire => screen.show(wire) }

#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h"
#include "ui/focus/watch_list_model.h"
#include "ui/kit/category_pane.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace torvel {

class ParentalController;
class ProviderContainer;

// What a pane reads and asks: its data source, parental control and the
// container of the dialogs. A pane made by QML reads them from its engine's
// container.
struct CategoryPaneServices {
    std::shared_ptr<CategoryPaneSource> source;
    std::shared_ptr<ParentalController> parental;
    ProviderContainer *container = nullptr;
};

// The pane's fixed texts in one language.
class CategoryPaneTexts {
    Q_GADGET
    QML_VALUE_TYPE(categoryPaneTexts)
    Q_PROPERTY(QString heading MEMBER heading CONSTANT)
    Q_PROPERTY(QString filterHint MEMBER filterHint CONSTANT)
    Q_PROPERTY(QString clearFilter MEMBER clearFilter CONSTANT)
    Q_PROPERTY(QString showHidden MEMBER showHidden CONSTANT)
    Q_PROPERTY(QString hidden MEMBER hidden CONSTANT)
    Q_PROPERTY(QString locked MEMBER locked CONSTANT)
public:
    QString heading;
    QString filterHint;
    QString clearFilter;
    QString showHidden;
    QString hidden;
    QString locked;
    bool operator==(const CategoryPaneTexts &) const = default;
};

class CategoryPaneModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("frame/l10n/l10n_bridge.h")
    QML_ELEMENT
    // The playlist id (a whole number; QML numbers are doubles).
    Q_PROPERTY(double playlistId READ playlistIdValue WRITE setPlaylistIdValue NOTIFY inputChanged)
    // "live", "movie" or "series".
    Q_PROPERTY(QString section READ sectionText WRITE setSectionText NOTIFY inputChanged)
    // The selector the screen shows now, by its wire text.
    Q_PROPERTY(QString selected READ selectedWire WRITE setSelectedWire NOTIFY inputChanged)
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY contentChanged)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY contentChanged)
    Q_PROPERTY(bool showHidden READ showHidden WRITE setShowHidden NOTIFY contentChanged)
    // Whether the pane is on screen; true unless told otherwise.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(torvel::WatchListModelBase *rows READ rows CONSTANT)
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY contentChanged)
    Q_PROPERTY(QString hiddenCountText READ hiddenCountText NOTIFY contentChanged)
    Q_PROPERTY(bool showHiddenInForce READ showHiddenInForce NOTIFY contentChanged)
    Q_PROPERTY(Empty empty READ empty NOTIFY contentChanged)
    // The pane's fixed texts in the language of `texts`; the empty state's
    // title and message are those of NoCategories, else of NoMatch.
    Q_PROPERTY(torvel::CategoryPaneTexts labels READ labels NOTIFY contentChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY contentChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY contentChanged)
    // Subscriptions started so far.
    Q_PROPERTY(int subscriptions READ subscriptions NOTIFY statusChanged)

public:
    enum class Status { Loading, Ready, Error };
    Q_ENUM(Status)
    // No empty state, no category at all, or none matching the filter.
    enum class Empty { None, NoCategories, NoMatch };
    Q_ENUM(Empty)

    enum Role {
        WireRole = Qt::UserRole + 1,
        LabelRole,
        IconRole,
        CountRole,
        CountTextRole,
        HiddenRole,
        LockedRole,
        SelectedRole,
        FixedRole,
    };

    explicit CategoryPaneModel(QObject *parent = nullptr);
    ~CategoryPaneModel() override;

    // Services given before the component completes are kept; given later,
    // the pane subscribes again with the new source.
    void setServices(CategoryPaneServices services);
    void setLanguage(AppLanguage language);
    void classBegin() override {}
    void componentComplete() override;

    qint64 playlistId() const { return playlistId_; }
    void setPlaylistId(qint64 id);
    double playlistIdValue() const { return double(playlistId_); }
    void setPlaylistIdValue(double id) { setPlaylistId(qint64(id)); }
    Section section() const { return section_; }
    void setSection(Section section);
    QString sectionText() const { return storedText(section_); }
    void setSectionText(const QString &text);
    QString selectedWire() const { return selected_.wire(); }
    void setSelectedWire(const QString &wire);
    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);
    QString filterText() const { return filterText_; }
    void setFilterText(const QString &text);
    bool showHidden() const { return showHidden_; }
    void setShowHidden(bool on);
    bool shown() const { return shown_; }
    void setShown(bool shown);
    // Whether a change waits for the pane to be shown.
    bool stale() const { return stale_; }

    Status status() const;
    WatchListModelBase *rows() const { return rows_; }
    const std::vector<CategoryPaneEntry> &entries() const { return content_.rows; }
    const CategoryPaneContent &content() const { return content_; }
    const std::optional<CategoryPaneData> &data() const { return data_; }
    bool hasError() const { return error_; }
    int hiddenCount() const { return int(content_.hiddenCount); }
    QString hiddenCountText() const;
    bool showHiddenInForce() const { return content_.showHiddenInForce; }
    QString emptyText() const { return enumText(content_.empty); }
    Empty empty() const;
    int subscriptions() const { return int(counter_); }

    QString headingText() const;
    QString filterHintText() const;
    QString clearFilterText() const;
    QString emptyTitle() const;
    QString emptyMessage() const;
    QString showHiddenText() const;
    QString hiddenText() const;
    QString lockedText() const;
    CategoryPaneTexts labels() const;
    // Subscribes again (the error state's Retry).
    Q_INVOKABLE void retry();
    Q_INVOKABLE void toggleShowHidden() { setShowHidden(!showHidden_); }
    Q_INVOKABLE void clearFilter() { setFilterText({}); }
    // The rows' actions: select (after the PIN for a locked category), and
    // the hide or show dialog of a category row.
    Q_INVOKABLE void activate(int row);
    Q_INVOKABLE void longPress(int row);

    struct RowFeed; // internal

signals:
    void inputChanged();
    void contentChanged();
    void statusChanged();
    void shownChanged();
    void selectRequested(const QString &wire);
    // An action has run to its end (tests wait for it).
    void actionSettled();

private:
    const AppLocalizations &l10n() const { return appLocalizationsFor(language_); }
    void subscribe();
    void rebuild();
    void followParental();
    std::function<bool()> shownCheck() const;
    QCoro::Task<void> runOpen(CategoryPaneEntry entry);
    QCoro::Task<void> runToggle(CategoryPaneEntry entry);

    CategoryPaneServices services_;
    bool complete_ = false;
    qint64 playlistId_ = 0;
    Section section_ = Section::live;
    CategorySelector selected_ = CategorySelector::all();
    L10nTexts *texts_ = nullptr;
    AppLanguage language_ = AppLanguage::en;
    QString filterText_;
    bool showHidden_ = false;
    bool shown_ = true;
    bool stale_ = false;

    unsigned counter_ = 0;
    std::unique_ptr<CategoryPaneSubscription> subscription_;
    std::optional<CategoryPaneData> data_;
    bool error_ = false;
    CategoryPaneContent content_;
    QMetaObject::Connection parentalConnection_;

    std::shared_ptr<RowFeed> feed_;
    WatchListModel<CategoryPaneEntry> *rows_ = nullptr;
    ScreenScope scope_;
};

} // namespace torvel

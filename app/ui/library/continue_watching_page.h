#pragma once
// "/home/continue": the unfinished movies and episodes of the active
// playlist, newest first. The controller follows the active playlist, the
// continue-watching switch and what parental control hides, and shows the
// list as a model over the history's continue-watching watch (100 rows); it
// starts, hides and offers the menu of an entry. The tile's values, the
// screen's texts and its grid rules reach QML through ContinueWatchingRules.
// QML lays out (ContinueWatchingScreen.qml, ContinueWatchingTile.qml).

#include "data/history_reads.h"
#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h"
#include "ui/kit/screen_page.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

class ActivePlaylistId;
class ExcludedCategoryIds;
class HistoryRepository;
class ParentalController;
class ProviderContainer;
class SettingWatch;
class WatchListModelBase;

// What a tile shows of its entry; the home's continue row makes the same.
class ContinueTileView {
    Q_GADGET
    QML_VALUE_TYPE(continueTile)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString artworkUrl MEMBER artworkUrl CONSTANT)
    // 0..1; below 0 without progress.
    Q_PROPERTY(double progress MEMBER progress CONSTANT)
    // Whole minutes left; 0 without.
    Q_PROPERTY(int minutesLeft MEMBER minutesLeft CONSTANT)
    // The title's own direction (from its first strong letter).
    Q_PROPERTY(bool titleRightToLeft MEMBER titleRightToLeft CONSTANT)
public:
    QString title;
    QString artworkUrl;
    double progress = -1;
    int minutesLeft = 0;
    bool titleRightToLeft = false;
    static ContinueTileView of(const ContinueWatchingEntry &entry);
    bool operator==(const ContinueTileView &) const = default;
};

// The screen's fixed texts in one language.
class ContinueWatchingLabels {
    Q_GADGET
    QML_VALUE_TYPE(continueWatchingLabels)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString noPlaylistTitle MEMBER noPlaylistTitle CONSTANT)
    Q_PROPERTY(QString noPlaylistMessage MEMBER noPlaylistMessage CONSTANT)
    Q_PROPERTY(QString addPlaylist MEMBER addPlaylist CONSTANT)
    Q_PROPERTY(QString offTitle MEMBER offTitle CONSTANT)
    Q_PROPERTY(QString offMessage MEMBER offMessage CONSTANT)
    Q_PROPERTY(QString openSettings MEMBER openSettings CONSTANT)
    Q_PROPERTY(QString emptyTitle MEMBER emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyMessage MEMBER emptyMessage CONSTANT)
    Q_PROPERTY(QString browseMovies MEMBER browseMovies CONSTANT)
    Q_PROPERTY(QString removeLabel MEMBER removeLabel CONSTANT)
public:
    QString title, noPlaylistTitle, noPlaylistMessage, addPlaylist, offTitle, offMessage, openSettings, emptyTitle,
        emptyMessage, browseMovies, removeLabel;
    static ContinueWatchingLabels of(const AppLocalizations &l10n);
    bool operator==(const ContinueWatchingLabels &) const = default;
};

// The tile's and the grids' rules for QML.
class ContinueWatchingRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ContinueWatchingRules(QObject *parent = nullptr) : QObject(parent) {}
    static torvel::ContinueWatchingLabels labels(torvel::L10nTexts *texts);
    // "12 min left"; empty for 0.
    Q_INVOKABLE static QString minutesText(torvel::L10nTexts *texts, int minutes);
    Q_INVOKABLE static int gridColumns(double screenWidth);
    Q_INVOKABLE static int tvColumns(double width);
    Q_INVOKABLE static double tileWidth(double width, int columns);
};

class ContinueWatchingPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("ui/focus/watch_list_model.h")
    // The page's fixed texts in the language of its texts.
    Q_PROPERTY(torvel::ContinueWatchingLabels labels READ labels NOTIFY textsChanged)
    // Loading while the active playlist is not read yet.
    Q_PROPERTY(torvel::ContinueWatchingPage::View view READ view NOTIFY changed)
    // The page's body.
    Q_PROPERTY(torvel::ContinueWatchingPage::Content content READ content NOTIFY changed)
    Q_PROPERTY(int playlistId READ playlistId NOTIFY changed)
    Q_PROPERTY(bool tv READ tv NOTIFY changed)
    // Roles: tile (a continueTile), itemKey, kind.
    Q_PROPERTY(torvel::WatchListModelBase *tiles READ tiles NOTIFY tilesChanged)

public:
    enum class View { Loading, NoPlaylist, Off, Page };
    Q_ENUM(View)
    enum class Content { Placeholder, Error, Empty, Grid };
    Q_ENUM(Content)

    static constexpr qint64 kLimit = 100;

    explicit ContinueWatchingPage(QObject *parent = nullptr);
    ~ContinueWatchingPage() override;

    ContinueWatchingLabels labels() const { return ContinueWatchingRules::labels(texts()); }
    View view() const;
    Content content() const;
    int playlistId() const { return int(activeId_.value_or(0)); }
    bool tv() const { return tv_; }
    WatchListModelBase *tiles() const { return tiles_; }
    // The entry shown at `index`; none outside the list.
    std::optional<ContinueWatchingEntry> entryAt(int index) const;
    // Watches started so far (a new playlist, parental set or retry).
    int listStarts() const { return listStarts_; }

    // Starts the entry; a failure shows its notice while the screen lives.
    Q_INVOKABLE void open(int index);
    // Hides the entry at once.
    Q_INVOKABLE void remove(int index);
    // The entry's menu sheet.
    Q_INVOKABLE void menu(int index);
    // Runs the failed watch again (and a failed parental set).
    Q_INVOKABLE void retry();
    Q_INVOKABLE void addPlaylist();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void browseMovies();

signals:
    void changed();
    void tilesChanged();

protected:
    void start() override;
    void disposing() override;

private:
    struct QueryKey {
        qint64 playlistId = 0;
        ParentalFilter filter;
        int retries = 0;
        bool operator==(const QueryKey &) const = default;
    };
    void setActivePlaylist(std::optional<qint64> id);
    void followParental();
    void runQuery();
    void replaceTiles(WatchListModelBase *model);
    bool enabled() const;
    std::function<void()> removeActionFor(const ContinueWatchingEntry &entry);

    bool tv_ = false;
    bool known_ = false;
    std::optional<qint64> activeId_;
    std::shared_ptr<ActivePlaylistId> active_;
    std::shared_ptr<SettingWatch> enabled_;
    std::shared_ptr<HistoryRepository> history_;
    std::shared_ptr<ParentalController> parental_;
    std::unique_ptr<ExcludedCategoryIds> excluded_;
    int retries_ = 0;
    int listStarts_ = 0;
    std::optional<QueryKey> lastKey_;
    WatchListModelBase *tiles_ = nullptr;
};

} // namespace torvel

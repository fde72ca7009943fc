#pragma once
// The TV guide grid's state: the window, the span, the focus, and the
// programmes of the rows in view, read once per window and channel list.
// Its rows are a list model whose cells are made from that cache when a
// delegate asks (drawing never queries); the arrows move the one focus of
// the grid (no item per cell); the screen gives it the channels, the
// playlist and what activating or holding a cell does.

#include "data/catalog_values.h"
#include "frame/async/screen_scope.h"
#include "frame/clock.h"
#include "frame/provider_container.h"
#include "ui/live/guide_grid_rules.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class CatalogDatabase;
class ChannelPages;
class L10nTexts;
class MinuteClock;
class SettingsStore;

// The programmes of a window for the grid's rows.
class GuideGridReader {
public:
    GuideGridReader(std::shared_ptr<CatalogDatabase> db, std::shared_ptr<SettingsStore> settings);
    virtual ~GuideGridReader() = default;

    // Each key's programmes overlapping the window, with the setting
    // "epgOverrideAll"; no query for no keys.
    virtual QCoro::Task<QHash<QString, QList<Programme>>> programmesInWindow(qint64 playlistId, QStringList keys,
                                                                             GuideWindow window);

protected:
    GuideGridReader() = default;

private:
    std::shared_ptr<CatalogDatabase> db_;
    std::shared_ptr<SettingsStore> settings_;
};

const Provider<GuideGridReader> &guideGridReaderProvider();

struct GuideGridServices {
    std::shared_ptr<GuideGridReader> reader;
    // The corrected clock.
    TimeSource now;
    // Moves the times shown each minute; none: they stand still.
    std::shared_ptr<MinuteClock> minute;
    // Runs the call after the next frame; none: on the next turn of the loop.
    std::function<void(std::function<void()>)> afterFrame;
    QTimeZone zone = QTimeZone::systemTimeZone();
};

// The grid's services from the container; the frame is the one of `owner`'s window.
GuideGridServices guideGridServicesFor(ProviderContainer &container, QObject *owner);

struct GuideGridActions {
    // A cell activated (OK, a tap): its channel and the cell.
    std::function<void(const Channel &, const GuideCell &)> activate;
    // A cell held (500 ms, a long press, a right-click): the channel's
    // programmes from the cell's start.
    std::function<void(const Channel &, UtcTime)> hold;
    // A channel card tapped: its programmes at the middle of the window.
    std::function<void(const Channel &, UtcTime)> openChannel;
};

class GuideGridModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its screen")
    Q_MOC_INCLUDE("frame/l10n/l10n_bridge.h")
    // The language of the texts and times; the grid binds L10n.texts.
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY textsChanged)
    // Right to left: the time axis runs from the right edge.
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY layoutChanged)
    Q_PROPERTY(bool gridFocused READ gridFocused WRITE setGridFocused NOTIFY focusChanged)
    Q_PROPERTY(qreal columnWidth READ columnWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal rulerHeight READ rulerHeight NOTIFY layoutChanged)
    Q_PROPERTY(qreal rowHeight READ rowHeight NOTIFY layoutChanged)
    Q_PROPERTY(qreal timelineWidth READ timelineWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool narrow READ narrow NOTIFY layoutChanged)
    Q_PROPERTY(int focusRow READ focusRow NOTIFY focusChanged)
    // The focused cell for the UI trace: "guide-cell <row> <start>
    // programme|empty" (the start in the standard UTC text form; "empty"
    // while the row has no programme there, or not yet), empty without a
    // focused cell.
    Q_PROPERTY(QString focusTrace READ focusTrace NOTIFY focusChanged)
    // The ruler's ticks (GuideRulerTick values).
    Q_PROPERTY(QVariantList ticks READ ticks NOTIFY timeChanged)
    Q_PROPERTY(bool nowShown READ nowShown NOTIFY timeChanged)
    Q_PROPERTY(qreal nowX READ nowX NOTIFY timeChanged)
    Q_PROPERTY(QString earlierLabel READ earlierLabel NOTIFY textsChanged)
    Q_PROPERTY(QString laterLabel READ laterLabel NOTIFY textsChanged)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        NameRole,
        NumberRole,
        LogoRole,
        PlaylistIdRole,
        CellsRole,
        FocusedIndexRole,
    };
    Q_ENUM(Role)

    GuideGridModel(GuideGridServices services, GuideGridActions actions = {}, QObject *parent = nullptr);
    ~GuideGridModel() override;

    // A list with other keys or another order starts a new cache. Lists of
    // kLargeList rows or more (the shown one or the new one) are compared
    // on the thread pool and applied when the comparison ends; a newer list
    // given meanwhile wins, the older one is never applied.
    void setChannels(qint64 playlistId, QList<Channel> channels);
    // The rows read in pages from the catalog instead of a whole list: the
    // rows in view and a margin are read as the grid needs them (a row not
    // read yet draws blank). The grid starts the pages; a list given later
    // replaces them.
    void setChannelPages(qint64 playlistId, std::unique_ptr<ChannelPages> pages);
    // The paged rows, while they are shown; none otherwise.
    ChannelPages *channelPages() const { return pages_.get(); }
    void setClock24h(bool on);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    L10nTexts *texts() const;
    void setTexts(L10nTexts *texts);
    bool mirrored() const { return mirrored_; }
    void setMirrored(bool on);
    bool gridFocused() const { return gridFocused_; }
    void setGridFocused(bool on);
    qreal columnWidth() const { return geometry_.columnWidth; }
    qreal rulerHeight() const { return geometry_.rulerHeight; }
    qreal rowHeight() const { return geometry_.rowHeight; }
    qreal timelineWidth() const { return geometry_.timelineWidth; }
    bool narrow() const { return narrow_; }
    int focusRow() const { return focus_ ? focus_->row : -1; }
    QString focusTrace() const;
    QVariantList ticks() const;
    bool nowShown() const;
    qreal nowX() const;
    QString earlierLabel() const;
    QString laterLabel() const;

    // The grid area's size, the narrow form and the text scale factor.
    Q_INVOKABLE void layout(qreal width, qreal height, bool narrow, qreal textFactor);
    // The rows' list scrolled (offset and the largest offset).
    Q_INVOKABLE void setScroll(qreal offset, qreal maxOffset);
    // The arrows (Left and Right by the writing direction); true when taken.
    Q_INVOKABLE bool handleKey(int key, bool autoRepeat);
    // The Earlier (-1) and Later (+1) buttons.
    Q_INVOKABLE void page(int direction);
    // The day strip's day (-1 to 7).
    Q_INVOKABLE void jumpToDay(int dayOffset);
    Q_INVOKABLE void activateFocused();
    Q_INVOKABLE void holdFocused();
    // A tap: the cell is focused, then activated.
    Q_INVOKABLE void tapCell(int row, int index);
    Q_INVOKABLE void holdCell(int row, int index);
    Q_INVOKABLE void openChannel(int row);

    // Runs loadVisibleRows once after the current frame.
    void scheduleVisibleLoad();
    // A new list is coming: the rows stand at the top and a focus moves to
    // the first row, keeping its cell and anchor.
    void resetToTop();

    // ---- read by tests and benchmarks -------------------------------------
    std::optional<GuideWindow> window() const { return window_; }
    std::optional<GuideFocus> focus() const { return focus_; }
    std::optional<std::chrono::minutes> span() const { return span_; }
    QList<GuideCell> cellsForRow(int row, const GuideWindow &window) const;
    // The cells role of a row, as a delegate reads it.
    QVariantList cellsOf(int row) const;
    int generation() const { return generation_; }
    // A list given to setChannels still waits for its comparison.
    bool channelsPending() const { return pendingLists_ > 0; }
    bool loadScheduled() const { return loadScheduled_; }
    bool isCached(const QString &key) const { return cache_.contains(key); }
    // The row's programmes of the current window are in the cache.
    bool rowLoaded(int row) const
    {
        const Channel *c = channelAt(row);
        return window_ && cacheWindow_ == window_ && c && cache_.contains((*c)->key.text());
    }
    // The rows of the list (paged or whole).
    int channelCount() const;
    // The row's channel; none outside the list or while its page is not read.
    const Channel *channelAt(int row) const;

signals:
    void textsChanged();
    void layoutChanged();
    void focusChanged();
    void timeChanged();
    // The list must stand at this offset (a row moved into view).
    void scrollRequested(qreal offset);

private:
    QCoro::Task<void> compareChannels(unsigned long long ticket, qint64 playlistId, QList<Channel> channels);
    // The list shown: with the same keys only the rows' data changes.
    void applyChannels(qint64 playlistId, QList<Channel> channels, bool sameKeys);
    // The paged list is another one; with `sameKeys` only its rows' data.
    void pagesReplaced(bool sameKeys);
    void pagesRead(int first, int last);
    // A new list of other keys: a new cache, the focus kept in the list.
    void startNewList();
    int rowOfKey(const QString &key) const;
    void loadVisibleRows();
    QCoro::Task<void> loadRows(QStringList keys, int generation, GuideWindow window);
    GuideRowCells rowCells() const;
    GuideWindow range() const;
    void applyMove(const GuideMove &move);
    void setFocus(std::optional<GuideFocus> focus);
    // The focused row's cell, held within the row; none without a focus.
    std::optional<GuideCell> focusedCell() const;
    // Focuses the cell with its start as anchor; false when it is not there.
    bool focusCell(int row, int index);
    // The rows' cells (and focus) changed; with `focusOnly` just the focus.
    void rowsChanged(int first, int last, bool focusOnly = false);
    void allRowsChanged();
    void setNow(UtcTime now);

    GuideGridServices services_;
    GuideGridActions actions_;
    qint64 playlistId_ = 0;
    // Shared with the screen and a running comparison: read through at(),
    // as a non-const access would copy the whole list.
    QList<Channel> channels_;
    QHash<QString, int> rowOfKey_;
    // Set while the rows come in pages; channels_ is empty then.
    std::unique_ptr<ChannelPages> pages_;
    // The paged rows shown: the count changes only inside a model reset.
    int pagedRows_ = 0;
    // The newest list given; a comparison of an older one is dropped.
    unsigned long long listTicket_ = 0;
    int pendingLists_ = 0;
    QPointer<L10nTexts> texts_;
    bool clock24h_ = true;
    bool mirrored_ = false;
    bool gridFocused_ = false;
    bool narrow_ = false;
    GuideGeometry geometry_;
    std::optional<GuideWindow> window_;
    std::optional<std::chrono::minutes> span_;
    std::optional<GuideFocus> focus_;
    QHash<QString, QList<Programme>> cache_;
    QSet<QString> requested_;
    std::optional<GuideWindow> cacheWindow_;
    int generation_ = 0;
    double scrollOffset_ = 0;
    double maxScroll_ = 0;
    bool loadScheduled_ = false;
    UtcTime now_{};
    std::shared_ptr<void> minute_;
    ScreenScope scope_;
};

} // namespace torvel

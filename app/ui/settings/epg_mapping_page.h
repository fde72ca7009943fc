#pragma once
// The guide-channel mapping screen ("/settings/epg/mapping"): the active
// playlist's live channels with their link status, filtered by name, the
// unmatched ones first; a row opens the guide-channel picker. It reads the
// playlist's shared mapping snapshot and never writes; after the first saved
// change it keeps the settings store and the sync scheduler, and when the
// screen goes it marks the guide stale and runs one scheduler pass.

#include "guide/epg_mapping.h"
#include "ui/focus/watch_list_model.h"
#include "ui/kit/screen_page.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace torvel {

class ActivePlaylistId;
class EpgMappingSource;
class ExcludedCategoryIds;
class L10nTexts;
class ProviderContainer;
class SettingsStore;
class SyncScheduler;

// A channel row: its key and name, the label of its guide channel (empty
// when it has none) and how it is linked.
struct EpgMappingRow {
    enum Status { unmatched = 0, automatic = 1, manual = 2 };
    QString key;
    QString name;
    QString linkLabel;
    int status = unmatched;
    bool operator==(const EpgMappingRow &) const = default;
};

// The rows that pass the filter (the trimmed, lower-cased needle in the
// lower-cased name), the unmatched ones first, each group in the snapshot's
// order, with both counts; a channel of an excluded category is left out.
struct EpgMappingRows {
    std::vector<EpgMappingRow> rows;
    int unmatched = 0;
    int matched = 0;
};
EpgMappingRows epgMappingRowsFor(const EpgMappingData &data, const QString &filter,
                                 const std::set<qint64> &excluded = {});

class EpgMappingLabels {
    Q_GADGET
    QML_VALUE_TYPE(epgMappingLabels)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString noPlaylistTitle MEMBER noPlaylistTitle CONSTANT)
    Q_PROPERTY(QString noPlaylistMessage MEMBER noPlaylistMessage CONSTANT)
    Q_PROPERTY(QString noGuideTitle MEMBER noGuideTitle CONSTANT)
    Q_PROPERTY(QString noGuideMessage MEMBER noGuideMessage CONSTANT)
    Q_PROPERTY(QString noChannelsTitle MEMBER noChannelsTitle CONSTANT)
    Q_PROPERTY(QString filterPlaceholder MEMBER filterPlaceholder CONSTANT)
    Q_PROPERTY(QString nothingMatches MEMBER nothingMatches CONSTANT)
    Q_PROPERTY(QString clearFilter MEMBER clearFilter CONSTANT)
public:
    QString title;
    QString subtitle;
    QString noPlaylistTitle;
    QString noPlaylistMessage;
    QString noGuideTitle;
    QString noGuideMessage;
    QString noChannelsTitle;
    QString filterPlaceholder;
    QString nothingMatches;
    QString clearFilter;
    bool operator==(const EpgMappingLabels &) const = default;
};

// A row's status pill and subtitle.
class EpgMappingRowLook {
    Q_GADGET
    QML_VALUE_TYPE(epgMappingRowLook)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString pill MEMBER pill CONSTANT)
    Q_PROPERTY(QString pillIcon MEMBER pillIcon CONSTANT)
    Q_PROPERTY(QColor pillColor MEMBER pillColor CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
public:
    QString subtitle;
    QString pill;
    QString pillIcon;
    QColor pillColor;
    QColor accent;
    bool operator==(const EpgMappingRowLook &) const = default;
};

// The lists the screen hands its row model.
struct EpgMappingRowsFeed;

class EpgMappingPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // The page's fixed texts in the language of its texts.
    Q_PROPERTY(torvel::EpgMappingLabels labels READ labels NOTIFY textsChanged)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(bool tv READ tv NOTIFY changed)
    Q_PROPERTY(QString filter READ filter NOTIFY rowsChanged)
    Q_PROPERTY(int unmatchedCount READ unmatchedCount NOTIFY rowsChanged)
    Q_PROPERTY(int matchedCount READ matchedCount NOTIFY rowsChanged)
    Q_PROPERTY(torvel::WatchListModelBase *rows READ rows CONSTANT)

public:
    enum class Body { Loading, NoPlaylist, Error, NoGuide, NoChannels, Content };
    Q_ENUM(Body)

    // From this many channels the filter runs on the pool.
    static constexpr int kPoolFilterFrom = 2000;

    explicit EpgMappingPage(QObject *parent = nullptr);
    ~EpgMappingPage() override;

    Body body() const;
    bool tv() const { return tv_; }
    QString filter() const { return filter_; }
    int unmatchedCount() const { return unmatched_; }
    int matchedCount() const { return matched_; }
    WatchListModelBase *rows() const { return model_; }

    torvel::EpgMappingLabels labels() const;
    Q_INVOKABLE static torvel::EpgMappingRowLook look(int status, const QString &linkLabel, torvel::L10nTexts *texts);
    // "3 without a guide channel · 5 matched"; `revision` only makes the
    // binding read again.
    Q_INVOKABLE QString summary(torvel::L10nTexts *texts, int unmatched, int matched) const;
    Q_INVOKABLE void setFilter(const QString &text);
    // openGuideChannelPicker for the row's channel.
    Q_INVOKABLE void open(int row);
    Q_INVOKABLE void retry();

    // A resync is owed when the screen goes.
    bool resyncOwed() const { return pendingSettings_ != nullptr; }

signals:
    void changed();
    void rowsChanged();
    // The picker closed: the focus goes back to the channel's row (found
    // again after the reload of a saved change).
    void focusRowRequested(int row);

protected:
    void start() override;

private:
    void follow(std::optional<qint64> playlistId);
    void followSource();
    void refilter();
    void applyRows(EpgMappingRows rows);
    void afterPicker(const QString &key, bool saved);
    void requestFocus(const QString &key);

    std::shared_ptr<ActivePlaylistId> active_;
    bool playlistKnown_ = false;
    std::optional<qint64> playlistId_;
    std::shared_ptr<EpgMappingSource> source_;
    QMetaObject::Connection sourceConnection_;
    // What parental control leaves out of the playlist's lists.
    std::shared_ptr<ExcludedCategoryIds> excluded_;
    QMetaObject::Connection excludedConnection_;
    std::shared_ptr<const EpgMappingData> data_;
    QString filter_;
    std::shared_ptr<EpgMappingRowsFeed> feed_;
    WatchListModel<EpgMappingRow> *model_ = nullptr;
    // The row to focus once the reloaded rows arrive.
    QString focusAfterReload_;
    int unmatched_ = 0;
    int matched_ = 0;
    bool tv_ = false;
    std::shared_ptr<SettingsStore> pendingSettings_;
    std::shared_ptr<SyncScheduler> pendingScheduler_;
};

} // namespace torvel

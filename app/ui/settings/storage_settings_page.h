#pragma once
// The storage page ("/settings/storage"): how much room the application
// takes and how much is free (the shared figures of storage_usage.h), the
// three maintenance actions (clear the downloaded images, clear the watch
// history of every playlist, refresh the catalog of the refresh target now),
// each confirmed first and reported in a notice, and the default catalog
// refresh interval (the settings table "storage").

#include "sources/playlist.h"
#include "ui/kit/screen_page.h"
#include "ui/settings/storage_usage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace torvel {

class ActivePlaylistId;
class AllPlaylists;
class CatalogDatabase;
class L10nTexts;
class ProviderContainer;
struct DialogRequest;

// The playlist a refresh asks for: none without playlists; the active one
// when it is in the list; otherwise the first of the list.
std::optional<qint64> storageRefreshTarget(const QList<Playlist> &playlists, std::optional<qint64> active);

// Deletes the history rows of every stored playlist, read when it runs, in
// one transaction: a failure deletes nothing. Then the database's free pages
// are given back (a failure there is ignored).
QCoro::Task<void> clearEveryPlaylistHistory(std::shared_ptr<CatalogDatabase> db);

class StorageSettingsLabels {
    Q_GADGET
    QML_VALUE_TYPE(storageSettingsLabels)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString deviceSection MEMBER deviceSection CONSTANT)
    Q_PROPERTY(QString spaceUsed MEMBER spaceUsed CONSTANT)
    Q_PROPERTY(QString spaceUsedSubtitle MEMBER spaceUsedSubtitle CONSTANT)
    Q_PROPERTY(QString freeSpace MEMBER freeSpace CONSTANT)
    Q_PROPERTY(QString maintenanceSection MEMBER maintenanceSection CONSTANT)
    Q_PROPERTY(QString clearImages MEMBER clearImages CONSTANT)
    Q_PROPERTY(QString clearImagesSubtitle MEMBER clearImagesSubtitle CONSTANT)
    Q_PROPERTY(QString clearHistory MEMBER clearHistory CONSTANT)
    Q_PROPERTY(QString clearHistorySubtitle MEMBER clearHistorySubtitle CONSTANT)
    Q_PROPERTY(QString refreshCatalog MEMBER refreshCatalog CONSTANT)
public:
    QString title;
    QString subtitle;
    QString deviceSection;
    QString spaceUsed;
    QString spaceUsedSubtitle;
    QString freeSpace;
    QString maintenanceSection;
    QString clearImages;
    QString clearImagesSubtitle;
    QString clearHistory;
    QString clearHistorySubtitle;
    QString refreshCatalog;
    bool operator==(const StorageSettingsLabels &) const = default;
};

// What changes while the page is shown.
class StorageSettingsView {
    Q_GADGET
    QML_VALUE_TYPE(storageSettingsView)
    // The usage or the free space is still being measured.
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString usedValue MEMBER usedValue CONSTANT)
    Q_PROPERTY(QString freeValue MEMBER freeValue CONSTANT)
    Q_PROPERTY(QString refreshSubtitle MEMBER refreshSubtitle CONSTANT)
    Q_PROPERTY(bool refreshEnabled MEMBER refreshEnabled CONSTANT)
public:
    bool loading = true;
    QString usedValue;
    QString freeValue;
    QString refreshSubtitle;
    bool refreshEnabled = false;
    bool operator==(const StorageSettingsView &) const = default;
};

class StorageSettingsPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // The page's fixed texts in the language of its texts.
    Q_PROPERTY(torvel::StorageSettingsLabels labels READ labels NOTIFY textsChanged)
    Q_PROPERTY(bool tv READ tv NOTIFY changed)
    // True from a confirmed refresh until its job has ended or the request
    // failed; false on every new visit.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    // Bumped by every change of the figures, the playlists or the refresh.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit StorageSettingsPage(QObject *parent = nullptr);
    ~StorageSettingsPage() override;

    bool tv() const { return tv_; }
    bool refreshing() const { return refreshing_; }
    int revision() const { return revision_; }
    std::optional<qint64> refreshTarget() const;

    torvel::StorageSettingsLabels labels() const;
    // `revision` only makes the binding read again.
    Q_INVOKABLE torvel::StorageSettingsView view(torvel::L10nTexts *texts, int revision) const;

    Q_INVOKABLE void clearImages();
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void refreshCatalog();

signals:
    void changed();

protected:
    void start() override;

private:
    // An action that clears: true when it succeeded.
    using ClearFlow = QCoro::Task<bool> (*)(ProviderContainer *container);
    // Asks, clears on a confirmation, reads the figures again and says the
    // outcome, while the page is shown.
    void confirmThenClear(DialogRequest request, ClearFlow clear, QString cleared, QString failed);
    void bump();
    void follow(SharedFigureBase *figure);
    void reloadFigures();
    void notify(const QString &text);
    void setRefreshing(bool refreshing);

    std::shared_ptr<StorageUsageFigure> usage_;
    std::shared_ptr<FreeSpaceFigure> free_;
    std::shared_ptr<AllPlaylists> playlists_;
    std::shared_ptr<ActivePlaylistId> active_;
    bool tv_ = false;
    bool refreshing_ = false;
    int revision_ = 0;
};

} // namespace torvel

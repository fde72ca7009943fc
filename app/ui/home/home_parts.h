#pragma once
// The parts of the home page that QML binds, each with its own signal: the
// rows (each row's form, the series row's key, the television's first
// focus) and the page's status (its body, the freshness pill, the failure
// banner and the catalog's last update, from the playlist's sync feeds).

#include "ui/home/home_rules.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

class PlaylistSyncStatusFeed;
class ProviderContainer;
class SyncProgressFeed;

// The rows of the page: the form each takes from its watch.
class HomeRowsPart : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home page")
    Q_PROPERTY(Form continueForm READ continueForm NOTIFY changed)
    Q_PROPERTY(Form channelsForm READ channelsForm NOTIFY changed)
    Q_PROPERTY(Form moviesForm READ moviesForm NOTIFY changed)
    Q_PROPERTY(Form seriesForm READ seriesForm NOTIFY changed)
    // "home-series" or "home-more-movies".
    Q_PROPERTY(QString seriesRowKey READ seriesRowKey NOTIFY changed)
    // The section whose row takes the first focus on a television.
    Q_PROPERTY(Autofocus autofocusSection READ autofocusSection NOTIFY changed)

public:
    // A row's form (HomeRowForm).
    enum class Form { Loading, Error, Hidden, Items };
    Q_ENUM(Form)
    // The row that takes the first focus (HomeAutofocus).
    enum class Autofocus { None, ContinueWatching, Channels };
    Q_ENUM(Autofocus)
    using QObject::QObject;
    // Takes the rows of `layout`; notifies when they changed.
    void show(const HomeLayout &layout);

    Form continueForm() const { return formOf(layout_.continueForm); }
    Form channelsForm() const { return formOf(layout_.channelsForm); }
    Form moviesForm() const { return formOf(layout_.moviesForm); }
    Form seriesForm() const { return formOf(layout_.seriesForm); }
    QString seriesRowKey() const { return layout_.seriesRowKey; }
    Autofocus autofocusSection() const { return Autofocus(int(layout_.autofocusSection)); }
    static Form formOf(HomeRowForm form);

signals:
    void changed();

private:
    HomeLayout layout_;
};

// The page's status: which body it shows, where the freshness pill stands,
// whether the failure banner shows, and the catalog's last update. The part
// follows the active playlist's sync status and progress.
class HomeStatusPart : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home page")
    Q_PROPERTY(View view READ view NOTIFY changed)
    Q_PROPERTY(Pill pill READ pill NOTIFY changed)
    Q_PROPERTY(bool staleShown READ staleShown NOTIFY changed)
    // The oldest last sync of the playlist's sections; null when unknown.
    Q_PROPERTY(QVariant lastUpdate READ lastUpdate NOTIFY changed)

public:
    // The body of the page (HomeView).
    enum class View { Loading, NoPlaylist, Content, Nothing };
    Q_ENUM(View)
    // Nowhere, over the hero's top corner, or above the rows (HomePill).
    enum class Pill { None, OverHero, Start };
    Q_ENUM(Pill)
    using QObject::QObject;
    ~HomeStatusPart() override;

    // Follows the sync feeds of `playlistId` (none: nothing) in `container`.
    void follow(ProviderContainer *container, std::optional<qint64> playlistId);
    // Ends the following.
    void stop();
    // A catalog sync of the playlist failed and none has succeeded since;
    // its freshness has been read.
    bool syncFailed() const { return syncFailed_; }
    bool freshnessKnown() const { return freshnessKnown_; }
    // Takes the body and the pill of `layout`; notifies when they changed.
    void show(const HomeLayout &layout);

    View view() const;
    Pill pill() const;
    bool staleShown() const { return layout_.sections.contains(QStringLiteral("stale")); }
    QVariant lastUpdate() const { return lastUpdate_; }

signals:
    void changed();
    // The sync feeds said something new: the page lays out again.
    void syncChanged();

private:
    void readStatus();
    void readProgress();
    std::shared_ptr<PlaylistSyncStatusFeed> status_;
    std::shared_ptr<SyncProgressFeed> progress_;
    QList<QMetaObject::Connection> connections_;
    bool syncFailed_ = false;
    bool freshnessKnown_ = false;
    QVariant lastUpdate_;
    HomeLayout layout_;
};

} // namespace torvel

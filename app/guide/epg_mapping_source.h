#pragma once
// The one shared mapping snapshot of a playlist for the mapping screen and
// the guide-channel picker: loaded when first asked for, loaded again by
// reload() (after a saved change, or a Retry in either view), and seen by
// both at once. A reload makes any load still running stale: its answer is
// dropped.

#include "frame/provider_container.h"
#include "guide/epg_mapping.h"

#include <QObject>
#include <QString>

#include <memory>

namespace torvel {

class CatalogDatabase;

class EpgMappingSource : public QObject {
    Q_OBJECT
public:
    enum class State { loading, value, nothing, error };

    // Loads with this loader (the database's by default); `start()` begins.
    using Loader = std::function<QCoro::Task<std::optional<EpgMappingData>>()>;
    EpgMappingSource(qint64 playlistId, Loader loader, QObject *parent = nullptr);
    ~EpgMappingSource() override;

    qint64 playlistId() const { return playlistId_; }
    State state() const { return state_; }
    // The snapshot while the state is `value`; none otherwise.
    std::shared_ptr<const EpgMappingData> data() const { return data_; }
    // The failure's text while the state is `error` (for the log only).
    QString error() const { return error_; }
    // Loads now unless a load is running or a value is there.
    void ensureLoaded();
    // Drops what is shown and loads again; every watcher sees `loading` and
    // then the new answer.
    void reload();
    // Loads delivered (tests count them).
    int loads() const { return loads_; }

signals:
    void changed();

private:
    static QCoro::Task<void> run(QPointer<EpgMappingSource> self, unsigned long long generation, Loader loader);
    void set(State state, std::shared_ptr<const EpgMappingData> data, QString error);

    qint64 playlistId_;
    Loader loader_;
    State state_ = State::loading;
    bool started_ = false;
    std::shared_ptr<const EpgMappingData> data_;
    QString error_;
    unsigned long long generation_ = 0;
    int loads_ = 0;
};

// The snapshot of a playlist, kept while the container lives.
const Provider<EpgMappingSource> &epgMappingDataProvider(qint64 playlistId);

} // namespace torvel

/*
 * Runs a playlist's mapping load as a coroutine and publishes its outcome: state, snapshot and
 * error text are set together, then changed() is emitted. Each start takes a new generation
 * number, and an answer counts only while its number is still current. The provider at the end
 * builds one source per playlist id and gives it a loader that keeps the database alive during the
 * load.
 */
#include "guide/epg_mapping_source.h"

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "frame/log.h"

#include <QPointer>

namespace torvel {

EpgMappingSource::EpgMappingSource(qint64 playlistId, Loader loader, QObject *parent)
    : QObject(parent), playlistId_(playlistId), loader_(std::move(loader))
{}

EpgMappingSource::~EpgMappingSource() = default;

void EpgMappingSource::ensureLoaded()
{
    if (started_)
        return;
    // Set before run(), since a task may finish without suspending and emit changed() at once; a
    // watcher calling ensureLoaded() from there must not start a second load.
    started_ = true;
    run(QPointer<EpgMappingSource>(this), ++generation_, loader_);
}

void EpgMappingSource::reload()
{
    started_ = true;
    set(State::loading, nullptr, QString());
    run(QPointer<EpgMappingSource>(this), ++generation_, loader_);
}

QCoro::Task<void> EpgMappingSource::run(QPointer<EpgMappingSource> self, unsigned long long generation, Loader loader)
{
    State state = State::error;
    std::shared_ptr<const EpgMappingData> data;
    QString error;
    try {
        auto load = loader();
        std::optional<EpgMappingData> loaded = co_await load;
        if (loaded) {
            data = std::make_shared<const EpgMappingData>(std::move(*loaded));
            state = State::value;
        } else {
            state = State::nothing;
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown failure");
    }
    // self is null once the object is destroyed. When reload() starts load 2 while load 1 runs,
    // answer 1 finds generation_ at 2 and is dropped uncounted.
    if (!self || self->generation_ != generation)
        co_return;
    ++self->loads_;
    self->set(state, std::move(data), std::move(error));
}

void EpgMappingSource::set(State state, std::shared_ptr<const EpgMappingData> data, QString error)
{
    state_ = state;
    data_ = std::move(data);
    error_ = std::move(error);
    emit changed();
}

namespace {

QCoro::Task<std::optional<EpgMappingData>> loadMappingFrom(std::shared_ptr<CatalogDatabase> db, qint64 playlistId)
{
    // The load works on a reference, which stays valid because db lives in this coroutine's frame.
    auto load = loadEpgMappingData(*db, playlistId);
    std::optional<EpgMappingData> data = co_await load;
    co_return data;
}

} // namespace

const Provider<EpgMappingSource> &epgMappingDataProvider(qint64 playlistId)
{
    static ProviderFamily<EpgMappingSource, qint64> family("epgMappingDataProvider", [](ProviderRef &ref,
                                                                                        const qint64 &id) {
        std::shared_ptr<CatalogDatabase> db = ref.read(catalogDatabaseProvider());
        return std::shared_ptr<EpgMappingSource>(new EpgMappingSource(id, [db, id] { return loadMappingFrom(db, id); }),
                                                 [](EpgMappingSource *s) { s->deleteLater(); });
    });
    return family(playlistId);
}

} // namespace torvel

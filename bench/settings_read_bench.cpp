// Cost of one settings read as screens do it: a cache lookup, a JSON decode
// and a descriptor check, without the database.
#include "frame/settings/settings_store.h"

#include "support/run_task.h"

#include <benchmark/benchmark.h>

namespace {

// Serves the stored settings from memory. Values are JSON text, so strings carry their own quotes
// inside the raw literals while the number stands bare.
class FixedTable : public torvel::SettingsTableAccess {
public:
    QCoro::Task<std::map<QString, QString>> readAll() override
    {
        co_return std::map<QString, QString>{
            {QStringLiteral("decoderMode"), QStringLiteral(R"("software")")},
            {QStringLiteral("seekStepSec"), QStringLiteral("30")},
            {QStringLiteral("parental.pinHash"), QStringLiteral(R"("pbkdf2-sha256$120000$c2FsdHNhbHQ$aGFzaGhhc2g")")},
        };
    }
    // Writes and deletions are dropped: readAll returns the same three rows whatever was stored.
    QCoro::Task<void> upsertSetting(QString, QString) override { co_return; }
    QCoro::Task<int> deleteKey(QString) override { co_return 0; }
};

// The store is loaded once before the loop, so the timing covers read alone. DoNotOptimize keeps
// the compiler from removing a read whose result is unused.
template <typename T>
void readOne(benchmark::State &state, torvel::Setting<T> setting)
{
    torvel::SettingsStore store(std::make_shared<FixedTable>());
    torvel::test::runTask(store.load());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.read(setting));
}

void BM_ReadEnum(benchmark::State &state) { readOne(state, torvel::settings::decoderMode); }
void BM_ReadInteger(benchmark::State &state) { readOne(state, torvel::settings::seekStepSec); }
void BM_ReadPinHash(benchmark::State &state) { readOne(state, torvel::settings::parentalPinHash); }
// FixedTable has no row for locale, so this times a read that finds nothing stored.
void BM_ReadDefault(benchmark::State &state) { readOne(state, torvel::settings::locale); }

} // namespace

BENCHMARK(BM_ReadEnum);
BENCHMARK(BM_ReadInteger);
BENCHMARK(BM_ReadPinHash);
BENCHMARK(BM_ReadDefault);

// Text helpers run for every title and row of a screen build: direction by the
// first strong letter, mixed-direction checks, thousands separators, counted
// messages and dates.
#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n.h"

#include <QDateTime>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// The mix sets how far a scan for the first strong letter must go: it stops at once on Latin,
// Arabic or Hebrew openings, at the fifth character of "1080p", and reads the date row to its end
// because it holds no letter.
QStringList sampleTitles()
{
    return {
        QStringLiteral("BBC One HD"),
        QString::fromUtf16(u"قناة الجزيرة الإخبارية"),
        QString::fromUtf16(u"مسلسل The Office - الموسم 2"),
        QStringLiteral("1080p | 24/7 | Sports Extra"),
        QString::fromUtf16(u"שלום עולם"),
        QStringLiteral("Le Bureau des Légendes"),
        QStringLiteral("2024 - 12 - 31 ... ***"),
        QString::fromUtf16(u"FR: Canal+ قناة"),
    };
}

void BM_FirstStrongDir(benchmark::State &state)
{
    // Built before the loop so that making the strings is not timed.
    const QStringList titles = sampleTitles();
    for (auto _ : state) {
        for (const QString &t : titles)
            benchmark::DoNotOptimize(torvel::firstStrongDir(t));
    }
    // One iteration runs through all eight titles, so 1,000 iterations count as 8,000 items and
    // the rate is per title.
    state.SetItemsProcessed(state.iterations() * titles.size());
}
BENCHMARK(BM_FirstStrongDir);

void BM_TextDirectionFor(benchmark::State &state)
{
    const QStringList titles = sampleTitles();
    for (auto _ : state) {
        for (const QString &t : titles)
            benchmark::DoNotOptimize(torvel::textDirectionFor(Qt::RightToLeft, t));
    }
    state.SetItemsProcessed(state.iterations() * titles.size());
}
BENCHMARK(BM_TextDirectionFor);

void BM_FormatThousands(benchmark::State &state)
{
    qint64 n = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(torvel::formatThousands(n));
        n = n * 7 + 3;
    }
}
BENCHMARK(BM_FormatThousands);

void BM_CountedMessageArabic(benchmark::State &state)
{
    const auto &ar = torvel::appLocalizationsFor(torvel::AppLanguage::ar);
    qint64 n = 0;
    // The count cycles from 0 to 199, which takes in every Arabic plural category: 0, 1, 2, 3 to
    // 10, 11 to 99, and 100 to 102.
    for (auto _ : state)
        benchmark::DoNotOptimize(ar.channelCountText(n++ % 200));
}
BENCHMARK(BM_CountedMessageArabic);

void BM_FormatLocalDate(benchmark::State &state)
{
    // Noon UTC is still 9 March at offsets from -12:00 to just under +12:00.
    const QDateTime day(QDate(2024, 3, 9), QTime(12, 0), Qt::UTC);
    for (auto _ : state)
        benchmark::DoNotOptimize(torvel::formatLocalDate(day, u"ar"));
}
BENCHMARK(BM_FormatLocalDate);

} // namespace

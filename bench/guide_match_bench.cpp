// Guide matching of a large playlist: indexing the guide channels of two
// sources and matching 100,000 live channels against them, a third of them by
// tvg-id, a third by tvg-name and a third by display name.
#include "guide/epg_matcher.h"

#include <benchmark/benchmark.h>

using namespace torvel;

namespace {

// Both sources carry the same display names and differ only in the id suffix: "Channel 3" is in
// both, while chan3.s2 is in the second alone.
QList<EpgSourceChannels> guideSources(int channelsPerSource)
{
    QList<EpgSourceChannels> out;
    for (qint64 src = 1; src <= 2; ++src) {
        EpgSourceChannels s{src, {}};
        s.channels.reserve(channelsPerSource);
        for (int i = 0; i < channelsPerSource; ++i)
            s.channels << XmltvChannel(
                {.id = QStringLiteral("chan%1.s%2").arg(i).arg(src),
                 .displayNames = {XmltvDisplayName({.text = QStringLiteral("Channel %1").arg(i)}),
                                  XmltvDisplayName({.text = QStringLiteral("FR: Chan %1 HD").arg(i)})}});
        out << s;
    }
    return out;
}

QList<EpgMatchChannel> liveChannels(int count)
{
    QList<EpgMatchChannel> out;
    out.reserve(count);
    // Halving i keeps the numbers below 50,000 for 100,000 channels, so that each refers to a
    // guide channel that exists.
    for (int i = 0; i < count; ++i) {
        const ItemKey key = ItemKey::make('x', QString::number(i));
        switch (i % 3) {
        case 0:
            // The letter case differs from the guide's: i = 6 gives Chan3.S1 for chan3.s1, which a
            // byte-for-byte comparison would miss.
            out << EpgMatchChannel(key, QStringLiteral("Live %1").arg(i), std::nullopt,
                                   QStringLiteral("Chan%1.S1").arg(i / 2));
            break;
        case 1:
            // Without a tvg-id, the tvg-name carries an id of source 2: i = 7 gives chan3.s2.
            out << EpgMatchChannel(key, QStringLiteral("Live %1").arg(i), std::nullopt, std::nullopt,
                                   QStringLiteral("chan%1.s2").arg(i / 2));
            break;
        // Only the name is left: i = 8 gives "Channel 4 FHD", where the guide has "Channel 4"
        // without the suffix.
        default: out << EpgMatchChannel(key, QStringLiteral("Channel %1 FHD").arg(i / 2));
        }
    }
    return out;
}

void BM_IndexGuideChannels(benchmark::State &state)
{
    const auto sources = guideSources(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(indexGuideChannelsBySource(sources));
    // The argument counts the channels of one source, hence the factor 2.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_IndexGuideChannels)->Arg(50'000)->Unit(benchmark::kMillisecond);

void BM_MatchLiveChannels(benchmark::State &state)
{
    // Built before the loop, so only the matching is timed. 50,000 per source covers the halved
    // numbers of 100,000 channels.
    const EpgMatcher matcher(indexGuideChannelsBySource(guideSources(50'000)));
    const auto channels = liveChannels(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(matcher.match(channels));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MatchLiveChannels)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

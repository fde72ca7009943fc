// Cost of the log redactor, which every log line and error text goes through.
#include "frame/redact.h"

#include <benchmark/benchmark.h>

static void BM_RedactPlainLine(benchmark::State &state)
{
    const QString line = QStringLiteral("[sync] live channels: wrote 5000 rows in 41 ms (batch 12 of 40)");
    for (auto _ : state)
        benchmark::DoNotOptimize(torvel::redactForLog(line));
}
BENCHMARK(BM_RedactPlainLine);

static void BM_RedactAddressLine(benchmark::State &state)
{
    const QString line =
        QStringLiteral("[http] GET http://bob:pw@provider.example:8080/live/bob/pw/12345.ts?token=abc&x=1"
                       "|User-Agent=VLC&Cookie=sid%3D1 failed: Authorization: Bearer xyz");
    for (auto _ : state)
        benchmark::DoNotOptimize(torvel::redactForLog(line));
}
BENCHMARK(BM_RedactAddressLine);

// A provider reply quoted in an error text: 1,000 JSON objects.
static void BM_RedactJsonReply(benchmark::State &state)
{
    QString reply = QStringLiteral("[");
    for (int i = 0; i < 1000; ++i) {
        reply += QStringLiteral(R"({"num":%1,"name":"Channel %1","stream_id":"%1","stream_icon":)"
                                R"("http:\/\/img.example\/logos\/%1.png","password":"pw"},)")
                     .arg(i);
    }
    reply += QStringLiteral("{}]");
    for (auto _ : state)
        benchmark::DoNotOptimize(torvel::redactForLog(reply));
    state.SetBytesProcessed(state.iterations() * reply.size() * 2);
}
BENCHMARK(BM_RedactJsonReply)->Unit(benchmark::kMillisecond);

// Masking a known secret on a line of near misses: 1 MB made of a
// 13,000-character secret's first 12,999 characters, again and again. The
// secret repeats a short block, so that it matches almost to its end at
// every tenth place of the line.
static void BM_MaskNearMissLine(benchmark::State &state)
{
    const QString prefix = QStringLiteral("p/ss@w0rd:").repeated(1300).left(12999);
    const QString secret = prefix + QStringLiteral("!");
    QString line;
    while (line.size() < 1'000'000)
        line += prefix;
    const torvel::SecretForms forms(secret);
    for (auto _ : state)
        benchmark::DoNotOptimize(forms.masked(line));
    state.SetBytesProcessed(state.iterations() * line.size() * 2);
}
BENCHMARK(BM_MaskNearMissLine)->Unit(benchmark::kMillisecond);

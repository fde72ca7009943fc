// torvel_fake_provider: the tests' fake Xtream provider as a program of its
// own, for the end-to-end tests. Listens on 127.0.0.1 only, prints
// "fake provider: <base address>" once it serves, and runs until killed.
//   torvel_fake_provider [--username <name>] [--password <text>] [--media <file>]
//                        [--loose-types] [--adult-category]
//                        [--live <n>] [--movies <n>] [--series <n>]
// The login defaults to the fake provider's own. Besides the API it serves
// the catalog's M3U at "/playlist.m3u" too (a link that names no Xtream
// login, its addresses with the login in their paths). With --media every
// stream path that carries the login serves that file, as a panel would;
// any other login gets 403. With --adult-category the last live category
// is one for adults. --live, --movies and --series set the catalog's sizes
// (live streams, films, series). Each stream request is told on a line of its
// own: "stream <status> <target>".

#include "support/fake_provider.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    torvel::test::FakeProvider::Options options;
    QString media;
    for (int i = 1; i < argc; i += 2) {
        if (std::strcmp(argv[i], "--loose-types") == 0) {
            // Rows as loosely typed as real panels send them.
            options.catalog.looseTypes = true;
            --i;
            continue;
        }
        if (std::strcmp(argv[i], "--adult-category") == 0) {
            options.catalog.adultLiveCategory = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "usage: torvel_fake_provider [--username <name>] [--password <text>] "
                                 "[--media <file>] [--loose-types] [--adult-category] [--live <n>] "
                                 "[--movies <n>] [--series <n>]\n");
            return 1;
        }
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (std::strcmp(argv[i], "--media") == 0) {
            media = value;
        } else if (std::strcmp(argv[i], "--username") == 0) {
            options.username = value;
        } else if (std::strcmp(argv[i], "--password") == 0) {
            options.password = value;
        } else if (std::strcmp(argv[i], "--live") == 0 || std::strcmp(argv[i], "--movies") == 0 ||
                   std::strcmp(argv[i], "--series") == 0) {
            bool ok = false;
            const int count = value.toInt(&ok);
            if (!ok || count < 0) {
                std::fprintf(stderr, "torvel_fake_provider: %s takes a count\n", argv[i]);
                return 1;
            }
            (std::strcmp(argv[i], "--live") == 0     ? options.catalog.liveStreams
             : std::strcmp(argv[i], "--movies") == 0 ? options.catalog.movies
                                                     : options.catalog.series) = count;
        } else {
            std::fprintf(stderr, "torvel_fake_provider: unknown option %s\n", argv[i]);
            return 1;
        }
    }
    if (!media.isEmpty() && !QFileInfo(media).isFile()) {
        std::fprintf(stderr, "torvel_fake_provider: no file %s\n", media.toLocal8Bit().constData());
        return 1;
    }
    torvel::test::FakeProvider provider(options);
    provider.server().route(QStringLiteral("/playlist.m3u"),
                            [&provider](const torvel::test::RecordedRequest &) { return provider.m3uResponse(); });
    if (!media.isEmpty())
        provider.serveStreams(media, "video/mp2t", [](const torvel::test::RecordedRequest &r, int status) {
            // One line per stream request: a test reads which paths were
            // asked for and what they got.
            std::fprintf(stdout, "stream %d %s\n", status, r.target.constData());
            std::fflush(stdout);
        });
    std::fprintf(stdout, "fake provider: %s\n", provider.baseUrl().toUtf8().constData());
    std::fflush(stdout);
    return app.exec();
}

// torvel_fake_provider: the tests' fake Xtream provider as a program of its
// own, for the end-to-end tests. Listens on 127.0.0.1 only, prints
// "fake provider: <base address>" once it serves, and runs until killed.
//   torvel_fake_provider [--media <file>]
// Besides the API it serves the catalog's M3U at "/playlist.m3u" too (a link
// that names no Xtream login). With --media every address under "/live/"
// (the streams of the API's and the M3U's live channels) serves that file.

#include "support/fake_provider.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    torvel::test::FakeProvider provider;
    provider.server().route(QStringLiteral("/playlist.m3u"),
                            [&provider](const torvel::test::RecordedRequest &) { return provider.m3uResponse(); });
    if (argc == 3 && std::strcmp(argv[1], "--media") == 0) {
        const QString media = QString::fromLocal8Bit(argv[2]);
        if (!QFileInfo(media).isFile()) {
            std::fprintf(stderr, "torvel_fake_provider: no file %s\n", argv[2]);
            return 1;
        }
        provider.server().routePrefix(QStringLiteral("/live/"), [media](const torvel::test::RecordedRequest &) {
            return torvel::test::TestResponse::file(media, "video/mp2t");
        });
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: torvel_fake_provider [--media <file>]\n");
        return 1;
    }
    std::fprintf(stdout, "fake provider: %s\n", provider.baseUrl().toUtf8().constData());
    std::fflush(stdout);
    return app.exec();
}

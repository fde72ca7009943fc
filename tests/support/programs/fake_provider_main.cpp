// torvel_fake_provider: the tests' fake Xtream provider as a program of its
// own, for the end-to-end tests. Listens on 127.0.0.1 only, prints
// "fake provider: <base address>" once it serves, and runs until killed.

#include "support/fake_provider.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    torvel::test::FakeProvider provider;
    std::fprintf(stdout, "fake provider: %s\n", provider.baseUrl().toUtf8().constData());
    std::fflush(stdout);
    return app.exec();
}

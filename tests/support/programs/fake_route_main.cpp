// A stand-in for the Windows route tool. It refuses any command line but
// "print -4 0.0.0.0" (exit 97 with a message on standard error) and expects
// its standard input to be closed. What it does then is chosen by
// TORVEL_FAKE_ROUTE:
//   unset or "table"  prints the tool's table with two default routes, a
//                     persistent-routes section and an interface named in
//                     Latin-1, with CR LF line ends, then ends with 0
//   "noisy"           the same after 2 MB on standard error
//   "exit N"          prints the table and ends with code N
//   "hang"            prints the table's first line, creates the file named
//                     by TORVEL_FAKE_ROUTE_MARKER and waits for ever

#include <QByteArray>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

int refuse(const char *why)
{
    std::fprintf(stderr, "fake route: %s\n", why);
    return 97;
}

bool stdinIsClosed()
{
    char byte;
    return ::read(0, &byte, 1) == 0;
}

// "Contrôleur" in Latin-1, as the tool prints names in the console's code page.
const QByteArray table = QByteArray("===========================================================================\r\n"
                                    "Interface List\r\n"
                                    " 12...00 15 5d 01 02 03 ......Contr\xf4leur Ethernet\r\n"
                                    "  1...........................Software Loopback Interface 1\r\n"
                                    "===========================================================================\r\n"
                                    "\r\n"
                                    "IPv4 Route Table\r\n"
                                    "===========================================================================\r\n"
                                    "Active Routes:\r\n"
                                    "Network Destination        Netmask          Gateway       Interface  Metric\r\n"
                                    "          0.0.0.0          0.0.0.0      192.168.1.1    192.168.1.23     35\r\n"
                                    "          0.0.0.0          0.0.0.0         On-link       10.8.0.6      5\r\n"
                                    "===========================================================================\r\n"
                                    "Persistent Routes:\r\n"
                                    "  Network Address          Netmask  Gateway Address  Metric\r\n"
                                    "          0.0.0.0          0.0.0.0      192.168.1.1  Default\r\n"
                                    "===========================================================================\r\n");

void print(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 || std::strcmp(argv[1], "print") != 0 || std::strcmp(argv[2], "-4") != 0 ||
        std::strcmp(argv[3], "0.0.0.0") != 0)
        return refuse("expected the arguments print -4 0.0.0.0");
    if (!stdinIsClosed())
        return refuse("standard input is open");
    const QByteArray mode = qgetenv("TORVEL_FAKE_ROUTE");
    if (mode.isEmpty() || mode == "table") {
        print(table);
        return 0;
    }
    if (mode == "noisy") {
        const QByteArray noise(2000000, 'e');
        std::fwrite(noise.constData(), 1, size_t(noise.size()), stderr);
        print(table);
        return 0;
    }
    if (mode.startsWith("exit ")) {
        print(table);
        return mode.mid(5).toInt();
    }
    if (mode == "hang") {
        print(table.left(table.indexOf('\n') + 1));
        QFile marker(QString::fromLocal8Bit(qgetenv("TORVEL_FAKE_ROUTE_MARKER")));
        if (!marker.open(QIODevice::WriteOnly))
            return refuse("cannot create the marker");
        marker.close();
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(60));
    }
    return refuse("unknown TORVEL_FAKE_ROUTE");
}

// A stand-in for the Windows PowerShell interpreter. It refuses any command
// line but the one the application builds (exit 97 with a message on
// standard error), expects its standard input to be closed, and decodes the
// script from -EncodedCommand (base64 of UTF-16LE, padding required).
//
// A script whose first line is "# fake-interpreter" is run line by line:
//   write TEXT          prints TEXT and a line end on standard output
//   repeat N C          prints the character C N times on standard output
//   repeat-err N C      the same on standard error
//   touch PATH          creates PATH (after flushing what was printed)
//   sleep               waits for ever
//   exit N              ends with code N
// Any other script is treated as the application's own: it is written to the
// file named by TORVEL_FAKE_PS_SCRIPT (when set), the file named by
// TORVEL_FAKE_PS_REPLY is printed (when set), and the program ends with the
// code in TORVEL_FAKE_PS_EXIT (0 when unset).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

int refuse(const char *why)
{
    std::fprintf(stderr, "fake powershell: %s\n", why);
    return 97;
}

bool stdinIsClosed()
{
    char byte;
    return ::read(0, &byte, 1) == 0;
}

int runFakeScript(const QStringList &lines)
{
    for (const QString &line : lines) {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (command == QLatin1String("write")) {
            const QByteArray text = rest.toUtf8() + '\n';
            std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        } else if (command == QLatin1String("repeat") || command == QLatin1String("repeat-err")) {
            const long count = rest.section(QLatin1Char(' '), 0, 0).toLong();
            const QByteArray c = rest.section(QLatin1Char(' '), 1).toUtf8();
            FILE *stream = command == QLatin1String("repeat") ? stdout : stderr;
            for (long i = 0; i < count; ++i)
                std::fwrite(c.constData(), 1, size_t(c.size()), stream);
        } else if (command == QLatin1String("touch")) {
            std::fflush(stdout);
            std::fflush(stderr);
            QFile file(rest);
            if (!file.open(QIODevice::WriteOnly))
                return refuse("cannot create the marker");
        } else if (command == QLatin1String("sleep")) {
            std::fflush(stdout);
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(60));
        } else if (command == QLatin1String("exit")) {
            std::fflush(stdout);
            return rest.toInt();
        } else if (!command.isEmpty() && !command.startsWith(QLatin1Char('#'))) {
            return refuse("unknown fake command");
        }
    }
    return 0;
}

int answerAsApplicationScript(const QString &script)
{
    if (const char *path = std::getenv("TORVEL_FAKE_PS_SCRIPT")) {
        QFile file(QString::fromLocal8Bit(path));
        if (!file.open(QIODevice::WriteOnly))
            return refuse("cannot write the script file");
        file.write(script.toUtf8());
    }
    if (const char *path = std::getenv("TORVEL_FAKE_PS_REPLY")) {
        QFile file(QString::fromLocal8Bit(path));
        if (!file.open(QIODevice::ReadOnly))
            return refuse("cannot read the reply file");
        const QByteArray reply = file.readAll();
        std::fwrite(reply.constData(), 1, size_t(reply.size()), stdout);
    }
    const char *code = std::getenv("TORVEL_FAKE_PS_EXIT");
    return code ? std::atoi(code) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList expected{QStringLiteral("-NoProfile"),       QStringLiteral("-NonInteractive"),
                               QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
                               QStringLiteral("-WindowStyle"),     QStringLiteral("Hidden"),
                               QStringLiteral("-EncodedCommand")};
    if (argc != expected.size() + 2)
        return refuse("wrong number of arguments");
    for (int i = 0; i < expected.size(); ++i) {
        if (QString::fromLocal8Bit(argv[i + 1]) != expected[i])
            return refuse("unexpected argument");
    }
    if (!stdinIsClosed())
        return refuse("standard input is open");
    const QByteArray encoded(argv[argc - 1]);
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() % 2 != 0 || decoded.decoded.toBase64() != encoded)
        return refuse("the script is not base64 of UTF-16LE");
    QString script;
    for (qsizetype i = 0; i < decoded.decoded.size(); i += 2)
        script.append(QChar(char16_t(uchar(decoded.decoded[i]) | (uchar(decoded.decoded[i + 1]) << 8))));
    if (script.startsWith(QChar(0xFEFF)))
        return refuse("the script starts with a byte-order mark");
    const QStringList lines = script.split(QLatin1Char('\n'));
    if (lines.value(0) == QLatin1String("# fake-interpreter"))
        return runFakeScript(lines);
    return answerAsApplicationScript(script);
}

// scripts/collect-notices over a fixture tree of copyright files, with a
// dpkg-query stand-in on PATH; and the real build: the sources of the
// notice table against the libraries the application module needs.

#include "support/build_folder.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace torvel {
namespace {

// Creates the parent folders, then replaces whatever the file held. A failed open ends this
// function but not its caller: ASSERT_TRUE returns from the function it stands in, so the test is
// marked failed and goes on.
void writeNoticeFixture(const QString &path, const QByteArray &content, bool executable = false)
{
    // QFile does not create folders, so opening a file in a new part of the tree would fail
    // without this.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// What one run of the script left behind. The entries stay empty unless the script ended with 0
// and its index could be opened.
struct CollectRun {
    int exitCode = -1;
    QString errors;
    QJsonArray entries;
};

// A tree with the packages "alpha" (source alpha-src) and "beta" (source
// beta-src), a package of another source that is not installed, and the
// common licences LGPL-2.1, GPL-2 and GPL-3 (GPL a link to GPL-3).
class CollectNoticesFixture : public ::testing::Test {
protected:
    // Runs before each test of the fixture. It sets root_ first, because the paths below and those
    // in package() are built from it.
    void SetUp() override
    {
        root_ = dir_.file("root");
        writeNoticeFixture(dir_.file("bin/dpkg-query"),
                           "#!/bin/sh\n"
                           "printf 'alpha-src libalpha-dev installed\\n'\n"
                           "printf 'alpha-src libalpha1 installed\\n'\n"
                           "printf 'beta-src beta installed\\n'\n"
                           "printf 'gamma-src gamma config-files\\n'\n",
                           true);
        const QString common = root_ + "/usr/share/common-licenses/";
        writeNoticeFixture(common + "LGPL-2.1", "LGPL 2.1 text\n");
        writeNoticeFixture(common + "GPL-2", "GPL 2 text\n");
        writeNoticeFixture(common + "GPL-3", "GPL 3 text\n");
        // Reading either name gives the same text, which lets a test ask for a single copy when
        // both are mentioned.
        QFile::link(common + "GPL-3", common + "GPL");
        writeNoticeFixture(root_ + "/usr/share/doc/gamma/copyright", "gamma\n");
    }

    void package(const QString &name, const QByteArray &copyright)
    {
        writeNoticeFixture(root_ + "/usr/share/doc/" + name + "/copyright", copyright);
    }

    // Runs the real script on the given table and waits for it to end. The output folder is the
    // same for all runs within one test.
    CollectRun collect(const QByteArray &table)
    {
        writeNoticeFixture(dir_.file("table.json"), table);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", dir_.file("bin") + ":" + env.value("PATH"));
        process.setProcessEnvironment(env);
        process.start("python3", {QStringLiteral(TORVEL_SOURCE_DIR "/scripts/collect-notices"), dir_.file("table.json"),
                                  dir_.file("out"), "--root", root_});
        // EXPECT and not ASSERT, since ASSERT returns without a value and would not compile in a
        // function that returns a CollectRun.
        EXPECT_TRUE(process.waitForFinished(60000));
        CollectRun run;
        run.exitCode = process.exitCode();
        run.errors = QString::fromUtf8(process.readAllStandardError());
        QFile index(dir_.file("out/index.json"));
        // The exit code is tested first, so that an index left in the folder by an earlier run is
        // not taken for the result of a failed one.
        if (run.exitCode == 0 && index.open(QIODevice::ReadOnly))
            run.entries = QJsonDocument::fromJson(index.readAll()).object().value("entries").toArray();
        return run;
    }

    // The text of an output file, or a null string if it cannot be opened, so that a missing file
    // shows up as a failed comparison.
    QString copied(const QString &name)
    {
        QFile file(dir_.file("out/" + name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // A value that is absent or no array gives an empty list, which then differs from the expected
    // names.
    static QStringList texts(const QJsonValue &value)
    {
        QStringList out;
        for (const QJsonValue &item : value.toArray())
            out.append(item.toString());
        return out;
    }

    test::TempDir dir_;
    QString root_;
};

// The mentions end in different marks (a quote, a comma, a full stop) that must not become part of
// the name, while the dot inside LGPL-2.1 must stay. For the first entry alpha gives LGPL-2.1 and
// GPL-3; beta then repeats LGPL-2.1, names GPL, which is GPL-3 again, and adds GPL-2.
TEST_F(CollectNoticesFixture, TakesEachSourcesCopyrightThenEveryNamedLicenceOnceInOrderOfFirstMention)
{
    package("libalpha-dev", "Alpha\n see `/usr/share/common-licenses/LGPL-2.1'.\n"
                            " and /usr/share/common-licenses/GPL-3.\n");
    package("beta", "Beta\n again \"/usr/share/common-licenses/LGPL-2.1\", then /usr/share/common-licenses/GPL.\n"
                    " and /usr/share/common-licenses/GPL-2'.\n");
    const CollectRun run = collect(R"({"entries": [
        {"names": ["Alpha", "Beta"], "sources": ["alpha-src", "beta-src"]},
        {"names": ["Beta"], "sources": ["beta-src"], "licenses": ["GPL-3", "LGPL-2.1"]}]})");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The entries are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ(run.entries.size(), 2);
    EXPECT_EQ(texts(run.entries[0].toObject().value("names")), QStringList({"Alpha", "Beta"}));
    // "GPL" is the same text as "GPL-3", named already.
    EXPECT_EQ(texts(run.entries[0].toObject().value("files")),
              QStringList({"alpha-src.copyright", "beta-src.copyright", "licenses/LGPL-2.1", "licenses/GPL-3",
                           "licenses/GPL-2"}));
    // The table's extra names come after the named ones, each text once.
    EXPECT_EQ(texts(run.entries[1].toObject().value("files")),
              QStringList({"beta-src.copyright", "licenses/LGPL-2.1", "licenses/GPL-3", "licenses/GPL-2"}));
    EXPECT_TRUE(copied("alpha-src.copyright").startsWith("Alpha\n"));
    EXPECT_EQ(copied("licenses/GPL-3"), "GPL 3 text\n");
    const QString cmake = copied("notices.cmake");
    EXPECT_TRUE(cmake.contains("\"licenses/LGPL-2.1\"")) << cmake.toStdString();
    EXPECT_TRUE(cmake.contains(root_ + "/usr/share/doc/libalpha-dev/copyright")) << cmake.toStdString();
}

TEST_F(CollectNoticesFixture, FailsAndNamesWhatIsMissing)
{
    package("libalpha-dev", "Alpha\n see /usr/share/common-licenses/MPL-2.0.\n");
    package("beta", "Beta\n");
    const struct {
        const char *table;
        const char *named;
    } cases[] = {
        {R"({"entries": [{"names": ["Alpha"], "sources": ["alpha-src"]}]})", "MPL-2.0"},
        {R"({"entries": [{"names": ["Beta"], "sources": ["beta-src"], "licenses": ["Apache-2.0"]}]})", "Apache-2.0"},
        {R"({"entries": [{"names": ["Delta"], "sources": ["delta-src"]}]})", "delta-src"},
        // Known to dpkg but not installed.
        {R"({"entries": [{"names": ["Gamma"], "sources": ["gamma-src"]}]})", "gamma-src"},
    };
    // The checks in the loop are EXPECTs, so one failing case does not hide the next. The trace
    // tells which table was in use.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        const CollectRun run = collect(c.table);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.errors.contains(QLatin1String(c.named))) << run.errors.toStdString();
    }
}

// Returns standard output alone and does not check the exit code. dpkg-query -S ends with an error
// if one path has no owner, yet still prints the owners of the others, and those lines are wanted.
QString noticeCommandOutput(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the real table from the source tree, not a fixture. A source listed by several entries is
// counted once.
QSet<QString> noticeTableSources()
{
    QFile file(QStringLiteral(TORVEL_SOURCE_DIR "/app/ui/help/notice_table.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QSet<QString> sources;
    for (const QJsonValue &entry : QJsonDocument::fromJson(file.readAll()).object().value("entries").toArray())
        for (const QJsonValue &source : entry.toObject().value("sources").toArray())
            sources.insert(source.toString());
    return sources;
}

// The libraries a file needs (readelf -d), each resolved to the file the
// loader takes (ldd).
QHash<QString, QString> neededLibraries(const QString &binary)
{
    // Keyed by file name. A line such as "libc.so.6 => /lib/x86_64-linux-gnu/libc.so.6 (0x...)"
    // stores the path under libc.so.6. The loader's own line has a path and no arrow, so that path
    // serves as both name and value.
    QHash<QString, QString> resolved;
    static const QRegularExpression lddLine(QStringLiteral("^[ \\t]*(\\S+)(?: => (\\S+))?"));
    for (const QString &line : noticeCommandOutput("ldd", {binary}).split('\n')) {
        const auto m = lddLine.match(line);
        if (m.hasMatch())
            resolved.insert(QFileInfo(m.captured(1)).fileName(),
                            m.captured(2).isEmpty() ? m.captured(1) : m.captured(2));
    }
    // ldd also lists the libraries that other libraries pull in. The NEEDED entries of readelf
    // keep the result to what this file asks for itself.
    QHash<QString, QString> needed;
    static const QRegularExpression neededLine(QStringLiteral("\\(NEEDED\\)[^\\[]*\\[([^\\]]+)\\]"));
    for (auto m = neededLine.globalMatch(noticeCommandOutput("readelf", {"-d", binary})); m.hasNext();) {
        const QString name = m.next().captured(1);
        // A name that ldd did not list gets an empty path, which neededSources() reports as
        // unresolved.
        needed.insert(name, resolved.value(name));
    }
    return needed;
}

// The source packages of the needed files (one dpkg-query for their
// packages, one for those packages' sources); `unresolved` gets the names
// found in none.
QSet<QString> neededSources(const QHash<QString, QString> &needed, QStringList *unresolved)
{
    QStringList paths;
    // Both forms are asked for because dpkg knows a file by the path in its package, while the
    // loader's path may lead through a link such as a versioned library name or /lib.
    for (const QString &path : needed)
        if (!path.isEmpty())
            paths << path << QFileInfo(path).canonicalFilePath();
    QHash<QString, QString> ownerOf;
    for (const QString &line : noticeCommandOutput("dpkg-query", QStringList{"-S"} + paths).split('\n')) {
        // A line reads "libqt6gui6:amd64: /usr/lib/...". Searching for the colon before the slash
        // passes over the one before the architecture.
        const qsizetype colon = line.indexOf(QStringLiteral(": /"));
        // The path starts two characters after the colon. Of several owners the first is taken,
        // and its architecture is cut off: "libqt6gui6:amd64" becomes libqt6gui6.
        if (colon > 0)
            ownerOf.insert(line.mid(colon + 2).trimmed(),
                           line.left(colon).section(',', 0, 0).section(':', 0, 0).trimmed());
    }
    QSet<QString> owners;
    for (const QString &owner : ownerOf)
        owners.insert(owner);
    QHash<QString, QString> sourceOf;
    // dpkg-query itself expands the fields and the \n; no shell is involved. For the C library the
    // line is "libc6 glibc".
    const QStringList query = QStringList{"-W", "-f", "${Package} ${source:Package}\\n"} + owners.values();
    for (const QString &line : noticeCommandOutput("dpkg-query", query).split('\n'))
        if (line.contains(' '))
            sourceOf.insert(line.section(' ', 0, 0), line.section(' ', 1, 1));
    QSet<QString> sources;
    for (auto it = needed.begin(); it != needed.end(); ++it) {
        // The path as the loader gave it is tried first, then the one with its links resolved. If
        // neither has an owner the source comes out empty too, and the library's name goes to the
        // unresolved list.
        QString owner = ownerOf.value(it.value());
        if (owner.isEmpty())
            owner = ownerOf.value(QFileInfo(it.value()).canonicalFilePath());
        const QString source = sourceOf.value(owner);
        if (source.isEmpty())
            unresolved->append(it.key());
        else
            sources.insert(source);
    }
    return sources;
}

// Checks both directions: the module's direct needs must be in the table, and what the table lists
// must be reached by some way.
TEST(LibraryNoticeSources, TheTableListsWhatTheModuleNeedsAndNothingItDoesNotUse)
{
    const QString module = test::buildFolder() + "/data/app.so";
    ASSERT_TRUE(QFileInfo::exists(module)) << module.toStdString();
    const QHash<QString, QString> needed = neededLibraries(module);
    QStringList unresolved;
    const QSet<QString> direct = neededSources(needed, &unresolved);
    EXPECT_TRUE(unresolved.isEmpty()) << unresolved.join(' ').toStdString();
    // With no output from the tools the set would be empty and the loop below would pass without
    // checking anything.
    ASSERT_TRUE(direct.contains("qt6-base")) << "the module's needs were not read";
    const QSet<QString> table = noticeTableSources();
    // The C library and the compiler's run time are the system's own.
    const QSet<QString> runtime{"glibc", "gcc-12"};
    for (const QString &source : direct)
        EXPECT_TRUE(table.contains(source) || runtime.contains(source))
            << "not in the notice table: " << source.toStdString();

    // What reaches the program otherwise: the decoders inside mpv and the
    // OpenGL dispatch that Qt's libraries load; a QML module; header-only
    // code (QCoro's coroutine types live in its headers: with unused
    // libraries dropped at link time the module needs none of its
    // libraries); and the fonts.
    QSet<QString> reached = direct;
    // The needs of these three are read one level down. They are looked up among the module's own
    // needs, so the module has to link to them directly.
    for (const char *library : {"libmpv.so.2", "libQt6Gui.so.6", "libQt6OpenGL.so.6"}) {
        const QString path = needed.value(QLatin1String(library));
        ASSERT_FALSE(path.isEmpty()) << library;
        // Unresolved names do not matter here: the set can only excuse entries of the table, so a
        // source missing from it makes the check stricter.
        QStringList ignored;
        reached += neededSources(neededLibraries(path), &ignored);
    }
    EXPECT_TRUE(reached.contains("ffmpeg"));
    EXPECT_TRUE(reached.contains("libglvnd"));
    // Kept by hand. A new table source that none of the libraries read here leads to has to be
    // added, or the loop below fails.
    const QSet<QString> otherwise{"qt6-5compat", "nlohmann-json3", "qcoro", "fonts-noto"};
    for (const QString &source : table)
        EXPECT_TRUE(reached.contains(source) || otherwise.contains(source))
            << "in the notice table but not used: " << source.toStdString();
}

TEST(ProjectLicence, IsTheGplVersionThreeWithTheLaterVersionNotice)
{
    QFile licence(QStringLiteral(TORVEL_SOURCE_DIR "/LICENSE"));
    // The system's own copy, not the fixture's, so the machine needs Debian's common licences.
    QFile gpl3(QStringLiteral("/usr/share/common-licenses/GPL-3"));
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    ASSERT_TRUE(gpl3.open(QIODevice::ReadOnly));
    const QByteArray text = licence.readAll();
    // The whole text must be there byte for byte, but the file may hold more around it, such as
    // the project's notice.
    EXPECT_TRUE(text.contains(gpl3.readAll()));
    // The line break is part of the search. The licence's own sample notice has the second line
    // indented, so it does not match and the project's notice has to be there itself.
    EXPECT_TRUE(text.contains("either version 3 of the License, or\n(at your option) any later version."));
    EXPECT_TRUE(text.contains("GPL-3.0-or-later"));
}

} // namespace
} // namespace torvel

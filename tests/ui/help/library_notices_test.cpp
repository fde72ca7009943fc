// The library notices: the index of the packed texts, their registration,
// their reading and their paragraphs.

#include "support/run_task.h"
#include "ui/help/library_notices.h"

#include <QFile>

#include <gtest/gtest.h>

namespace torvel {
namespace {

// Follows the library notices from the packed index to the paragraphs a page shows: registration,
// reading an entry's files into one text, splitting that text, and refusing a malformed index. The
// expected texts come straight from the files, trimmed at both ends, and are compared with what
// readNoticeText and loadNoticeText return; the loading task is run to its end by runTask. Tests
// that use the registered list register it themselves first, so they can run alone or in any
// order.
QString systemNoticeText(const QString &path)
{
    QFile file(path);
    // The check matters beyond its message: an unreadable file gives an empty string, and
    // startsWith, contains and endsWith are true for an empty string.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// Matches one whole name of an entry, not a part of it. Null when no entry bears the name, so
// callers assert before they dereference.
const LibraryNotice *noticeNamed(const QString &name)
{
    for (const LibraryNotice &notice : libraryNotices())
        if (notice.names.contains(name))
            return &notice;
    return nullptr;
}

TEST(LibraryNotices, RegisterOnceFromThePackedIndex)
{
    registerLibraryNotices();
    // A copy, so that the second registration cannot change what it is compared with.
    const std::vector<LibraryNotice> first = libraryNotices();
    registerLibraryNotices();
    EXPECT_EQ(libraryNotices(), first);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front().names, QStringList{"Qt"});
    const LibraryNotice *fonts = noticeNamed("Noto Sans");
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->names, QStringList({"Noto Sans", "Noto Sans Arabic"}));
    // Two names that share one text make one entry. Counting over the whole list shows that the
    // second name has no further entry of its own.
    int fontEntries = 0;
    for (const LibraryNotice &notice : first)
        fontEntries += notice.names.contains("Noto Sans Arabic") ? 1 : 0;
    EXPECT_EQ(fontEntries, 1);
}

TEST(LibraryNotices, EveryTextStartsWithItsOwnCopyrightFile)
{
    registerLibraryNotices();
    for (const LibraryNotice &notice : libraryNotices()) {
        SCOPED_TRACE(notice.names.join(", ").toStdString());
        ASSERT_FALSE(notice.files.isEmpty());
        EXPECT_TRUE(notice.files.front().endsWith(".copyright"));
        const NoticeText text = readNoticeText(notice);
        EXPECT_FALSE(text.paragraphs.isEmpty());
        EXPECT_TRUE(text.text.startsWith(systemNoticeText(notice.files.front())));
    }
}

TEST(LibraryNotices, QtEndsWithTheLicencesItsFilesNameAndMpvHoldsGplThree)
{
    registerLibraryNotices();
    const LibraryNotice *qt = noticeNamed("Qt");
    const LibraryNotice *mpv = noticeNamed("mpv");
    ASSERT_NE(qt, nullptr);
    ASSERT_NE(mpv, nullptr);
    const auto qtText = test::runTask(loadNoticeText(*qt));
    // The three copyright files first, then the full texts.
    EXPECT_TRUE(qtText.text.startsWith(systemNoticeText(qt->files.at(0)) + "\n\n" + systemNoticeText(qt->files.at(1))));
    const QString gpl3 = systemNoticeText("/usr/share/common-licenses/GPL-3");
    // One name serves both paths: GPL-2 is looked for as licenses/GPL-2 among the packed files and
    // read from the system's common licences for the comparison.
    for (const char *name : {"LGPL-3", "GPL-2", "GPL-3"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(qt->files.contains(QString(kNoticeResourceFolder) + "licenses/" + name));
        EXPECT_TRUE(qtText.text.contains(systemNoticeText(QString("/usr/share/common-licenses/") + name)));
    }
    EXPECT_TRUE(qtText.text.endsWith(systemNoticeText(qt->files.back())));
    EXPECT_TRUE(readNoticeText(*mpv).text.contains(gpl3));
}

TEST(LibraryNotices, AnUnreadableFileFailsNamingIt)
{
    const LibraryNotice missing{{"Missing"}, {QString(kNoticeResourceFolder) + "no-such.copyright"}};
    // The error has to come out of the task through runTask with its type kept. Reaching FAIL()
    // means that the read returned normally.
    try {
        test::runTask(loadNoticeText(missing));
        FAIL() << "read a missing file";
    } catch (const NoticeReadError &e) {
        EXPECT_NE(std::string(e.what()).find("no-such.copyright"), std::string::npos);
    }
}

TEST(LibraryNotices, ParagraphsBreakAtBlankAndDotLines)
{
    // In the second case the dot line ends the first paragraph, the spaces after "two" go while
    // the one before it stays, and two blank lines make a single break: three paragraphs.
    const struct {
        const char *text;
        QStringList paragraphs;
    } cases[] = {
        {"Files: *\nCopyright: 2020 A <a@example.org>\n", {"Files: *\nCopyright: 2020 A <a@example.org>"}},
        {"License: GPL-2\n one\n .\n two  \n\n\nthree", {"License: GPL-2\n one", " two", "three"}},
        {"a\r\n\r\nb\r\n \t \nc", {"a", "b", "c"}},
        {"\n .\n\n", {}},
        {"  indented\n\tkept", {"  indented\n\tkept"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(noticeParagraphs(QString::fromUtf8(c.text)), c.paragraphs);
    }
}

TEST(LibraryNotices, TheIndexNeedsNamesAndFilesForEveryEntry)
{
    const auto parsed =
        parseNoticeIndex(R"({"entries": [{"names": ["A", "B"], "files": ["a.copyright", "licenses/GPL-3"]}]})", ":/n/");
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0], (LibraryNotice{{"A", "B"}, {":/n/a.copyright", ":/n/licenses/GPL-3"}}));
    // An empty input, an array at the top, missing files, empty names and a number for a file
    // name: one bad entry throws instead of being skipped.
    for (const char *bad :
         {"", "[]", R"({"entries": [{"names": ["A"]}]})", R"({"entries": [{"names": [], "files": ["a"]}]})",
          R"({"entries": [{"names": ["A"], "files": [3]}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseNoticeIndex(bad, ":/n/"), NoticeReadError);
    }
}

} // namespace
} // namespace torvel

#pragma once
// The notices of the libraries the program links and loads, which the
// licences page lists. Their texts are the copyright files of the system's
// packages and the full licence texts those name, gathered at configure
// (scripts/collect-notices) into the resources under ":/Torvel/notices/",
// with an index of the entries and their files.

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace torvel {

struct LibraryNotice {
    // The names shown for the entry ("Noto Sans", "Noto Sans Arabic").
    QStringList names;
    // The resource paths of its texts, in the order they are joined.
    QStringList files;

    bool operator==(const LibraryNotice &) const = default;
};

// The folder of the notice resources and their index.
inline constexpr char kNoticeResourceFolder[] = ":/Torvel/notices/";

// A notice text that cannot be read, or an index that cannot be understood.
class NoticeReadError : public std::runtime_error {
public:
    explicit NoticeReadError(const QString &what) : std::runtime_error(what.toStdString()) {}
};

// The entries of an index text; each file is named relative to `folder`.
// Throws NoticeReadError for a text that is not an index.
std::vector<LibraryNotice> parseNoticeIndex(const QByteArray &index, const QString &folder);

// Registers the notices of the resources' index once per process; later
// calls do nothing.
void registerLibraryNotices();
const std::vector<LibraryNotice> &libraryNotices();

// An entry's text, as the page shows it.
struct NoticeText {
    // The files' texts, each trimmed, joined with "\n\n".
    QString text;
    // The text split at blank lines and at the " ." lines of the copyright
    // format; each line's trailing white space removed.
    QStringList paragraphs;
};

QStringList noticeParagraphs(const QString &text);

// Reads the entry's files at once; throws NoticeReadError naming the file
// that cannot be read.
NoticeText readNoticeText(const LibraryNotice &entry);
// The same on the thread pool: the entry is read each time it is asked for.
QCoro::Task<NoticeText> loadNoticeText(LibraryNotice entry);

} // namespace torvel

/*
 * Reads the index of notices into one list for the process and, on request, the texts of a single
 * entry. registerLibraryNotices has to run before libraryNotices has anything to return. A bad
 * index is logged and leaves the list empty, whereas a text that cannot be read throws to the
 * caller. loadNoticeText does the same reading as readNoticeText, but on the pool.
 */
#include "ui/help/library_notices.h"

#include "frame/async/pool_run.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringView>

#include <mutex>

namespace torvel {

namespace {
// Built on first use and filled only by registerLibraryNotices; libraryNotices hands out a
// reference to this same vector.
std::vector<LibraryNotice> &noticeRegistry()
{
    static std::vector<LibraryNotice> notices;
    return notices;
}

// A missing field, an empty array and an empty or non-text item all throw, so each accepted entry
// has at least one name and one file.
QStringList noticeIndexStrings(const QJsonValue &value, const char *field)
{
    if (!value.isArray() || value.toArray().isEmpty())
        throw NoticeReadError(QStringLiteral("the notice index has an entry without %1").arg(QLatin1String(field)));
    QStringList out;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString() || item.toString().isEmpty())
            throw NoticeReadError(
                QStringLiteral("the notice index has an entry whose %1 are not texts").arg(QLatin1String(field)));
        out.append(item.toString());
    }
    return out;
}

// A line that ends a paragraph: blank, or the " ." of the copyright format.
bool isNoticeBreak(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    return trimmed.isEmpty() || trimmed == u".";
}
} // namespace

std::vector<LibraryNotice> parseNoticeIndex(const QByteArray &index, const QString &folder)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(index, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        !document.object().value("entries").isArray())
        throw NoticeReadError(QStringLiteral("the notice index is not readable"));
    std::vector<LibraryNotice> notices;
    for (const QJsonValue &value : document.object().value("entries").toArray()) {
        // A value that is not an object becomes an empty one here and fails at its missing names.
        // An empty list of entries is accepted.
        const QJsonObject entry = value.toObject();
        LibraryNotice notice{noticeIndexStrings(entry.value("names"), "names"),
                             noticeIndexStrings(entry.value("files"), "files")};
        for (QString &file : notice.files)
            file.prepend(folder);
        notices.push_back(std::move(notice));
    }
    return notices;
}

void registerLibraryNotices()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString folder = QString::fromLatin1(kNoticeResourceFolder);
        QFile file(folder + QStringLiteral("index.json"));
        // The exception is caught inside the call: if it left call_once, the flag would stay unset
        // and the next call would try again.
        try {
            if (!file.open(QIODevice::ReadOnly))
                throw NoticeReadError(QStringLiteral("the notice index is missing"));
            // The registry is assigned only after the whole index has parsed, so one bad entry
            // leaves no partial list.
            noticeRegistry() = parseNoticeIndex(file.readAll(), folder);
        } catch (const NoticeReadError &e) {
            qWarning().noquote() << "Library notices:" << e.what();
        }
    });
}

const std::vector<LibraryNotice> &libraryNotices() { return noticeRegistry(); }

QStringList noticeParagraphs(const QString &text)
{
    QStringList paragraphs;
    QString current;
    // Skipping an empty paragraph lets several breaks in a row count as one.
    const auto flush = [&] {
        if (!current.isEmpty())
            paragraphs.append(current);
        current.clear();
    };
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (isNoticeBreak(line)) {
            flush();
            continue;
        }
        // Only the end of the line is cut, as indentation belongs to the notice: "A  ", " B", "
        // .", "C" become the paragraphs "A\n B" and "C".
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).isSpace())
            --end;
        if (!current.isEmpty())
            current.append(u'\n');
        current.append(line.left(end));
    }
    flush();
    return paragraphs;
}

NoticeText readNoticeText(const LibraryNotice &entry)
{
    QStringList texts;
    for (const QString &path : entry.files) {
        QFile file(path);
        // One unreadable file fails the whole entry, so a notice is never shown with a part left
        // out.
        if (!file.open(QIODevice::ReadOnly))
            throw NoticeReadError(QStringLiteral("cannot read the notice %1").arg(path));
        texts.append(QString::fromUtf8(file.readAll()).trimmed());
    }
    NoticeText out;
    // The blank line between files keeps the end of one and the start of the next in separate
    // paragraphs.
    out.text = texts.join(QStringLiteral("\n\n"));
    out.paragraphs = noticeParagraphs(out.text);
    return out;
}

QCoro::Task<NoticeText> loadNoticeText(LibraryNotice entry)
{
    // The entry is moved into the job, which therefore does not depend on the caller's copy while
    // it runs on another thread.
    auto reading = runOnPool([entry = std::move(entry)] { return readNoticeText(entry); });
    NoticeText text = co_await reading;
    co_return text;
}

} // namespace torvel

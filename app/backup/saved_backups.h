#pragma once
// Backups the user keeps on the device: the folder "backups/exports" of the
// application support folder, listed newest first, and saving into it under
// a free name. Also the one way backup files are written: under the final
// name followed by ".tmp", flushed, then renamed into place.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace torvel {

// Writes `bytes` to `path` + ".tmp" (creating the folders), flushes, then
// renames it to `path`, replacing a file there. On failure the temporary
// file is deleted and std::runtime_error is raised; `path` is untouched.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

struct SavedBackup {
    QString path;
    QString name;
    QDateTime modified;
    qint64 size = 0;
    bool operator==(const SavedBackup &) const = default;
};

class SavedBackupsFolder {
public:
    // The writer of a saved file; tests hand in failing ones.
    using Writer = std::function<void(const QString &path, const QByteArray &bytes)>;

    explicit SavedBackupsFolder(QString supportFolder, Writer writer = writeFileAtomically);

    // "<support>/backups/exports"; it may not exist yet.
    QString directory() const;
    // The files ending in ".json" (any case) directly in the folder, newest
    // first; an empty list for a missing folder and for any error.
    QList<SavedBackup> list() const;
    // Saves under the suggested name, or "<stem>-2<ext>", "-3", ... when
    // taken; the path saved to, or none when saving failed.
    std::optional<QString> save(const QByteArray &bytes, const QString &suggestedName) const;

private:
    QString supportFolder_;
    Writer writer_;
};

} // namespace torvel

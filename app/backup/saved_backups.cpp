#include "backup/saved_backups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace torvel {

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + QStringLiteral(".tmp");
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw std::runtime_error("cannot create the folder");
    bool ok = false;
    {
        QFile f(temporary);
        ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
        f.close();
        ok = ok && f.error() == QFileDevice::NoError;
    }
    if (ok) {
        QFile::remove(path);
        ok = QFile::rename(temporary, path);
    }
    if (!ok) {
        QFile::remove(temporary);
        throw std::runtime_error("cannot write the file");
    }
}

SavedBackupsFolder::SavedBackupsFolder(QString supportFolder, Writer writer)
    : supportFolder_(std::move(supportFolder)), writer_(std::move(writer))
{}

QString SavedBackupsFolder::directory() const
{
    return QDir(supportFolder_).filePath(QStringLiteral("backups/exports"));
}

QList<SavedBackup> SavedBackupsFolder::list() const
{
    const QDir dir(directory());
    if (!dir.exists())
        return {};
    QList<SavedBackup> out;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
            continue;
        // An entry whose information cannot be read (a link to nothing)
        // makes the whole listing fail, rather than give a partial one.
        if (!entry.exists())
            return {};
        if (!entry.isFile())
            continue;
        out.append(SavedBackup{entry.absoluteFilePath(), entry.fileName(), entry.lastModified(), entry.size()});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const SavedBackup &a, const SavedBackup &b) { return a.modified > b.modified; });
    return out;
}

std::optional<QString> SavedBackupsFolder::save(const QByteArray &bytes, const QString &suggestedName) const
{
    try {
        const QDir dir(directory());
        if (!QDir().mkpath(dir.path()))
            return std::nullopt;
        const QString fileName = QFileInfo(suggestedName).fileName(); // never a path of its own
        const qsizetype dot = fileName.lastIndexOf(u'.');
        const QString stem = dot > 0 ? fileName.left(dot) : fileName;
        const QString extension = dot > 0 ? fileName.mid(dot) : QString();
        QString path = dir.filePath(fileName);
        for (int n = 2; QFileInfo::exists(path); ++n)
            path = dir.filePath(stem + u'-' + QString::number(n) + extension);
        writer_(path, bytes);
        return path;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace torvel

#pragma once
// The program's files belong to its user alone: every file it keeps is
// readable and writable by the owner only, every folder it makes is the
// owner's only, whatever umask the process was started with.

#include <QFileDevice>
#include <QString>
#include <QStringList>

namespace torvel {

inline constexpr QFileDevice::Permissions kPrivateFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kPrivateFolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The folders of `path` that do not exist yet, `path` included, from the
// one nearest the root down.
QStringList missingFoldersOf(const QString &path);

// Makes one folder whose parent exists, owner-only whatever the umask;
// true when it exists afterwards (also when it was there already).
bool makeOnePrivateFolder(const QString &path);

// Makes the folder `path` with the folders above it that are missing, each
// created owner-only and synced into its parent (makeFoldersSynced, whose
// errors this does not raise); `path` itself is made owner-only when it
// existed. Returns whether `path` is a folder afterwards.
bool makePrivateFolder(const QString &path);

// Creates the file `path` owner-only when it is missing (empty), or makes an
// existing one owner-only. Returns whether the file exists with that mode.
bool makePrivateFile(const QString &path);

// Makes `root` and everything below it owner-only (folders 0700, files
// 0600), without following links: an earlier installation's files are
// tightened. A root that is a file is made owner-only; a missing one is
// nothing to do. Returns how many entries changed mode.
int tightenPrivateTree(const QString &root);

} // namespace torvel

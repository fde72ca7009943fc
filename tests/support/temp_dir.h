#pragma once
// A temporary folder removed with its contents at the end of the test.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace torvel::test {

class TempDir {
public:
    TempDir() : dir_(QDir::tempPath() + QStringLiteral("/torvel-test-XXXXXX")) { EXPECT_TRUE(dir_.isValid()); }
    // What a program left read-only in it (a browser's profile) is made
    // writable first, so that the whole folder goes.
    ~TempDir()
    {
        if (!dir_.isValid())
            return;
        QDirIterator it(dir_.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            if (!info.isSymLink())
                QFile::setPermissions(path, info.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner |
                                                (info.isDir() ? QFileDevice::ExeOwner : QFileDevice::Permissions()));
        }
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

} // namespace torvel::test

#pragma once
// A temporary folder removed with its contents at the end of the test.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace torvel::test {

class TempDir {
public:
    TempDir() : dir_(QDir::tempPath() + QStringLiteral("/torvel-test-XXXXXX")) { EXPECT_TRUE(dir_.isValid()); }
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

} // namespace torvel::test

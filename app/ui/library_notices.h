#pragma once
// The notices of the libraries in use, which the about pages list.

#include <QString>

#include <vector>

namespace torvel {

struct LibraryNotice {
    QString name;
    QString license;
};

// Registers the notices once per process; later calls do nothing.
void registerLibraryNotices();
const std::vector<LibraryNotice> &libraryNotices();

} // namespace torvel

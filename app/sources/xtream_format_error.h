#pragma once

// The format error of the Xtream readers: a value that cannot be read as
// the text it should be (a blank stream id, a broken JSON array in a list
// reply). Callers turn it into a dropped row or a typed provider error.

#include <QString>

#include <stdexcept>

namespace torvel {

class XtreamFormatError : public std::runtime_error {
public:
    explicit XtreamFormatError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

} // namespace torvel

#pragma once

// Stream addresses of one Xtream login:
//   base/live/<user>/<password>/<id>.<ts|m3u8>
//   base/movie/<user>/<password>/<id>.<ext>
//   base/series/<user>/<password>/<id>.<ext>
// User name, password and non-numeric ids are percent-encoded as path
// segments; numeric ids lose their leading zeros. The credentials are kept
// as given and never appear in the text form.

#include "data/stream_login.h"
#include "frame/json.h"
#include "sources/xtream_format_error.h"

#include <QString>

#include <optional>

namespace torvel {

class XtreamUrls {
public:
    // `base` loses every trailing "/".
    XtreamUrls(const QString &base, QString username, QString password);

    const QString &base() const { return base_; }
    const QString &username() const { return username_; }
    const QString &password() const { return password_; }

    // `liveFormat` is the stored text of the playlist's live format ("ts" or
    // "m3u8"). Each address throws XtreamFormatError("Blank Xtream id") when
    // the id is missing or blank.
    QString liveUrl(const Json &id, const QString &liveFormat) const;
    QString liveUrl(const QString &id, const QString &liveFormat) const;
    QString movieUrl(const Json &id, const std::optional<QString> &ext) const;
    QString movieUrl(const QString &id, const std::optional<QString> &ext) const;
    QString seriesUrl(const Json &id, const std::optional<QString> &ext) const;
    QString seriesUrl(const QString &id, const std::optional<QString> &ext) const;

    // "XtreamUrls(<base>)".
    QString toString() const;

private:
    QString address(const char *kind, const QString &idSegment, const QString &extension) const;

    QString base_;
    QString username_;
    QString password_;
};

// A text as it is; an integer, or a finite number without fraction, in
// decimal without a point; none for anything else.
std::optional<QString> jsonIdText(const Json &value);

// The id as a path segment: trimmed; all digits → without leading zeros
// ("00042" → "42", "000" → "0"); otherwise percent-encoded. Throws
// XtreamFormatError("Blank Xtream id") when missing or blank.
QString xtreamIdSegment(const Json &id);
QString xtreamIdSegment(const QString &id);

// The container extension of an address: trimmed, leading dots removed,
// lower-cased when it is 1 to 8 ASCII letters or digits, else "mp4".
QString containerExtension(const std::optional<QString> &text);

} // namespace torvel

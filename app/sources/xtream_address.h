#pragma once
// Xtream server addresses as users type them (with or without a scheme, a
// port, a trailing "player_api.php", an IPv6 literal) and get.php links that
// carry a whole login.

#include "sources/input_validation.h"

#include <QString>

#include <optional>

namespace torvel {

// A parsed server address. `baseUrl` is scheme, "://", the lower-case host,
// the port as typed and the path that is left; no query, fragment or
// trailing slash.
struct XtreamBaseInput {
    QString baseUrl;
    std::optional<QString> username;
    std::optional<QString> password;
    bool schemeInferred = false;

    bool operator==(const XtreamBaseInput &) const = default;
    // Never shows the credentials themselves.
    QString toString() const;
};

// The accepted value of the server field.
struct XtreamServer {
    QString baseUrl;
    // The https form, offered only when the scheme was inferred as http.
    std::optional<QString> httpsBaseUrl;
    // Lower case, without brackets for an IPv6 literal.
    QString host;
    int port = 80;

    bool operator==(const XtreamServer &) const = default;
};

// A login read from a get.php playlist link.
struct XtreamLinkLogin {
    QString baseUrl;
    QString username;
    QString password;

    bool operator==(const XtreamLinkLogin &) const = default;
};

std::optional<XtreamBaseInput> parseXtreamBaseInput(const QString &text);
Validated<XtreamServer> validateXtreamServer(const QString &text);
std::optional<XtreamLinkLogin> parseXtreamGetLink(const QString &text);

} // namespace torvel

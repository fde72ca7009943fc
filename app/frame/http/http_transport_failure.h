#pragma once
// How a request of the HTTP client fails when no status decides it: the
// failure kind, the platform error it wraps and whether the reply's head goes
// with it. Pure rules over the reason the client ended the request or the
// error QtNetwork reported.

#include "frame/http/http_errors.h"

#include <QNetworkReply>

namespace torvel {

// Why the client itself ended a request.
enum class HttpAbortReason {
    none,
    connectTimeout,
    sendTimeout,
    receiveTimeout,
    cancelled,
    closed,
    dropped,
    errorBodyDone,
    bodyTooLarge, // a whole body went past the limit of its read
    headersLost,  // a status came without its headers (QtNetwork drops an oversized header block)
    undecodable,  // a compressed body of a success was cut, damaged or followed by other bytes
};

// The platform error that a failure wraps.
enum class HttpPlatformErrorType { none, tls, socket, protocol };

struct TransportFailure {
    TransportErrorKind kind = TransportErrorKind::unknown;
    HttpPlatformErrorType inner = HttpPlatformErrorType::none;
    bool withReply = false; // the reply's status and headers go with the failure when they arrived
    bool readsHead = false; // the head is read first when it was not yet (a redirect QtNetwork refused)
    friend bool operator==(const TransportFailure &, const TransportFailure &) = default;
};

// Errors that QtNetwork reports for a reply that did arrive with a failed status.
bool isHttpStatusError(QNetworkReply::NetworkError error);

// Status 200 to 299, or 304.
bool isSuccessStatus(int status);

// The failure of a request the client ended (`abort` other than none), or
// else of one that ended with `error`. `certificateRefused`: the TLS layer
// complained about the certificate and the complaint was not ignored.
// `status`: the reply's status when one came; a content error under a
// success means the body could not be read (it did not decompress), a
// protocol failure.
TransportFailure transportFailureOf(HttpAbortReason abort, QNetworkReply::NetworkError error, bool certificateRefused,
                                    int status = 0);

} // namespace torvel

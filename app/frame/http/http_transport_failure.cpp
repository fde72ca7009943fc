/*
 * Sorts the ways a request can fail into failure kinds. transportFailureOf first looks at the
 * client's own reason for ending the request, then at a body that failed under a successful
 * status, and only then at the error QtNetwork reported. The functions keep no state; the results
 * list kind, inner, withReply and, where given, readsHead, in that order.
 */
#include "frame/http/http_transport_failure.h"

namespace torvel {

namespace {

using FailureKind = TransportErrorKind;
using Inner = HttpPlatformErrorType;

// The switch names each reason and has no default, so a compiler can warn when a new one is added
// without a rule here.
TransportFailure abortFailure(HttpAbortReason abort)
{
    switch (abort) {
    case HttpAbortReason::connectTimeout: return {FailureKind::connectionTimeout, Inner::none, false};
    case HttpAbortReason::sendTimeout: return {FailureKind::sendTimeout, Inner::none, false};
    case HttpAbortReason::receiveTimeout: return {FailureKind::receiveTimeout, Inner::none, true};
    case HttpAbortReason::cancelled:
    case HttpAbortReason::closed:
    case HttpAbortReason::dropped: return {FailureKind::cancel, Inner::none, true};
    case HttpAbortReason::errorBodyDone:
    case HttpAbortReason::headersLost: return {FailureKind::badResponse, Inner::none, true};
    case HttpAbortReason::bodyTooLarge: return {FailureKind::unknown, Inner::none, true};
    case HttpAbortReason::undecodable: return {FailureKind::connectionError, Inner::protocol, true};
    case HttpAbortReason::none: break;
    }
    return {FailureKind::unknown, Inner::none, true};
}

TransportFailure networkFailure(QNetworkReply::NetworkError error, bool certificateRefused)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        // A failed handshake wraps a TLS error either way; only a refused certificate gets the
        // kind of its own.
        return {certificateRefused ? FailureKind::badCertificate : FailureKind::connectionError, Inner::tls, false};
    case QNetworkReply::TimeoutError: return {FailureKind::connectionTimeout, Inner::none, false};
    case QNetworkReply::OperationCanceledError: return {FailureKind::cancel, Inner::none, true};
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError: return {FailureKind::badResponse, Inner::none, true, true};
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError: return {FailureKind::connectionError, Inner::socket, true};
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError: return {FailureKind::connectionError, Inner::protocol, true};
    default: return {FailureKind::unknown, Inner::none, true};
    }
}

} // namespace

// Relies on Qt numbering its content errors and its server errors as two unbroken blocks.
// ProtocolInvalidOperationError, which Qt reports for status 400, lies outside both and is tested
// by itself.
bool isHttpStatusError(QNetworkReply::NetworkError e)
{
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
           e == QNetworkReply::ProtocolInvalidOperationError ||
           (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

bool isSuccessStatus(int status) { return (status >= 200 && status <= 299) || status == 304; }

TransportFailure transportFailureOf(HttpAbortReason abort, QNetworkReply::NetworkError error, bool certificateRefused,
                                    int status)
{
    // Has to come first: aborting a reply makes QtNetwork report OperationCanceledError, so a
    // receive timeout would otherwise read as a cancel.
    if (abort != HttpAbortReason::none)
        return abortFailure(abort);
    // Status 200 with UnknownContentError ends here; status 404 with ContentNotFoundError goes on
    // and gets the kind unknown.
    if (isSuccessStatus(status) && isHttpStatusError(error))
        return {FailureKind::connectionError, Inner::protocol, true}; // the body could not be read
    return networkFailure(error, certificateRefused);
}

} // namespace torvel

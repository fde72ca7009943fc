// The failure rules of the HTTP client where no status decides: which kind,
// which wrapped platform error and whether the reply's head goes along, for
// each reason the client ends a request and each error QtNetwork reports.

#include "frame/http/http_transport_failure.h"

#include <gtest/gtest.h>

using namespace torvel;

namespace {

using Abort = HttpAbortReason;
using Error = QNetworkReply::NetworkError;
using Inner = HttpPlatformErrorType;
using Kind = TransportErrorKind;

// Puts the four parts of a failure into words, so that a failed comparison shows which part
// differs. Flags appear only when set: a socket error with its reply ends in "inner socket
// withReply".
std::string describe(const TransportFailure &f)
{
    // The value of f.inner is used as the index below, so these names must stand in the order of
    // the HttpPlatformErrorType values. A new value needs its name here as well, or the lookup
    // reads past the end of the array.
    static const char *const inner[] = {"none", "tls", "socket", "protocol"};
    return transportErrorKindName(f.kind).toStdString() + " inner " + inner[int(f.inner)] +
           (f.withReply ? " withReply" : "") + (f.readsHead ? " readsHead" : "");
}

// The cases fix an order of precedence. The client's own abort reason decides first:
// OperationCanceledError gives connectionTimeout after connectTimeout, but cancel when there was
// no abort. A refused certificate matters next, and only together with SslHandshakeFailedError;
// with ConnectionRefusedError the flag changes nothing. After that the network error decides, and
// the status has its say for content errors: ContentNotFoundError without a status is unknown,
// while ContentConflictError under 206 is a connectionError with a protocol error inside, since
// the server had already reported success.
TEST(TransportFailure, EachEndHasItsKindInnerErrorAndReply)
{
    // Parts left out of an expected failure keep their defaults, so {Kind::connectionTimeout} also
    // demands that no reply goes along. The status comes last with a default of 0, meaning none
    // arrived, which lets most rows omit it; a field added after it would have to be optional too.
    struct Case {
        const char *name;
        Abort abort;
        Error error;
        bool certificateRefused;
        TransportFailure expect;
        int status = 0;
    } cases[] = {
        // The client's own reasons win over whatever QtNetwork reports for the abort.
        {"connect limit", Abort::connectTimeout, Error::OperationCanceledError, false, {Kind::connectionTimeout}},
        {"send limit", Abort::sendTimeout, Error::OperationCanceledError, false, {Kind::sendTimeout}},
        {"receive limit keeps the head",
         Abort::receiveTimeout,
         Error::OperationCanceledError,
         false,
         {Kind::receiveTimeout, Inner::none, true}},
        {"cancel token", Abort::cancelled, Error::OperationCanceledError, false, {Kind::cancel, Inner::none, true}},
        {"client closed", Abort::closed, Error::NoError, false, {Kind::cancel, Inner::none, true}},
        {"stream dropped", Abort::dropped, Error::OperationCanceledError, false, {Kind::cancel, Inner::none, true}},
        {"failed reply's body kept in full",
         Abort::errorBodyDone,
         Error::OperationCanceledError,
         false,
         {Kind::badResponse, Inner::none, true}},
        {"whole body past its limit",
         Abort::bodyTooLarge,
         Error::OperationCanceledError,
         false,
         {Kind::unknown, Inner::none, true}},
        {"status without its headers",
         Abort::headersLost,
         Error::OperationCanceledError,
         false,
         {Kind::badResponse, Inner::none, true}},
        {"compressed body cut, damaged or followed by other bytes",
         Abort::undecodable,
         Error::OperationCanceledError,
         false,
         {Kind::connectionError, Inner::protocol, true}},
        {"abort after a refused certificate stays a time limit",
         Abort::connectTimeout,
         Error::SslHandshakeFailedError,
         true,
         {Kind::connectionTimeout}},
        // Errors of the network, with no abort of the client's.
        {"refused certificate", Abort::none, Error::SslHandshakeFailedError, true, {Kind::badCertificate, Inner::tls}},
        {"handshake failure", Abort::none, Error::SslHandshakeFailedError, false, {Kind::connectionError, Inner::tls}},
        {"platform time-out", Abort::none, Error::TimeoutError, false, {Kind::connectionTimeout}},
        {"platform cancel", Abort::none, Error::OperationCanceledError, false, {Kind::cancel, Inner::none, true}},
        {"too many redirects",
         Abort::none,
         Error::TooManyRedirectsError,
         false,
         {Kind::badResponse, Inner::none, true, true}},
        {"insecure redirect",
         Abort::none,
         Error::InsecureRedirectError,
         false,
         {Kind::badResponse, Inner::none, true, true}},
        {"connection refused",
         Abort::none,
         Error::ConnectionRefusedError,
         false,
         {Kind::connectionError, Inner::socket, true}},
        {"closed by the server",
         Abort::none,
         Error::RemoteHostClosedError,
         false,
         {Kind::connectionError, Inner::socket, true}},
        {"host not found", Abort::none, Error::HostNotFoundError, false, {Kind::connectionError, Inner::socket, true}},
        {"network failure",
         Abort::none,
         Error::TemporaryNetworkFailureError,
         false,
         {Kind::connectionError, Inner::socket, true}},
        {"unknown network error",
         Abort::none,
         Error::UnknownNetworkError,
         false,
         {Kind::connectionError, Inner::socket, true}},
        {"proxy refused",
         Abort::none,
         Error::ProxyConnectionRefusedError,
         false,
         {Kind::connectionError, Inner::socket, true}},
        {"proxy login",
         Abort::none,
         Error::ProxyAuthenticationRequiredError,
         false,
         {Kind::connectionError, Inner::socket, true}},
        {"unknown proxy error",
         Abort::none,
         Error::UnknownProxyError,
         false,
         {Kind::connectionError, Inner::socket, true}},
        {"broken reply", Abort::none, Error::ProtocolFailure, false, {Kind::connectionError, Inner::protocol, true}},
        {"unknown protocol",
         Abort::none,
         Error::ProtocolUnknownError,
         false,
         {Kind::connectionError, Inner::protocol, true}},
        {"certificate flag matters only for handshakes",
         Abort::none,
         Error::ConnectionRefusedError,
         true,
         {Kind::connectionError, Inner::socket, true}},
        // A status error or none at all, without a status to judge.
        {"status error without a status",
         Abort::none,
         Error::ContentNotFoundError,
         false,
         {Kind::unknown, Inner::none, true}},
        {"no error without a status", Abort::none, Error::NoError, false, {Kind::unknown, Inner::none, true}},
        // Under a success: a body that could not be read.
        {"undecodable body",
         Abort::none,
         Error::UnknownContentError,
         false,
         {Kind::connectionError, Inner::protocol, true},
         200},
        {"content error under 206",
         Abort::none,
         Error::ContentConflictError,
         false,
         {Kind::connectionError, Inner::protocol, true},
         206},
        {"client abort still decides",
         Abort::receiveTimeout,
         Error::UnknownContentError,
         false,
         {Kind::receiveTimeout, Inner::none, true},
         200},
    };
    for (const Case &c : cases) {
        // The function gets plain values and no live reply, so combinations that are hard to bring
        // about on a real connection, such as a time limit hit after a refused certificate, can be
        // tested directly.
        const TransportFailure got = transportFailureOf(c.abort, c.error, c.certificateRefused, c.status);
        // The name goes into the message because no trace is set here. EXPECT rather than ASSERT
        // lets the remaining rows run, so one changed rule shows every row it affects.
        EXPECT_EQ(got, c.expect) << c.name << ": got " << describe(got) << ", expected " << describe(c.expect);
    }
}

// Qt numbers its errors in blocks, and the cases sit at the edges of those blocks.
// UnknownProxyError (199) is out and ContentAccessDenied (201) is in; UnknownContentError (299) is
// in and ProtocolUnknownError (301) is out. ProtocolInvalidOperationError is the exception within
// the protocol block: Qt reports it for a 400 answer, so it counts as a status error while its
// neighbours on both sides do not. A plain range check over the protocol errors would therefore
// get one side wrong.
TEST(TransportFailure, StatusErrorsAreTheContentServerAndInvalidOperationRanges)
{
    // Here status is the expected answer, whether the error stems from an HTTP status, and not a
    // status code as in the table above.
    struct Case {
        Error error;
        bool status;
    } cases[] = {
        {Error::NoError, false},
        {Error::ConnectionRefusedError, false},
        {Error::UnknownNetworkError, false},
        {Error::UnknownProxyError, false},
        {Error::ContentAccessDenied, true},
        {Error::ContentNotFoundError, true},
        {Error::ContentConflictError, true},
        {Error::UnknownContentError, true},
        {Error::ProtocolUnknownError, false},
        {Error::ProtocolInvalidOperationError, true},
        {Error::ProtocolFailure, false},
        {Error::InternalServerError, true},
        {Error::ServiceUnavailableError, true},
        {Error::UnknownServerError, true},
        {Error::TooManyRedirectsError, false},
        {Error::SslHandshakeFailedError, false},
    };
    // The number printed is the NetworkError value, which finds the failing row, as these cases
    // have no names.
    for (const Case &c : cases)
        EXPECT_EQ(isHttpStatusError(c.error), c.status) << "NetworkError " << int(c.error);
}

} // namespace

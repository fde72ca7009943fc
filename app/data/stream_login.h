#pragma once
// The login of an Xtream playlist in its stream addresses. The catalog never
// stores it: the writers take it out of every address they store
// (`addressWithoutLogin`), and playback puts the playlist's login back into
// the address it opens (`addressWithLogin`), whatever screen started it.
//
// Xtream stream paths carry the login as two path segments,
//   <server>/live/<user>/<password>/<id>.<ext>   (also movie, series)
//   <server>/timeshift/<user>/<password>/<minutes>/<start>/<id>.<ext>
// or, for the timeshift script, as the query members username and password:
//   <server>/streaming/timeshift.php?username=<user>&password=<password>&...
// Each segment is the text percent-encoded whole (`encodeXtreamPathSegment`),
// so "/", "@", "#", "?" and letters beyond ASCII stay inside their segment.

#include <QString>

namespace torvel {

struct StreamLogin {
    QString username;
    QString password;
    // The playlist's server address ("http://host:port", maybe with a path):
    // the login goes back only into addresses on its host.
    QString server;
};

// Percent-encodes a text as one path segment: A-Z a-z 0-9 - _ . ! ~ * ' ( )
// stay, every other UTF-8 byte becomes %XX (upper-case hex). A text that is
// exactly "." or ".." is encoded whole, so it cannot step out of the path.
QString encodeXtreamPathSegment(const QString &text);

// The address without the login: path segments "/<user>/<password>" (as
// given, or percent-encoded either way) and the query members username and
// password are removed. Text that holds neither comes back unchanged.
QString addressWithoutLogin(const QString &url, const StreamLogin &login);

// The address that plays: an Xtream stream path on the login's server host
// (any scheme or port: the panel may have moved to https) that lacks the
// login gets it back, as path segments after "live", "movie", "series" or
// "timeshift", or as the query members of the timeshift script. An address
// that already holds a login, lies on another host or has another shape,
// and any address when the login or its server is empty, comes back
// unchanged, so the password never travels to a host it was not given for.
QString addressWithLogin(const QString &url, const StreamLogin &login);

} // namespace torvel

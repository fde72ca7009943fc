#pragma once
// The guide (XMLTV) sources of a playlist in order of preference: the links
// the user typed, else the links its M3U header announced, else the Xtream
// server's own guide.

#include "sources/playlist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace torvel {

// One guide source: `url` is its identity and never holds a password;
// `fetchUrl` is the address to download.
struct EpgSourceSpec {
    QString url;
    QString fetchUrl;

    bool operator==(const EpgSourceSpec &) const = default;
};

constexpr qsizetype kMaxEpgSources = 8;

// The Xtream server's guide: "<base>/xmltv.php?username=..." as identity,
// with "&password=..." to fetch. None unless the playlist is an Xtream login
// with an http(s) base address, a user name and (unless allowed to be
// missing) a password.
std::optional<EpgSourceSpec> xtreamXmltvSource(const Playlist &playlist, const std::optional<QString> &password,
                                               bool allowMissingPassword = false);

// At most 8 sources. Own and header links are never mixed.
QList<EpgSourceSpec> epgSourceCandidates(const Playlist &playlist, const std::optional<QString> &password);

// The identity addresses of the guide sources the playlist uses: those of its
// candidates without a password, else its Xtream guide (which needs none for
// its identity), else none. Guide sources that no playlist names here are
// unused.
QStringList playlistEpgUrls(const Playlist &playlist);

} // namespace torvel

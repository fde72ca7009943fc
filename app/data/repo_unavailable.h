#pragma once
// The one failure of catalog reads, detail loads and the building of
// playback items: a kind from which each screen chooses its own wording.

#include "frame/enum_table.h"

#include <QString>

#include <exception>
#include <stdexcept>

namespace torvel {

enum class RepoErrorKind { authBlocked, credentialsMissing, notFound, network, panel };
TORVEL_ENUM_TABLE(RepoErrorKind, {authBlocked, u"authBlocked"}, {credentialsMissing, u"credentialsMissing"},
                  {notFound, u"notFound"}, {network, u"network"}, {panel, u"panel"});
inline QString toString(RepoErrorKind kind) { return qualifiedEnumText(kind); }

class RepoUnavailable : public std::runtime_error {
public:
    explicit RepoUnavailable(RepoErrorKind kind);
    RepoErrorKind kind() const { return kind_; }
    // "RepoUnavailable(notFound)".
    QString toString() const;
    bool operator==(const RepoUnavailable &o) const { return kind_ == o.kind_; }

private:
    RepoErrorKind kind_;
};

// The failure of a provider read as the one a screen is shown: a
// RepoUnavailable as it is; a provider request that could not reach the
// provider (network, certificate, HTTP status, rate limit) as network;
// anything else as panel. A cancelled provider request is not mapped: it is
// raised again unchanged.
RepoUnavailable repoUnavailableFrom(std::exception_ptr error);

} // namespace torvel

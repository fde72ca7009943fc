#pragma once
// The one failure of catalog reads, detail loads and the building of
// playback items: a kind from which each screen chooses its own wording.

#include "frame/enum_table.h"

#include <QString>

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

} // namespace torvel

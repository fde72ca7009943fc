#pragma once
// The playlist form a paired phone submits over the local network.

#include "sources/playlist_draft.h"

#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace torvel {

struct PlaylistFormResult {
    // Present only when no field has an issue.
    std::optional<PlaylistDraft> draft;
    // Field name → issue name ("required", "invalid", ...); empty with a
    // draft.
    QMap<QString, QString> issues;
};

// Reads the submitted fields ("kind", "server", "username", "password",
// "m3u", "epg", "name"; values of any JSON type). Never throws: an
// unexpected failure gives the single issue "kind" → "invalid".
PlaylistFormResult parseLanPlaylistForm(const nlohmann::ordered_json &fields);

} // namespace torvel

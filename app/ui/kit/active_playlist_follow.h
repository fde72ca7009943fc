#pragma once
// A page that shows the active playlist's data follows the container's
// active playlist id: `apply` gets the id (none without an active playlist)
// once it is known and on every change after that, only while `scope`
// lives. The follow starts from the container of `owner`'s engine.

#include "frame/async/screen_scope.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class ActivePlaylistId;

// The followed object, to be kept by the owner; none (and a log line naming
// `what`) when the owner has no container.
std::shared_ptr<ActivePlaylistId> followActivePlaylist(QObject *owner, ScreenScope &scope, const char *what,
                                                       std::function<void(std::optional<qint64>)> apply);

} // namespace torvel

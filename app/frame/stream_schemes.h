#pragma once
// The network schemes that the player opens. A playlist read from a link
// keeps an entry exactly when its address has one of them, and the player's
// protocol list holds every one, so an imported channel never fails on its
// scheme at play time.

#include <QStringList>
#include <QStringView>

namespace torvel {

// "http", "https", "rtmp", "rtsp", "rtp", "udp", in that order.
const QStringList &playableNetworkSchemes();

// True when the scheme (any case, without "://") is one of them.
bool isPlayableNetworkScheme(QStringView scheme);

} // namespace torvel

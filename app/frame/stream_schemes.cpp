#include "frame/stream_schemes.h"

namespace torvel {

const QStringList &playableNetworkSchemes()
{
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rtmp"),
                                     QStringLiteral("rtsp"), QStringLiteral("rtp"),   QStringLiteral("udp")};
    return schemes;
}

bool isPlayableNetworkScheme(QStringView scheme)
{
    for (const QString &s : playableNetworkSchemes())
        if (scheme.compare(s, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace torvel

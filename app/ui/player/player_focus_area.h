#pragma once
// Where the focus stands on the player page, as the page reports it
// (`ctl.setFocusArea(PlayerFocusArea.Play)`): nowhere on the page, the
// video, the play or options button, the seek bar, elsewhere in the
// controls, a notice card, a panel, the state overlay or the page itself.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class PlayerFocusArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PlayerFocusArea only names the focus areas")
public:
    enum class Area { None, Video, Play, Options, Seek, Controls, Notice, Panel, State, Page };
    Q_ENUM(Area)
};

} // namespace torvel

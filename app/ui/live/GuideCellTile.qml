import QtQuick
import Torvel

// A programme of a guide row (its `cell` as the grid model makes it): the
// history icon for a replayable past programme or the live dot on air, the
// title on one line, the programme's own times, the progress on air; the
// live tint on air, the lower surface without information, 72 % when past
// and not replayable. The focus look is given from outside (the grid holds
// the focus); a tap activates, a long press or a right-click holds.
Item {
    id: tile
    property var cell: ({})

    signal tapped
    signal held
    // Given by the row from the grid's focus.
    property bool focusedCell: false

    opacity: tile.cell.faded ? 0.72 : 1
    Accessible.role: Accessible.Button
    Accessible.name: tile.cell.title !== undefined ? tile.cell.title : ""
    Accessible.selected: tile.focusedCell

    FocusSurface {
        id: surface
        objectName: tile.objectName !== "" ? tile.objectName + "-surface" : ""
        anchors.fill: parent
        focused: tile.focusedCell
        radius: 12
        fill: tile.cell.hasProgramme ? Theme.surfaceContainerLowest : Theme.surfaceContainerLow
        shadowToken: tile.focusedCell ? "focusGlowShadow" : "cardShadow"

        Rectangle {
            id: liveTint
            anchors.fill: parent
            radius: 12
            visible: tile.cell.onAir === true
            color: Theme.withAlpha(Theme.coral, 0.12)
        }
        // The box's inside again (with the live tint laid over it), opaque,
        // under the content: the renderer then never draws the box, the tint,
        // its shadow or the shadows of earlier rows beneath it. Inside the
        // corners, only while nothing makes the tile translucent: the look
        // stays the box's.
        Rectangle {
            objectName: tile.objectName !== "" ? tile.objectName + "-core" : ""
            anchors.fill: parent
            anchors.margins: 4
            visible: tile.opacity === 1 && surface.opacity === 1 && surface.fill.a === 1
            color: liveTint.visible ? Qt.tint(surface.fill, liveTint.color) : surface.fill
        }
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            topPadding: 4
            bottomPadding: 4
            spacing: 2
            Row {
                width: parent.width
                spacing: 2
                KitIcon {
                    objectName: tile.objectName !== "" ? tile.objectName + "-replay" : ""
                    visible: tile.cell.replayable === true
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    name: "history"
                    color: Theme.green
                }
                Rectangle {
                    objectName: tile.objectName !== "" ? tile.objectName + "-live" : ""
                    visible: tile.cell.onAir === true
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: Theme.coral
                }
                Text {
                    id: title
                    objectName: tile.objectName !== "" ? tile.objectName + "-title" : ""
                    width: Math.max(0, parent.width - (tile.cell.replayable ? 18 : 0) - (tile.cell.onAir ? 10 : 0))
                    // Plain text, laid out by its own first strong letter.
                    text: tile.cell.title !== undefined ? tile.cell.title : ""
                    textFormat: Text.PlainText
                    font: Theme.labelStyle.font
                    color: tile.cell.noInfo ? Theme.onSurfaceVariant : Theme.onSurface
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                }
            }
            Text {
                objectName: tile.objectName !== "" ? tile.objectName + "-times" : ""
                visible: tile.cell.hasProgramme === true
                width: parent.width
                text: tile.cell.times !== undefined ? tile.cell.times : ""
                textFormat: Text.PlainText
                font: Theme.captionStyle.font
                color: Theme.onSurfaceVariant
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                clip: true
            }
        }
        ProgressStrip {
            objectName: tile.objectName !== "" ? tile.objectName + "-progress" : ""
            visible: tile.cell.onAir === true
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            fraction: tile.cell.onAir ? tile.cell.progress : undefined
        }
    }

    // The surface only shows the focus; the input is this activator's: a
    // tap, a touch long press of 500 ms or a right-click (its own).
    RemoteActivator {
        id: input
        anchors.fill: parent
        activeFocusOnTab: false
        activate: () => tile.tapped()
        longPress: () => tile.held()
        TapHandler {
            longPressThreshold: 0.5
            onTapped: input.tap()
            onLongPressed: input.touchLongPress()
        }
    }
}

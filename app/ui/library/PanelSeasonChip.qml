import QtQuick
import Torvel

// One season of the episodes panel's strip: a pill with the season's name;
// the selected one filled with the accent colour and black text, the
// others white at 12 % with white text.
FocusCell {
    id: chip
    required property int modelData
    property EpisodesPanelModel owner: null
    readonly property bool selected: chip.owner !== null && chip.owner.selectedSeason === chip.modelData

    objectName: "series-panel-season-" + chip.modelData
    radius: height / 2
    fill: chip.selected ? Theme.accent : Theme.withAlpha(Theme.playerOnOverlay, 0.12)
    Accessible.role: Accessible.Button
    Accessible.name: label.text

    KitText {
        id: label
        objectName: chip.objectName + "-label"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, chip.width - 24)
        content: chip.owner ? chip.owner.seasonText(L10n.texts, chip.modelData) : ""
        style: Theme.labelStyle
        color: chip.selected ? "black" : Theme.playerOnOverlay
        horizontalAlignment: Text.AlignHCenter
        maximumLineCount: 2
    }
}

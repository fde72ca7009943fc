import QtQuick
import QtQuick.Controls.Basic
import Torvel

// Stands in for a screen that is not built yet: its name, its location and
// a way back.
FocusScope {
    id: screenRoot
    objectName: "placeholder-" + screenName
    property string screenName
    property string pageLocation

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 680)
        spacing: 16

        Text {
            objectName: "placeholder-title"
            width: parent.width
            text: screenRoot.screenName
            textFormat: Text.PlainText
            font.pixelSize: 32 * UiServices.textScale
            font.weight: Font.DemiBold
            color: Theme.placeholderInk
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            objectName: "placeholder-location"
            width: parent.width
            text: L10n.texts.isolateLtr(screenRoot.pageLocation)
            textFormat: Text.PlainText
            font.pixelSize: 18 * UiServices.textScale
            color: Theme.placeholderMuted
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            objectName: "placeholder-message"
            width: parent.width
            text: ScreenCatalog.notBuiltText(L10n.texts)
            textFormat: Text.PlainText
            font.pixelSize: 20 * UiServices.textScale
            color: Theme.placeholderInk
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "placeholder-back"
            anchors.horizontalCenter: parent.horizontalCenter
            text: ScreenCatalog.backText(L10n.texts)
            font.pixelSize: 18 * UiServices.textScale
            focus: true
            onClicked: UiServices.router.maybePop()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
        }
    }
}

import QtQuick
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Torvel

// A catalog picture through the image cache: the address, else the
// fallback, else the placeholder, which also shows while loading. With a
// radius the picture is drawn through a mask with those rounded corners
// (the frame's own clip is square).
Item {
    id: root

    property string url: ""
    property string fallbackUrl: ""
    property int playlistId: 0
    property Component placeholder: null
    property int fit: Image.PreserveAspectCrop
    // Physical pixels; 0 decodes at the picture's own width.
    property int decodeWidth: 0
    property bool blurred: false
    property bool reduceMotion: false
    // The corner radius of the frame the picture fills; 0: square. With
    // squareBottom only the top corners are rounded (a text band below).
    property real radius: 0
    property bool squareBottom: false

    readonly property alias source: controller.source
    readonly property alias usingFallback: controller.usingFallback
    readonly property bool loaded: picture.status === Image.Ready

    ArtworkController {
        id: controller
        url: root.url
        fallbackUrl: root.fallbackUrl
        playlistId: root.playlistId
        blurred: root.blurred
        reduceMotion: root.reduceMotion
    }

    Loader {
        anchors.fill: parent
        sourceComponent: root.placeholder
        opacity: root.loaded ? 0 : 1
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: controller.fadeDuration }
        }
    }

    Image {
        id: picture
        objectName: "artworkPicture"
        anchors.fill: parent
        asynchronous: true
        // The provider keeps the decoded pictures, capped by bytes; the
        // engine's own cache would hold another copy beside them.
        cache: false
        fillMode: root.fit
        source: controller.source
        // The lint of this Qt version cannot resolve the size value type.
        sourceSize: Qt.size(root.decodeWidth, 0) // qmllint disable
        opacity: root.loaded ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: controller.fadeDuration }
        }
        onStatusChanged: {
            if (status === Image.Error)
                controller.loadFailed();
        }
        // Drawn once into a texture of its own size, then through the mask;
        // nothing is drawn again while the picture only moves.
        layer.enabled: root.radius > 0 && root.loaded
        layer.effect: OpacityMask {
            maskSource: corners // qmllint disable unqualified
        }
    }
    // The mask: one picture for every frame of the same size, shared
    // through the image cache, drawn without a texture of its own.
    Image {
        id: corners
        anchors.fill: parent
        visible: false
        smooth: true
        source: root.radius > 0 && root.loaded && width > 0 && height > 0
                ? "image://torvelcorners/%1/%2/%3%4".arg(Math.ceil(width * Screen.devicePixelRatio))
                  .arg(Math.ceil(height * Screen.devicePixelRatio)).arg(root.radius * Screen.devicePixelRatio)
                  .arg(root.squareBottom ? "/top" : "")
                : ""
    }
}

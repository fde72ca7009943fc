import QtQuick
import QtQuick.Window
import Torvel

// A catalog picture through the image cache: the address, else the
// fallback, else the placeholder, which also shows while loading. With a
// radius the picture is drawn by a shader that cuts those rounded corners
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
        // With a radius the shader below draws it.
        visible: root.radius <= 0
        opacity: root.loaded ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: controller.fadeDuration }
        }
        onStatusChanged: {
            if (status === Image.Error)
                controller.loadFailed();
        }
    }
    // The picture's own texture drawn with the rounded corners cut and the
    // fill mode's part of the picture: no texture of the frame's own, one
    // draw of the frame's pixels as the plain picture takes.
    ShaderEffect {
        anchors.fill: parent
        visible: root.radius > 0
        opacity: root.loaded ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: controller.fadeDuration }
        }
        readonly property Image source: picture
        // The frame and whether its bottom stays square.
        readonly property vector4d frame: Qt.vector4d(width, height, root.radius, root.squareBottom ? 1 : 0)
        // The frame's place on the picture as drawn (centred, as the Image
        // aligns it), in fractions of that picture.
        readonly property vector4d crop: picture.paintedWidth > 0 && picture.paintedHeight > 0
                                         ? Qt.vector4d((picture.paintedWidth - width) / (2 * picture.paintedWidth),
                                                       (picture.paintedHeight - height) / (2 * picture.paintedHeight),
                                                       width / picture.paintedWidth, height / picture.paintedHeight)
                                         : Qt.vector4d(0, 0, 1, 1)
        readonly property real devicePixelRatio: Screen.devicePixelRatio
        // Read by no shader: it keeps this effect out of other effects'
        // batches (ArtworkController::serial).
        readonly property int serial: controller.serial
        // The picture stays in the atlas: the shaders read its place there.
        supportsAtlasTextures: true
        vertexShader: root.radius > 0 ? "rounded_picture.vert.qsb" : ""
        fragmentShader: root.radius > 0 ? "rounded_picture.frag.qsb" : ""
    }
}

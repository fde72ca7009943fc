pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// How many digits of a code are typed: four dots, the first `count`
// (clamped to 0..4) filled with the brand strip and its glow; after each
// rejected code (a new `errorGeneration` above 0) the row shakes for
// 300 ms. Under reduce motion the dots change at once and never shake.
Item {
    id: root
    property int count: 0
    property int errorGeneration: 0
    readonly property int filled: Kit.codeDotsFilled(root.count)
    readonly property alias shake: shake

    implicitWidth: 4 * 20 + 3 * 20
    implicitHeight: 20

    CodeDotsShake {
        id: shake
        reduceMotion: UiServices.reduceMotion
        errorGeneration: root.errorGeneration
    }

    Row {
        objectName: root.objectName !== "" ? root.objectName + "-row" : ""
        x: shake.offset
        spacing: 20
        Repeater {
            model: 4
            Item {
                id: dot
                required property int index
                readonly property bool lit: dot.index < root.filled
                objectName: root.objectName !== "" ? root.objectName + "-dot-" + dot.index : ""
                width: 20
                height: 20
                ShadowBox {
                    anchors.fill: parent
                    token: "brandGlowShadow"
                    radius: 10
                    opacity: dot.lit ? 1 : 0
                    Behavior on opacity {
                        NumberAnimation {
                            duration: Theme.motion(120)
                        }
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Theme.surfaceContainerLow
                    border.width: 2
                    border.color: Theme.outlineVariant
                }
                GradientFill {
                    anchors.fill: parent
                    radius: 10
                    gradient: Theme.brandStripGradient
                    mirrored: dot.LayoutMirroring.enabled
                    opacity: dot.lit ? 1 : 0
                    Behavior on opacity {
                        NumberAnimation {
                            duration: Theme.motion(120)
                        }
                    }
                }
            }
        }
    }
}

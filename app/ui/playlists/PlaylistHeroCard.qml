import QtQuick
import Torvel

// The hero card of the wide form: the brand tile, the form's title and
// subtitle and three tips, scaled down together when the card is short.
Item {
    id: hero
    required property PlaylistFormModel form
    required property playlistFormLabels labels

    objectName: "playlists-hero-card"
    readonly property bool small: height < 520

    ShadowBox {
        anchors.fill: parent
        token: "cardShadow"
        radius: 24
    }
    GradientFill {
        anchors.fill: parent
        radius: 24
        gradient: Theme.brandTintGradient
        mirrored: hero.LayoutMirroring.enabled
    }
    Column {
        id: heroContent
        objectName: "playlists-hero-content"
        readonly property real fit: Math.min(1, (hero.height - 48) / Math.max(1, implicitHeight))
        x: 24
        y: 24
        width: hero.width - 48
        spacing: hero.small ? 14 : 22
        scale: heroContent.fit
        transformOrigin: Item.TopLeft
        Item {
            readonly property real side: hero.small ? 56 : 72
            width: side
            height: side
            anchors.left: parent.left
            ShadowBox {
                anchors.fill: parent
                token: "brandGlowShadow"
                radius: Math.floor(parent.side / 2)
            }
            GradientFill {
                anchors.fill: parent
                radius: width / 2
                gradient: Theme.brandStripGradient
                mirrored: hero.LayoutMirroring.enabled
            }
            KitIcon {
                anchors.centerIn: parent
                width: 32
                height: 32
                name: "liveTv"
                color: Theme.onPrimary
            }
        }
        KitText {
            objectName: "playlists-hero-title"
            width: parent.width
            content: hero.form.title
            style: Theme.headlineStyle
            font.weight: Font.Bold
            maximumLineCount: 3
        }
        KitText {
            width: parent.width
            content: hero.form.subtitle
            style: Theme.mutedBodyStyle
            maximumLineCount: 4
        }
        Column {
            width: parent.width
            spacing: 12
            PanelFeatureRow {
                width: parent.width
                icon: "lock"
                text: hero.labels.tipPassword
            }
            PanelFeatureRow {
                width: parent.width
                icon: "sync"
                text: hero.labels.tipSync
            }
            PanelFeatureRow {
                objectName: "playlists-hero-last-tip"
                width: parent.width
                icon: "list"
                text: hero.labels.tipKinds
            }
        }
    }
}

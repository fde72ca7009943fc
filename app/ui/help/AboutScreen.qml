pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/about": the title row, the header card on the brand gradient, the
// information card and the five link tiles; two columns (five ninths and
// four ninths) from 760 wide, else one. The whole page scrolls.
// AboutPage decides every text and what each tile does.
FocusScope {
    id: screen
    objectName: "about-screen"
    property string screenName
    property string pageLocation
    property var pageId

    AboutPage {
        id: about
        pageLocation: screen.pageLocation
        pageId: screen.pageId
        texts: L10n.texts
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    Flickable {
        id: flick
        objectName: "about-scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: Kit.pageSidePadding(flick.width)
            y: 16
            width: flick.width - 2 * x
            spacing: 24

            Row {
                id: titleRow
                width: parent.width
                spacing: 16
                SecondaryPillButton {
                    id: back
                    objectName: "about-back"
                    anchors.verticalCenter: parent.verticalCenter
                    label: about.backLabel
                    icon: "back"
                    action: () => about.back()
                }
                KitText {
                    objectName: "about-title"
                    anchors.verticalCenter: parent.verticalCenter
                    width: titleRow.width - back.width - 16
                    content: about.title
                    style: Theme.headlineStyle
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                    Accessible.role: Accessible.Heading
                }
            }

            Item {
                id: body
                readonly property bool sideBySide: about.sideBySide(width)
                width: parent.width
                height: body.sideBySide ? Math.max(startColumn.height, endColumn.height)
                                        : startColumn.height + 24 + endColumn.height

                Column {
                    id: startColumn
                    objectName: "about-start-column"
                    anchors.left: parent.left
                    width: about.startColumnWidth(body.width, 24)
                    spacing: 24

                    SettingsCard {
                        objectName: "about-header"
                        width: parent.width
                        gradient: Theme.brandGradient
                        shadowToken: "brandShadow"
                        padding: 24
                        Row {
                            id: headerRow
                            width: parent.width
                            spacing: 20
                            BrandMark {
                                id: mark
                                objectName: "about-brand-mark"
                                anchors.verticalCenter: parent.verticalCenter
                                size: 72
                                neutralTile: true
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                width: headerRow.width - mark.width - 20
                                spacing: 4
                                KitText {
                                    objectName: "about-product"
                                    width: parent.width
                                    content: about.productName
                                    style: Theme.headlineStyle
                                    color: Theme.onPrimary
                                    maximumLineCount: 1
                                    horizontalAlignment: Text.AlignLeft
                                }
                                KitText {
                                    objectName: "about-header-version"
                                    width: parent.width
                                    content: about.versionText
                                    style: Theme.titleStyle
                                    color: Theme.onPrimary
                                    maximumLineCount: 1
                                    horizontalAlignment: Text.AlignLeft
                                }
                                KitText {
                                    objectName: "about-tagline"
                                    width: parent.width
                                    content: about.tagline
                                    style: Theme.bodyStyle
                                    color: Theme.onPrimary
                                    maximumLineCount: 3
                                    horizontalAlignment: Text.AlignLeft
                                }
                            }
                        }
                    }

                    SettingsCard {
                        objectName: "about-info"
                        width: parent.width
                        padding: 8
                        Column {
                            width: parent.width
                            ValueRow {
                                objectName: "about-version"
                                icon: "info"
                                title: about.versionLabel
                                value: about.versionText
                            }
                            Rectangle {
                                width: parent.width
                                height: 1
                                color: Theme.hairline
                            }
                            ValueRow {
                                objectName: "about-platform"
                                icon: "devices"
                                accent: Theme.blue
                                title: about.platformLabel
                                value: about.platformText
                            }
                            Rectangle {
                                width: parent.width
                                height: 1
                                color: Theme.hairline
                            }
                            ValueRow {
                                objectName: "about-device-type"
                                icon: "devicesOther"
                                accent: Theme.violet
                                title: about.deviceTypeLabel
                                value: about.deviceTypeText
                            }
                            Rectangle {
                                width: parent.width
                                height: 1
                                color: Theme.hairline
                            }
                            KitText {
                                objectName: "about-licence"
                                x: 16
                                width: parent.width - 32
                                topPadding: 12
                                bottomPadding: 12
                                content: about.licenceLine
                                style: Theme.mutedBodyStyle
                                maximumLineCount: 4
                                horizontalAlignment: Text.AlignLeft
                            }
                        }
                    }
                }

                Column {
                    id: endColumn
                    objectName: "about-links"
                    anchors.right: parent.right
                    y: body.sideBySide ? 0 : startColumn.height + 24
                    width: about.endColumnWidth(body.width, 24)
                    spacing: 12

                    Repeater {
                        model: about.links
                        ActionTile {
                            required property aboutLinkView modelData
                            required property int index
                            objectName: modelData.key
                            width: endColumn.width
                            label: modelData.label
                            icon: modelData.icon
                            autofocus: modelData.autofocus
                            action: () => about.openLink(index)
                        }
                    }
                }
            }
        }
    }
}

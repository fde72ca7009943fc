pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/help/device": how the logins are stored, then the device's facts in a
// grid of tiles (two a row from 840 wide). DeviceInfoPage decides every
// text, icon, colour and width; this file lays them out.
FocusScope {
    id: screen
    property string screenName
    property string pageLocation
    property var pageId

    DeviceInfoPage {
        id: device
        pageLocation: screen.pageLocation
        pageId: screen.pageId
        texts: L10n.texts
    }

    PageScaffold {
        objectName: "device-info"
        anchors.fill: parent
        focus: true
        title: device.labels.title
        subtitle: device.labels.subtitle
        backAutofocus: device.tv

        Column {
            id: body
            width: parent.width
            spacing: 24

            SettingsCard {
                id: card
                objectName: "device-info-login-card"
                width: body.width
                height: cardRow.height + 2 * card.padding
                padding: 24
                gradient: device.cardGradient(Theme.surfaceContainerLowest, device.card.gradientFrom, device.card.gradientTo)

                Row {
                    id: cardRow
                    width: card.width - 2 * card.padding
                    spacing: 16
                    IconTile {
                        objectName: "device-info-login-icon"
                        diameter: 56
                        filled: true
                        icon: device.card.icon
                        color: device.card.iconColor
                    }
                    Column {
                        width: cardRow.width - 56 - cardRow.spacing
                        KitText {
                            objectName: "device-info-login-caption"
                            width: parent.width
                            content: device.labels.cardCaption
                            style: Theme.captionStyle
                        }
                        Item {
                            width: 1
                            height: 2
                        }
                        KitText {
                            objectName: "device-info-login-status"
                            width: parent.width
                            content: device.card.status
                            style: Theme.titleLargeStyle
                            maximumLineCount: 2
                        }
                        Item {
                            width: 1
                            height: 8
                        }
                        KitText {
                            objectName: "device-info-login-explanation"
                            width: parent.width
                            content: device.card.explanation
                            style: Theme.bodyStyle
                            maximumLineCount: 6
                        }
                        Item {
                            width: 1
                            height: 12
                            visible: device.card.pill !== ""
                        }
                        StatusPill {
                            objectName: "device-info-login-pill"
                            visible: device.card.pill !== ""
                            label: device.card.pill
                            icon: "keyOff"
                            color: Theme.amber
                        }
                    }
                }
            }

            Flow {
                id: grid
                objectName: "device-info-grid"
                width: body.width
                spacing: 16

                Repeater {
                    model: device.rows

                    SettingsCard {
                        id: tile
                        required property deviceInfoTile modelData
                        objectName: "device-info-" + tile.modelData.key
                        width: device.tileWidth(grid.width)
                        height: tileRow.height + 2 * tile.padding
                        padding: 16

                        Row {
                            id: tileRow
                            width: tile.width - 2 * tile.padding
                            spacing: 16
                            IconTile {
                                objectName: "device-info-" + tile.modelData.key + "-icon"
                                diameter: 48
                                icon: tile.modelData.icon
                                color: Theme.violet
                            }
                            Column {
                                width: tileRow.width - 48 - tileRow.spacing
                                KitText {
                                    objectName: "device-info-" + tile.modelData.key + "-label"
                                    width: parent.width
                                    content: tile.modelData.label
                                    style: Theme.captionStyle
                                }
                                Item {
                                    width: 1
                                    height: 2
                                }
                                KitText {
                                    objectName: "device-info-" + tile.modelData.key + "-value"
                                    width: parent.width
                                    content: tile.modelData.value
                                    // Sizes keep their order left to right in every
                                    // language; every value starts at the tile's start.
                                    readingDirection: tile.modelData.ltr ? "ltr" : ""
                                    horizontalAlignment: Text.AlignLeft
                                    style: Theme.titleStyle
                                    maximumLineCount: 2
                                }
                                Item {
                                    width: 1
                                    height: 4
                                    visible: tile.modelData.badge !== ""
                                }
                                StatusPill {
                                    objectName: "device-info-" + tile.modelData.key + "-badge"
                                    visible: tile.modelData.badge !== ""
                                    label: tile.modelData.badge
                                    icon: "hd"
                                    color: Theme.violet
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

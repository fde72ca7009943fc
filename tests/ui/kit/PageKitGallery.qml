import QtQuick
import Torvel

// The page kit and the input controls, on two pages: "headers" (title bars
// and page headers at their breakpoints, header actions) and "settings"
// (headings, fitted titles, pills, tiles, rows, cards, password fields,
// code dots and the card grid skeleton).
Rectangle {
    id: gallery
    objectName: "page-kit-gallery"
    color: Theme.surface
    property string page: "headers"
    property int activations: 0
    property int count: 2
    property int errorGeneration: 0
    // The columns of the fitted titles (the test sizes them to its word).
    property real fitNarrow: 100
    property real fitNarrowest: 60
    readonly property var act: function () {
        return () => gallery.activations += 1;
    }

    // --- headers ----------------------------------------------------------
    Column {
        x: 16
        y: 16
        spacing: 16
        visible: gallery.page === "headers"

        PageTitleBar {
            objectName: "kit-titlebar-wide"
            width: 840
            title: "Storage"
            subtitle: "Images, history and the catalog"
            HeaderAction {
                objectName: "kit-action-search"
                icon: "search"
                label: "Search"
                action: gallery.act()
            }
            HeaderAction {
                objectName: "kit-action-guide"
                icon: "liveTv"
                label: "Full guide"
                showLabel: true
                action: gallery.act()
            }
        }
        PageTitleBar {
            objectName: "kit-titlebar-narrow"
            width: 839
            title: "Storage"
            subtitle: "Images, history and the catalog"
            HeaderAction {
                objectName: "kit-action-narrow"
                icon: "search"
                label: "Search"
                action: gallery.act()
            }
        }
        Row {
            spacing: 16
            PageHeader {
                objectName: "kit-header-wide"
                width: 440
                icon: "cloudOff"
                title: "Page not found"
                message: "This page does not exist any more."
                PrimaryPillButton {
                    objectName: "kit-header-home"
                    label: "Home"
                    action: gallery.act()
                }
            }
            PageHeader {
                objectName: "kit-header-narrow"
                width: 439
                icon: "refresh"
                title: "Up to date"
                message: "You have the newest version."
            }
        }
    }

    // --- settings ---------------------------------------------------------
    Item {
        anchors.fill: parent
        anchors.margins: 16
        visible: gallery.page === "settings"

        Column {
            width: 560
            spacing: 14
            SectionHeading {
                objectName: "kit-heading"
                width: parent.width
                icon: "settings"
                title: "Playback preferences"
            }
            Row {
                spacing: 16
                FitWordText {
                    id: fit100
                    objectName: "kit-fit-100"
                    width: gallery.fitNarrow
                    content: "Extraordinary"
                    style: Theme.titleLargeStyle
                }
                FitWordText {
                    objectName: "kit-fit-60"
                    width: gallery.fitNarrowest
                    content: "Extraordinary"
                    style: Theme.titleLargeStyle
                }
                FitWordText {
                    objectName: "kit-fit-wide"
                    width: 300
                    content: "Short words"
                    style: Theme.titleLargeStyle
                }
            }
            Flow {
                width: parent.width
                spacing: 8
                StatusPill {
                    objectName: "kit-pill-tinted"
                    label: "Connected"
                    icon: "refresh"
                    color: Theme.green
                }
                StatusPill {
                    objectName: "kit-pill-muted"
                    label: "Not checked"
                    icon: "close"
                    muted: true
                }
                StatusPill {
                    objectName: "kit-pill-both"
                    label: "Filled"
                    icon: "star"
                    color: Theme.secondaryContainer
                    muted: true
                    filled: true
                }
                IconTile {
                    icon: "movie"
                    color: Theme.coral
                    filled: true
                }
                IconTile {
                    icon: "movie"
                    color: Theme.violet
                    diameter: 40
                }
            }
            SettingsNavRow {
                objectName: "kit-nav-storage"
                width: parent.width
                icon: "folderOff"
                title: "Storage"
                subtitle: "Images and history"
                action: gallery.act()
                autofocus: true
            }
            SettingsNavRow {
                objectName: "kit-nav-off"
                width: parent.width
                icon: "liveTv"
                title: "Guide sources"
                tint: Theme.violet
            }
            CodeDots {
                id: dots
                objectName: "kit-dots"
                count: gallery.count
                errorGeneration: gallery.errorGeneration
            }
            Row {
                spacing: 40
                CodeDots {
                    objectName: "kit-dots-over"
                    count: 6
                }
                CodeDots {
                    objectName: "kit-dots-negative"
                    count: -1
                }
            }
        }

        Column {
            x: 600
            width: 620
            spacing: 14
            SettingsCard {
                objectName: "kit-card"
                width: parent.width
                height: passwords.height + 40
                Column {
                    id: passwords
                    width: parent.width
                    spacing: 12
                    PasswordField {
                        objectName: "kit-password"
                        width: parent.width
                        label: "Backup password"
                        noteText: "At least 8 characters."
                        text: "secret"
                    }
                    PasswordField {
                        objectName: "kit-password-error"
                        width: parent.width
                        label: "Repeat the password"
                        noteText: "At least 8 characters."
                        errorText: "The passwords differ."
                    }
                }
            }
            CardGridSkeleton {
                objectName: "kit-grid-skeleton"
                width: 400
            }
        }
    }
}

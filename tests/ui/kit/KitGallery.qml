import QtQuick
import Torvel

// Every shared control in its states, on two pages: "controls" and "states".
Rectangle {
    id: gallery
    objectName: "kit-gallery"
    color: Theme.surface
    property string page: "controls"
    property int activations: 0
    property int dismissals: 0
    property string lastAction: ""
    readonly property var act: function (name) {
        return () => {
            gallery.activations += 1;
            gallery.lastAction = name;
        };
    }

    // --- controls ---------------------------------------------------------
    Item {
        anchors.fill: parent
        anchors.margins: 16
        visible: gallery.page === "controls"

        Column {
            id: leftColumn
            anchors.left: parent.left
            width: 600
            spacing: 14

            Flow {
                width: parent.width
                spacing: 12
                PrimaryPillButton {
                    objectName: "gallery-primary"
                    label: "Watch now"
                    icon: "add"
                    action: gallery.act("primary")
                    autofocus: true
                }
                PrimaryPillButton {
                    objectName: "gallery-primary-off"
                    label: "Watch now"
                    autofocus: true
                }
                SecondaryPillButton {
                    objectName: "gallery-secondary"
                    label: "Options"
                    icon: "refresh"
                    action: gallery.act("secondary")
                }
                SecondaryPillButton {
                    objectName: "gallery-secondary-off"
                    label: "Options"
                }
            }
            Row {
                spacing: 12
                InitialsPlaceholder {
                    objectName: "gallery-initials"
                    width: 120
                    height: 80
                    name: "Harbor Lights HD"
                }
                InitialsPlaceholder {
                    objectName: "gallery-initials-rtl"
                    width: 120
                    height: 80
                    name: "النجمة الزرقاء"
                    kindIcon: "liveTv"
                }
                InitialsPlaceholder {
                    objectName: "gallery-initials-blank"
                    width: 120
                    height: 80
                    name: "  "
                }
                InitialsPlaceholder {
                    objectName: "gallery-initials-compact"
                    width: 56
                    height: 56
                    name: "Quiet Rivers"
                    compact: true
                }
                LevelBars {
                    objectName: "gallery-bars"
                    active: true
                }
                LevelBars {
                    objectName: "gallery-bars-still"
                    active: false
                }
            }
            Column {
                width: 300
                spacing: 8
                ProgressStrip {
                    objectName: "gallery-progress"
                    width: 300
                    fraction: 0.4
                }
                ProgressStrip {
                    objectName: "gallery-progress-full"
                    width: 300
                    fraction: 1.7
                }
                ProgressStrip {
                    objectName: "gallery-progress-none"
                    width: 300
                    fraction: 0
                }
            }
            InlineTitleRow {
                objectName: "gallery-inline"
                width: 360
                title: "Evening bulletin with the long title that runs on"
                leading: Component {
                    KitText {
                        content: "20:30"
                        style: Theme.captionStyle
                    }
                }
                trailing: Component {
                    KitText {
                        content: "45 min"
                        style: Theme.captionStyle
                    }
                }
            }
            InlineTitleRow {
                objectName: "gallery-inline-trailing"
                width: 360
                trailing: Component {
                    KitText {
                        content: "Trailing only"
                        style: Theme.captionStyle
                    }
                }
            }
            Row {
                spacing: 8
                TagBadge {
                    objectName: "gallery-tag"
                    label: "New"
                }
                TagBadge {
                    objectName: "gallery-tag-ltr"
                    label: "8.1"
                    icon: "star"
                    iconColor: "#FFB547"
                    background: Theme.inverseSurface
                    forceLeftToRight: true
                }
            }
            ActionTile {
                objectName: "gallery-action-tile"
                width: 360
                label: "Help and legal"
                icon: "movie"
                action: gallery.act("tile")
            }
            Column {
                spacing: 10
                Repeater {
                    model: [
                        {"key": "gallery-tile-number", "title": "Harbor News", "number": 12345, "subtitle": "Morning show", "favorite": true},
                        {"key": "gallery-tile-zero", "title": "Quiet Rivers", "number": 0, "subtitle": "", "favorite": false},
                        {"key": "gallery-tile-arabic", "title": "قناة المساء", "number": 7, "subtitle": "نشرة الأخبار", "favorite": false}
                    ]
                    MediaTile {
                        required property var modelData
                        objectName: modelData.key
                        width: 420
                        title: modelData.title
                        number: modelData.number
                        subtitle: modelData.subtitle
                        favorite: modelData.favorite
                        activateAction: gallery.act(modelData.key)
                    }
                }
            }
        }

        Row {
            id: posters
            anchors.left: leftColumn.right
            anchors.leftMargin: 24
            spacing: 16
            Repeater {
                model: [
                    {"title": "Ember", "subtitle": " 2019 ", "badge": "", "rating": 12.3},
                    {"title": "The Long Walk Through the Northern Valleys at Night", "subtitle": "2019–2021", "badge": "Low quality", "rating": 7.46},
                    {"title": "Cosmo", "subtitle": "Drama", "badge": "Low quality", "rating": 0},
                    {"title": "ليالي المدينة", "subtitle": "2021", "badge": "", "rating": -1}
                ]
                PosterCard {
                    required property var modelData
                    required property int index
                    objectName: "gallery-poster-" + index
                    width: 140
                    title: modelData.title
                    subtitle: modelData.subtitle
                    badgeText: modelData.badge
                    rating: modelData.rating
                    open: gallery.act("poster-" + index)
                }
            }
        }
        PosterCard {
            objectName: "gallery-poster-glow"
            anchors.top: posters.bottom
            anchors.topMargin: 24
            anchors.left: posters.left
            width: 92
            title: "Narrow"
            badgeText: "Low quality"
            rating: 6.5
            focused: true
        }
    }

    // --- states -----------------------------------------------------------
    Item {
        anchors.fill: parent
        anchors.margins: 16
        visible: gallery.page === "states"

        EmptyState {
            id: emptyState
            objectName: "gallery-empty"
            anchors.left: parent.left
            width: 400
            height: 330
            icon: "playlistAdd"
            title: "Nothing saved yet"
            message: "Saved channels and films show up here."
            actionLabel: "Browse"
            actionIcon: "add"
            action: gallery.act("empty")
        }
        ErrorState {
            id: errorState
            objectName: "gallery-error"
            anchors.left: emptyState.right
            width: 400
            height: 330
            compact: true
        }
        Column {
            anchors.left: errorState.right
            anchors.leftMargin: 16
            width: 430
            spacing: 12
            OpenHint {
                objectName: "gallery-hint-remote"
                width: parent.width
                mode: Theme.Remote
                showOptions: true
                showBack: true
            }
            OpenHint {
                objectName: "gallery-hint-touch"
                width: parent.width
                mode: Theme.Touch
                showOptions: true
                showBack: true
            }
            OpenHint {
                objectName: "gallery-hint-mouse"
                width: parent.width
                mode: Theme.Mouse
                openLabel: "Play"
            }
            SyncFailureBanner {
                objectName: "gallery-sync-ok"
                lastUpdate: null
                retry: gallery.act("sync-ok")
            }
            SyncFailureBanner {
                objectName: "gallery-sync-failed"
                width: parent.width
                lastUpdate: new Date(1764996400000)
                failed: true
                retry: gallery.act("sync-failed")
            }
        }
        RemovedCategoriesNotice {
            objectName: "gallery-removed"
            y: 340
            width: 800
            names: ["Alpha", "Bravo", "Cosmo", "Delta", "Ember", "Fjord", "Gamma"]
            dismiss: () => gallery.dismissals += 1
        }
        Row {
            y: 470
            spacing: 24
            PosterSkeleton {
                objectName: "gallery-poster-skeleton"
                width: 110
            }
            RowSkeleton {
                objectName: "gallery-row-skeleton"
                width: 300
            }
            PaneSkeleton {
                objectName: "gallery-pane-skeleton"
                width: 240
                height: 220
                clip: true
            }
            SkeletonBox {
                objectName: "gallery-lone-box"
                width: 120
                height: 60
                radius: 12
            }
        }
    }
}

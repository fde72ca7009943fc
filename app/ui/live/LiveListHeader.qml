import QtQuick
import Torvel

// The strip above the channel list: icon, "Live TV", the section name (above
// the wide body) and the channel count, "Full guide", "Search" and the sort
// button. The row's form follows from the measured widths of its texts:
// labelled or icon-only actions, full or compact sort.
Item {
    id: header
    required property LiveTvScreenState screen
    property bool phone: false
    // The screen's body below (a LiveTvScreenState.Body).
    property int body: LiveTvScreenState.Medium
    readonly property real innerWidth: width - 24
    readonly property liveHeaderLayout layout: header.screen.headerLayout(header.innerWidth, titleMetrics.advanceWidth,
                                                                          sortMetrics.advanceWidth, guideMetrics.advanceWidth,
                                                                          searchMetrics.advanceWidth, header.body)
    readonly property bool full: !header.phone && header.layout.full
    objectName: "live-header"
    implicitHeight: header.phone ? phoneRow.height + 12 : 48 + 20

    TextMetrics {
        id: titleMetrics
        font: Theme.headlineStyle.font
        text: header.screen.labels.title
    }
    TextMetrics {
        id: sortMetrics
        font: Theme.labelStyle.font
        text: Kit.sortButtonText(L10n.texts, header.screen.sort, false)
    }
    TextMetrics {
        id: guideMetrics
        font: Theme.labelStyle.font
        text: header.screen.labels.fullGuide
    }
    TextMetrics {
        id: searchMetrics
        font: Theme.labelStyle.font
        text: header.screen.labels.search
    }

    Component {
        id: titleIcon
        KitIcon {
            width: 24
            height: 24
            name: "liveTv"
            color: Theme.primary
        }
    }

    // Phone: title and the two icon actions at the start, the sort button at the end.
    Item {
        id: phoneRow
        visible: header.phone
        x: 12
        y: 8
        width: header.innerWidth
        height: 48
        Row {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Loader {
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: titleIcon
            }
            KitText {
                objectName: "live-header-title-phone"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, phoneRow.width - 24 - 3 * 8 - 2 * 48 - phoneSort.width - 8))
                content: titleMetrics.text
                style: Theme.headlineStyle
                maximumLineCount: 1
            }
        }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            HeaderAction {
                objectName: header.phone ? "liveHeaderFullGuide" : ""
                icon: "calendar"
                label: guideMetrics.text
                action: () => header.screen.openFullGuide()
            }
            HeaderAction {
                objectName: header.phone ? "liveHeaderSearch" : ""
                icon: "search"
                label: searchMetrics.text
                action: () => header.screen.openSearch()
            }
            SortButton {
                id: phoneSort
                objectName: header.phone ? "liveHeaderSort" : ""
                current: header.screen.sort
                choices: header.screen.sortChoices
                changed: sort => header.screen.setSort(sort)
            }
        }
    }

    // Other forms: one row laid out from the measured texts.
    Item {
        id: wideRow
        visible: !header.phone
        x: 12
        y: 12
        width: header.innerWidth
        height: 48
        Loader {
            id: icon
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: titleIcon
        }
        KitText {
            id: title
            objectName: "live-header-title"
            anchors.left: icon.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: header.layout.titleKeepsWidth ? implicitWidth : Math.min(implicitWidth, Math.max(0, wideRow.width
                                                   - 32 - 100 - 48))
            content: titleMetrics.text
            style: Theme.headlineStyle
            maximumLineCount: 1
        }
        Item {
            id: middle
            objectName: "live-header-middle"
            anchors.left: title.right
            anchors.right: actions.left
            anchors.rightMargin: 8
            height: parent.height
            visible: width >= 64
            Row {
                anchors.left: parent.left
                // 16 before the section name; the count pill alone keeps the
                // row's 8 from the title.
                anchors.leftMargin: header.layout.showsSection ? 16 : 8
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - anchors.leftMargin
                spacing: 8
                KitText {
                    objectName: "live-header-section"
                    visible: header.layout.showsSection
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.max(0, parent.width - countPill.width - 8))
                    content: header.screen.revision >= 0 ? header.screen.sectionLabel(L10n.texts) : ""
                    style: Theme.mutedBodyStyle
                    maximumLineCount: 1
                }
                Rectangle {
                    id: countPill
                    objectName: "live-header-count"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(countLabel.implicitWidth + 16, parent.width)
                    height: countLabel.implicitHeight + 4
                    radius: height / 2
                    color: Theme.surfaceContainerHigh
                    KitText {
                        id: countLabel
                        objectName: "live-header-count-text"
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, countPill.width - 16)
                        content: header.screen.revision >= 0 ? header.screen.countText(L10n.texts) : ""
                        style: Theme.tagStyle
                        color: Theme.onSurfaceVariant
                        maximumLineCount: 1
                    }
                }
            }
        }
        Row {
            id: actions
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            HeaderAction {
                objectName: header.phone ? "" : "liveHeaderFullGuide"
                icon: "calendar"
                label: guideMetrics.text
                showLabel: header.full
                action: () => header.screen.openFullGuide()
            }
            HeaderAction {
                objectName: header.phone ? "" : "liveHeaderSearch"
                icon: "search"
                label: searchMetrics.text
                showLabel: header.full
                action: () => header.screen.openSearch()
            }
            Item {
                width: 4
                height: 1
            }
            SortButton {
                objectName: header.phone ? "" : "liveHeaderSort"
                width: Math.min(implicitWidth, header.layout.sortMaxWidth)
                current: header.screen.sort
                compact: header.layout.compactSort
                choices: header.screen.sortChoices
                changed: sort => header.screen.setSort(sort)
            }
        }
    }
}

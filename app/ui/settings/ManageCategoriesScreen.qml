pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/categories": one playlist section's categories in the user's order.
// ManageCategoriesPage decides the body, the rows, the texts and the move
// mode; the page takes the arrows before its items only while a category
// moves, and refuses to close then (a back request places the category).
FocusScope {
    id: screen
    property string screenName
    property string pageLocation
    property var pageId
    readonly property manageCategoriesLabels labels: cats.labels
    readonly property categoryPanelView panelView: cats.panel(L10n.texts, cats.revision)

    function preHandleKey(key, modifiers, repeat) {
        return cats.moveKey(key, repeat);
    }
    function handleBack() {
        return cats.handleBack();
    }

    ManageCategoriesPage {
        id: cats
        texts: L10n.texts
        pageLocation: screen.pageLocation
        onFocusRowRequested: row => {
            if (row < 0)
                return;
            // Laid out first: a row moved out of view may have left its
            // delegate to another. A row that holds the focus (or one of
            // its buttons does) keeps it.
            list.view.positionViewAtIndex(row, ListView.Center);
            if (!list.collection.itemHoldsFocus(row))
                list.focusListItem(row);
        }
    }

    PageScaffold {
        id: page
        objectName: "categories"
        anchors.fill: parent
        focus: true
        scrolls: false
        title: screen.labels.title
        subtitle: screen.labels.subtitle
        actions: [
            HeaderAction {
                objectName: "categories-reset"
                visible: cats.hasPlaylist
                icon: "replay"
                label: screen.labels.reset
                showLabel: true
                action: () => cats.resetOrder()
            }
        ]

        Item {
            id: body
            width: parent.width
            height: parent.height
            focus: true
            readonly property bool wide: body.width >= 840

            Flow {
                id: bar
                objectName: "categories-choice-bar"
                width: parent.width
                spacing: 12
                visible: cats.hasPlaylist

                FocusSurface {
                    id: pill
                    objectName: "categories-playlist-pill"
                    visible: cats.playlistCount > 1
                    width: body.wide ? Math.min(420, pillLabel.implicitWidth + 76) : bar.width
                    height: Math.max(48, pillLabel.implicitHeight + 16)
                    radius: 24
                    fill: Theme.surfaceContainerLow
                    activate: () => cats.choosePlaylist()
                    Accessible.role: Accessible.Button
                    Accessible.name: screen.labels.choosePlaylist
                    KitText {
                        id: pillLabel
                        objectName: "categories-playlist-pill-label"
                        anchors.left: parent.left
                        anchors.leftMargin: 20
                        anchors.right: pillIcon.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        content: cats.pillLabel(L10n.texts, cats.revision)
                        style: Theme.labelBoldStyle
                        maximumLineCount: 2
                        horizontalAlignment: Text.AlignLeft
                    }
                    KitIcon {
                        id: pillIcon
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        name: "expandMore"
                        color: Theme.onSurface
                    }
                }
                KitText {
                    objectName: "categories-playlist-text"
                    visible: cats.playlistCount === 1
                    width: body.wide ? Math.min(420, implicitWidth) : bar.width
                    height: Math.max(48, implicitHeight)
                    verticalAlignment: Text.AlignVCenter
                    content: cats.pillLabel(L10n.texts, cats.revision)
                    style: Theme.labelBoldStyle
                    maximumLineCount: 2
                    horizontalAlignment: Text.AlignLeft
                }
                Row {
                    id: segments
                    objectName: "categories-sections"
                    width: body.wide ? implicitWidth : bar.width
                    spacing: 4
                    Repeater {
                        model: cats.sectionTabs(L10n.texts)
                        FocusSurface {
                            id: segment
                            required property categorySectionTab modelData
                            readonly property bool current: cats.section === segment.modelData.name
                            objectName: "categories-section-" + segment.modelData.name
                            width: body.wide ? segmentRow.implicitWidth + 40 : (bar.width - 8) / 3
                            height: 48
                            radius: 24
                            fill: segment.current ? Theme.primary : Theme.surfaceContainerLow
                            activate: () => cats.setSection(segment.modelData.name)
                            Accessible.role: Accessible.PageTab
                            Accessible.name: segment.modelData.label
                            Accessible.selected: segment.current
                            Row {
                                id: segmentRow
                                anchors.centerIn: parent
                                spacing: 8
                                KitIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 20
                                    height: 20
                                    name: segment.modelData.icon
                                    color: segment.current ? Theme.onPrimary : Theme.onSurface
                                }
                                KitText {
                                    anchors.verticalCenter: parent.verticalCenter
                                    content: segment.modelData.label
                                    style: Theme.labelStyle
                                    color: segment.current ? Theme.onPrimary : Theme.onSurface
                                    maximumLineCount: 1
                                }
                            }
                        }
                    }
                }
            }

            Item {
                id: content
                anchors.top: bar.visible ? bar.bottom : parent.top
                anchors.topMargin: bar.visible ? 16 : 0
                anchors.bottom: parent.bottom
                width: parent.width

                ErrorState {
                    objectName: "categories-error"
                    visible: cats.body === ManageCategoriesPage.Error
                    anchors.fill: parent
                    retry: () => cats.retry()
                    retryAutofocus: visible
                    focus: visible
                }
                Column {
                    objectName: "categories-placeholder"
                    visible: cats.body === ManageCategoriesPage.Loading || cats.body === ManageCategoriesPage.CategoriesLoading
                    width: parent.width
                    spacing: 12
                    Repeater {
                        model: 6
                        SkeletonBox {
                            width: parent.width
                            height: 72
                            radius: 16
                        }
                    }
                }
                EmptyState {
                    objectName: "categories-no-playlist"
                    visible: cats.body === ManageCategoriesPage.NoPlaylist
                    anchors.fill: parent
                    icon: "playlistAdd"
                    title: screen.labels.addFirstTitle
                    message: screen.labels.addFirstMessage
                    actionLabel: screen.labels.addPlaylist
                    actionIcon: "add"
                    action: () => cats.addPlaylist()
                    actionAutofocus: visible
                    focus: visible
                }
                ErrorState {
                    objectName: "categories-load-error"
                    visible: cats.body === ManageCategoriesPage.CategoriesError
                    anchors.fill: parent
                    retry: () => cats.retryCategories()
                    retryAutofocus: visible
                    focus: visible
                }
                EmptyState {
                    objectName: "categories-empty"
                    visible: cats.body === ManageCategoriesPage.Empty
                    anchors.fill: parent
                    icon: "category"
                    title: screen.labels.noneTitle
                    message: screen.labels.noneMessage
                    actionLabel: screen.labels.back
                    actionIcon: "back"
                    action: () => cats.closePage()
                }

                FocusList {
                    id: list
                    objectName: "categories-list"
                    visible: cats.body === ManageCategoriesPage.List
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: body.wide ? parent.width - 320 - 24 : parent.width
                    model: cats.rows
                    itemExtent: 88
                    spacing: 12
                    insetRows: true
                    cellControls: !cats.tv
                    // The page opens on the first row.
                    Nav.opens: true
                    activate: index => cats.activate(index)
                    longPress: cats.tv ? index => cats.longPress(index) : null
                    onItemFocused: index => cats.rowFocused(index)
                    delegate: CategoryListRow {
                        state_: cats
                        tv: cats.tv
                        revision: cats.revision
                        labels: screen.labels
                    }
                }
                ManageCategoriesPanel {
                    objectName: "categories-panel"
                    visible: cats.body === ManageCategoriesPage.List && body.wide && screen.panelView.shown
                    anchors.right: parent.right
                    anchors.top: parent.top
                    width: 320
                    view: screen.panelView
                    tv: cats.tv
                    moving: cats.moving
                }
            }
        }
    }
}

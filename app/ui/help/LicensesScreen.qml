pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/about/licenses": the program's mark, name, version and licence above
// the notices of the libraries it uses. From 840 wide the list (320) stands
// at the start side beside the chosen entry's text; narrower, the text
// replaces the list and Back returns to it. The texts are English and read
// left to right in every language. LicensesPage decides.
FocusScope {
    id: screen
    property string screenName
    property string pageLocation
    property var pageId
    readonly property licensesLabels labels: page.labels
    readonly property real sidePadding: Kit.pageSidePadding(screen.width)

    // Asked by the router before it pops the page.
    function handleBack() {
        return page.handleBack();
    }

    LicensesPage {
        id: page
        texts: L10n.texts
        pageLocation: screen.pageLocation
        pageId: screen.pageId
        width: screen.width
        // Back from the text: the list takes the focus again, on the row read.
        onFocusEntryRequested: row => {
            entryList.forceActiveFocus();
            entryList.focusListItem(row);
        }
        onOpenChanged: textList.focusTaken = false
    }

    Item {
        id: header
        objectName: "licenses-header"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: screen.sidePadding
        anchors.rightMargin: screen.sidePadding
        anchors.topMargin: 16
        height: Math.max(back.height, mark.height, titles.implicitHeight)

        BackCircleButton {
            id: back
            objectName: "licenses-back"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
        }
        BrandMark {
            id: mark
            objectName: "licenses-mark"
            anchors.left: back.right
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            size: 48
        }
        Column {
            id: titles
            anchors.left: mark.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            KitText {
                objectName: "licenses-app-name"
                width: parent.width
                content: screen.labels.appName
                style: Theme.pageTitleStyle(page.sideBySide)
                horizontalAlignment: Text.AlignLeft
                Accessible.role: Accessible.Heading
            }
            KitText {
                objectName: "licenses-version"
                width: parent.width
                visible: page.versionText !== ""
                content: page.versionText
                style: Theme.mutedBodyStyle
                horizontalAlignment: Text.AlignLeft
            }
            KitText {
                objectName: "licenses-licence-line"
                width: parent.width
                content: screen.labels.licenceLine
                style: Theme.mutedBodyStyle
                maximumLineCount: 2
                horizontalAlignment: Text.AlignLeft
            }
        }
    }

    Item {
        id: body
        objectName: "licenses-body"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.leftMargin: screen.sidePadding
        anchors.rightMargin: screen.sidePadding
        anchors.topMargin: 16
        anchors.bottomMargin: 16

        FontMetrics {
            id: rowFont
            font: Theme.labelStyle.font
        }

        Rectangle {
            id: listPane
            objectName: "licenses-list-pane"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: page.sideBySide ? 320 : parent.width
            visible: page.listShown
            radius: 24
            color: Theme.surfaceContainerLowest

            KitText {
                id: listHeading
                objectName: "licenses-list-title"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 16
                content: screen.labels.title
                style: Theme.titleStyle
                horizontalAlignment: Text.AlignLeft
            }

            FocusList {
                id: entryList
                objectName: "licenses-list"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: listHeading.bottom
                anchors.bottom: parent.bottom
                anchors.margins: 4
                model: page.entries
                itemExtent: Math.max(48, Math.ceil(rowFont.height) + 24)
                spacing: 4
                activate: index => page.open(index)

                // On a television the first row takes the focus once it is built.
                property bool focusTaken: false
                readonly property bool rowsShown: entryList.collection.itemCount > 0
                onRowsShownChanged: {
                    if (page.tv && rowsShown && !focusTaken) {
                        focusTaken = true;
                        entryList.focusListItem(0);
                    }
                }

                delegate: FocusCell {
                    id: entryRow
                    required property string names
                    objectName: "licenses-entry-" + entryRow.index
                    radius: 12
                    fill: entryRow.index === page.openIndex ? Theme.surfaceContainerHigh
                                                             : entryRow.cellFocused ? Theme.surfaceContainerHigh
                                                                                    : Theme.surfaceContainerLow
                    Accessible.role: Accessible.Button
                    Accessible.name: entryRow.names
                    Accessible.selected: entryRow.index === page.openIndex

                    KitText {
                        objectName: entryRow.objectName + "-names"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        content: entryRow.names
                        style: entryRow.index === page.openIndex ? Theme.labelBoldStyle : Theme.labelStyle
                        readingDirection: "ltr"
                        horizontalAlignment: Text.AlignLeft
                    }
                }
            }
        }

        Rectangle {
            id: textPane
            objectName: "licenses-text-pane"
            anchors.left: page.sideBySide ? listPane.right : parent.left
            anchors.leftMargin: page.sideBySide ? 24 : 0
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            visible: page.textShown
            radius: 24
            color: Theme.surfaceContainerLowest

            readonly property int status: page.paragraphs ? page.paragraphs.status : -1

            KitText {
                id: textTitle
                objectName: "licenses-text-title"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 16
                visible: page.openIndex >= 0
                content: page.openTitle
                style: Theme.titleStyle
                readingDirection: "ltr"
                horizontalAlignment: Text.AlignLeft
            }

            KitText {
                objectName: "licenses-choose"
                anchors.centerIn: parent
                width: parent.width - 48
                visible: page.openIndex < 0
                content: screen.labels.choose
                style: Theme.mutedBodyStyle
                maximumLineCount: 3
                horizontalAlignment: Text.AlignHCenter
            }

            Column {
                objectName: "licenses-loading"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: textTitle.bottom
                anchors.margins: 16
                spacing: 12
                visible: textPane.status === WatchListModelBase.Loading
                Repeater {
                    model: 6
                    SkeletonLine {
                        required property int index
                        objectName: "licenses-loading-" + index
                        lineWidth: index % 3 === 2 ? parent.width * 0.6 : parent.width
                    }
                }
            }

            ErrorState {
                objectName: "licenses-error"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: textTitle.bottom
                anchors.bottom: parent.bottom
                visible: textPane.status === WatchListModelBase.Error
                compact: true
                errorMessage: screen.labels.unreadable
                retry: () => page.retry()
                retryAutofocus: visible
            }

            // The texts are English: left to right, left-aligned, unmirrored.
            FocusList {
                id: textList
                objectName: "licenses-text"
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: textTitle.bottom
                anchors.bottom: parent.bottom
                anchors.margins: 4
                visible: textPane.status === WatchListModelBase.Ready
                model: page.paragraphs
                spacing: 2

                // Narrower than 840 the text replaces the list: its first
                // paragraph takes the focus once it is built.
                property bool focusTaken: false
                readonly property bool rowsShown: visible && textList.collection.itemCount > 0
                onRowsShownChanged: {
                    if (rowsShown && !focusTaken && !page.listShown) {
                        focusTaken = true;
                        textList.focusListItem(0);
                    }
                }

                delegate: FocusCell {
                    id: paragraphRow
                    required property string paragraph
                    objectName: "licenses-paragraph-" + paragraphRow.index
                    // Read, not pressed: the remote walks the paragraphs.
                    activate: null
                    height: paragraphText.implicitHeight + 12
                    radius: 8
                    fill: paragraphRow.cellFocused ? Theme.surfaceContainerLow : "transparent"

                    KitText {
                        id: paragraphText
                        objectName: paragraphRow.objectName + "-text"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        content: paragraphRow.paragraph
                        style: Theme.bodyStyle
                        readingDirection: "ltr"
                        horizontalAlignment: Text.AlignLeft
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                    }
                }
            }
        }
    }
}

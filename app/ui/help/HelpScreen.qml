pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/help": the introduction, the quick fix, the questions, the diagnostics
// card, the row to the device information page and the contact card. From
// a body 840 wide two columns (five and six parts, 24 apart; mirrored in
// Arabic), else one column in reading order. The whole page scrolls; Up and
// Down on the focused report scroll its text inside its box before the
// focus moves on. HelpPage decides every text, the columns and each action.
FocusScope {
    id: screen
    property string screenName
    property string pageLocation
    property var pageId

    HelpPage {
        id: helpPage
        pageLocation: screen.pageLocation
        pageId: screen.pageId
        texts: L10n.texts
    }

    function preHandleKey(key, modifiers, repeat) {
        if (!reportBox.visible || !reportBox.activeFocus)
            return false;
        if (key !== Qt.Key_Up && key !== Qt.Key_Down)
            return false;
        const to = helpPage.reportScrollTarget(key, reportScroll.height, reportScroll.contentY,
                                               reportScroll.contentHeight);
        if (isNaN(to))
            return false;
        reportScroll.contentY = to;
        return true;
    }

    PageScaffold {
        objectName: "help"
        anchors.fill: parent
        focus: true
        title: helpPage.labels.title
        subtitle: helpPage.labels.subtitle

        Item {
            id: body
            objectName: "help-body"
            readonly property bool two: helpPage.twoColumns(body.width)
            readonly property real startWidth: helpPage.startColumnWidth(body.width)
            readonly property real endWidth: helpPage.endColumnWidth(body.width)
            readonly property real endX: body.two ? body.startWidth + 24 : 0
            readonly property bool mirrored: body.LayoutMirroring.enabled

            // The x of a block `w` wide that starts `logical` from the start edge.
            function xAt(logical, w) {
                return body.mirrored ? body.width - logical - w : logical;
            }

            width: parent.width
            height: body.two ? Math.max(deviceRow.y + deviceRow.height, contact.y + contact.height)
                             : contact.y + contact.height

            SettingsCard {
                id: intro
                objectName: "help-intro"
                x: body.xAt(0, intro.width)
                y: 0
                width: body.startWidth
                padding: 24
                gradient: Theme.brandStripGradient
                shadowToken: "cardShadow"

                Row {
                    id: introRow
                    width: intro.width - 2 * intro.padding
                    spacing: 16
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 56
                        height: 56
                        radius: 28
                        color: Theme.withAlpha(Theme.onPrimary, 0.24)
                        KitIcon {
                            anchors.centerIn: parent
                            width: 32
                            height: 32
                            name: "support"
                            color: Theme.onPrimary
                        }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: introRow.width - 56 - introRow.spacing
                        spacing: 4
                        KitText {
                            objectName: "help-intro-title"
                            width: parent.width
                            content: helpPage.labels.introTitle
                            style: Theme.titleLargeStyle
                            color: Theme.onPrimary
                            horizontalAlignment: Text.AlignLeft
                        }
                        KitText {
                            objectName: "help-intro-text"
                            width: parent.width
                            content: helpPage.labels.introText
                            style: Theme.bodyStyle
                            color: Theme.onPrimary
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                }
            }

            SettingsCard {
                id: quickFix
                objectName: "help-quick-fix"
                x: body.xAt(0, quickFix.width)
                y: intro.y + intro.height + 24
                width: body.startWidth
                padding: 24

                Column {
                    id: quickColumn
                    width: quickFix.width - 2 * quickFix.padding
                    SectionHeading {
                        objectName: "help-quick-fix-heading"
                        width: quickColumn.width
                        icon: "tvOff"
                        color: Theme.coral
                        title: helpPage.labels.quickFixTitle
                    }
                    Item {
                        width: 1
                        height: 12
                    }
                    KitText {
                        objectName: "help-quick-fix-text"
                        width: quickColumn.width
                        content: helpPage.labels.quickFixText
                        style: Theme.bodyStyle
                        horizontalAlignment: Text.AlignLeft
                    }
                    Item {
                        width: 1
                        height: 16
                    }
                    Repeater {
                        model: helpPage.labels.steps
                        delegate: Item {
                            id: step
                            required property string modelData
                            required property int index
                            objectName: "help-step-" + (step.index + 1)
                            width: quickColumn.width
                            height: Math.max(32, stepText.y + stepText.height) + 12
                            Rectangle {
                                id: stepCircle
                                anchors.left: parent.left
                                width: 32
                                height: 32
                                radius: 16
                                color: Theme.withAlpha(Theme.violet, 0.12)
                                KitText {
                                    objectName: step.objectName + "-number"
                                    anchors.centerIn: parent
                                    content: helpPage.stepNumber(step.index)
                                    style: Theme.labelBoldStyle
                                    color: Theme.violet
                                }
                            }
                            KitText {
                                id: stepText
                                objectName: step.objectName + "-text"
                                anchors.left: stepCircle.right
                                anchors.leftMargin: 12
                                y: 4
                                width: step.width - 32 - 12
                                content: step.modelData
                                style: Theme.bodyStyle
                                horizontalAlignment: Text.AlignLeft
                            }
                        }
                    }
                    Item {
                        width: 1
                        height: 8
                    }
                    Item {
                        width: quickColumn.width
                        height: openDecoder.height
                        PrimaryPillButton {
                            id: openDecoder
                            objectName: "help-open-decoder"
                            anchors.left: parent.left
                            width: Math.min(implicitWidth, parent.width)
                            label: helpPage.labels.openDecoderLabel
                            icon: "tune"
                            // The page opens on the quick fix.
                            Nav.opens: true
                            action: () => helpPage.openDecoderSettings()
                        }
                    }
                }
            }

            Column {
                id: faq
                objectName: "help-faq"
                // Beside the first column, the questions are entered at the
                // first one.
                Nav.group: true
                Nav.sideEntry: Nav.First
                x: body.xAt(body.endX, faq.width)
                y: body.two ? 0 : quickFix.y + quickFix.height + 24
                width: body.endWidth

                SectionHeading {
                    objectName: "help-faq-heading"
                    width: faq.width
                    icon: "quiz"
                    color: Theme.violet
                    title: helpPage.labels.faqTitle
                }
                Item {
                    width: 1
                    height: 16
                }
                Column {
                    id: faqItems
                    width: faq.width
                    spacing: 12
                    Repeater {
                        model: helpPage.faq
                        delegate: Column {
                            id: item
                            required property int index
                            required property string question
                            required property string answer
                            required property string linkLabel
                            required property bool expanded
                            readonly property string key: "help-faq-" + (item.index + 1)
                            width: faqItems.width
                            spacing: 8

                            // Space toggles it too.
                            ActivateCard {
                                id: card
                                objectName: item.key
                                readonly property real closedHeight: Math.max(56, questionRow.height + 24)
                                readonly property real openHeight: answerText.y + answerText.height + 12
                                // 0 closed, 1 open; only a toggle moves it, so a new
                                // width changes the height at once.
                                property real openness: item.expanded ? 1 : 0
                                width: item.width
                                height: card.closedHeight + card.openness * (card.openHeight - card.closedHeight)
                                radius: 16
                                fill: Theme.surfaceContainerLow
                                onTapped: helpPage.toggleFaq(item.index)
                                semanticLabel: item.question
                                Accessible.checkable: true
                                Accessible.checked: item.expanded
                                Behavior on openness {
                                    enabled: !Theme.reduceMotion
                                    NumberAnimation {
                                        duration: Theme.motion(200)
                                    }
                                }

                                Item {
                                    width: card.width
                                    height: card.height
                                    clip: true
                                    Row {
                                        id: questionRow
                                        x: 16
                                        y: Math.max(12, (56 - questionRow.height) / 2)
                                        width: card.width - 32
                                        spacing: 12
                                        KitText {
                                            objectName: item.key + "-question"
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: questionRow.width - 24 - questionRow.spacing
                                            content: item.question
                                            style: Theme.titleSmallStyle
                                            horizontalAlignment: Text.AlignLeft
                                        }
                                        KitIcon {
                                            objectName: item.key + "-chevron"
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: 24
                                            height: 24
                                            name: "expandMore"
                                            color: item.expanded ? Theme.primary : Theme.onSurfaceVariant
                                            rotation: 180 * card.openness
                                        }
                                    }
                                    KitText {
                                        id: answerText
                                        objectName: item.key + "-answer"
                                        visible: item.expanded
                                        x: 16
                                        y: questionRow.y + questionRow.height + 12
                                        width: card.width - 32
                                        content: item.answer
                                        style: Theme.mutedBodyStyle
                                        horizontalAlignment: Text.AlignLeft
                                    }
                                }
                            }
                            Item {
                                visible: item.expanded && item.linkLabel !== ""
                                width: item.width
                                height: link.height
                                SecondaryPillButton {
                                    id: link
                                    objectName: item.key + "-link"
                                    anchors.left: parent.left
                                    width: Math.min(implicitWidth, parent.width)
                                    label: item.linkLabel
                                    icon: "forward"
                                    action: () => helpPage.openFaqLink(item.index)
                                }
                            }
                        }
                    }
                }
            }

            SettingsCard {
                id: diagnostics
                objectName: "help-diagnostics"
                x: body.xAt(0, diagnostics.width)
                y: body.two ? quickFix.y + quickFix.height + 24 : faq.y + faq.height + 24
                width: body.startWidth
                padding: 24

                Column {
                    id: diagnosticsColumn
                    width: diagnostics.width - 2 * diagnostics.padding
                    SectionHeading {
                        objectName: "help-diagnostics-heading"
                        width: diagnosticsColumn.width
                        icon: "receipt"
                        color: Theme.violet
                        title: helpPage.labels.diagnosticsTitle
                    }
                    Item {
                        width: 1
                        height: 12
                    }
                    KitText {
                        objectName: "help-diagnostics-message"
                        width: diagnosticsColumn.width
                        content: helpPage.labels.diagnosticsMessage
                        style: Theme.bodyStyle
                        horizontalAlignment: Text.AlignLeft
                    }
                    Item {
                        width: 1
                        height: 16
                    }
                    Column {
                        objectName: "help-report-loading"
                        visible: helpPage.reportState === HelpPage.ReportState.Loading
                        width: diagnosticsColumn.width
                        spacing: 8
                        SkeletonLine {}
                        SkeletonLine {}
                        SkeletonLine {
                            lineWidth: 80
                        }
                    }
                    ErrorState {
                        objectName: "help-report-error"
                        visible: helpPage.reportState === HelpPage.ReportState.Failed
                        width: diagnosticsColumn.width
                        height: implicitHeight
                        compact: true
                        retry: () => helpPage.retryReport()
                    }
                    FocusSurface {
                        id: reportBox
                        objectName: "help-report"
                        visible: helpPage.reportState === HelpPage.ReportState.Text
                        width: diagnosticsColumn.width
                        height: Math.min(220, reportText.height)
                        radius: 12
                        fill: Theme.surfaceContainerHigh
                        Accessible.role: Accessible.StaticText
                        Accessible.name: helpPage.labels.diagnosticsTitle
                        Accessible.description: helpPage.reportText

                        Flickable {
                            id: reportScroll
                            objectName: "help-report-scroll"
                            // The report reads left to right in every language.
                            LayoutMirroring.enabled: false
                            LayoutMirroring.childrenInherit: true
                            width: reportBox.width
                            height: reportBox.height
                            contentWidth: width
                            contentHeight: reportText.height
                            boundsBehavior: Flickable.StopAtBounds
                            clip: true
                            KitText {
                                id: reportText
                                objectName: "help-report-text"
                                width: reportScroll.width
                                padding: 12
                                content: helpPage.reportText
                                readingDirection: "ltr"
                                horizontalAlignment: Text.AlignLeft
                                style: Theme.captionStyle
                                wrapMode: Text.Wrap
                                elide: Text.ElideNone
                            }
                        }
                    }
                    Item {
                        width: 1
                        height: 16
                    }
                    Flow {
                        id: reportActions
                        objectName: "help-report-actions"
                        width: diagnosticsColumn.width
                        spacing: 12
                        PrimaryPillButton {
                            objectName: "help-copy"
                            label: helpPage.labels.copyLabel
                            icon: "contentCopy"
                            action: helpPage.reportReady ? () => helpPage.copyReport() : null
                        }
                        SecondaryPillButton {
                            objectName: "help-share"
                            visible: helpPage.shareShown
                            label: helpPage.labels.shareLabel
                            icon: "share"
                            action: helpPage.reportReady ? () => helpPage.shareReport() : null
                        }
                    }
                }
            }

            SettingsNavRow {
                id: deviceRow
                objectName: "help-device-info"
                x: body.xAt(0, deviceRow.width)
                y: diagnostics.y + diagnostics.height + 24
                width: body.startWidth
                icon: "devices"
                tint: Theme.blue
                title: helpPage.labels.deviceInfoTitle
                subtitle: helpPage.labels.deviceInfoSubtitle
                action: () => helpPage.openDeviceInfo()
            }

            ContactCard {
                id: contact
                x: body.xAt(body.endX, contact.width)
                y: body.two ? faq.y + faq.height + 24 : deviceRow.y + deviceRow.height + 24
                width: body.endWidth
            }
        }
    }
}

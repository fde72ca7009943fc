import QtQuick
import Torvel

// A test page of the guide panels: the channel header in its two forms, the
// on-now panel at a width the test sets (with and without "Start over") and
// the replay notice card. Each panel is made once the test hands its model in.
Item {
    id: sample
    property ChannelGuideHeaderModel header: null
    property ChannelGuideHeaderModel bareHeader: null
    property OnNowPanelModel panel: null
    property OnNowPanelModel livePanel: null
    property ReplayNoticeController notice: null
    property real panelWidth: 400
    property string last: ""

    Column {
        id: column
        x: 24
        y: 16
        width: sample.width - 48
        spacing: 16

        Loader {
            width: column.width
            active: sample.header !== null
            sourceComponent: ChannelGuideHeader {
                objectName: "header-wide"
                model: sample.header
                backAction: () => { sample.last = "back"; }
                fullGuideAction: () => { sample.last = "full guide"; }
            }
        }
        Loader {
            width: Math.min(column.width, 480)
            active: sample.bareHeader !== null
            sourceComponent: ChannelGuideHeader {
                objectName: "header-compact"
                compact: true
                model: sample.bareHeader
                backAction: () => { sample.last = "back"; }
                fullGuideAction: () => { sample.last = "full guide"; }
            }
        }
        Row {
            spacing: 16
            Loader {
                width: sample.panelWidth
                active: sample.panel !== null
                sourceComponent: OnNowPanel {
                    objectName: "on-now"
                    model: sample.panel
                }
            }
            Loader {
                width: 360
                active: sample.livePanel !== null
                sourceComponent: OnNowPanel {
                    objectName: "on-now-alone"
                    model: sample.livePanel
                }
            }
        }
        Loader {
            width: Math.min(516, column.width)
            active: sample.notice !== null
            sourceComponent: ReplayIssueCard {
                objectName: "replay-notice"
                controller: sample.notice
            }
        }
    }
}

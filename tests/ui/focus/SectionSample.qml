import QtQuick
import Torvel

// A scrolled content region of two sections, the second taller than the
// view, beside an item outside it; the section reveal counts into the
// sample.
Rectangle {
    id: sample
    objectName: "section-sample"
    color: Theme.surface

    property int revealed: 0
    property bool revealOn: true

    FocusSurface {
        objectName: "section-outside"
        x: 40
        y: 40
        width: 200
        height: 60
    }

    Flickable {
        id: content
        objectName: "section-content"
        x: 300
        y: 20
        width: 600
        height: 400
        contentHeight: column.height
        clip: true

        Column {
            id: column
            width: parent.width
            spacing: 20

            Rectangle {
                id: first
                width: 600
                height: 300
                color: Theme.surfaceContainerLow
                FocusSurface {
                    objectName: "section-0-item"
                    x: 20
                    y: 20
                    width: 200
                    height: 60
                }
            }
            Rectangle {
                id: second
                width: 600
                height: 700
                color: Theme.surfaceContainerHigh
                FocusSurface {
                    objectName: "section-1-item"
                    x: 20
                    y: 620
                    width: 200
                    height: 60
                }
            }
        }
    }

    SectionReveal {
        region: content
        enabled: sample.revealOn
        sections: [first, second]
        onRevealed: sample.revealed++
    }
}

import QtQuick
import Torvel

// Two groups between a top and a bottom item: the first keeps the focus at
// its edges, the second lets it leave. The sample can stand as a page's
// screen: its pre-handler takes F2. A panel closes itself on Back.
Item {
    id: sample
    objectName: "nested-sample"
    property int preTaken: 0
    property int panelClosed: 0
    property int backAsked: 0
    property bool takesBack: false

    function handleBack() {
        sample.backAsked++
        return sample.takesBack
    }

    function preHandleKey(key, modifiers, repeat) {
        if (key !== Qt.Key_F2)
            return false
        sample.preTaken++
        return true
    }

    component Cell: FocusSurface {
        width: 160
        height: 60
        activate: () => {}
    }

    Cell {
        objectName: "nested-top"
        x: 40
        y: 20
    }
    Item {
        id: stopGroup
        objectName: "nested-stop-group"
        x: 40
        y: 120
        width: 400
        height: 60
        Nav.group: true
        Nav.edge: Nav.Stop
        Cell {
            objectName: "stop-1"
        }
        Cell {
            objectName: "stop-2"
            x: 200
        }
    }
    Item {
        objectName: "nested-leave-group"
        x: 40
        y: 220
        width: 400
        height: 60
        Nav.group: true
        Cell {
            objectName: "leave-1"
        }
        Cell {
            objectName: "leave-2"
            x: 200
        }
    }
    Cell {
        objectName: "nested-bottom"
        x: 40
        y: 320
        Nav.label: "bottom-label"
    }
    Cell {
        objectName: "back-panel"
        x: 700
        y: 20
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Back) {
                event.accepted = true
                sample.panelClosed++
            }
        }
    }
}

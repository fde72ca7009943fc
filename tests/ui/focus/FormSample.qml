import QtQuick
import Torvel

// A television form: a header above a scrolling list whose first row holds
// two fields side by side and a button below them, more rows below, and a
// footer under the list. The whole form is one group moved by rows.
Rectangle {
    id: form
    objectName: "form-sample"
    color: Theme.surface
    Nav.group: true
    Nav.policy: Nav.Rows
    Nav.edge: Nav.Stop

    component Field: FocusSurface {
        height: 60
        activate: () => {}
        Rectangle {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 12
            width: 6
            height: 30
            radius: 3
            color: Theme.coral
        }
    }

    Field {
        objectName: "form-header"
        anchors.left: parent.left
        anchors.leftMargin: 40
        y: 20
        width: 200
        height: 48
    }

    Flickable {
        id: list
        objectName: "form-list"
        anchors.left: parent.left
        anchors.leftMargin: 40
        y: 100
        width: 600
        height: 300
        contentWidth: width
        contentHeight: content.height
        clip: true

        Item {
            id: content
            width: list.width
            height: 760

            Field {
                id: name
                objectName: "form-name"
                anchors.left: parent.left
                anchors.leftMargin: 8
                y: 8
                width: 260
            }
            Field {
                objectName: "form-server"
                anchors.left: name.right
                anchors.leftMargin: 20
                y: 8
                width: 260
            }
            Field {
                objectName: "form-save"
                anchors.left: parent.left
                anchors.leftMargin: 200
                y: 88
                width: 160
            }
            Column {
                anchors.left: parent.left
                anchors.leftMargin: 8
                y: 168
                spacing: 20
                Repeater {
                    model: 7
                    delegate: Field {
                        required property int index
                        objectName: "form-row-" + index
                        width: 400
                    }
                }
            }
        }
    }

    Field {
        objectName: "form-footer"
        anchors.left: parent.left
        anchors.leftMargin: 40
        y: 420
        width: 200
    }
}

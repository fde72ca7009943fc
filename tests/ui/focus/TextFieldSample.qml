import QtQuick
import QtQuick.Controls.Basic

// A page item whose text field holds the focus.
Item {
    objectName: "text-sample"

    TextField {
        objectName: "text-sample-field"
        x: 40
        y: 40
        width: 400
        focus: true
    }
}

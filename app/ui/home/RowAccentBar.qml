import QtQuick
import Torvel

// The short vertical bar in the brand gradient before a row's title.
GradientFill {
    implicitWidth: 4
    implicitHeight: 24
    radius: 2
    gradient: Theme.brandGradient
}

pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The three start-up steps under a progress bar: done steps with a filled
// check, the current one with a checked radio mark in bold, later ones with
// an empty radio mark.
Column {
    id: list
    property StartupPage controller
    spacing: 16

    Item {
        objectName: "startup-progress-bar"
        width: parent.width
        height: 6
        Rectangle {
            anchors.fill: parent
            radius: 3
            color: Theme.surfaceContainerHigh
        }
        Rectangle {
            objectName: "startup-progress-fill"
            x: list.LayoutMirroring.enabled ? parent.width - width : 0
            width: parent.width * (list.controller ? list.controller.progress : 0)
            height: parent.height
            radius: 3
            color: Theme.primary
        }
    }
    Repeater {
        model: 3
        Row {
            id: stepRow
            required property int index
            readonly property int stepState: list.controller ? list.controller.stepState(index, list.controller.currentStep)
                                                             : StartupPage.StepState.Later
            objectName: "startup-step-" + index
            width: list.width
            spacing: 12
            KitIcon {
                objectName: "startup-step-" + stepRow.index + "-icon"
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                name: stepRow.stepState === StartupPage.StepState.Done ? "checkCircle" : stepRow.stepState === StartupPage.StepState.Current ? "radioOn"
                                                                                            : "radioOff"
                color: stepRow.stepState === StartupPage.StepState.Done ? Theme.toneColor(Theme.Success)
                                                : stepRow.stepState === StartupPage.StepState.Current ? Theme.accent
                                                                              : Theme.outline
            }
            KitText {
                objectName: "startup-step-" + stepRow.index + "-label"
                anchors.verticalCenter: parent.verticalCenter
                content: list.controller ? list.controller.stepLabel(stepRow.index, L10n.texts) : ""
                style: Theme.mutedBodyStyle
                font.weight: stepRow.stepState === StartupPage.StepState.Current ? Font.DemiBold : Font.Normal
                color: stepRow.stepState === StartupPage.StepState.Current ? Theme.onSurface : Theme.onSurfaceVariant
            }
        }
    }
}

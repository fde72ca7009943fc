import Torvel

// A load failure: the empty state with the cloud-off icon, a default title
// and message, and "Retry", always shown (at 38 % without its callback).
EmptyState {
    id: error
    property string errorTitle: ""
    property string errorMessage: ""
    property var retry: null
    property bool retryAutofocus: false

    icon: "cloudOff"
    alert: true
    title: error.errorTitle !== "" ? error.errorTitle : Kit.text(L10n.texts, Kit.ErrorTitle)
    message: error.errorMessage !== "" ? error.errorMessage : Kit.text(L10n.texts, Kit.ErrorMessage)
    actionLabel: Kit.text(L10n.texts, Kit.Retry)
    actionIcon: "refresh"
    action: error.retry
    actionAutofocus: error.retryAutofocus
}

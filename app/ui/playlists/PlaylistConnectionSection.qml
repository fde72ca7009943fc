import QtQuick
import Torvel

// The connection section: the Xtream login's fields, or the M3U link field,
// or the picked (or stored) M3U file with its chooser, as the way in says.
FormSection {
    id: connection
    required property PlaylistFormModel form
    required property PlaylistFormModePart mode
    required property PlaylistXtreamPart login
    required property PlaylistM3uPart m3u
    required property playlistFormLabels labels

    objectName: "playlists-connection"
    icon: connection.mode.connectionIcon
    title: connection.labels.connection

    FormTextField {
        visible: connection.mode.xtream
        width: parent.width
        fieldKey: "playlists-server-field"
        label: connection.labels.server
        hint: connection.labels.serverHint
        value: connection.login.serverText
        message: connection.login.serverMessage
        onEdited: text => connection.login.serverText = text
        onFocusLeft: if (connection.login) connection.login.leaveServerField()
    }
    FormTextField {
        visible: connection.mode.xtream
        width: parent.width
        fieldKey: "playlists-username-field"
        label: connection.labels.username
        hint: connection.labels.username
        value: connection.login.usernameText
        message: connection.login.usernameMessage
        sensitive: true
        onEdited: text => connection.login.usernameText = text
    }
    FormTextField {
        visible: connection.mode.xtream
        width: parent.width
        fieldKey: "playlists-password-field"
        label: connection.labels.password
        hint: connection.labels.passwordHint
        value: connection.login.passwordText
        message: connection.login.passwordMessage
        obscured: connection.login.obscurePassword
        sensitive: true
        onEdited: text => connection.login.passwordText = text
    }
    FormSwitchRow {
        objectName: "playlists-password-toggle"
        visible: connection.mode.xtream
        width: parent.width
        title: connection.labels.showPassword
        value: !connection.login.obscurePassword
        change: shown => connection.login.showPassword(shown)
    }
    FormTextField {
        visible: connection.mode.m3uLink
        width: parent.width
        fieldKey: "playlists-m3u-url-field"
        label: connection.labels.m3uLink
        hint: connection.labels.m3uLinkHint
        value: connection.m3u.urlText
        message: connection.m3u.urlMessage
        onEdited: text => connection.m3u.urlText = text
        onFocusLeft: if (connection.m3u) connection.m3u.leaveUrlField()
    }
    Rectangle {
        objectName: "playlists-m3u-file-card"
        visible: connection.m3u.fileCardShown
        width: parent.width
        height: fileRow.implicitHeight + 24
        radius: 14
        color: Theme.surface
        border.width: 1
        border.color: connection.m3u.fileMessage !== "" ? Theme.error : Theme.outline
        Row {
            id: fileRow
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 12
            KitIcon {
                width: 28
                height: 28
                name: "file"
                color: Theme.primary
            }
            Column {
                width: parent.width - 40
                spacing: 4
                KitText {
                    objectName: "playlists-m3u-file-name"
                    width: parent.width
                    content: connection.m3u.fileName
                    style: Theme.bodyStyle
                    LayoutMirroring.enabled: false
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    maximumLineCount: 2
                }
                KitText {
                    visible: content !== ""
                    width: parent.width
                    content: connection.m3u.fileMessage
                    style: Theme.captionStyle
                    color: Theme.error
                }
                SecondaryPillButton {
                    objectName: "playlists-m3u-file-change"
                    label: connection.labels.chooseAnother
                    icon: "upload"
                    action: () => connection.form.chooseFile()
                }
            }
        }
    }
    Column {
        visible: connection.m3u.fileChooserShown
        width: parent.width
        spacing: 6
        SecondaryPillButton {
            objectName: "playlists-m3u-file-choose"
            label: connection.labels.chooseFile
            icon: "upload"
            action: () => connection.form.chooseFile()
        }
        KitText {
            objectName: "playlists-m3u-file-message"
            visible: content !== ""
            width: parent.width
            content: connection.m3u.fileMessage
            style: Theme.captionStyle
            color: Theme.error
        }
    }
    PlaylistBanner {
        objectName: "playlists-no-picker"
        visible: connection.m3u.noPickerShown
        width: parent.width
        notice: connection.labels.noPickerNotice
        action: () => connection.form.chooseMode("m3uUrl")
    }
}

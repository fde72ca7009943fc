import QtQuick
import Torvel

// A password of the backup screen: the kit's password field with the
// label above, the eye switch, the error text instead of the hint.
PasswordField {
    id: field
    property string hint: ""
    noteText: field.hint
}

import Torvel

// The first action of a panel or page: a pill on the brand strip.
PillButton {
    primary: true
}

import Torvel

// A further action: an outlined pill on the lowest surface.
PillButton {
    primary: false
}

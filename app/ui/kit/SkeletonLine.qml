import Torvel

// A line of placeholder text: 16 high, of the given width or as wide as
// its parent.
SkeletonBox {
    property real lineWidth: 0
    width: lineWidth > 0 ? lineWidth : (parent ? parent.width : 0)
    height: 16
    radius: 8
}

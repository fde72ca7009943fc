import QtQuick
import Torvel

// A test page of the library kit: a tab row of count chips (selected with a
// count, 1,000 items, no action, compact), and still skeleton grids of
// posters and of channel tiles. `last` names the chip activated last.
Item {
    id: sample
    property string liveLabel: "Live TV"
    property string moviesLabel: "Movies"
    property string seriesLabel: "Series"
    property string last: ""
    property int activations: 0

    Column {
        x: 24
        y: 24
        width: sample.width - 48
        spacing: 24

        Row {
            objectName: "sample-chip-row"
            spacing: 8
            CountChip {
                objectName: "chip-live"
                label: sample.liveLabel
                count: 12
                icon: "liveTv"
                selected: true
                autofocus: true
                action: () => { sample.last = "live"; sample.activations += 1; }
            }
            CountChip {
                objectName: "chip-movies"
                label: sample.moviesLabel
                count: 1000
                icon: "movie"
                action: () => { sample.last = "movies"; sample.activations += 1; }
            }
            CountChip {
                objectName: "chip-series"
                label: sample.seriesLabel
                icon: "series"
            }
            CountChip {
                objectName: "chip-compact"
                label: sample.seriesLabel
                count: 7
                icon: "series"
                compact: true
                action: () => { sample.last = "compact"; sample.activations += 1; }
            }
        }

        // The icons the library screens add.
        Row {
            spacing: 16
            Repeater {
                model: ["historyOff", "manageSearch", "keyboard", "backspace", "explore", "heartBroken", "delete"]
                KitIcon {
                    required property string modelData
                    width: 32
                    height: 32
                    name: modelData
                    color: Theme.onSurface
                    mirrored: LayoutMirroring.enabled
                }
            }
        }

        SkeletonGrid {
            objectName: "sample-posters"
            columns: 5
            rows: 1
            cellWidth: 120
            cellHeight: 232
        }

        SkeletonGrid {
            objectName: "sample-channels"
            channels: true
            columns: 3
            rows: 2
            cellWidth: 260
            cellHeight: 72
        }
    }
}

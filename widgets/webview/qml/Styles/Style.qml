pragma Singleton
import QtQuick 2.9

// Colours and gradients of the dialogs' buttons.
QtObject {
    id: style

    property color color_normal: "#dddddd"

    property Component flatGradient: Component {
        Gradient {
            property color base
            GradientStop { position: 0.0; color: base }
            GradientStop { position: 1.0; color: base }
        }
    }

    property Component pressedGradient: Component {
        Gradient {
            property color base
            GradientStop { position: 0.0; color: Qt.darker(base, 1.10) }
            GradientStop { position: 0.2; color: base }
            GradientStop { position: 1.0; color: base }
        }
    }

    function gradientIdle(colour) {
        return flatGradient.createObject(null, { base: colour === undefined ? color_normal : colour })
    }

    function gradientPressed(colour) {
        return pressedGradient.createObject(null, {
            base: colour === undefined ? Qt.darker(color_normal, 1.03) : colour
        })
    }

    function gradientDisabled(colour) {
        return flatGradient.createObject(null, { base: colour === undefined ? "transparent" : colour })
    }
}

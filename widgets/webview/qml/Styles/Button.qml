import QtQuick 2.9
import QtQuick.Templates 2.0 as T
import "."

// The push button of the dialogs.
T.Button {
    id: control

    property string iconSource: ""
    property color bgColor: "#dddddd"
    property color fgColor: "#333333"

    implicitWidth: 180
    implicitHeight: 50

    font.family: "Roboto"
    font.weight: Font.Medium
    font.pixelSize: 20

    background: Rectangle {
        radius: 8
        gradient: !control.enabled ? Style.gradientDisabled()
                : (control.down || control.checked) ? Style.gradientPressed(Qt.darker(control.bgColor, 1.03))
                : Style.gradientIdle(control.bgColor)
    }

    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 10

            Image {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.iconSource !== ""
                source: control.iconSource
                // Pictures larger than 28 x 28 are scaled down to it.
                sourceSize.width: 28
                sourceSize.height: 28
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: control.fgColor
            }
        }
    }
}

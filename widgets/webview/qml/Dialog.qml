import QtQuick 2.9
import QtQuick.Templates 2.0 as T
import QtGraphicalEffects 1.0
import "Styles"
import "Global"

// A modal dialog over the scene: the scene blurred and darkened behind a white card that holds
// a title with "Нет" and "Да", or a content item of the user's own.
Item {
    id: dialog

    property string title
    // Replaces the default content when set.
    property Item contentItem: null

    signal accepted()
    signal rejected()
    signal closed(int code)
    signal finished(string text)

    // Height of the on-screen keyboard, which the card keeps clear of.
    readonly property int keyboardHeight: 274
    property real keyboardShift: 0

    width: 1280
    height: 765
    z: 10
    visible: false

    function close(code) {
        closed(code)
    }

    onAccepted: close(1)
    onRejected: close(0)
    onClosed: visible = false
    onVisibleChanged: keyboardShift = 0

    onContentItemChanged: placeContent()
    Component.onCompleted: {
        placeContent()
        retranslate()
    }

    function placeContent() {
        if (contentItem) {
            contentItem.parent = contentHolder
            contentItem.x = 0
            contentItem.y = 0
        }
    }

    function retranslate() {
        noButton.text = qsTr("Нет")
        yesButton.text = qsTr("Да")
    }

    Connections {
        target: Global
        function onLocaleChanged() { dialog.retranslate() }
    }

    Connections {
        target: Qt.inputMethod
        function onVisibleChanged() {
            if (!Qt.inputMethod.visible)
                return
            var centreY = (dialog.height - card.height) / 2
            var below = dialog.height - (centreY + card.height)
            dialog.keyboardShift = below < dialog.keyboardHeight
                    ? Math.min(dialog.keyboardHeight - below, centreY) : 0
        }
    }

    FastBlur {
        anchors.fill: parent
        visible: dialog.enabled
        source: dialog.parent ? dialog.parent.children[0] : null
        radius: 32
        cached: true
    }

    Rectangle {
        anchors.fill: parent
        visible: dialog.enabled
        color: "black"
        opacity: 0.25
    }

    // Touches meant for what lies below the dialog end here.
    MouseArea {
        anchors.fill: parent
        enabled: dialog.enabled
        visible: dialog.enabled
    }

    DropShadow {
        anchors.fill: card
        source: card
        horizontalOffset: 0
        verticalOffset: 20
        radius: 20.0
        samples: 17
        color: "#40000000"
    }

    Rectangle {
        id: card

        readonly property Item content: dialog.contentItem ? dialog.contentItem : defaultContent

        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2 - dialog.keyboardShift
        width: content.implicitWidth + 80
        height: content.implicitHeight + 80
        radius: 10
        color: "white"
        border.width: 0

        Item {
            id: contentHolder
            x: 40
            y: 40
            width: card.content.implicitWidth
            height: card.content.implicitHeight
            onWidthChanged: if (dialog.contentItem) dialog.contentItem.width = width
            onHeightChanged: if (dialog.contentItem) dialog.contentItem.height = height

            Item {
                id: defaultContent
                visible: dialog.contentItem === null
                anchors.fill: parent
                implicitWidth: 576
                implicitHeight: 150

                onVisibleChanged: {
                    if (visible) {
                        implicitWidth = Math.max(titleLabel.implicitWidth, buttonRow.width)
                        implicitHeight = 60 + titleLabel.height + buttonRow.height
                    }
                }

                Text {
                    id: titleLabel
                    anchors.top: parent.top
                    anchors.topMargin: 20
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font.family: "Roboto"
                    font.pixelSize: 26
                    color: "#99000000"
                    text: dialog.title
                }

                Row {
                    id: buttonRow
                    anchors.top: titleLabel.bottom
                    anchors.topMargin: 40
                    anchors.right: parent.right
                    spacing: 10

                    Button {
                        id: noButton
                        onClicked: {
                            dialog.finished(text)
                            dialog.rejected()
                        }
                    }

                    Button {
                        id: yesButton
                        bgColor: "#095c88"
                        fgColor: "white"
                        onClicked: {
                            dialog.finished(text)
                            dialog.accepted()
                        }
                    }
                }
            }
        }

        T.ToolButton {
            id: closeButton
            objectName: "btn_close"
            anchors.top: parent.top
            anchors.right: parent.right
            z: 1
            padding: 12
            implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
            implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
            background: Item {}
            contentItem: Image {
                source: closeButton.pressed ? "../icons/cross_down.svg" : "../icons/cross.svg"
                sourceSize.width: 24
                sourceSize.height: 24
                width: 24
                height: 24
            }
            onClicked: {
                dialog.finished("question:reject")
                dialog.close(2)
            }
        }
    }
}

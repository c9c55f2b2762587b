import QtQml 2.2
import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.3
import QtWebEngine 1.5
import WebBrowser 1.0
import "."
import "Styles"

// The browser scene: one web page at a time, touch tracking over it and a login dialog for
// HTTP authentication.
Item {
    id: browserWindow

    // The current page's web engine view; null while there is no page.
    property Item currentWebView: pageContainer.contentItem ? pageContainer.contentItem.webView : null

    // Touch-tracking state, written by the current page's tracker.
    property int velocityThreshold: 400
    property int velocityY: 0
    property real touchY: 0
    property real touchReference: 0
    property bool touchGesture: false

    // Replaces the current page, which is destroyed with everything it holds.
    function newPage() {
        var previous = pageContainer.contentItem
        pageContainer.contentItem = pageComponent.createObject(pageContainer)
        if (previous)
            previous.destroy()
    }

    function clear() {
        if (currentWebView)
            currentWebView.url = "about:blank"
    }

    // A page asked to close its window: the scene keeps its single page and blanks it.
    function close() {
        clear()
    }

    Control {
        id: pageContainer
        anchors.fill: parent
        padding: 0
        Component.onCompleted: browserWindow.newPage()
    }

    Component {
        id: pageComponent

        Item {
            id: page

            property Item webView: webEngineView

            WebEngineView {
                id: webEngineView
                anchors.fill: parent
                focus: true

                settings.autoLoadImages: true
                settings.javascriptEnabled: true
                settings.errorPageEnabled: true
                settings.pluginsEnabled: true
                settings.fullScreenSupportEnabled: false
                settings.autoLoadIconsForPage: true
                settings.touchIconsEnabled: true

                // Nothing of a page's cookies, cache or history outlives it.
                profile: WebEngineProfile {
                    offTheRecord: true
                }

                onNewViewRequested: {
                    if (!request.userInitiated) {
                        console.warn("Warning: Blocked a popup window.")
                        return
                    }
                    request.openIn(browserWindow.currentWebView)
                }

                onCertificateError: error.rejectCertificate()

                onFeaturePermissionRequested: grantFeaturePermission(securityOrigin, feature, false)

                onFullScreenRequested: request.reject()

                onAuthenticationDialogRequested: {
                    request.accepted = true
                    authDialog.ask(request)
                }

                onWindowCloseRequested: browserWindow.close()

                onRenderProcessTerminated: {
                    var status = ""
                    switch (terminationStatus) {
                    case WebEngineView.NormalTerminationStatus:
                        status = "(normal exit)"
                        break
                    case WebEngineView.AbnormalTerminationStatus:
                        status = "(abnormal exit)"
                        break
                    case WebEngineView.CrashedTerminationStatus:
                        status = "(crashed)"
                        break
                    case WebEngineView.KilledTerminationStatus:
                        status = "(killed)"
                        break
                    }
                    console.warn("Render process exited with code " + exitCode + " " + status)
                    reloadTimer.start()
                }
            }

            Timer {
                id: reloadTimer
                interval: 0
                repeat: false
                onTriggered: webEngineView.reload()
            }

            TouchTracker {
                id: tracker
                target: webEngineView
                anchors.fill: parent

                onTouchYChanged: browserWindow.touchY = tracker.touchY
                onYVelocityChanged: browserWindow.velocityY = tracker.yVelocity
                onTouchBegin: {
                    browserWindow.touchY = tracker.touchY
                    browserWindow.velocityY = tracker.yVelocity
                    browserWindow.touchReference = tracker.touchY
                    browserWindow.touchGesture = true
                }
                onTouchEnd: {
                    browserWindow.velocityY = tracker.yVelocity
                    browserWindow.touchGesture = false
                }
                onScrollDirectionChanged: {
                    browserWindow.velocityY = 0
                    browserWindow.touchReference = tracker.touchY
                }
            }
        }
    }

    Dialog {
        id: authDialog
        objectName: "authDialog"

        // The request being answered; each request is answered exactly once.
        property var request: null

        function ask(newRequest) {
            if (request)
                request.dialogReject()
            request = newRequest
            authLabel.text = qsTr("Enter username and password for \"%1\"").arg(newRequest.realm)
            loginField.text = ""
            passwordField.text = ""
            visible = true
            loginField.forceActiveFocus()
        }

        onClosed: {
            var pending = request
            request = null
            if (!pending)
                return
            if (code === 1)
                pending.dialogAccept(loginField.text, passwordField.text)
            else
                pending.dialogReject()
        }

        contentItem: Item {
            implicitWidth: Math.max(authLabel.implicitWidth, credentials.implicitWidth)
            implicitHeight: 80 + authLabel.height + credentials.height + okButton.height

            Text {
                id: authLabel
                objectName: "authLabel"
                anchors.top: parent.top
                anchors.topMargin: 20
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                // The realm comes from the server: shown as it is, never as markup.
                textFormat: Text.PlainText
                font.family: "Roboto"
                font.pixelSize: 26
                color: "#99000000"
            }

            GridLayout {
                id: credentials
                anchors.top: authLabel.bottom
                anchors.topMargin: 20
                anchors.horizontalCenter: parent.horizontalCenter
                columns: 2
                columnSpacing: 20

                Text {
                    text: qsTr("Login")
                    font.family: "Roboto"
                    font.pixelSize: 26
                    color: "#99000000"
                }
                TextField {
                    id: loginField
                    objectName: "loginField"
                    font.family: "Roboto"
                    font.pixelSize: 26
                    color: "#99000000"
                    selectByMouse: true
                    selectedTextColor: "white"
                    selectionColor: "#2f5a77"
                    background: Rectangle {
                        implicitWidth: 200
                        implicitHeight: 40
                        border.color: loginField.activeFocus ? "#2f5a77" : "#cccccc"
                    }
                }

                Text {
                    text: qsTr("Password")
                    font.family: "Roboto"
                    font.pixelSize: 26
                    color: "#99000000"
                }
                TextField {
                    id: passwordField
                    objectName: "passwordField"
                    echoMode: TextInput.Password
                    passwordCharacter: "✱"
                    font.family: "Roboto"
                    font.pixelSize: 26
                    color: "#99000000"
                    selectByMouse: true
                    selectedTextColor: "white"
                    selectionColor: "#2f5a77"
                    background: Rectangle {
                        implicitWidth: 200
                        implicitHeight: 40
                        border.color: passwordField.activeFocus ? "#2f5a77" : "#cccccc"
                    }
                }
            }

            Button {
                id: okButton
                objectName: "okButton"
                anchors.top: credentials.bottom
                anchors.topMargin: 40
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("OK")
                onClicked: authDialog.accepted()
            }
        }
    }
}

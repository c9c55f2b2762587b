// A sample web application of the robot: it finds the bridge "_velkaron_internal" on the web
// channel, lists every message it sends and receives, and sends a custom event once it is
// connected. window.sampleApp lets a host or a test look inside; other scripts of the page
// add functions to window.sampleApp.listeners to see every message received.
"use strict";

window.sampleApp = {
    ready: false,
    sent: [],
    received: [],
    send: null,
    listeners: [],
};

function journal(direction, message) {
    const item = document.createElement("li");
    item.className = direction;
    const attributes = Object.assign({}, message);
    delete attributes.id;
    delete attributes.type;
    // Text only: a message never becomes markup.
    item.textContent = (direction === "received" ? "← " : "→ ") + message.type + " "
        + JSON.stringify(attributes);
    document.getElementById("journal").appendChild(item);
    document.getElementById("count").textContent = String(window.sampleApp.received.length);
}

window.addEventListener("load", function () {
    new QWebChannel(qt.webChannelTransport, function (channel) {
        const bridge = channel.objects._velkaron_internal;
        if (!bridge) {
            document.getElementById("state").textContent = "no bridge on this page";
            return;
        }
        bridge.message.connect(function (message) {
            window.sampleApp.received.push(message);
            journal("received", message);
            for (const listener of window.sampleApp.listeners)
                listener(message);
        });
        // `done`, when given, is called once the robot has served the message.
        window.sampleApp.send = function (message, done) {
            window.sampleApp.sent.push(message);
            journal("sent", message);
            bridge.sendMessage(message, function () {
                if (done)
                    done();
            });
        };

        document.getElementById("send-custom").addEventListener("click", function () {
            window.sampleApp.send({type: "system.custom.event.js", text: "button pressed"});
        });
        document.getElementById("send-log").addEventListener("click", function () {
            bridge.log_string("sample application: log button pressed");
        });
        for (const button of document.querySelectorAll("button"))
            button.disabled = false;

        document.getElementById("state").textContent = "connected";
        window.sampleApp.ready = true;
        bridge.log_string("sample application ready");
        window.sampleApp.send({type: "system.custom.event.js", text: "hello from the page"});
    });
});

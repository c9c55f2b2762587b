// The data side of the sample web application: when told to run, it makes the robot speak a
// step's replica with a macro, fetches that replica, reads robot and application parameters
// and the robot's environment, adds a visitor and reads it back, writes a statistic and a log
// line, draws a picture, saves it into the robot's home and shows it loaded back. Each request
// waits for the robot to have served the one before. window.sampleApp.data holds what the
// page got, for a host or a test to read.
"use strict";

window.sampleApp.data = {
    running: false,
    done: false,
    replica: "",
    settings: [],
    environment: "",
    visitor: "",
    // The picture loaded back, and where the page shows it (page pixels).
    picture: "",
    pictureBox: null,
    run: null,
};

(function () {
    const data = window.sampleApp.data;
    const drawing = "sample-drawing.png";
    let panel = null;

    // Text only: nothing from the robot becomes markup.
    function show(label, text) {
        const item = document.createElement("li");
        item.textContent = label + ": " + text;
        panel.querySelector("ul").appendChild(item);
    }

    // A panel in a column of its own at the right (style.css), in view however far the page
    // scrolls. It comes first in the page, so that the page's style can make room for it.
    function makePanel() {
        panel = document.createElement("section");
        panel.id = "data";
        const title = document.createElement("h2");
        title.textContent = "Robot data";
        panel.appendChild(title);
        panel.appendChild(document.createElement("ul"));
        document.body.prepend(panel);
    }

    // An orange picture with a dark band and the robot's name, drawn on a canvas.
    function drawPicture() {
        const canvas = document.createElement("canvas");
        canvas.width = 160;
        canvas.height = 100;
        const context = canvas.getContext("2d");
        context.fillStyle = "rgb(255, 140, 0)";
        context.fillRect(0, 0, 160, 100);
        context.fillStyle = "rgb(40, 40, 90)";
        context.fillRect(0, 70, 160, 30);
        context.fillStyle = "white";
        context.font = "bold 18px sans-serif";
        context.fillText("Velka", 10, 92);
        return canvas.toDataURL("image/png");
    }

    function showPicture(url) {
        data.picture = url;
        const image = document.createElement("img");
        image.alt = "the picture loaded back";
        image.addEventListener("load", function () {
            const box = image.getBoundingClientRect();
            data.pictureBox = {x: box.left, y: box.top, width: box.width, height: box.height};
            data.done = true;
        });
        image.addEventListener("error", function () {
            show("picture", "not shown");
            data.done = true;
        });
        image.src = url;
        panel.appendChild(image);
    }

    // The requests in order; a reply, when there is one, comes before sendMessage returns,
    // but the loaded picture's, which comes once the robot has converted it.
    const steps = [
        {type: "dialog.say", text: "Let me show you what I know.", terminate: false,
            macroses: {place: "museum hall"}, step: "welcome"},
        {type: "dialog.replica.get", step: "welcome"},
        {type: "system.settings.get", settings_type: "application", group: "general",
            name: "greeting"},
        {type: "system.settings.get", settings_type: "system", group: "email"},
        {type: "system.environment.get"},
        {type: "database.user.request", add_user: {id: 1002, name: "Vera", age: 29, gender: 2}},
        {type: "database.user.request", get_user: 1002},
        {type: "system.statistic", topic: "sample-visits",
            data: ["visitor;face\n", "VERA;1002\n"]},
        {type: "system.log", level: "info", message: "sample application: visitor 1002 added"},
        {type: "filesystem.control.request", save_file: true, filename: drawing,
            mime_type: "image/png", data: null},
        {type: "filesystem.control.request", load_file: true, filename: drawing},
    ];

    function next(index) {
        // The picture's reply, which comes later, ends the run.
        if (index === steps.length)
            return;
        const message = Object.assign({}, steps[index]);
        if (message.save_file)
            message.data = drawPicture();
        window.sampleApp.send(message, function () {
            next(index + 1);
        });
    }

    window.sampleApp.listeners.push(function (message) {
        if (!data.running)
            return;
        switch (message.type) {
        case "dialog.replica.load":
            data.replica = message.replica.text;
            show("replica of the step", data.replica);
            break;
        case "system.settings.load":
            // The keys mean nothing: each member is a parameter.
            for (const setting of Object.values(message.settings)) {
                const text = setting.group + "/" + setting.name + " = " + setting.value;
                data.settings.push(text);
                show(setting.settings_type + " parameter", text);
            }
            break;
        case "system.environment.load":
            data.environment = message.environment.name + " on " + message.environment.id;
            show("robot", data.environment + ", since " + message.environment.date_of_creation);
            break;
        case "database.user.response":
            if (message.response.get_user) {
                const user = message.response.get_user;
                data.visitor = user.name + " (face " + user.id + ", age " + user.age + ")";
                show("visitor", data.visitor);
            } else if ("add_user" in message.response) {
                show("visitor added", String(message.response.add_user));
            }
            break;
        case "filesystem.control.response":
            if (message.file) {
                showPicture(message.file);
            } else {
                show("picture", "not loaded");
                data.done = true;
            }
            break;
        }
    });

    data.run = function () {
        if (data.running)
            return false;
        data.running = true;
        makePanel();
        next(0);
        return true;
    };
})();

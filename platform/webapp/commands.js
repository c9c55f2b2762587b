// The robot commands of the sample web application: the camera picture, on which a tap selects
// a face, an interaction, a drive, a script, a SIP call, the volume, a sound and a recording;
// the language, the end of the robot's replica and a call to the operator.
// window.sampleApp.commands holds what the page learnt from the robot and the functions that
// send each command, for a host or a test to call; the buttons call them too.
"use strict";

window.sampleApp.commands = {
    frame: "",
    selected: [],
    interaction: "",
    script: null,
    sound: null,
    play: [],
    recording: null,

    showFrame: function () {
        window.sampleApp.send({type: "face.recognize.control", get_general_frame: true});
    },
    // A point of the camera picture, each coordinate from 0 to 1.
    touch: function (x, y) {
        window.sampleApp.send({type: "system.general.touch", x: x, y: y});
    },
    interact: function (state) {
        window.sampleApp.send({type: "system.interaction.control", state: state});
    },
    drive: function (point) {
        window.sampleApp.send({type: "system.drive.control", drive_point: point});
    },
    startScript: function (name) {
        window.sampleApp.send({type: "system.scripts.control", start: name});
    },
    call: function (number) {
        window.sampleApp.send({type: "sip.control", call_start: true, phone_number: number});
    },
    hangUp: function () {
        window.sampleApp.send({type: "sip.control", call_stop: true});
    },
    // Reads the levels; sets the loudspeaker first when a level is given.
    volume: function (level) {
        const request = {type: "system.sound.properties", get_volume: true, get_mic: true};
        if (level !== undefined)
            request.set_volume = level;
        window.sampleApp.send(request);
    },
    playSound: function (url) {
        window.sampleApp.commands.play = [];
        window.sampleApp.send({type: "system.play.external", url: url, volume: 50});
    },
    record: function (seconds) {
        window.sampleApp.commands.recording = null;
        window.sampleApp.send({type: "record.audio.request", start: true, timeout: seconds});
    },
    language: function (code) {
        window.sampleApp.send({type: "system.language.set", language: code});
    },
    // Ends the replica the robot is speaking.
    abortReplica: function () {
        window.sampleApp.send({type: "dialog.robot.replic.abort"});
    },
    // Calls a person at the operator's console (true), or ends that call (false).
    callOperator: function (call) {
        window.sampleApp.send({type: "operator.call.request", call: call});
    },
};

// Built once the page's body exists; the page enables the buttons once it is connected.
document.addEventListener("DOMContentLoaded", function () {
    const commands = window.sampleApp.commands;
    const section = document.createElement("section");
    section.id = "commands";
    section.innerHTML = "<h2>Robot commands</h2>"
        + "<img id='camera-frame' alt='camera picture' width='256' hidden>"
        + "<ul id='command-results'></ul>"
        + "<div id='command-buttons'></div>";
    document.getElementById("robot").appendChild(section);

    // One line per kind of result, text only.
    function show(kind, text) {
        let line = document.getElementById("command-" + kind);
        if (!line) {
            line = document.createElement("li");
            line.id = "command-" + kind;
            document.getElementById("command-results").appendChild(line);
        }
        line.textContent = kind + ": " + text;
    }

    const picture = document.getElementById("camera-frame");
    picture.addEventListener("click", function (event) {
        commands.touch(event.offsetX / picture.width, event.offsetY / picture.height);
    });
    picture.addEventListener("load", function () {
        commands.frame = picture.naturalWidth + "x" + picture.naturalHeight;
        show("camera", commands.frame);
    });

    const buttons = [
        ["Camera", commands.showFrame],
        ["Interact", function () { commands.interact("Start"); }],
        ["Drive to 3", function () { commands.drive(3); }],
        ["Wave", function () { commands.startScript("wave"); }],
        ["Call 100", function () { commands.call("100"); }],
        ["Volume", function () { commands.volume(); }],
        ["Record 2 s", function () { commands.record(2); }],
    ];
    for (const [text, action] of buttons) {
        const button = document.createElement("button");
        button.textContent = text;
        button.disabled = true;
        button.addEventListener("click", action);
        document.getElementById("command-buttons").appendChild(button);
    }

    window.sampleApp.listeners.push(function (message) {
        switch (message.type) {
        case "face.general.frame":
            picture.hidden = !message.image;
            // Only a picture's data URL becomes its source.
            if (message.image.startsWith("data:image/png;base64,"))
                picture.src = message.image;
            else
                show("camera", "no picture");
            break;
        case "system.general.setted":
            commands.selected.push(message.setted_id);
            show("face", "selected " + commands.selected.join(", "));
            break;
        case "system.interaction.state":
            commands.interaction = message.state
                + (message.Reason !== undefined ? " " + message.Reason : "");
            show("interaction", commands.interaction);
            break;
        case "system.scripts.start.result":
            commands.script = message.result;
            show("script", message.result.length ? "started, " + message.result.join(", ")
                : "not started");
            break;
        case "system.sound.load":
            commands.sound = message.sound;
            show("sound", "volume " + message.sound.volume + ", microphone " + message.sound.mic);
            break;
        case "system.play.status":
            commands.play.push(message.status);
            show("playing", commands.play.join(" → "));
            break;
        case "record.audio.response":
            commands.recording = {file: message.file, error: message.error || ""};
            show("recording", message.file || "failed: " + message.error);
            break;
        }
    });
});

// The device panel of the sample web application: tickets for the receipt printer, a sale on
// the payment terminal, a card from the dispenser, document and passport scans, the on-screen
// keyboard, a photo from the camera and an e-mail with that photo. Its buttons send the
// requests; window.sampleApp.devices lets a host build a request (request(name)), send it and
// follow what came back: received holds every message of the device topics, in order.
"use strict";

window.sampleApp.devices = (function () {
    const deviceTopics = ["printer.", "payment.", "dispenser.", "scanner.", "keyboard.", "camera.",
        "mail."];

    const panel = {
        received: [],
        photo: "",
        // The names of the requests, in the order of the panel's buttons.
        names: ["canvasTicket", "htmlTicket", "printerState", "sale", "card", "documentScan",
            "passportScan", "keyboardShow", "keyboardHide", "cameraStart", "photo", "cameraStop",
            "mail"],
    };

    // A ticket drawn on a canvas: the queue number on a coloured band, sent as a PNG.
    function canvasTicket() {
        const canvas = document.getElementById("ticket-canvas");
        const context = canvas.getContext("2d");
        context.fillStyle = "#ffffff";
        context.fillRect(0, 0, canvas.width, canvas.height);
        context.fillStyle = "#1d5c96";
        context.fillRect(0, 0, canvas.width, 48);
        context.fillStyle = "#ffffff";
        context.font = "bold 28px sans-serif";
        context.fillText("Талон", 16, 34);
        context.fillStyle = "#1d2733";
        context.font = "bold 72px sans-serif";
        context.fillText("A-017", 16, 130);
        context.font = "20px sans-serif";
        context.fillText("Окно 3", 16, 170);
        return {type: "printer.print", mime_type: "image/png", data: canvas.toDataURL("image/png")};
    }

    function htmlTicket() {
        return {
            type: "printer.print",
            mime_type: "text/html",
            data: "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                + "<h1>Талон № 18</h1><p>Окно 2, очередь 4 человека.</p>"
                + "<p>Спасибо за ожидание!</p></body></html>",
        };
    }

    function sale() {
        return {
            type: "payment.terminal.request",
            sale: {
                customer_info: "visitor@example.org",
                items: {
                    "1": {name: "Билет в музей", price: 350, quantity: 2, tax_type: 1},
                    "2": {name: "Аудиогид", price: 150, quantity: 1, tax_type: 1},
                },
                info_before: {"1": {text: "Музей робототехники", alignment: 1}},
                info_after: {"1": {text: "https://example.org/ticket/017", is_QR: true}},
            },
            state: true,
        };
    }

    function mail() {
        return {
            type: "mail.sender.request",
            email: "visitor@example.org",
            subject: "Ваше фото с роботом",
            body: "Здравствуйте! Фото во вложении.",
            filename: panel.photo,
        };
    }

    const requests = {
        canvasTicket: canvasTicket,
        htmlTicket: htmlTicket,
        printerState: {type: "printer.state"},
        sale: sale,
        card: {type: "dispenser.dispense"},
        documentScan: {type: "scanner.document.request", mode: 1, resolution: 300, timeout: 20},
        passportScan: {type: "scanner.passport.request", timeout: 20},
        keyboardShow: {type: "keyboard.control.request", get_locale: true, is_visible: true,
            set_locale: "en_US", show: true},
        keyboardHide: {type: "keyboard.control.request", is_visible: true, hide: true},
        cameraStart: {type: "camera.control.request", start_camera: true},
        photo: {type: "camera.control.request", make_photo: true},
        cameraStop: {type: "camera.control.request", stop_camera: true},
        mail: mail,
    };

    panel.request = function (name) {
        const request = requests[name];
        return typeof request === "function" ? request() : Object.assign({}, request);
    };
    panel.send = function (message) {
        window.sampleApp.send(message);
    };
    // How many messages of the topic came, only those with the attribute when one is named.
    panel.count = function (type, attribute) {
        return panel.received.filter(function (message) {
            return message.type === type && (!attribute || attribute in message);
        }).length;
    };
    panel.last = function (type) {
        const messages = panel.received.filter(function (message) {
            return message.type === type;
        });
        return messages.length ? messages[messages.length - 1] : null;
    };

    // Text only: nothing from the robot becomes markup.
    function show(id, text) {
        document.getElementById(id).textContent = text;
    }

    function showFields(data) {
        const table = document.getElementById("device-scan");
        table.textContent = "";
        for (const name of Object.keys(data).sort()) {
            const row = table.insertRow();
            row.insertCell().textContent = name;
            row.insertCell().textContent = data[name];
        }
    }

    function build() {
        const section = document.createElement("section");
        section.id = "devices";
        section.innerHTML = "<h2>Devices</h2><div id=\"device-buttons\"></div>" +
            "<div id=\"device-outputs\"><div><canvas id=\"ticket-canvas\" width=\"300\" " +
            "height=\"190\"></canvas><p id=\"device-sale\"></p><p id=\"device-card\"></p>" +
            "<p id=\"device-keyboard\"></p><p id=\"device-mail\"></p></div><div><figure><img " +
            "id=\"device-photo\" alt=\"\"><figcaption id=\"device-photo-path\"></figcaption>" +
            "</figure><table id=\"device-scan\"></table></div></div><ol id=\"device-log\"></ol>";
        document.querySelector("main").appendChild(section);
        const buttons = section.querySelector("#device-buttons");
        for (const name of panel.names) {
            const button = document.createElement("button");
            button.textContent = name;
            button.addEventListener("click", function () {
                panel.send(panel.request(name));
            });
            buttons.appendChild(button);
        }
    }

    function received(message) {
        if (!deviceTopics.some(function (prefix) { return message.type.startsWith(prefix); }))
            return;
        panel.received.push(message);
        const item = document.createElement("li");
        const attributes = Object.assign({}, message);
        delete attributes.id;
        delete attributes.type;
        item.textContent = message.type + " " + JSON.stringify(attributes);
        const log = document.getElementById("device-log");
        log.appendChild(item);
        log.scrollTop = log.scrollHeight;

        switch (message.type) {
        case "payment.terminal.response":
            if ("sale" in message)
                show("device-sale", "sale: " + (message.sale ? "paid" : message.reason));
            break;
        case "payment.terminal.status":
            if ("finish" in message)
                show("device-sale", "sale: paid, terminal finished");
            break;
        case "dispenser.ilde":
            show("device-card", "card: issued");
            break;
        case "scanner.document.finish":
        case "scanner.passport.finish":
            showFields(message.data);
            break;
        case "keyboard.control.response":
            if ("locale" in message)
                show("device-keyboard", "keyboard: " + (message.locale || "no locale"));
            break;
        case "camera.control.response":
            if (message.make_photo) {
                panel.photo = message.file;
                document.getElementById("device-photo").src = "file://" + message.file;
                show("device-photo-path", message.file);
            }
            break;
        case "mail.sender.response":
            show("device-mail", "mail: " + message.status + (message.text ? " (" + message.text
                + ")" : ""));
            break;
        }
    }

    build();
    window.sampleApp.listeners.push(received);
    return panel;
})();

// The robot's side of the sample web application: the visitor, what the robot says, the faces
// in front of it and the questions the dialogue engine asks, answered by a tap.
// window.sampleApp.robot holds what the page shows, for a host or a test to read.
"use strict";

window.sampleApp.robot = {
    visitor: "",
    greeting: "",
    replica: "",
    answer: "",
    faces: 0,
    question: "",
    questionButtons: 0,
    answered: "",
    // Taps the answer button with that text; false when there is none.
    tap: function (text) {
        for (const button of document.querySelectorAll("#question-answers button")) {
            if (button.textContent === text) {
                button.click();
                return true;
            }
        }
        return false;
    },
};

(function () {
    const robot = window.sampleApp.robot;

    // Text only: nothing from the robot becomes markup.
    function show(id, text) {
        document.getElementById(id).textContent = text;
    }

    function showQuestion(message) {
        robot.question = message.text;
        robot.answered = "";
        show("question-text", message.text);
        show("question-state", "");
        const answers = document.getElementById("question-answers");
        answers.textContent = "";
        for (const text of message.answers) {
            const button = document.createElement("button");
            button.textContent = text;
            button.addEventListener("click", function () {
                robot.answered = text;
                show("question-state", "answered: " + text);
                window.sampleApp.send({type: "dialog.question.answer", text: text});
            });
            answers.appendChild(button);
        }
        robot.questionButtons = message.answers.length;
        document.getElementById("question").hidden = false;
    }

    function closeQuestion() {
        for (const button of document.querySelectorAll("#question-answers button"))
            button.disabled = true;
        robot.questionButtons = 0;
        show("question-state", robot.answered ? "answered: " + robot.answered : "withdrawn");
    }

    function showFaces(list) {
        const faces = document.getElementById("faces");
        faces.textContent = "";
        // The members' keys mean nothing: each is a face.
        const records = Object.values(list).sort(function (a, b) {
            return a.id_track - b.id_track;
        });
        for (const face of records) {
            const item = document.createElement("li");
            const candidates = Object.values(face.matches).length;
            item.textContent = "track " + face.id_track + ": " + (face.type === 2 ? "known, id "
                + face.id : "unknown") + ", age " + face.age + ", " + candidates + " candidate(s)";
            faces.appendChild(item);
        }
        robot.faces = records.length;
        show("face-count", String(records.length));
    }

    window.sampleApp.listeners.push(function (message) {
        switch (message.type) {
        case "user.has.user":
            // The message's own "id" hides the visitor's; "user_id" carries it.
            robot.visitor = message.name + " (id " + message.user_id + ", age " + message.age + ")";
            show("visitor", robot.visitor);
            break;
        case "user.lost.user":
            robot.visitor = "";
            show("visitor", "nobody");
            break;
        case "dialog.greeting.load":
            robot.greeting = message.greeting.text;
            show("greeting", "greeting: " + robot.greeting);
            break;
        case "dialog.robot.replic.start":
            robot.replica = message.text;
            show("replica", "speaking: " + message.text);
            break;
        case "dialog.robot.replic.finish":
            robot.replica += " (finished)";
            show("replica", "spoke: " + robot.replica);
            break;
        case "dialog.answer.load":
            robot.answer = message.answer.question + " -> " + message.answer.replica.screen_text;
            show("answer", "answer: " + robot.answer);
            break;
        case "face.recognize.info":
            showFaces(message.info);
            break;
        case "dialog.question.new":
            showQuestion(message);
            break;
        case "dialog.question.cancel":
            closeQuestion();
            break;
        }
    });
})();

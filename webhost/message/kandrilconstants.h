/*
 * Gives every topic one shared QString, so publishers and subscribers compare the same text.
 * KandrilMessageHandler subscribes to the topics sent to the page, and the default topic-handler
 * set is built for the topics the page sends. KandrilQuestionHandler publishes QUESTION_NEW and
 * QUESTION_CANCEL and listens on QUESTION_ANSWER.
 */
#pragma once

// The topics of the page protocol: every message between the page, the broker and the topic
// handlers carries one of these in its type. Pages depend on the exact texts, misspellings
// included ("dispenser.ilde", "system.general.setted").
//
// Inline variables: one instance for the whole process. They are initialised dynamically, so
// no other static initialiser may read them.

#include <QString>

namespace kandril::constants {

inline const QString USER_HAS = QStringLiteral("user.has.user");
inline const QString USER_LOST = QStringLiteral("user.lost.user");
inline const QString COOKIE_SET = QStringLiteral("cookie.set");
inline const QString COOKIE_SET_DONE = QStringLiteral("cookie.set.done");
inline const QString PARAMETERS_GET = QStringLiteral("parameters.get");
// PARAMETERS_RESPONSE is forwarded to the page. PARAMETERS_GET is not on the forwarding list, so a
// message published on it stays in process.
inline const QString PARAMETERS_RESPONSE = QStringLiteral("parameters.response");
inline const QString USER_ACTION = QStringLiteral("dialog.action");
inline const QString USER_SAID = QStringLiteral("dialog.user.said");
inline const QString LOAD_REPLICA = QStringLiteral("dialog.replica.load");
inline const QString LOAD_ANSWER = QStringLiteral("dialog.answer.load");
inline const QString LOAD_GREETING = QStringLiteral("dialog.greeting.load");
inline const QString LOAD_EXTRA_REPLICA = QStringLiteral("dialog.replica.extra.load");
inline const QString ROBOT_REPLIC_START = QStringLiteral("dialog.robot.replic.start");
inline const QString ROBOT_REPLIC_FINISH = QStringLiteral("dialog.robot.replic.finish");
// ABORT_ROBOT_REPLIC comes from the page and goes to AbortRobotReplicHandler. ROBOT_REPLIC_START
// and ROBOT_REPLIC_FINISH flow the other way and are forwarded to the page.
inline const QString ABORT_ROBOT_REPLIC = QStringLiteral("dialog.robot.replic.abort");
// QUESTION_ANSWER comes from the page and is not forwarded. Adding it to the forwarding list would
// echo every answer back to the page as well as to the question handler.
inline const QString QUESTION_CANCEL = QStringLiteral("dialog.question.cancel");
inline const QString QUESTION_NEW = QStringLiteral("dialog.question.new");
inline const QString QUESTION_ANSWER = QStringLiteral("dialog.question.answer");
// These printer results and PRINT_STATE_INFO are forwarded to the page; PRINT and PRINT_STATE are
// the requests served by PrintHandler and PrintStateHandler.
inline const QString PRINT_SUCCESS = QStringLiteral("printer.success");
inline const QString PRINT_ERROR = QStringLiteral("printer.error");
inline const QString PRINT_NO_PAPER = QStringLiteral("printer.nopaper");
inline const QString PRINT_LOW_PAPER = QStringLiteral("printer.paper.low");
inline const QString PRINT_NO_PRINTER = QStringLiteral("printer.noprinter");
inline const QString SETTINGS_UPDATE = QStringLiteral("system.settings.update");
// Every dispenser status topic is forwarded to the page. DISPENSE is the one dispenser topic that
// comes from the page, served by DispenserHandler.
inline const QString DISPENSER_NOT_CONNECTED = QStringLiteral("dispenser.not.connected");
inline const QString DISPENSER_COMMUNICATION_TIMEOUT
    = QStringLiteral("dispenser.communication.timeout");
inline const QString DISPENSER_CARD_DISPENSING = QStringLiteral("dispenser.card.dispensing");
inline const QString DISPENSER_CARD_PREEMPTY = QStringLiteral("dispenser.card.preempty");
inline const QString DISPENSER_CARD_EMPTY = QStringLiteral("dispenser.card.empty");
inline const QString DISPENSER_CARDBIN_FULL = QStringLiteral("dispenser.cardbin.full");
inline const QString DISPENSER_CARD_ERROR = QStringLiteral("dispenser.card.error");
inline const QString DISPENSER_NO_DISPENSER = QStringLiteral("dispenser.nodispenser");
inline const QString DISPENSER_SENSOR = QStringLiteral("dispenser.sensor");
inline const QString DISPENSER_IDLE = QStringLiteral("dispenser.ilde");
// INTERACTION_STATE is forwarded, while INTERACTION_CONTROL is the page's request to
// InteractionHandler. The same split between forwarded state and a control request holds for
// driving, scripts and face recognition.
inline const QString INTERACTION_STATE = QStringLiteral("system.interaction.state");
// These three load topics are forwarded to the page. GET_ENVIRONMENT, SETTINGS_GET and
// SOUND_PROPERTIES come from the page and are served by GetEnvironmentHandler, GetSettingHandler
// and SoundEventHandler.
inline const QString LOAD_ENVIRONMENT = QStringLiteral("system.environment.load");
inline const QString SETTINGS_LOAD = QStringLiteral("system.settings.load");
inline const QString SOUND_LOAD = QStringLiteral("system.sound.load");
inline const QString PLAY_STATUS = QStringLiteral("system.play.status");
inline const QString DRIVE_MODE = QStringLiteral("system.drive.mode");
inline const QString DRIVE_STATUS = QStringLiteral("system.drive.status");
inline const QString DRIVE_CHARGE = QStringLiteral("system.drive.charge");
inline const QString SCRIPTS_START_RESULT = QStringLiteral("system.scripts.start.result");
inline const QString SCRIPTS_END = QStringLiteral("system.scripts.end");
inline const QString FACE_RECOGNIZE_GENERAL = QStringLiteral("face.recognize.general");
inline const QString FACE_RECOGNIZE_INFO = QStringLiteral("face.recognize.info");
inline const QString FACE_ADD_STATUS = QStringLiteral("face.add.status");
inline const QString FACE_GENERAL_FRAME = QStringLiteral("face.general.frame");
inline const QString GENERAL_SETTED = QStringLiteral("system.general.setted");
inline const QString DATABASE_USER_RESPONSE = QStringLiteral("database.user.response");
inline const QString SIP_DTMF_RESPONSE = QStringLiteral("sip.dtmf.response");
inline const QString SIP_SIP_STATUS = QStringLiteral("sip.sip.status");
inline const QString SIP_EVENTS = QStringLiteral("sip.events");
// Each scanner's error, state, finish and response topics are forwarded, and so is the document
// scanner's progress. Requests come in on SCANNER_PASSPORT_REQUEST and SCANNER_DOCUMENT_REQUEST.
inline const QString SCANNER_PASSPORT_ERROR = QStringLiteral("scanner.passport.error");
inline const QString SCANNER_PASSPORT_STATE = QStringLiteral("scanner.passport.state");
inline const QString SCANNER_PASSPORT_FINISH = QStringLiteral("scanner.passport.finish");
inline const QString SCANNER_DOCUMENT_ERROR = QStringLiteral("scanner.document.error");
inline const QString SCANNER_DOCUMENT_STATE = QStringLiteral("scanner.document.state");
inline const QString SCANNER_DOCUMENT_FINISH = QStringLiteral("scanner.document.finish");
inline const QString SCANNER_DOCUMENT_PROGRESS = QStringLiteral("scanner.document.progress");
inline const QString SCANNER_PASSPORT_RESPONSE = QStringLiteral("scanner.passport.response");
inline const QString SCANNER_DOCUMENT_RESPONSE = QStringLiteral("scanner.document.response");
// Payment, audio recording, mail, the operator's call, the keyboard, the camera, the file system
// and the user database follow one rule. Each response, plus PAYMENT_TERMINAL_STATUS,
// OPERATOR_CONTROL_STATUS and CAMERA_CONTROL_ERROR, is forwarded to the page. Each matching
// request goes to its handler in the default set.
inline const QString PAYMENT_TERMINAL_RESPONSE = QStringLiteral("payment.terminal.response");
inline const QString PAYMENT_TERMINAL_STATUS = QStringLiteral("payment.terminal.status");
inline const QString RECORD_AUDIO_RESPONSE = QStringLiteral("record.audio.response");
inline const QString MAIL_SENDER_RESPONSE = QStringLiteral("mail.sender.response");
inline const QString OPERATOR_CALL_RESPONSE = QStringLiteral("operator.call.response");
inline const QString OPERATOR_CONTROL_STATUS = QStringLiteral("operator.control.status");
inline const QString JOY_SPEECH_STATUS = QStringLiteral("joy.speech.status");
inline const QString SYSTEM_PAGE_HIDDEN = QStringLiteral("system.page.hidden");
inline const QString KEYBOARD_CONTROL_RESPONSE = QStringLiteral("keyboard.control.response");
inline const QString SYSTEM_INFO_WAVE_START = QStringLiteral("system.info.wave.start");
inline const QString SYSTEM_INFO_WAVE_FINISH = QStringLiteral("system.info.wave.finish");
inline const QString CAMERA_CONTROL_RESPONSE = QStringLiteral("camera.control.response");
inline const QString CAMERA_CONTROL_ERROR = QStringLiteral("camera.control.error");
inline const QString FILESYSTEM_CONTROL_RESPONSE = QStringLiteral("filesystem.control.response");
// From here on most constants are requests from the page. PRINT_STATE_INFO, CUSTOM_EVENT_CORE and
// APPLICATION_FINISH among them are forwarded the other way.
inline const QString SAY = QStringLiteral("dialog.say");
inline const QString GET_REPLICA = QStringLiteral("dialog.replica.get");
inline const QString PRINT = QStringLiteral("printer.print");
inline const QString PRINT_STATE = QStringLiteral("printer.state");
inline const QString PRINT_STATE_INFO = QStringLiteral("printer.state.info");
inline const QString DISPENSE = QStringLiteral("dispenser.dispense");
inline const QString LOG = QStringLiteral("system.log");
inline const QString STATISTIC = QStringLiteral("system.statistic");
inline const QString CUSTOM_EVENT_CORE = QStringLiteral("system.custom.event.core");
// A page message reaches a handler only if one subscribes to its topic. With none, sendMessage
// drops it with a warning.
inline const QString CUSTOM_EVENT_JS = QStringLiteral("system.custom.event.js");
inline const QString INTERACTION_CONTROL = QStringLiteral("system.interaction.control");
inline const QString APPLICATION_FINISH = QStringLiteral("system.application.finish");
inline const QString GET_ENVIRONMENT = QStringLiteral("system.environment.get");
inline const QString SETTINGS_GET = QStringLiteral("system.settings.get");
inline const QString SOUND_PROPERTIES = QStringLiteral("system.sound.properties");
inline const QString SET_LANGUAGE = QStringLiteral("system.language.set");
inline const QString PLAY_EXTERNAL = QStringLiteral("system.play.external");
inline const QString DRIVE_CONTROL = QStringLiteral("system.drive.control");
inline const QString SCRIPTS_CONTROL = QStringLiteral("system.scripts.control");
inline const QString GENERAL_TOUCH = QStringLiteral("system.general.touch");
inline const QString FACE_RECOGNIZE_CONTROL = QStringLiteral("face.recognize.control");
inline const QString DATABASE_USER_REQUEST = QStringLiteral("database.user.request");
inline const QString SIP_CONTROL = QStringLiteral("sip.control");
inline const QString SCANNER_PASSPORT_REQUEST = QStringLiteral("scanner.passport.request");
inline const QString SCANNER_DOCUMENT_REQUEST = QStringLiteral("scanner.document.request");
inline const QString PAYMENT_TERMINAL_REQUEST = QStringLiteral("payment.terminal.request");
inline const QString RECORD_AUDIO_REQUEST = QStringLiteral("record.audio.request");
inline const QString MAIL_SENDER_REQUEST = QStringLiteral("mail.sender.request");
inline const QString OPERATOR_CALL_REQUEST = QStringLiteral("operator.call.request");
inline const QString KEYBOARD_CONTROL_REQUEST = QStringLiteral("keyboard.control.request");
inline const QString CAMERA_CONTROL_REQUEST = QStringLiteral("camera.control.request");
// A new topic needs a constant here and either a handler in the default set, for a page request,
// or an entry in KandrilMessageHandler's list, for the page to receive it.
inline const QString FILESYSTEM_CONTROL_REQUEST = QStringLiteral("filesystem.control.request");

} // namespace kandril::constants

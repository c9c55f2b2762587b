/*
 * Forwards broker traffic to the page. The constructor subscribes this handler to a fixed list of
 * topics on the proxy's broker. handle() passes each message it receives to KandrilProxy::deliver,
 * which emits it only while the page shows the application. The proxy must already hold a non-null
 * broker when the handler is built, because the constructor reads it through m_proxy->brocker().
 */
#include "kandrilmessagehandler.h"

#include "kandrilconstants.h"
#include "kandrilproxy.h"
#include "messagequeuebrocker.h"

namespace kandril {

// The proxy is not owned. It must outlive every message the broker hands to this handler, because
// handle() calls through it.
KandrilMessageHandler::KandrilMessageHandler(KandrilProxy *proxy)
    : m_proxy(proxy)
{
    // Requests, page answers and the face data of "system.general.touch" stay in process.
    const QString topics[] = {
        constants::PRINT_ERROR,
        constants::PRINT_NO_PAPER,
        constants::PRINT_NO_PRINTER,
        constants::PRINT_LOW_PAPER,
        constants::PRINT_STATE_INFO,
        constants::PRINT_SUCCESS,
        constants::QUESTION_NEW,
        constants::QUESTION_CANCEL,
        constants::USER_ACTION,
        constants::USER_HAS,
        constants::USER_LOST,
        constants::USER_SAID,
        constants::PARAMETERS_RESPONSE,
        constants::CUSTOM_EVENT_CORE,
        constants::ROBOT_REPLIC_FINISH,
        constants::ROBOT_REPLIC_START,
        constants::SETTINGS_UPDATE,
        constants::INTERACTION_STATE,
        constants::LOAD_REPLICA,
        constants::LOAD_ANSWER,
        constants::LOAD_GREETING,
        constants::LOAD_EXTRA_REPLICA,
        constants::APPLICATION_FINISH,
        constants::LOAD_ENVIRONMENT,
        constants::SETTINGS_LOAD,
        constants::DRIVE_MODE,
        constants::DRIVE_STATUS,
        constants::DRIVE_CHARGE,
        constants::SCRIPTS_START_RESULT,
        constants::SCRIPTS_END,
        constants::SOUND_LOAD,
        constants::PLAY_STATUS,
        constants::FACE_RECOGNIZE_GENERAL,
        constants::FACE_RECOGNIZE_INFO,
        constants::FACE_GENERAL_FRAME,
        constants::FACE_ADD_STATUS,
        constants::GENERAL_SETTED,
        constants::DATABASE_USER_RESPONSE,
        constants::DISPENSER_IDLE,
        constants::DISPENSER_NOT_CONNECTED,
        constants::DISPENSER_COMMUNICATION_TIMEOUT,
        constants::DISPENSER_CARD_DISPENSING,
        constants::DISPENSER_CARD_PREEMPTY,
        constants::DISPENSER_CARD_EMPTY,
        constants::DISPENSER_CARDBIN_FULL,
        constants::DISPENSER_CARD_ERROR,
        constants::DISPENSER_NO_DISPENSER,
        constants::DISPENSER_SENSOR,
        constants::SIP_DTMF_RESPONSE,
        constants::SIP_SIP_STATUS,
        constants::SIP_EVENTS,
        constants::SCANNER_PASSPORT_ERROR,
        constants::SCANNER_PASSPORT_STATE,
        constants::SCANNER_PASSPORT_FINISH,
        constants::SCANNER_PASSPORT_RESPONSE,
        constants::SCANNER_DOCUMENT_ERROR,
        constants::SCANNER_DOCUMENT_STATE,
        constants::SCANNER_DOCUMENT_FINISH,
        constants::SCANNER_DOCUMENT_PROGRESS,
        constants::SCANNER_DOCUMENT_RESPONSE,
        constants::PAYMENT_TERMINAL_RESPONSE,
        constants::PAYMENT_TERMINAL_STATUS,
        constants::RECORD_AUDIO_RESPONSE,
        constants::MAIL_SENDER_RESPONSE,
        constants::OPERATOR_CALL_RESPONSE,
        constants::OPERATOR_CONTROL_STATUS,
        constants::JOY_SPEECH_STATUS,
        constants::SYSTEM_PAGE_HIDDEN,
        constants::KEYBOARD_CONTROL_RESPONSE,
        constants::SYSTEM_INFO_WAVE_START,
        constants::SYSTEM_INFO_WAVE_FINISH,
        constants::CAMERA_CONTROL_RESPONSE,
        constants::CAMERA_CONTROL_ERROR,
        constants::FILESYSTEM_CONTROL_RESPONSE,
    };
    // Each topic is subscribed once, with this object as the handler. A topic left off this list
    // never reaches the page through this handler, even when something publishes on it. A new
    // topic meant for the page therefore needs a line here as well as a constant.
    for (const QString &topic : topics)
        m_proxy->brocker()->subscribe(topic, this);
}

KandrilMessageHandler::~KandrilMessageHandler() = default;

// The message arrives by value, as the MessageHandler interface declares it. deliver() converts it
// with toJson(), so a message made by withJson() reaches the page as its stored object.
void KandrilMessageHandler::handle(Message message)
{
    // Nothing is filtered here: deliver() alone decides, by the origin check, whether the page
    // gets the message. A message it refuses is neither queued nor retried.
    m_proxy->deliver(message);
}

} // namespace kandril

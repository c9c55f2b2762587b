// The event methods of the host widget: robot events published for the page.

#include "kandril.h"
#include "kandril_p.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "pageforms.h"
#include "pagejson.h"

namespace kandril {

// The single route from the event methods to the broker: each call builds one message from the
// topic and attributes and hands it to publish().
void KandrilPrivate::publish(const QString &topic, const QVariantMap &attributes)
{
    brocker->publish(Message(topic, attributes));
}

void Kandril::lostUser()
{
    Q_D(Kandril);
    d->publish(constants::USER_LOST);
}

void Kandril::robotReplicFinish()
{
    Q_D(Kandril);
    // The context is cleared only after publish() returns. Before the first defaultHandlers()
    // there is no context, and only the message goes out.
    d->publish(constants::ROBOT_REPLIC_FINISH);
    if (d->context)
        d->context->clear();
}

void Kandril::updateSettings()
{
    Q_D(Kandril);
    d->publish(constants::SETTINGS_UPDATE);
}

void Kandril::customEvent(const QVariantMap &attributes)
{
    Q_D(Kandril);
    d->publish(constants::CUSTOM_EVENT_CORE, attributes);
}

void Kandril::scriptEnd()
{
    Q_D(Kandril);
    d->publish(constants::SCRIPTS_END);
}

void Kandril::infoWaveStart()
{
    Q_D(Kandril);
    d->publish(constants::SYSTEM_INFO_WAVE_START);
}

void Kandril::infoWaveFinish()
{
    Q_D(Kandril);
    d->publish(constants::SYSTEM_INFO_WAVE_FINISH);
}

void Kandril::hasUser(const UserData &user)
{
    Q_D(Kandril);
    // The visitor travels as a map built from its page form, so the page reads plain fields rather
    // than a UserData.
    d->publish(constants::USER_HAS, pagejson::toVariantMap(pageforms::userEvent(user)));
}

void Kandril::userSaid(const QString &text, bool isFinish)
{
    Q_D(Kandril);
    d->publish(constants::USER_SAID,
        {{QStringLiteral("text"), text}, {QStringLiteral("is_finish"), isFinish}});
}

void Kandril::robotReplicStart(const QString &text)
{
    Q_D(Kandril);
    d->publish(constants::ROBOT_REPLIC_START, {{QStringLiteral("text"), text}});
}

void Kandril::userAction(const QStringList &meta)
{
    Q_D(Kandril);
    d->publish(constants::USER_ACTION, {{QStringLiteral("meta"), meta}});
}

void Kandril::applicationFinish(
    const QString &name, const RetData::FinishStatus &status, const QVariant &data)
{
    Q_D(Kandril);
    // The status enumeration is cast to int, so the page receives its number; data is passed
    // through as given.
    d->publish(constants::APPLICATION_FINISH,
        {{QStringLiteral("name"), name}, {QStringLiteral("status"), int(status)},
            {QStringLiteral("data"), data}});
}

void Kandril::driveMode(const DriveMode &mode)
{
    Q_D(Kandril);
    // Each drive event casts its enumeration to int the same way, under its own key: mode, status
    // or charge.
    d->publish(constants::DRIVE_MODE, {{QStringLiteral("mode"), int(mode)}});
}

void Kandril::driveStatus(const MovementStatus &status)
{
    Q_D(Kandril);
    d->publish(constants::DRIVE_STATUS, {{QStringLiteral("status"), int(status)}});
}

void Kandril::driveChargerStatus(const ChargerMovementStatus &status)
{
    Q_D(Kandril);
    d->publish(constants::DRIVE_CHARGE, {{QStringLiteral("charge"), int(status)}});
}

void Kandril::faceAddStatus(const FaceTrainStatus &status)
{
    Q_D(Kandril);
    // Only the step's number travels; the rest of the training status stays in this process.
    d->publish(constants::FACE_ADD_STATUS, {{QStringLiteral("status"), int(status.step())}});
}

void Kandril::faceGeneral(const qint64 &id)
{
    Q_D(Kandril);
    d->publish(constants::FACE_RECOGNIZE_GENERAL, {{QStringLiteral("general"), id}});
}

void Kandril::sipStatus(const SipStatus &status, const QString &info)
{
    Q_D(Kandril);
    d->publish(constants::SIP_SIP_STATUS,
        {{QStringLiteral("status"), int(status)}, {QStringLiteral("info"), info}});
}

void Kandril::sipDtmf(const QString &value)
{
    Q_D(Kandril);
    d->publish(constants::SIP_DTMF_RESPONSE, {{QStringLiteral("value"), value}});
}

void Kandril::greeting(const ReplicaPtr &replica)
{
    Q_D(Kandril);
    // Checked before the dereference below, so a null replica publishes nothing and no handler
    // sees the event.
    if (!replica) {
        qCWarning(kandril_debug) << "greeting without a replica, nothing sent";
        return;
    }
    d->publish(
        constants::LOAD_GREETING, {{QStringLiteral("greeting"), pageforms::greeting(*replica)}});
}

void Kandril::extraReplica(const ReplicaPtr &replica)
{
    Q_D(Kandril);
    if (!replica) {
        qCWarning(kandril_debug) << "extraReplica without a replica, nothing sent";
        return;
    }
    d->publish(
        constants::LOAD_EXTRA_REPLICA, {{QStringLiteral("replica"), pageforms::replica(*replica)}});
}

void Kandril::operatorControl(const bool &status)
{
    Q_D(Kandril);
    d->publish(constants::OPERATOR_CONTROL_STATUS, {{QStringLiteral("status"), status}});
}

void Kandril::joySpeech(const bool &status)
{
    Q_D(Kandril);
    d->publish(constants::JOY_SPEECH_STATUS, {{QStringLiteral("status"), status}});
}

void Kandril::operatorResponse(const uchar &response)
{
    Q_D(Kandril);
    // Example: a response of 7 is sent as the text "7", not as a number.
    d->publish(constants::OPERATOR_CALL_RESPONSE,
        {{QStringLiteral("response"), QString::number(response)}});
}

void Kandril::pageHidden(const bool &close)
{
    Q_D(Kandril);
    d->publish(constants::SYSTEM_PAGE_HIDDEN, {{QStringLiteral("close"), close}});
}

void Kandril::faceRect(const QVector<FaceRectPtr> &faces)
{
    Q_D(Kandril);
    // The vector goes wrapped in a QVariant on the touch topic under "rect". faceInfo() uses the
    // same topic under "info", so the key tells the two apart.
    d->publish(constants::GENERAL_TOUCH, {{QStringLiteral("rect"), QVariant::fromValue(faces)}});
}

void Kandril::answerResult(const AnswerPtr &answer)
{
    Q_D(Kandril);
    // As in greeting(), a null answer sends nothing.
    if (!answer) {
        qCWarning(kandril_debug) << "answerResult without an answer, nothing sent";
        return;
    }
    d->publish(constants::LOAD_ANSWER, {{QStringLiteral("answer"), pageforms::answer(*answer)}});
}

void Kandril::faceInfo(const QVector<FaceInfoPtr> &faces)
{
    Q_D(Kandril);
    // The touch handler knows the faces before the page does.
    d->publish(constants::GENERAL_TOUCH, {{QStringLiteral("info"), QVariant::fromValue(faces)}});
    // A second message, on the page's topic, carrying the list converted to page forms.
    d->publish(
        constants::FACE_RECOGNIZE_INFO, {{QStringLiteral("info"), pageforms::faceList(faces)}});
}

} // namespace kandril

// Replica processing and speech output.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include <qtvelkaron/velkaronhelpers.h>

#include <QDebug>

void VelkaronDialogModule::processReplica(ReplicaPtr replica, bool terminate)
{
    Q_D(VelkaronDialogModule);
    if (!replica)
        return;
    speakThis(replica->text(), terminate, d->continue_word_wait, replica->id(), replica->type());
}

void VelkaronDialogModule::speakThis(
    QString to_speak, bool terminated, bool ignore_saving, ID uuid, Replica::Type type)
{
    Q_D(VelkaronDialogModule);
    if (to_speak.isEmpty())
        return;
    d->markPresentUsersNotSpokenTo();
    d->speech_uuid = signalTTSStart(to_speak, terminated, true, uuid, type, ignore_saving);
    velkaron::addLog(QStringLiteral(">>> speakThis: uuid '%1' to_speak '%2' ignore_saving = '%3'")
                         .arg(d->speech_uuid.toString(), to_speak,
                             ignore_saving ? QStringLiteral("Y") : QStringLiteral("N")));
    if (type == Replica::Promo) {
        d->promo_speech_uuid = d->speech_uuid;
        qDebug() << "start promo" << d->promo_speech_uuid;
    }
}

void VelkaronDialogModule::setTTSProcess(const bool &state, const QUuid &uuid)
{
    Q_D(VelkaronDialogModule);
    if (state) {
        d->speaking = true;
        if (d->speech_uuid.isNull())
            d->speech_uuid = uuid;
        return;
    }
    if (uuid == d->speech_uuid || d->speech_uuid.isNull()) {
        d->speaking = false;
        d->speech_uuid = QUuid();
    }
}

void VelkaronDialogModule::timerUpdateInteraction()
{ }

void VelkaronDialogModule::timerPubLed()
{ }

void VelkaronDialogModule::slotResetAnchor()
{ }

// Interaction and the people in front of the robot.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include <QDebug>
#include <QTimer>

void VelkaronDialogModule::setInteraction(const bool &state)
{
    Q_D(VelkaronDialogModule);
    d->in_interaction = state;
    if (state)
        return;
    processWaitFinal(WF_RESET);
    if (QuestionHandler *handler = d->question_handler)
        handler->cancel();
}

void VelkaronDialogModule::setFaceInfo(const QVector<FaceInfoPtr> &)
{ }

void VelkaronDialogModule::setFaceGeneral(const qint64 &id)
{
    Q_D(VelkaronDialogModule);
    d->greeted_face_id = d->main_face_id;
    d->main_face_id = id;
    qDebug() << "##" << id << d->greeted_face_id;
    if (id != -2) {
        d->main_face_set = true;
        if (d->general_lock)
            d->unlock_general_timer->stop();
        return;
    }
    d->main_face_set = false;
    emit lostMainUser();
    if (d->general_lock)
        d->startTimer(
            d->unlock_general_timer, d->settings.seconds(DialogSettings::TimeoutGeneralUnlock));
}

void VelkaronDialogModule::setPeoplePresence(bool)
{ }

void VelkaronDialogModule::setASRProcess(const bool &)
{ }

void VelkaronDialogModule::slotUnlockGeneralByTimer()
{ }

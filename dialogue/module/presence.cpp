// Interaction and the people in front of the robot.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include <qtvelkaron/escapedforlog.h>
#include <qtvelkaron/velkaronhelpers.h>

#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace {

// Faces that appear this soon after the interaction started may be a short or fake one.
constexpr qint64 interactionStartWindow = 100;

} // namespace

// true starts an interaction and may pause the drive. false ends it, or defers the end while
// something still runs.
void VelkaronDialogModule::setInteraction(const bool &state)
{
    Q_D(VelkaronDialogModule);
    if (state) {
        d->in_interaction = true;
        // Start time used by setFaceInfo to spot faces that appear just after the interaction
        // starts.
        d->interaction_start.start();
        // While driving to another point with ignore_interactions set, the drive is not paused.
        const bool elsewhere
            = d->navigating && d->target_point != d->id_main_point && d->ignore_interactions;
        if (d->drive_mode == DriveMode::AUTO && !elsewhere) {
            d->drive_paused = true;
            emit signalDrivePause(true);
            // Queued actions are put aside. restoreSavedActions brings them back once the
            // interaction ends at the main point.
            d->setActionsAside();
            velkaron::addLog(QStringLiteral("updateInterations. pause drive"));
        }
        return;
    }

    d->in_interaction = false;
    // Unlike the start path, this also requires a target.
    const bool elsewhere = d->navigating && d->target_point != 0
        && d->target_point != d->id_main_point && d->ignore_interactions;
    // Speech that is only promo does not hold the end back.
    const bool promoOnly = !d->promo_speech_uuid.isNull();
    if (elsewhere || isScriptRunned() || (isSpeaking() && !promoOnly)) {
        // setDriveStatus retries the end after the next status change.
        d->finish_interaction_pending = true;
        velkaron::addLog(QStringLiteral("is_working updateInteractions |%1|%2|%3|%4|")
                             .arg(logFlag(!promoOnly), logFlag(elsewhere),
                                 logFlag(isScriptRunned()), logFlag(isSpeaking())));
        return;
    }

    d->finish_interaction_pending = false;
    d->continue_reply_wait = false;
    slotResetAnchor();
    processWaitFinal(WF_RESET);
    if (QuestionHandler *handler = d->question_handler)
        handler->cancel();
    if (d->promo_enabled && !d->speaking && !d->promo_media_showing)
        d->startTimer(d->promo_text_timer, d->promo_timeout);

    // The drive resumes only in automatic mode with the actuator down.
    if (d->drive_mode == DriveMode::AUTO && d->actuator_down) {
        d->drive_paused = false;
        emit signalDrivePause(false);
        if (d->use_navigation && !d->navigating && d->target_point != 0 && !d->at_main_point) {
            velkaron::addLog(QStringLiteral("updateInterations. navigation to point"));
            if (d->back_to_main_point)
                d->target_point = d->id_main_point;
            const QPointer<VelkaronDialogModule> self(this);
            d->navigateAndSpeak(d->target_point);
            if (!self)
                return;
        } else if (d->at_main_point) {
            // Restored actions run with the drive paused, so the drive is left to them.
            if (!d->saved_actions.isEmpty()) {
                velkaron::addLog(QStringLiteral("updateInterations. return to action process"));
                d->drive_paused = true;
                d->restoreSavedActions();
                const QPointer<VelkaronDialogModule> self(this);
                processActions();
                if (!self)
                    return;
            }
            velkaron::addLog(QStringLiteral("updateInterations. alredy in main point."));
        }
        velkaron::addLog(QStringLiteral("updateInterations. start drive"));
    }

    velkaron::addLog(QStringLiteral(">>> 2"));
    // The actuator is lowered whether or not the drive resumed.
    d->lowerActuator();
}

void VelkaronDialogModule::setFaceInfo(const QVector<FaceInfoPtr> &faces)
{
    Q_D(VelkaronDialogModule);
    // Null records never count.
    const auto anyFace = [&faces](bool (*kind)(FaceInfo::Type)) {
        for (const FaceInfoPtr &face : faces) {
            if (face && kind(face->type()))
                return true;
        }
        return false;
    };
    d->is_face = anyFace([](FaceInfo::Type type) { return type != FaceInfo::NoFace; });

    const double headResetSeconds = d->settings.seconds(DialogSettings::ResetHeadTimeout);
    qInfo() << ">>>>> Face presence:" << d->is_face << headResetSeconds;
    // A zero ResetHeadTimeout disables the head reset. A face, or the zero setting, stops the
    // timer and allows a later reset.
    if (!d->is_face && headResetSeconds != 0) {
        d->startTimer(d->head_reset_timer, headResetSeconds);
    } else {
        d->head_reset_done = false;
        d->head_reset_timer->stop();
    }
    d->face_recognized = anyFace(&VelkaronDialogModulePrivate::isRecognised);
    emit signalHaveFace(d->is_face);

    if (d->is_face && d->obstacle_script_running) {
        // A person has come: the obstacle script stops.
        d->obstacle_script_running = false;
        const QPointer<VelkaronDialogModule> self(this);
        d->cancelRunningScript();
        if (!self)
            return;
    }

    // The previous map lets takeFace reuse records and spot faces that were lost.
    d->prev_present_users = d->present_users;
    d->present_users.clear();
    d->main_user.clear();
    for (const FaceInfoPtr &face : faces) {
        if (!face) {
            qWarning() << "setFaceInfo: a null face record is skipped";
            continue;
        }
        d->takeFace(*face);
    }

    // Faces that appear 40 ms after the interaction start the clock, but not faces that appear at
    // 150 ms. With no start recorded, the elapsed time counts as 0.
    if (!d->present_users.isEmpty() && d->prev_present_users.isEmpty()) {
        const qint64 sinceStart
            = d->interaction_start.isValid() ? d->interaction_start.elapsed() : 0;
        if (sinceStart < interactionStartWindow) {
            qDebug() << "^^^^^^^^^ Start time";
            d->faces_clock.start();
        }
    } else if (d->present_users.isEmpty() && !d->prev_present_users.isEmpty()
        && d->faces_clock.isValid()) {
        const qint64 shown = d->faces_clock.elapsed();
        qDebug() << "^^^^^^^^^ Check time" << shown;
        if (shown <= DialogSettings::milliseconds(
                d->settings.seconds(DialogSettings::TimeoutFakeFaces))
            && !endShortInteraction())
            return;
    }

    // A copy: the host may call back into the module from finishInteractions.
    const QMap<qint64, UserData> present = d->present_users;
    for (const UserData &person : present) {
        const FaceInfo face = person.info();
        qDebug() << ">>>>> *face:" << int(face.type()) << face.idTrack() << face.id();
        // A tracked fake face also ends the interaction. Processing stops only if the module was
        // destroyed.
        if (face.isTracking() && face.isFakeFace() && !endShortInteraction())
            return;
    }

    emit signalUsernames(present.values().toVector());
    const QString names = getNames(present);
    qDebug().noquote() << ">>>>> Names:" << velkaron::debugFormForLog(names);
    if (d->macros_replacer) {
        // With SpeakWithAll, the user name is every present name joined by getNames. Otherwise it
        // is the main user's name.
        d->macros_replacer->setUserName(
            d->settings.boolean(DialogSettings::SpeakWithAll) ? names : d->main_user.name());
    } else {
        qWarning() << "setFaceInfo: no macros replacer; the user name is not set";
    }

    const FaceInfo mainFace = d->main_user.info();
    qDebug() << ">>>>> try to request greeting:" << d->in_interaction << d->main_face_id
             << d->greeted_face_id << isSpeaking() << int(mainFace.type());
    // A greeting is requested once per main face, and only when nothing is said and ASR does not
    // block it. greeted_face_id is set before the emit, so a re-entrant call asks no second time.
    if (d->in_interaction && d->main_face_id != -2 && d->greeted_face_id == -2
        && mainFace.type() >= FaceInfo::UnknownFace && !d->speaking && !d->script_with_audio
        && !(d->asr_in_process && d->settings.boolean(DialogSettings::AsrBlockGreeting))) {
        qDebug() << ">>>>> request greeting";
        d->greeted_face_id = d->main_face_id;
        emit involveMainUser(userInfo());
    }
}

bool VelkaronDialogModulePrivate::isRecognised(FaceInfo::Type type)
{
    return type == FaceInfo::GeneralBase || type == FaceInfo::TemporaryBase;
}

// Returns false when the module was destroyed during finishInteractions.
bool VelkaronDialogModule::endShortInteraction()
{
    Q_D(VelkaronDialogModule);
    d->update_interaction_timer->stop();
    d->script_started_in_interaction = false;
    // The host ends the interaction from inside, which may resume the action queue and wait
    // for a sound.
    const QPointer<VelkaronDialogModule> self(this);
    emit finishInteractions();
    return !self.isNull();
}

// Puts a face into present_users, keyed by track id, reusing or looking up its record. A later
// face with the same track id replaces an earlier one.
void VelkaronDialogModulePrivate::takeFace(const FaceInfo &face)
{
    qDebug() << ">>>>> face:" << int(face.type()) << face.idTrack() << face.id();
    const UserData previous = prev_present_users.value(face.idTrack());
    const FaceInfo::Type previousType = previous.info().type();

    // A lost face adds no record. If it was known, its last visit is written.
    if (face.type() == FaceInfo::NoFace) {
        if (previous.isEmpty())
            return;
        qDebug() << ">>>>> face lost:" << previous;
        if (isRecognised(previousType))
            writeLastVisit(previous.info().id());
        return;
    }

    UserData record;
    // A recognised face that is now unknown keeps an empty record, so its name is dropped.
    if (isRecognised(previousType) && face.type() == FaceInfo::UnknownFace) {
        qDebug() << ">>>>> face removed";
    } else if (previousType == FaceInfo::UnknownFace || prev_present_users.isEmpty()
        || face.id() != previous.info().id()) {
        // A lookup is made when the face was unknown before, nobody was present before, or the
        // face id changed.
        record = lookUpFace(face);
    } else if (!previous.isEmpty()) {
        qDebug() << ">>>>> founded in previous map";
        record = previous;
    }

    record.setInfo(face);
    // main_user is the record whose face id matches main_face_id. It stays empty when none does.
    if (face.id() == main_face_id)
        main_user = record;
    present_users.insert(face.idTrack(), record);
}

// Reads the face's record. A face in the temporary base with no record gets a new one, which is
// added to the database.
UserData VelkaronDialogModulePrivate::lookUpFace(const FaceInfo &face)
{
    qDebug() << ">>>>> request from db";
    UserData record;
    bool found = false;
    if (users_database)
        found = users_database->getUser(face.id(), record);
    else
        qWarning() << "setFaceInfo: no users database; face" << face.id() << "is not looked up";

    if (face.type() == FaceInfo::GeneralBase) {
        qInfo() << ">>>>> Recognized face in GENERAL base";
    } else if (face.type() == FaceInfo::TemporaryBase) {
        qInfo() << ">>>>> Recognized face in TEMPORARY base";
        if (!found) {
            const QDateTime now = QDateTime::currentDateTime();
            record.setAcquaintanceDate(now);
            // The last visit is set to midnight of the day before, so that it lies before today.
            record.setLastVisit(QDateTime(now.date().addDays(-1), QTime(0, 0)));
            record.setPrimaryKey(QUuid::createUuid());
            // With its face, so that the next update finds the person by face id.
            record.setInfo(face);
            if (users_database)
                users_database->addUser(record);
            // With signs on, the record gets the male or female sign as its name. Other genders
            // keep an empty name.
            if (settings.boolean(DialogSettings::UseSigns)) {
                if (face.gender() == Gender::Male)
                    record.setName(settings.text(DialogSettings::MaleSign));
                else if (face.gender() == Gender::Female)
                    record.setName(settings.text(DialogSettings::FemaleSign));
            }
        }
    }
    return record;
}

// Only users already stored are updated. An unknown id is skipped silently.
void VelkaronDialogModulePrivate::writeLastVisit(qint64 faceId)
{
    if (!users_database) {
        qWarning() << "no users database; the last visit of face" << faceId << "is not written";
        return;
    }
    UserData stored;
    if (!users_database->getUser(faceId, stored))
        return;
    stored.setLastVisit(QDateTime::currentDateTime());
    users_database->updateUser(stored);
}

// Builds the text used as the user name. Known names A and B with one other give "A, B и " plus
// the unknown sign. Two or more others give the friends sign instead. With no known names, one
// other gives that name alone, more than one give the friends sign, and none give an empty text.
QString VelkaronDialogModule::getNames(const QMap<qint64, UserData> &users) const
{
    Q_D(const VelkaronDialogModule);
    if (!d->settings.boolean(DialogSettings::UseSigns))
        return QString();
    const QString friends = d->settings.text(DialogSettings::FriendsSign);
    QStringList known;
    QStringList others;
    for (const UserData &person : users) {
        switch (person.info().type()) {
        case FaceInfo::GeneralBase:
            known << person.name();
            break;
        case FaceInfo::TemporaryBase:
            others << (person.name().isEmpty() ? d->settings.text(DialogSettings::UnknownSign)
                                               : person.name());
            break;
        case FaceInfo::UnknownFace:
            others << d->settings.text(DialogSettings::UnknownSign);
            break;
        default:
            break;
        }
    }
    if (known.isEmpty()) {
        if (others.size() > 1)
            return friends;
        return others.value(0);
    }
    QString names = known.join(QStringLiteral(", "));
    if (others.size() == 1)
        names += tr(" и ") + others.first();
    else if (others.size() > 1)
        names += tr(" и ") + friends;
    return names;
}

// -2 means no main face. greeted_face_id takes the old main face, so setFaceInfo allows a greeting
// only after a change from -2. For example, -2 then 5 allows one, but 5 then 7 does not.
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
    // Under general_lock, losing the main face starts the unlock timer, and regaining it stops the
    // timer.
    if (d->general_lock)
        d->startTimer(
            d->unlock_general_timer, d->settings.seconds(DialogSettings::TimeoutGeneralUnlock));
}

void VelkaronDialogModule::setPeoplePresence(bool state)
{
    Q_D(VelkaronDialogModule);
    velkaron::addLog(QStringLiteral(">>>>> People presence: %1").arg(logFlag(state)));
    d->people_presence = state;
}

void VelkaronDialogModule::setASRProcess(const bool &state)
{
    Q_D(VelkaronDialogModule);
    d->asr_in_process = state;
    // The LED changes only on a change of state: listening when ASR starts, heard when it ends.
    if (d->listening_led_shown == state)
        return;
    d->listening_led_shown = state;
    emit signalLed(state ? d->led_listening : d->led_heard);
}

// Ends the general lock and returns face tracking to automatic.
void VelkaronDialogModule::slotUnlockGeneralByTimer()
{
    Q_D(VelkaronDialogModule);
    d->general_lock = false;
    velkaron::addLog(QStringLiteral("General is unlocked by timeout"));
    emit signalFaceTrackingAuto(true);
}

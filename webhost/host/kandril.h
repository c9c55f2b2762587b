#pragma once

#include "kandril_export.h"
#include "message.h"
#include <qtappframe/retdata.h>
#include <qtappframe/robotstates.h>
#include <qtvelkaron/answer.h>
#include <qtvelkaron/faceinfo.h>
#include <qtvelkaron/facerect.h>
#include <qtvelkaron/facetrainstatus.h>
#include <qtvelkaron/replica.h>
#include <qtvelkaron/userdata.h>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class PluginInterface;
class VelkaronDialogModule;

namespace kandril {

class KandrilPrivate;
class MessageHandler;
class MessageQueueBrocker;

/*
 * The widget a host shows for a web application: an embedded browser whose page has a web
 * channel with the bridge object "_velkaron_internal" (KandrilProxy), and the broker through
 * which the page, the host and the topic handlers exchange messages.
 *
 * Nothing is subscribed at first: until defaultHandlers() (or the host) adds handlers and
 * the forwarder (KandrilMessageHandler), the page's messages and the host's events are
 * dropped. The widget owns the broker, and with it every subscribed handler, the replica
 * context and the page question handlers.
 *
 * The widget may be deleted while a handler runs, waiting in a local event loop (a host
 * handler's, the dialogue module's wait for a sound): the broker then calls no further handler,
 * what is published on it reaches nobody, and it goes, with the handlers and the replica
 * context, once the outermost dispatch has returned.
 *
 * The host passes robot events on through the event methods, on the GUI thread: each
 * publishes one message with a fresh id on its topic (faceInfo two), which the forwarder
 * sends to the page. Enumerations travel as their numbers.
 *
 * The host prepares the browser engine before the application object
 * (Qt::AA_ShareOpenGLContexts, QtWebEngine::initialize()).
 */
class KANDRIL_EXPORT Kandril : public QWidget
{
    Q_OBJECT

public:
    explicit Kandril(QWidget *parent = nullptr);
    ~Kandril() override;

    // Clears the visited links and the HTTP cache of the page's profile, then opens the URL
    // (parsed tolerantly) a moment later: a load that follows the cache clearing at once may
    // never finish. From now on the bridge serves documents of this URL's origin only, and an
    // application from a file: URL reaches no file outside its page's folder. The second and
    // third arguments are not used.
    void load(const QString &url, const QString & = QString(), bool = false);

    MessageQueueBrocker *brocker() const;
    // Subscribes on the broker, which takes ownership of the handler.
    void registerEventHandler(const QString &topic, MessageHandler *handler);
    void registerEventHandler(const QString &topic, std::function<void(Message)> function);

    /*
     * (Re)builds the handler set: deletes every handler subscribed so far (the host's own
     * too), clears the replica context, installs a new page question handler in the dialogue
     * module, creates the topic handlers and the forwarder. The replica context is made by
     * the first call and keeps that call's plugin while it lives; once it is destroyed, the
     * next call's. Neither pointer is owned; with either null nothing changes but a warning.
     * Safe from inside a handler.
     */
    void defaultHandlers(PluginInterface *plugin, VelkaronDialogModule *dialogModule);
    // The statistics handler's period ("year", "month", "week", else a folder a day), taken
    // by the next defaultHandlers().
    void setStatisticPeriodicity(const QString &periodicity);

    // Robot events for the page.
    void lostUser();
    // Then removes the page's macro values of the replica from the macros replacer.
    void robotReplicFinish();
    void updateSettings();
    // The map is the message's attributes, unchanged.
    void customEvent(const QVariantMap &attributes);
    void scriptEnd();
    void infoWaveStart();
    void infoWaveFinish();
    // The visitor's form with "user_id": the message's own "id" hides the visitor's.
    void hasUser(const UserData &user);
    void userSaid(const QString &text, bool isFinish);
    void robotReplicStart(const QString &text);
    void userAction(const QStringList &meta);
    void applicationFinish(
        const QString &name, const RetData::FinishStatus &status, const QVariant &data);
    void driveMode(const DriveMode &mode);
    void driveStatus(const MovementStatus &status);
    void driveChargerStatus(const ChargerMovementStatus &status);
    // Only the training step.
    void faceAddStatus(const FaceTrainStatus &status);
    void faceGeneral(const qint64 &id);
    void sipStatus(const SipStatus &status, const QString &info);
    void sipDtmf(const QString &value);
    // Null replicas and answers are refused with a warning.
    void greeting(const ReplicaPtr &replica);
    void extraReplica(const ReplicaPtr &replica);
    void operatorControl(const bool &status);
    void joySpeech(const bool &status);
    // Sent as decimal text.
    void operatorResponse(const uchar &response);
    void pageHidden(const bool &close);
    // For the touch handler in this process, never for the page.
    void faceRect(const QVector<FaceRectPtr> &faces);
    void answerResult(const AnswerPtr &answer);
    // The vector as given to the touch handler in this process, then the page's face list,
    // where null entries are left out.
    void faceInfo(const QVector<FaceInfoPtr> &faces);

protected:
    // Qt's event handler of the same name stays reachable.
    using QWidget::customEvent;

    Kandril(KandrilPrivate &dd, QWidget *parent);

    std::unique_ptr<KandrilPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(Kandril)
};

} // namespace kandril

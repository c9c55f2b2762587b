#pragma once

// Private implementation of SIPMaster; not part of the library's API.

#include "sipmaster.h"
#include "sipworker.h"

#include <QList>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QUuid>

class SIPMasterPrivate
{
public:
    // One queued hidden call.
    struct HiddenCallObject
    {
        QUuid id;
        QString number;
        QString file;
        int maxTries = 0;
    };

    // How long the master waits before it gives an attempt up: for a started client to
    // register ("successful."), and for the speech tool to write a text's file; and how long
    // a client told to quit at the registration deadline may take before it is killed. Tests
    // shorten them; the robot uses the defaults.
    struct Deadlines
    {
        int registrationMs = 20000;
        int renderingMs = 60000;
        int quitGraceMs = 3000;
    };

    SIPMasterPrivate();
    explicit SIPMasterPrivate(const Deadlines &deadlines);
    virtual ~SIPMasterPrivate();

    bool _q_createFileFromText(QString &fileName, QString text);
    bool _q_checkQueue();

    void enqueue(const HiddenCallObject &call);
    bool headIsActive() const;
    // Whether the head's file exists; a missing file makes the head undeliverable.
    bool headFileExists();
    bool reportResults(const QList<QPair<QUuid, bool>> &results);
    void renderingFinished(QProcess *renderer, const QString &file, bool succeeded);
    void renderingExpired(QProcess *renderer, const QString &file);
    // Kills a renderer without a report; the caller owns it afterwards.
    void stopRenderer(QProcess *renderer);
    void stopRenderers();

    // Reactions to the worker, in the master's thread.
    void onCallState(const CallState &state);
    void onCardsFound();
    void onCardsError();
    void onClientLost(bool failedToStart);
    void onRegistrationExpired();
    void onQuitGraceExpired();
    // The kind being prepared becomes the current one, so that the client's end closes it like
    // a call of that kind.
    void adoptPending();

    // A local event loop of the given length; false when the master was destroyed meanwhile,
    // and then the caller must not touch anything of it.
    bool pause(int ms);

    // Posts a worker operation to the worker's thread; the master never waits for it.
    template<typename Result, typename... Parameters, typename... Values>
    void post(Result (SIPWorker::*operation)(Parameters...), Values... values)
    {
        QMetaObject::invokeMethod(
            worker, [w = worker, operation, values...] { (w->*operation)(values...); },
            Qt::QueuedConnection);
    }
    // Starts the client and asks for its sound cards once it has registered.
    void startClient();
    void stopAwaitingRegistration();

    std::unique_ptr<QThread> thread;
    SIPWorker *worker = nullptr;
    QList<HiddenCallObject> queue;
    int current = 0;
    int pending = 0;
    QString number;
    int tries = 0;
    bool delivered = false;
    bool startRequested = false;
    SIPMaster *q_ptr = nullptr;

    // The id of the queued call that the running client serves; a call dropped meanwhile no
    // longer matches the head.
    QUuid activeId;
    // The head's file was missing when it was due: the call cannot count as delivered.
    bool playFailed = false;
    // Text calls whose file is being rendered, and their renderers.
    QList<HiddenCallObject> rendering;
    QList<QProcess *> renderers;

    const Deadlines deadlines;
    // Runs from the client's start until it registers.
    QTimer registrationTimer;
    // Runs from the quit sent at the registration deadline until the client ends.
    QTimer quitGraceTimer;

    Q_DECLARE_PUBLIC(SIPMaster)
};

/*
 * Drives a console SIP client through a SIPWorker in a thread of its own, serving one live
 * (public) call at a time and a queue of hidden calls that each play a sound file to a number.
 * Requests post commands to the worker; the client's replies come back queued as CallState values
 * to onCallState, which walks each attempt through start, registration, sound-card setup,
 * dialling, playing and quitting. current holds the kind of call the running client serves and
 * pending the kind the next attempt is prepared for. Texts are first rendered to WAV files by an
 * external speech tool, and their calls join the queue only once the file is written. Results of
 * hidden calls reach the host through signalHiddenCallResult.
 */
#include "sipmaster.h"
#include "sipmaster_p.h"

#include "siplogging_p.h"
#include "sipworker.h"
#include "sipworker_p.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {

// Run under wine with the voice below to write a text as a WAV file; _q_createFileFromText builds
// the arguments.
const QString speechTool = QStringLiteral("/opt/velkaron/share/velkaron_tts_sapi/sapi/balcon.exe");
const QString speechVoice = QStringLiteral("IVONA 2 Maxim OEM");

// Waits before acting on a client reply: long after errors, connection and termination, short
// between sound-card steps.
constexpr int longPauseMs = 1000;
constexpr int shortPauseMs = 100;
// Bounds on the speech tool starting and, once killed, exiting; rendering itself is bounded by
// deadlines.renderingMs.
constexpr int rendererStartTimeoutMs = 5000;
constexpr int rendererStopTimeoutMs = 1000;

// The kind of call a client attempt serves, kept in current and pending: Hidden plays a queued
// file, Public comes from callToNumber.
enum CallKind : int { None = 0, Hidden = 1, Public = 2 };

} // namespace

// Uses the default Deadlines; the other constructor takes the deadlines given to it.
SIPMasterPrivate::SIPMasterPrivate()
    : SIPMasterPrivate(Deadlines())
{ }

SIPMasterPrivate::SIPMasterPrivate(const Deadlines &deadlines)
    : thread(new QThread)
    , worker(new SIPWorker)
    , deadlines(deadlines)
{
    // Living in the thread, the worker runs its queued calls and timers there, in the order
    // posted.
    worker->moveToThread(thread.get());
    // The worker, its client and its timer are released in their own thread when it ends.
    QObject::connect(thread.get(), &QThread::finished, worker, &QObject::deleteLater);
}

SIPMasterPrivate::~SIPMasterPrivate()
{
    stopRenderers();
    // Quitting a running thread lets the finished connection delete the worker in that thread;
    // wait() blocks until the thread has ended.
    if (thread->isRunning()) {
        thread->quit();
        thread->wait();
    } else {
        delete worker;
    }
    worker = nullptr;
}

// Claims the next client attempt for the hidden queue: true only when calls wait and no attempt is
// pending, which then becomes Hidden; with an empty queue it answers false and sets pending to
// None.
bool SIPMasterPrivate::_q_checkQueue()
{
    if (queue.isEmpty()) {
        pending = None;
        return false;
    }
    if (pending != None)
        return false;
    pending = Hidden;
    return true;
}

// Starts the speech tool writing `text` to fileName, which is made absolute in place, and returns
// whether the tool started; the outcome arrives later through renderingFinished or
// renderingExpired.
bool SIPMasterPrivate::_q_createFileFromText(QString &fileName, QString text)
{
    Q_Q(SIPMaster);
    const QString folder = SIPWorkerPrivate::soundFolder();
    // mkdir makes only the last level; if the folder still cannot be made, the tool writes no file
    // and the call is reported as not delivered.
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
    // Relative names are joined to the folder by plain concatenation, with no separator added.
    if (!fileName.startsWith(QLatin1Char('/')))
        fileName.prepend(folder);

    // The renderer is watched: the call is queued only once its file has been written.
    auto *renderer = new QProcess(q);
    renderer->setProgram(QStringLiteral("wine"));
    renderer->setArguments({speechTool, QStringLiteral("-n"), speechVoice, QStringLiteral("-w"),
        fileName, QStringLiteral("-t"), text});
    // No input and no captured output: only the tool's exit code and the file it leaves are
    // judged.
    renderer->setStandardInputFile(QProcess::nullDevice());
    renderer->setStandardOutputFile(QProcess::nullDevice());
    renderer->setStandardErrorFile(QProcess::nullDevice());
    renderer->start(QIODevice::ReadOnly);
    // A tool that never starts gets no callbacks, so the caller returns a null id rather than
    // leaving a call waiting.
    if (!renderer->waitForStarted(rendererStartTimeoutMs)) {
        qCDebug(sip) << "speech tool did not start" << renderer->errorString();
        delete renderer;
        return false;
    }
    // A copy for the lambdas, since fileName is the caller's reference.
    const QString file = fileName;
    // With q as context the handler goes with the master, and stopRenderer disconnects it before
    // killing; the deadline timer below has renderer as context, so deleting the tool cancels it.
    QObject::connect(renderer, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), q,
        [this, renderer, file](int exitCode, QProcess::ExitStatus status) {
            renderingFinished(renderer, file, status == QProcess::NormalExit && exitCode == 0);
        });
    // A hung speech tool would keep its call waiting for good.
    QTimer::singleShot(deadlines.renderingMs, Qt::PreciseTimer, renderer,
        [this, renderer, file] { renderingExpired(renderer, file); });
    // renderers lists tools still running: renderingExpired ignores any that left it, and
    // stopRenderers kills those remaining.
    renderers.append(renderer);
    return true;
}

// Ends one rendering: forgets the tool, judges the file, and moves the matching call from
// rendering into the queue, or reports it as not delivered.
void SIPMasterPrivate::renderingFinished(QProcess *renderer, const QString &file, bool succeeded)
{
    Q_Q(SIPMaster);
    renderers.removeOne(renderer);
    // Deleted later, because this runs from the tool's own finished signal or from its timer.
    renderer->deleteLater();

    const QFileInfo written(file);
    // Example: exit code 0 with an empty file still counts as a failure and the file is removed.
    succeeded = succeeded && written.isFile() && written.size() > 0;
    // What a failed or stopped tool wrote is no message.
    if (!succeeded)
        QFile::remove(file);
    // Calls are matched by file name, which the call id in it keeps apart from every other call's.
    for (int i = 0; i < rendering.size(); ++i) {
        if (rendering.at(i).file != file)
            continue;
        const HiddenCallObject call = rendering.takeAt(i);
        if (succeeded) {
            enqueue(call);
        } else {
            qCDebug(sip) << "ERROR CREATING FILE" << file;
            emit q->signalHiddenCallResult(call.id, false);
        }
        // One call per file, so the search stops at the first match.
        return;
    }
}

// A tool's deadline: the renderers check covers a timer firing between the tool's finish and its
// deferred deletion, so only a hung tool is killed and failed.
void SIPMasterPrivate::renderingExpired(QProcess *renderer, const QString &file)
{
    if (!renderers.contains(renderer))
        return;
    qCDebug(sip) << "speech tool did not finish within" << deadlines.renderingMs << "ms";
    // stopRenderer detaches the finished handler first, so the failure is handled once, here.
    stopRenderer(renderer);
    renderingFinished(renderer, file, false);
}

// Detaches the tool from the master before killing it, so its finished signal no longer reaches
// renderingFinished, then waits up to rendererStopTimeoutMs for it to exit.
void SIPMasterPrivate::stopRenderer(QProcess *renderer)
{
    Q_Q(SIPMaster);
    QObject::disconnect(renderer, nullptr, q, nullptr);
    renderer->kill();
    renderer->waitForFinished(rendererStopTimeoutMs);
}

// Kills and deletes every running tool at once; their calls stay in rendering, for clearQueue to
// report or for the destructor to drop.
void SIPMasterPrivate::stopRenderers()
{
    for (QProcess *renderer : qAsConst(renderers)) {
        stopRenderer(renderer);
        delete renderer;
    }
    renderers.clear();
}

// Appends a hidden call and starts a client at once when none serves a call and no attempt is
// pending; otherwise the call waits for a Terminating to claim the next attempt.
void SIPMasterPrivate::enqueue(const HiddenCallObject &call)
{
    queue.append(call);
    if (current == None && _q_checkQueue()) {
        qCDebug(sip) << "IMMIDIATLY HIDDEN CALL";
        startClient();
    } else {
        qCDebug(sip) << "NO IMMIDIATLY HIDDEN CALL";
    }
}

// True when the queue's head is the call the running client was started for; after clearQueue or
// the head's removal it is false, so late replies touch no other call.
bool SIPMasterPrivate::headIsActive() const
{
    return !queue.isEmpty() && !activeId.isNull() && queue.first().id == activeId;
}

// Uses the same path rule as rendering; a missing file marks the play failed so Terminating
// reports the call as not delivered. Callers make sure the queue is not empty.
bool SIPMasterPrivate::headFileExists()
{
    const QString &file = queue.first().file;
    const QString path
        = file.startsWith(QLatin1Char('/')) ? file : SIPWorkerPrivate::soundFolder() + file;
    if (QFileInfo(path).isFile())
        return true;
    qCDebug(sip) << "FILE NOT FOUND" << file;
    playFailed = true;
    return false;
}

// Emits each result in order and stops once a receiver has destroyed the master, returning false
// so the caller touches no member afterwards.
bool SIPMasterPrivate::reportResults(const QList<QPair<QUuid, bool>> &results)
{
    Q_Q(SIPMaster);
    QPointer<SIPMaster> alive(q);
    for (const auto &result : results) {
        emit q->signalHiddenCallResult(result.first, result.second);
        if (!alive)
            return false;
    }
    return true;
}

// Waits ms milliseconds in a local event loop, during which the worker's replies and the master's
// own slots run, so state read before may have changed; false when the master was destroyed
// meanwhile, and callers then return at once.
bool SIPMasterPrivate::pause(int ms)
{
    QPointer<SIPMaster> alive(q_ptr);
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // Signals queued before the reaction that pauses must be served during the pause too; an
    // event dispatcher may otherwise wait for a new post before it delivers them.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
    loop.exec();
    return !alive.isNull();
}

// Starts one client attempt: the worker starts the program and the registration deadline begins,
// ended by the reply Successful or by onRegistrationExpired.
void SIPMasterPrivate::startClient()
{
    post(&SIPWorker::startSip);
    startRequested = true;
    registrationTimer.start(deadlines.registrationMs);
}

// Called on registration, termination, a lost client and the deadline itself, so the deadline
// never fires for an attempt that already answered.
void SIPMasterPrivate::stopAwaitingRegistration()
{
    startRequested = false;
    registrationTimer.stop();
    // Also reached when the client has ended: a later client is not the one to kill.
    quitGraceTimer.stop();
}

// Reacts to one reply of the client: a public caller sees each reply first, then the state moves
// the attempt on. Branches that pause return at once if the master dies meanwhile.
void SIPMasterPrivate::onCallState(const CallState &state)
{
    Q_Q(SIPMaster);
    QPointer<SIPMaster> alive(q);
    if (current == Public) {
        emit q->signalPublicCallState(state);
        if (!alive)
            return;
    }

    switch (state) {
    // No action beyond the public report above.
    case CallState::UserBusy:
    case CallState::EarlyMedia:
        break;
    // After a pause, a failed hidden call is redialled while tries is below maxTries, then the
    // client quits; any other kind quits at once. Example: maxTries 3 allows three redials after
    // the first dial.
    case CallState::Error:
        if (!pause(longPauseMs))
            return;
        if (current != Hidden) {
            post(&SIPWorker::killSip);
        } else if (headIsActive()) {
            const HiddenCallObject &head = queue.first();
            if (tries < head.maxTries) {
                ++tries;
                post(&SIPWorker::callStart, head.number);
            } else {
                qCDebug(sip) << "TRY TO CALL FAILED" << head.id;
                post(&SIPWorker::killSip);
            }
        }
        break;
    case CallState::Connected:
        if (!pause(longPauseMs))
            return;
        // A hidden call's message goes into the hidden call only, never into a public one.
        if (current == Hidden && headIsActive()) {
            // A missing file hangs up instead of playing, and headFileExists has already marked
            // the call failed.
            if (headFileExists())
                post(&SIPWorker::playStart, queue.first().file);
            else
                post(&SIPWorker::callStop);
        }
        break;
    // Every call end quits the client; a hidden call counts as delivered here, and its result is
    // settled at Terminating.
    case CallState::Ended:
        post(&SIPWorker::killSip);
        // A hidden call ended to make way for a public one is not delivered: it runs again.
        if (current == Hidden && pending != Public)
            delivered = true;
        break;
    // Only the first registration after startClient asks for sound cards; a repeated or late one
    // is ignored.
    case CallState::Successful:
        if (startRequested) {
            stopAwaitingRegistration();
            post(&SIPWorker::requestSoundcards);
        }
        break;
    // The client has quit: the finished hidden call leaves the queue and is reported, then after a
    // pause the next attempt is claimed. Example: Ended after playing a found file reports true; a
    // call that never connected reports false.
    case CallState::Terminating: {
        stopAwaitingRegistration();
        // A hidden call preempted by a public one is neither removed nor reported; it runs again
        // after the public call.
        if (current == Hidden && pending != Public) {
            const bool result = delivered && !playFailed;
            // Read before the fields below are reset, since headIsActive compares with activeId.
            const bool report = headIsActive();
            tries = 0;
            delivered = false;
            playFailed = false;
            activeId = QUuid();
            if (report) {
                const HiddenCallObject head = queue.takeFirst();
                qCDebug(sip) << "DELETE QUEUE ELEMENT" << head.id;
                if (!reportResults({{head.id, result}}))
                    return;
            }
        }
        if (!pause(longPauseMs))
            return;
        // The claim is only logged: a client is started whenever anything is pending, hidden or
        // public.
        const bool claimed = _q_checkQueue();
        qCDebug(sip) << "checkQueue" << (claimed ? "true" : "false");
        // current is cleared only after the pause, so requests made during it still see a busy
        // master.
        current = None;
        if (pending != None)
            startClient();
        break;
    }
    // The client is ready in files mode: this attempt becomes the current hidden call and the head
    // is dialled, unless a public call came first or nothing is left to play.
    case CallState::UsingWavFiles:
        current = Hidden;
        if (pending == Public) {
            // A public call was asked for while this client was prepared for a hidden one:
            // it gives way before dialling, and the hidden call stays first in the queue.
            post(&SIPWorker::killSip);
            break;
        }
        pending = None;
        if (queue.isEmpty()) {
            // The calls it was started for were dropped meanwhile: an idle client in files mode
            // would hold the master as busy for good.
            post(&SIPWorker::killSip);
        } else {
            // activeId ties later replies to this call; clearQueue or a new head makes them miss.
            activeId = queue.first().id;
            if (headFileExists())
                post(&SIPWorker::callStart, queue.first().number);
            else
                post(&SIPWorker::killSip);
        }
        break;
    case CallState::AuthenticationFail:
        qCDebug(sip) << "ERROR SIP CONFIGURATION: AUTENTIFICATION_FAIL";
        break;
    case CallState::CorePanic:
        qCDebug(sip) << "ERROR SIP CONFIGURATION: CORE_PANIC";
        post(&SIPWorker::killSip);
        break;
    // Another client holds the line: every waiting call is dropped and reported, and this client
    // is told to stop.
    case CallState::AnotherSipActive:
        qCDebug(sip) << "ERROR SIP CONFIGURATION: ANOTHER_SIP_ACTIVE";
        q->clearQueue();
        break;
    case CallState::NoActiveCalls:
        post(&SIPWorker::killSip);
        break;
    }
}

// Sound cards are set: a hidden attempt calls useDynamics(false) and enableFiles, whose
// UsingWavFiles reply dials; a public one calls useDynamics(true) and dials through callToNumber.
void SIPMasterPrivate::onCardsFound()
{
    Q_Q(SIPMaster);
    qCDebug(sip) << "signalSoundcardsSetted" << pending;
    if (pending == Hidden) {
        post(&SIPWorker::useDynamics, false);
        if (!pause(shortPauseMs))
            return;
        post(&SIPWorker::enableFiles);
    } else if (pending == Public) {
        post(&SIPWorker::useDynamics, true);
        if (!pause(shortPauseMs))
            return;
        // With current None and pending Public, callToNumber makes the call current, leaves
        // pending Hidden if calls wait, and dials.
        q->callToNumber(number);
    }
}

// Fails before dialling: adopting the attempt lets its Terminating settle it like any call of its
// kind.
void SIPMasterPrivate::onCardsError()
{
    qCDebug(sip) << "signalSoundcardsError";
    adoptPending();
    post(&SIPWorker::killSip);
}

void SIPMasterPrivate::onRegistrationExpired()
{
    if (!startRequested)
        return;
    qCDebug(sip) << "client did not register within" << deadlines.registrationMs << "ms";
    // A late "successful." must not ask for the cards of a client that is quitting.
    stopAwaitingRegistration();
    adoptPending();
    post(&SIPWorker::killSip);
    // A client deaf to "quit" would hold the attempt open for good.
    quitGraceTimer.start(deadlines.quitGraceMs);
}

// The kill is queued to the worker's thread, where the client lives.
void SIPMasterPrivate::onQuitGraceExpired()
{
    qCDebug(sip) << "client did not quit within" << deadlines.quitGraceMs << "ms: killed";
    // Its loss ends the attempt like that of any client lost without a word.
    QMetaObject::invokeMethod(
        worker, [w = worker] { SIPWorkerPrivate::get(w)->killClient(); }, Qt::QueuedConnection);
}

// Makes the attempt being prepared the current one, with its head as activeId, so a failure before
// its first call still gets the Terminating handling of its kind; does nothing when a call is
// current or nothing is pending.
void SIPMasterPrivate::adoptPending()
{
    if (current != None || pending == None)
        return;
    current = pending;
    pending = None;
    if (current == Hidden && !queue.isEmpty())
        activeId = queue.first().id;
}

void SIPMasterPrivate::onClientLost(bool failedToStart)
{
    Q_Q(SIPMaster);
    qCDebug(sip) << "client lost" << (failedToStart ? "before it started" : "without a word");
    // The attempt being prepared ends like a call of its kind.
    adoptPending();
    if (!failedToStart) {
        onCallState(CallState::Terminating);
        return;
    }

    // A client that cannot start is not started again for the calls waiting now: each is
    // reported as not delivered and the master returns to rest.
    QPointer<SIPMaster> alive(q);
    // Saved before current is reset, so a public caller still hears Terminating.
    const int kind = current;
    QList<QPair<QUuid, bool>> results;
    // Results are collected and all state reset before any signal, so receivers that queue new
    // calls meet a master at rest.
    for (const HiddenCallObject &call : qAsConst(queue))
        results.append({call.id, false});
    queue.clear();
    current = None;
    pending = None;
    stopAwaitingRegistration();
    tries = 0;
    delivered = false;
    playFailed = false;
    activeId = QUuid();
    if (kind == Public) {
        emit q->signalPublicCallState(CallState::Terminating);
        if (!alive)
            return;
    }
    reportResults(results);
}

SIPMaster::SIPMaster(QObject *parent)
    : SIPMaster(*new SIPMasterPrivate, parent)
{ }

SIPMaster::SIPMaster(SIPMasterPrivate &dd, QObject *parent)
    : QObject(parent)
    , d_ptr(&dd)
{
    Q_D(SIPMaster);
    d->q_ptr = this;
    // Replies are queued connections, so none is handled before this constructor returns.
    d->thread->start(QThread::InheritPriority);

    // Every worker signal is queued, so the worker's replies are handled in the master's thread.
    connect(
        d->worker, &SIPWorker::signalCallState, this,
        [d](const CallState &state) { d->onCallState(state); }, Qt::QueuedConnection);
    connect(d->worker, &SIPWorker::signalTone, this, &SIPMaster::signalTone, Qt::QueuedConnection);
    connect(
        d->worker, &SIPWorker::signalSoundcardsSetted, this, [d] { d->onCardsFound(); },
        Qt::QueuedConnection);
    connect(
        d->worker, &SIPWorker::signalSoundcardsError, this, [d] { d->onCardsError(); },
        Qt::QueuedConnection);
    connect(
        d->worker, &SIPWorker::signalClientLost, this,
        [d](const bool &failedToStart) { d->onClientLost(failedToStart); }, Qt::QueuedConnection);

    d->registrationTimer.setSingleShot(true);
    // A coarse timer may fire a second early on the robot's deadline.
    d->registrationTimer.setTimerType(Qt::PreciseTimer);
    connect(&d->registrationTimer, &QTimer::timeout, this, [d] { d->onRegistrationExpired(); });
    d->quitGraceTimer.setSingleShot(true);
    d->quitGraceTimer.setTimerType(Qt::PreciseTimer);
    connect(&d->quitGraceTimer, &QTimer::timeout, this, [d] { d->onQuitGraceExpired(); });
}

// Reports every waiting and rendering call and stops the client before the private part goes.
SIPMaster::~SIPMaster()
{
    clearQueue();
}

// Starts a public call or takes over the attempt being prepared; false when the number is refused
// or a public call is already current.
bool SIPMaster::callToNumber(const QString &number)
{
    Q_D(SIPMaster);
    if (!SIPWorkerPrivate::isCommandSafe(number)) {
        qCDebug(sip) << "callToNumber refused: control character in" << number;
        return false;
    }
    d->number = number;
    switch (d->current) {
    case None:
        if (d->pending == Hidden) {
            // The client being prepared for a hidden call takes the public call instead; the
            // hidden call follows it.
            d->pending = Public;
        } else if (d->pending == Public) {
            // Reached from onCardsFound: the client prepared for this call is ready, so it becomes
            // current and dials, and waiting hidden calls claim the attempt after it.
            d->current = Public;
            d->pending = d->queue.isEmpty() ? None : Hidden;
            d->post(&SIPWorker::callStart, number);
        } else {
            d->pending = Public;
            d->startClient();
        }
        return true;
    // The running hidden call is hung up; its Terminating, seeing pending Public, keeps it queued
    // and starts the public attempt.
    case Hidden:
        d->pending = Public;
        d->post(&SIPWorker::callStop);
        return true;
    // Refused while a public call is current.
    default:
        d->number.clear();
        return false;
    }
}

// Hangs up only a public call; hidden calls end through clearQueue.
void SIPMaster::stopCall()
{
    Q_D(SIPMaster);
    if (d->current == Public)
        d->post(&SIPWorker::callStop);
}

// Drops every waiting and rendering call and reports each one: the call in progress counts as
// delivered only if it ended after playing a found file, all others as not delivered. Then the
// client is stopped.
void SIPMaster::clearQueue()
{
    Q_D(SIPMaster);
    qCDebug(sip) << "clearQueue";
    QList<QPair<QUuid, bool>> results;
    for (const SIPMasterPrivate::HiddenCallObject &call : qAsConst(d->queue)) {
        const bool inProgress = d->current == Hidden && call.id == d->activeId;
        results.append({call.id, inProgress && d->delivered && !d->playFailed});
    }
    // Tools are stopped before their files are removed, so none writes after the removal.
    d->stopRenderers();
    for (const SIPMasterPrivate::HiddenCallObject &call : qAsConst(d->rendering)) {
        results.append({call.id, false});
        // Whatever its stopped speech tool wrote is no message.
        QFile::remove(call.file);
    }
    d->queue.clear();
    d->rendering.clear();
    d->activeId = QUuid();
    // A serving client hangs up, and its Terminating finds no head to report, so nothing is
    // reported twice; an idle or preparing client is told to quit.
    if (d->current != None)
        d->post(&SIPWorker::callStop);
    else
        d->post(&SIPWorker::killSip);
    d->reportResults(results);
}

// Queues a hidden call for an existing file and returns its id, or a null id when refused; `tries`
// becomes maxTries, the redials allowed after Error, and the result arrives through
// signalHiddenCallResult.
QUuid SIPMaster::playFileToNumber(const QString &file, const QString &number, const int &tries)
{
    Q_D(SIPMaster);
    if (!SIPWorkerPrivate::isCommandSafe(file) || !SIPWorkerPrivate::isCommandSafe(number)) {
        qCDebug(sip) << "playFileToNumber refused: control character in" << file << number;
        return QUuid();
    }
    const SIPMasterPrivate::HiddenCallObject call {QUuid::createUuid(), number, file, tries};
    d->enqueue(call);
    return call.id;
}

// Like playFileToNumber, but the file is rendered first: the call waits in rendering and joins the
// queue only once its file exists; a null id means nothing was started.
QUuid SIPMaster::playTextToNumber(const QString &text, const QString &number, const int &tries)
{
    Q_D(SIPMaster);
    if (!SIPWorkerPrivate::isCommandSafe(number)) {
        qCDebug(sip) << "playTextToNumber refused: control character in" << number;
        return QUuid();
    }
    SIPMasterPrivate::HiddenCallObject call {QUuid::createUuid(), number, QString(), tries};
    // The call's id keeps two texts of one second apart.
    QString fileName
        = QStringLiteral("text_%1.wav")
              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"))
                  + QLatin1Char('_') + call.id.toString(QUuid::WithoutBraces));
    // Example: a relative name of the form text_<time>_<id>.wav comes back with the sound folder
    // in front.
    if (!d->_q_createFileFromText(fileName, text)) {
        qCDebug(sip) << "ERROR CREATING FILE" << text;
        return QUuid();
    }
    call.file = fileName;
    d->rendering.append(call);
    return call.id;
}

#include "moc_sipmaster.cpp"

#pragma once

#include "callstate.h"
#include "velkaron_export.h"

#include <QObject>
#include <QString>

#include <memory>

class SIPWorkerPrivate;

/*
 * Driver of the console SIP client "linphonec", run as a child process. Operations become
 * console commands (one line ending in CR LF each); the client's output is read line by line
 * and turned into call events, DTMF digits and the numbers of the two sound cards.
 *
 * The worker lives in the thread of its SIPMaster, which posts every operation there; its
 * signals reach the master queued. Numbers and file paths holding a control character are
 * refused, so that nothing a caller passes can add a console command of its own.
 */
class VELKARON_EXPORT SIPWorker : public QObject
{
    Q_OBJECT

public:
    SIPWorker();
    ~SIPWorker() override;

public slots:
    // Starts the client; no effect while it runs.
    void startSip();
    // "quit", while the client runs.
    void killSip();
    // "call <number>", while the client runs.
    void callStart(QString number);
    // "terminate".
    void callStop();
    // "play <file>", while the client runs; a relative file lies in the "sip" folder of the
    // music folder.
    void playStart(QString file);
    // "soundcard use files" (the client plays and records wav files), while the client runs.
    void enableFiles();
    // Selects the public card (true) or the hidden card (false); false when that card has not
    // been found.
    bool useDynamics(const bool &dynamics);
    // Asks the client for its sound cards; the answer is signalSoundcardsSetted, or
    // signalSoundcardsError after 10 seconds.
    void requestSoundcards();

signals:
    // One per reply phrase, in the order in which the client printed them.
    void signalCallState(const CallState &state);
    // A DTMF digit 0 to 9 from the far end.
    void signalTone(const int &tone);
    // Both sound cards are known after a request.
    void signalSoundcardsSetted();
    // A sound-card request reached its deadline unresolved.
    void signalSoundcardsError();
    // The client failed to start (true) or ended without its last word "Terminating" (false).
    void signalClientLost(const bool &failedToStart);

protected:
    explicit SIPWorker(SIPWorkerPrivate &dd);

    std::unique_ptr<SIPWorkerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(SIPWorker)
    Q_DISABLE_COPY(SIPWorker)
    Q_PRIVATE_SLOT(d_func(), void _q_readCon())
};

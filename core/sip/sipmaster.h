#pragma once

#include "callstate.h"
#include "velkaron_export.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>

class SIPMasterPrivate;

/*
 * The robot's telephone. It places two kinds of call through the console SIP client:
 * - public calls: a live call to a number on the public sound card; every call event of the
 *   client is reported to the host while the call is current;
 * - hidden calls: automated calls that play a wav file into a call on the hidden sound card.
 *   They wait in a queue, are dialled again a limited number of times after an error, and each
 *   ends with exactly one signalHiddenCallResult under the id handed out when it was queued.
 *   A text can be queued too: it is rendered to a wav file by the speech tool first.
 *
 * A public call pre-empts a hidden one; the hidden call resumes after it. Every call runs in a
 * client started for it. The master runs in the thread that created it and is used from there
 * only; its driver (SIPWorker) runs in a thread of its own. Some reactions pause in local event
 * loops (1000 ms, 100 ms), so host calls and signals may be served while one waits.
 *
 * A client that has not registered 20 s after its start is told to quit (and killed when it
 * has not ended 3 s later), and a text that the speech tool has not rendered within 60 s is
 * given up, its unfinished file removed: each ends like a call whose client was lost (a
 * hidden call not delivered, a public call with its "Terminating" event).
 *
 * Numbers and files holding a control character are refused.
 */
class VELKARON_EXPORT SIPMaster : public QObject
{
    Q_OBJECT

public:
    explicit SIPMaster(QObject *parent = nullptr);
    ~SIPMaster() override;

    // Asks for a public call; false while a public call is current or for a refused number.
    bool callToNumber(const QString &number);
    // Ends the public call in progress, if any.
    void stopCall();
    // Drops every waiting hidden call (each is reported as not delivered) and ends whatever the
    // client is doing.
    void clearQueue();
    // Queues a hidden call playing a wav file (absolute, or relative to the "sip" folder of the
    // music folder) into a call to the number, dialled again at most `tries` times after an
    // error. The call's id, or a null id for a refused file or number.
    QUuid playFileToNumber(const QString &file, const QString &number, const int &tries);
    // Renders the text to a wav file in the "sip" folder of the music folder and queues it as
    // a hidden call once the file is written. The call's id, or a null id when the rendering
    // could not start or the number is refused.
    QUuid playTextToNumber(const QString &text, const QString &number, const int &tries);

signals:
    void signalPublicCallState(const CallState &state);
    void signalHiddenCallResult(const QUuid &id, const bool &delivered);
    // A DTMF digit 0 to 9 from the far end.
    void signalTone(const int &tone);

protected:
    SIPMaster(SIPMasterPrivate &dd, QObject *parent);

    std::unique_ptr<SIPMasterPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(SIPMaster)
    Q_DISABLE_COPY(SIPMaster)
    Q_PRIVATE_SLOT(d_func(), bool _q_createFileFromText(QString &fileName, QString text))
    Q_PRIVATE_SLOT(d_func(), bool _q_checkQueue())
};

#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QObject>
#include <QString>

#include <memory>

namespace kandril {

class MessageQueueBrocker;
class RecordAudioHandlerPrivate;

/*
 * "record.audio.request": the page records an audio message with "arecord" into a new WAV
 * file in the music folder's "audiomessages" (named "record_<local time
 * yyyy-MM-dd_hh:mm:ss.zzz>.wav"). "start" begins a recording of at most "timeout" seconds (20
 * when missing, negative or no number; a fraction rounded up to whole seconds; 0 records until
 * "stop"); "stop" ends the running one, also one whose recorder is still starting, waiting up
 * to 30 s for the recorder.
 *
 * Each recording started gets exactly one "record.audio.response": "file" names the file when
 * it holds more than a WAV header, else "file" is empty and "error" says why; a recorder that
 * cannot be started answers at once. A "start" during a recording is refused with a warning:
 * the running recording goes on and its reply answers both.
 *
 * The recorder is a child of the QObject base. Destroying the handler during a recording ends
 * the recorder without a reply: the broker may be deleting its handlers then.
 */
class KANDRIL_EXPORT RecordAudioHandler : public MessageHandler, public QObject
{
public:
    explicit RecordAudioHandler(MessageQueueBrocker *brocker);
    ~RecordAudioHandler() override;

    QString topic() const;
    void handle(Message message) override;

    // Replies for the latest recording, as it is now.
    void sendRecordInfo();

protected:
    explicit RecordAudioHandler(RecordAudioHandlerPrivate &dd);

    std::unique_ptr<RecordAudioHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(RecordAudioHandler)
};

} // namespace kandril

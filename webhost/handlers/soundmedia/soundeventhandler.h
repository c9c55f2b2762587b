#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QString>

#include <memory>

namespace kandril {

class MessageQueueBrocker;
class SoundEventHandlerPrivate;

/*
 * "system.sound.properties": the page reads and sets the robot's loudspeaker volume and
 * microphone level on the sound server, in percent. The commands run in this order:
 * "get_volume", "set_volume", "get_mic", "set_mic", so that a message with a get and a set
 * of one device reports the level before the change. The levels asked for are answered on
 * "system.sound.load" as {"sound": {"volume", "mic"}} (-1 for a level the server did not
 * give); a message that only sets gets no reply. Levels set are held to 0..100.
 */
class KANDRIL_EXPORT SoundEventHandler : public MessageHandler
{
public:
    explicit SoundEventHandler(MessageQueueBrocker *brocker);
    ~SoundEventHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    explicit SoundEventHandler(SoundEventHandlerPrivate &dd);

    std::unique_ptr<SoundEventHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(SoundEventHandler)
};

} // namespace kandril

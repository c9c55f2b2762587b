/*
 * Maps the four keys of a sound message onto the velkaron volume calls and collects the levels
 * read into one map. The map is published only when a get was asked. The order of the checks makes
 * a get report the level from before a set in the same message.
 */
#include "soundeventhandler.h"
#include "soundeventhandler_p.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include "volumepercent.h"
#include <qtvelkaron/soundvolume.h>

namespace kandril {

SoundEventHandler::SoundEventHandler(MessageQueueBrocker *brocker)
    : SoundEventHandler(*new SoundEventHandlerPrivate)
{
    Q_D(SoundEventHandler);
    d->brocker = brocker;
}

SoundEventHandler::SoundEventHandler(SoundEventHandlerPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

SoundEventHandler::~SoundEventHandler() = default;

QString SoundEventHandler::topic() const
{
    return constants::SOUND_PROPERTIES;
}

void SoundEventHandler::handle(Message message)
{
    Q_D(SoundEventHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("SoundEventHandler", message);
    const QVariantMap attributes = message.attributes();
    QVariantMap sound;
    // Only the presence of a get key counts; its value is never read.
    if (attributes.contains(QStringLiteral("get_volume")))
        sound.insert(QStringLiteral("volume"), velkaron::getSoundVolume());
    if (attributes.contains(QStringLiteral("set_volume")))
        velkaron::setSoundVolume(volumePercent(attributes.value(QStringLiteral("set_volume"))));
    if (attributes.contains(QStringLiteral("get_mic")))
        sound.insert(QStringLiteral("mic"), velkaron::getMicVolume());
    if (attributes.contains(QStringLiteral("set_mic")))
        velkaron::setMicVolume(volumePercent(attributes.value(QStringLiteral("set_mic"))));
    // An empty map means the message only set levels, which gets no reply.
    if (!sound.isEmpty())
        d->brocker->publish(Message(constants::SOUND_LOAD, {{QStringLiteral("sound"), sound}}));
}

} // namespace kandril

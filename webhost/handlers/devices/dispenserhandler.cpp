/*
 * Connects the plugin's card dispenser to the broker in both directions. Dispense requests go to
 * handle(), which checks for a dispenser and its connection before asking for a card. The
 * dispenser's statusChanged signal goes to the private part, which turns the status word into one
 * broker event per set flag group and per set sensor, or an idle event for zero. The dispenser is
 * looked up once in the constructor, and the destructor disconnects its signals from this handler.
 */
#include "dispenserhandler.h"
#include "dispenserhandler_p.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include "plugindevice.h"

#include <QMetaEnum>

namespace kandril {

namespace {

// The names of the flags set in the word.
QStringList flagNames(ushort status)
{
    // The names come from IDispenser::Code's meta-enum, so the log follows the enum; a key whose
    // value is 0 never matches.
    const QMetaEnum codes = QMetaEnum::fromType<IDispenser::Code>();
    QStringList names;
    for (int i = 0; i < codes.keyCount(); ++i) {
        if (status & codes.value(i))
            names << QLatin1String(codes.key(i));
    }
    return names;
}

} // namespace

void DispenserHandlerPrivate::publish(const QString &topic, const QVariantMap &attributes) const
{
    brocker->publish(Message(topic, attributes));
}

void DispenserHandlerPrivate::statusChanged(ushort status) const
{
    qDebug() << "codes" << status << flagNames(status);
    // In this order; the flags of a word are independent of each other.
    const struct
    {
        ushort flags;
        const QString &topic;
    } events[] = {
        {IDispenser::NotConnected, constants::DISPENSER_NOT_CONNECTED},
        {IDispenser::CommunicationTimeout, constants::DISPENSER_COMMUNICATION_TIMEOUT},
        {IDispenser::CardDispensing, constants::DISPENSER_CARD_DISPENSING},
        {IDispenser::CardPreEmpty, constants::DISPENSER_CARD_PREEMPTY},
        {IDispenser::CardEmpty, constants::DISPENSER_CARD_EMPTY},
        {IDispenser::CardBinFull, constants::DISPENSER_CARDBIN_FULL},
        {IDispenser::CardOverlapped | IDispenser::CardJam | IDispenser::CardDispenseError
                | IDispenser::CardCaptureError,
            constants::DISPENSER_CARD_ERROR},
    };
    // A word with several flags yields several events. The four card fault flags share one entry,
    // so any mix of them gives one card error event; for example, CardEmpty plus CardJam gives the
    // empty event and then one card error event.
    for (const auto &event : events) {
        if (status & event.flags)
            publish(event.topic);
    }
    const struct
    {
        ushort flag;
        const char *name;
    } sensors[] = {
        {IDispenser::DispSensor, "DispSensor"},
        {IDispenser::CaptSensor2, "CaptSensor2"},
        {IDispenser::CaptSensor1, "CaptSensor1"},
    };
    // Each sensor flag that is set publishes its own sensor event carrying the sensor's name.
    for (const auto &sensor : sensors) {
        if (status & sensor.flag)
            publish(constants::DISPENSER_SENSOR,
                {{QStringLiteral("sensor"), QLatin1String(sensor.name)}});
    }
    // Only the all-zero word is idle; a word whose flags are all outside both tables publishes
    // nothing.
    if (status == 0)
        publish(constants::DISPENSER_IDLE);
}

DispenserHandler::DispenserHandler(PluginInterface *plugin, MessageQueueBrocker *brocker)
    : DispenserHandler(*new DispenserHandlerPrivate, plugin, brocker)
{ }

DispenserHandler::DispenserHandler(
    DispenserHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker)
    : d_ptr(&dd)
{
    Q_D(DispenserHandler);
    d->q_ptr = this;
    d->plugin = plugin;
    d->brocker = brocker;
    d->dispenser = pluginDevice<IDispenser>(plugin, Device::Dispenser);
    // Without a dispenser nothing is connected, and handle() answers every request with the
    // no-dispenser event.
    if (d->dispenser)
        QObject::connect(d->dispenser.data(), &IDispenser::statusChanged, this,
            [d](ushort status) { d->statusChanged(status); });
}

DispenserHandler::~DispenserHandler()
{
    Q_D(DispenserHandler);
    // Disconnected here because d_ptr is destroyed before the QObject base would drop the
    // connections, and the lambda uses d.
    if (d->dispenser)
        QObject::disconnect(d->dispenser.data(), nullptr, this, nullptr);
}

QString DispenserHandler::topic() const
{
    return constants::DISPENSE;
}

void DispenserHandler::handle(Message message)
{
    Q_D(DispenserHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("DispenserHandler", message);
    if (!d->dispenser) {
        d->publish(constants::DISPENSER_NO_DISPENSER);
        return;
    }
    // The flag is read as a boolean, so a missing key counts as false; when it is true, the
    // connection check is skipped and the card is requested anyway.
    if (message.attributes().value(QStringLiteral("ignore_not_connected")).toBool()
        || d->dispenser->connected())
        d->dispenser->dispenseCard(4);
    else
        d->publish(constants::DISPENSER_NOT_CONNECTED);
}

} // namespace kandril

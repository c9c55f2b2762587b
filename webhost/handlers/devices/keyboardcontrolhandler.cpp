/*
 * Turns keyboard control requests into calls on the plugin's keyboard. The constructor stores the
 * plugin and broker pointers in the private part. Each command looks the keyboard up again through
 * keyboard(), and each answer goes out through reply(). Only the presence of a command key counts;
 * the values of "get_locale", "is_visible", "show" and "hide" are never read.
 */
#include "keyboardcontrolhandler.h"
#include "keyboardcontrolhandler_p.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include <qtappframe/plugininterface.h>

namespace kandril {

QSharedPointer<IKeyboard> KeyboardControlHandlerPrivate::keyboard() const
{
    // A null plugin gives the same null pointer as a plugin without a keyboard, so the handler
    // also works with no plugin.
    return plugin ? plugin->keyboard() : QSharedPointer<IKeyboard>();
}

void KeyboardControlHandlerPrivate::reply(const QString &key, const QVariant &value) const
{
    // Each answer carries a single key. A request with both queries gets two separate responses,
    // with the locale first.
    brocker->publish(Message(constants::KEYBOARD_CONTROL_RESPONSE, {{key, value}}));
}

KeyboardControlHandler::KeyboardControlHandler(
    PluginInterface *plugin, MessageQueueBrocker *brocker)
    : KeyboardControlHandler(*new KeyboardControlHandlerPrivate, plugin, brocker)
{ }

KeyboardControlHandler::KeyboardControlHandler(
    KeyboardControlHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker)
    : d_ptr(&dd)
{
    Q_D(KeyboardControlHandler);
    d->q_ptr = this;
    d->plugin = plugin;
    d->brocker = brocker;
}

KeyboardControlHandler::~KeyboardControlHandler() = default;

QString KeyboardControlHandler::topic() const
{
    return constants::KEYBOARD_CONTROL_REQUEST;
}

void KeyboardControlHandler::handle(Message message)
{
    Q_D(KeyboardControlHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("KeyboardControlHandler", message);
    // The keys are tested one after another, not as alternatives. For example, {"show": 1, "hide":
    // 1} shows and then hides the keyboard, which ends up hidden.
    const QVariantMap &attributes = message.attributes();
    // The queries answer as the keyboard's proxy does when nothing is connected to it.
    if (attributes.contains(QStringLiteral("get_locale"))) {
        const QSharedPointer<IKeyboard> keyboard = d->keyboard();
        d->reply(QStringLiteral("locale"), keyboard ? keyboard->locale() : QString());
    }
    if (attributes.contains(QStringLiteral("is_visible"))) {
        const QSharedPointer<IKeyboard> keyboard = d->keyboard();
        d->reply(QStringLiteral("is_visible"), keyboard && keyboard->isVisible());
    }
    if (attributes.contains(QStringLiteral("set_locale"))) {
        if (const QSharedPointer<IKeyboard> keyboard = d->keyboard())
            keyboard->setLocale(attributes.value(QStringLiteral("set_locale")).toString());
    }
    if (attributes.contains(QStringLiteral("show"))) {
        if (const QSharedPointer<IKeyboard> keyboard = d->keyboard())
            keyboard->show();
    }
    if (attributes.contains(QStringLiteral("hide"))) {
        if (const QSharedPointer<IKeyboard> keyboard = d->keyboard())
            keyboard->hide();
    }
}

} // namespace kandril

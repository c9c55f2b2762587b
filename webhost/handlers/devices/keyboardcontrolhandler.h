#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <memory>

class PluginInterface;

namespace kandril {

class KeyboardControlHandlerPrivate;
class MessageQueueBrocker;

/*
 * Serves "keyboard.control.request": carries out each command key present, in this order:
 * "get_locale" (answered {"locale"}), "is_visible" (answered {"is_visible"}), "set_locale"
 * with its value, "show", "hide"; both queries on "keyboard.control.response". The keyboard
 * is asked of the plugin for every command, so one registered later is used at once. Without
 * one the queries answer as an unconnected keyboard would (an empty locale, not visible) and
 * the other commands do nothing.
 *
 * The broker is not owned and must outlive the handler.
 */
class KANDRIL_EXPORT KeyboardControlHandler : public MessageHandler
{
public:
    KeyboardControlHandler(PluginInterface *plugin, MessageQueueBrocker *brocker);
    ~KeyboardControlHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    KeyboardControlHandler(
        KeyboardControlHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker);

    std::unique_ptr<KeyboardControlHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(KeyboardControlHandler)
};

} // namespace kandril

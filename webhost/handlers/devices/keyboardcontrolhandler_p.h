#pragma once

// Not part of the library's interface: the private part of KeyboardControlHandler.

#include "keyboardcontrolhandler.h"
#include <qtvelkaron/ikeyboard.h>

#include <QSharedPointer>

namespace kandril {

class KeyboardControlHandlerPrivate
{
    Q_DECLARE_PUBLIC(KeyboardControlHandler)

public:
    virtual ~KeyboardControlHandlerPrivate() = default;

    // The plugin's keyboard as it is now; null when it has none.
    QSharedPointer<IKeyboard> keyboard() const;
    void reply(const QString &key, const QVariant &value) const;

    PluginInterface *plugin = nullptr;
    MessageQueueBrocker *brocker = nullptr;

    KeyboardControlHandler *q_ptr = nullptr;
};

} // namespace kandril

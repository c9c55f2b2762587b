#pragma once

// Not part of the library's interface: the private part of DispenserHandler.

#include "dispenserhandler.h"
#include <qtvelkaron/idispenser.h>

#include <QSharedPointer>

namespace kandril {

class DispenserHandlerPrivate
{
    Q_DECLARE_PUBLIC(DispenserHandler)

public:
    virtual ~DispenserHandlerPrivate() = default;

    // The events of one status word.
    void statusChanged(ushort status) const;
    void publish(const QString &topic, const QVariantMap &attributes = QVariantMap()) const;

    PluginInterface *plugin = nullptr;
    MessageQueueBrocker *brocker = nullptr;
    QSharedPointer<IDispenser> dispenser;

    DispenserHandler *q_ptr = nullptr;
};

} // namespace kandril

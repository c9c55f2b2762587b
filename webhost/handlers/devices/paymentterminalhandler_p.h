#pragma once

// Not part of the library's interface: the private part of PaymentTerminalHandler.

#include "paymentterminalhandler.h"
#include <qtvelkaron/ipaymentterminal.h>

#include <QSharedPointer>

namespace kandril {

class PaymentTerminalHandlerPrivate
{
    Q_DECLARE_PUBLIC(PaymentTerminalHandler)

public:
    virtual ~PaymentTerminalHandlerPrivate() = default;

    // A sale or refund (`key`); false when the request ends with it.
    bool operation(const QString &key, const QVariant &value, bool ignoreNotConnected) const;
    void reply(const QVariantMap &attributes) const;
    void refuse(const QString &key, const char *reason) const;
    void event(const QString &key, const QVariant &value) const;

    PluginInterface *plugin = nullptr;
    MessageQueueBrocker *brocker = nullptr;
    QSharedPointer<IPaymentTerminal> terminal;

    PaymentTerminalHandler *q_ptr = nullptr;
};

} // namespace kandril

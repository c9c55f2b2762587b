#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

namespace kandril {

class KandrilProxy;

/*
 * The forwarder: subscribes itself, on the bridge's broker, to every page-bound topic (74)
 * and hands each message on them to the bridge, which sends its page form to the page. It
 * belongs to the broker like every subscribed handler, and logs nothing of its own.
 */
class KANDRIL_EXPORT KandrilMessageHandler : public MessageHandler
{
public:
    explicit KandrilMessageHandler(KandrilProxy *proxy);
    ~KandrilMessageHandler() override;

    void handle(Message message) override;

private:
    KandrilProxy *m_proxy;
};

} // namespace kandril

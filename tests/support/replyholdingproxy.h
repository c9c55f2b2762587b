#pragma once

#include "objectthread.h"

#include <QByteArray>
#include <QtGlobal>

namespace velkaron::test {

/*
 * A TCP proxy on 127.0.0.1 in front of a server on 127.0.0.1, for a reply that is lost on the
 * way: it passes every byte on, except that once a client has sent a chosen marker, what the
 * server sends that client from then on is held back for a while, and dropped should the
 * client be gone by then. The client's bytes go on at once, so the server does what it was
 * asked. A marker is held once; later requests and connections pass freely.
 *
 * The proxy runs in a thread of its own, so a client that blocks the test's thread (a
 * database driver waiting for its reply) is still served.
 *
 *     ReplyHoldingProxy proxy;
 *     QVERIFY(proxy.start(server.port()));
 *     proxy.holdReplyTo("an answer", 7000);
 *     ... the client, connected to proxy.port(), sends "an answer" ...
 *     QVERIFY(proxy.hasHeld());
 */
class ReplyHoldingProxy
{
public:
    ReplyHoldingProxy();
    ~ReplyHoldingProxy();
    ReplyHoldingProxy(const ReplyHoldingProxy &) = delete;
    ReplyHoldingProxy &operator=(const ReplyHoldingProxy &) = delete;

    // Listens on a free port of 127.0.0.1 for connections to pass on to serverPort.
    bool start(quint16 serverPort);
    quint16 port() const { return m_port; }

    void holdReplyTo(const QByteArray &marker, int holdMs);
    // True once a reply has been held back.
    bool hasHeld() const;

private:
    class Link;
    class Worker;

    InThread<Worker> m_worker;
    quint16 m_port = 0;
};

} // namespace velkaron::test

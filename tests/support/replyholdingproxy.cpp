#include "replyholdingproxy.h"

#include <QMutex>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace velkaron::test {

// Lives in the proxy's thread with its listener and links; the marker is shared with the
// test's thread.
class ReplyHoldingProxy::Worker : public QObject
{
public:
    quint16 listen(quint16 serverPort);

    // How long to hold the replies to bytes that hold the marker, which is then used up; -1
    // when they pass.
    int takeMarker(const QByteArray &bytes)
    {
        QMutexLocker locker(&mutex);
        if (marker.isEmpty() || !bytes.contains(marker))
            return -1;
        marker.clear();
        held = true;
        return holdMs;
    }

    int markerSize()
    {
        QMutexLocker locker(&mutex);
        return marker.size();
    }

    QMutex mutex;
    QByteArray marker;
    int holdMs = 0;
    bool held = false;

private:
    QTcpServer m_listener {this};
};

// One client's connection and the one made for it to the server; both end together.
class ReplyHoldingProxy::Link : public QObject
{
public:
    Link(QTcpSocket *client, quint16 serverPort, Worker *worker)
        : QObject(worker)
        , m_worker(worker)
        , m_client(client)
        , m_server(new QTcpSocket(this))
    {
        m_client->setParent(this);
        connect(m_client, &QTcpSocket::readyRead, this, &Link::fromClient);
        connect(m_server, &QTcpSocket::readyRead, this, &Link::fromServer);
        connect(m_client, &QTcpSocket::disconnected, this, &Link::end);
        connect(m_server, &QTcpSocket::disconnected, this, &Link::end);
        connect(m_server, &QTcpSocket::errorOccurred, this, &Link::end);
        // What the client sends meanwhile waits in the socket's buffer.
        m_server->connectToHost(QHostAddress::LocalHost, serverPort);
    }

private:
    void fromClient()
    {
        const QByteArray bytes = m_client->readAll();
        // The marker may arrive split across reads.
        const QByteArray seen = m_tail + bytes;
        const int holdMs = m_worker->takeMarker(seen);
        m_tail = seen.right(qMax(0, m_worker->markerSize() - 1));
        if (holdMs >= 0) {
            m_holding = true;
            QTimer::singleShot(holdMs, this, &Link::release);
        }
        m_server->write(bytes);
    }

    void fromServer()
    {
        const QByteArray bytes = m_server->readAll();
        if (m_holding)
            m_held += bytes;
        else
            m_client->write(bytes);
    }

    void release()
    {
        m_holding = false;
        if (m_client->state() == QAbstractSocket::ConnectedState)
            m_client->write(m_held);
        m_held.clear();
    }

    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        // A reply still held is lost with the client.
        m_client->abort();
        m_server->abort();
        deleteLater();
    }

    Worker *m_worker;
    QTcpSocket *m_client;
    QTcpSocket *m_server;
    QByteArray m_tail;
    QByteArray m_held;
    bool m_holding = false;
    bool m_ended = false;
};

quint16 ReplyHoldingProxy::Worker::listen(quint16 serverPort)
{
    if (!m_listener.listen(QHostAddress::LocalHost))
        return 0;
    connect(&m_listener, &QTcpServer::newConnection, this, [this, serverPort] {
        while (QTcpSocket *client = m_listener.nextPendingConnection())
            new Link(client, serverPort, this);
    });
    return m_listener.serverPort();
}

ReplyHoldingProxy::ReplyHoldingProxy() = default;

ReplyHoldingProxy::~ReplyHoldingProxy() = default;

bool ReplyHoldingProxy::start(quint16 serverPort)
{
    if (m_port != 0)
        return true;
    Worker *worker = m_worker.get();
    QMetaObject::invokeMethod(
        worker, [worker, serverPort] { return worker->listen(serverPort); },
        Qt::BlockingQueuedConnection, &m_port);
    return m_port != 0;
}

void ReplyHoldingProxy::holdReplyTo(const QByteArray &marker, int holdMs)
{
    QMutexLocker locker(&m_worker->mutex);
    m_worker->marker = marker;
    m_worker->holdMs = holdMs;
}

bool ReplyHoldingProxy::hasHeld() const
{
    QMutexLocker locker(&m_worker->mutex);
    return m_worker->held;
}

} // namespace velkaron::test

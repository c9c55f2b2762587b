/*
 * Runs the scripted HTTP server on a thread of its own. LocalHttpServer starts the thread, Worker
 * creates a Listener there, and each accepted socket gets a Connection that parses requests, finds
 * a route or calls the handler, and writes the scripted answer with its delays, pieces, cuts and
 * stalls. Everything both threads touch (routes, handler, recorded requests, byte counts,
 * counters, TLS settings) lives in Shared behind one mutex, reached through a shared_ptr that all
 * these objects hold. The public methods only lock Shared or make blocking calls queued to the
 * worker.
 */
#include "localhttpserver.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace velkaron::test {

namespace {

// A head that grows past this size without its blank line makes read() abort the connection.
constexpr int maximumHeadSize = 64 * 1024;
// What an endless body keeps queued on its socket.
constexpr qint64 endlessBacklog = 256 * 1024;

// Codes not listed get the generic phrase "Status", so any number still forms a well-formed status
// line.
QByteArray reasonFor(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 102:
        return "Processing";
    case 103:
        return "Early Hints";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 203:
        return "Non-Authoritative Information";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// sendHead uses this to tell whether the script set framing headers itself, in which case it adds
// none of its own.
bool hasHeader(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QString HttpRequest::path() const
{
    // Decoding the whole target drops the query and the percent escapes, so "/a%20b?x=1" matches
    // the route "/a b".
    return QUrl::fromEncoded(target).path(QUrl::FullyDecoded);
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return QByteArray();
}

// Only the first header whose name matches is replaced; any later duplicates appended by hand stay
// as they are.
HttpResponse &HttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return *this;
        }
    }
    headers.append(qMakePair(name, value));
    return *this;
}

HttpResponse HttpResponse::ok(const QByteArray &body, const QByteArray &contentType)
{
    HttpResponse response;
    response.body = body;
    response.setHeader("Content-Type", contentType);
    return response;
}

HttpResponse HttpResponse::json(const QByteArray &body)
{
    return ok(body, "application/json");
}

HttpResponse HttpResponse::html(const QByteArray &body)
{
    return ok(body, "text/html; charset=utf-8");
}

HttpResponse HttpResponse::notFound()
{
    return error(404, "<html><body>Not Found</body></html>");
}

HttpResponse HttpResponse::redirect(const QByteArray &location, int status)
{
    // Built on error(), so a redirect carries the given status and a small HTML body, and then
    // gets its Location header.
    HttpResponse response = error(status, "<html><body>Moved</body></html>");
    response.setHeader("Location", location);
    return response;
}

HttpResponse HttpResponse::error(int status, const QByteArray &body)
{
    HttpResponse response = html(body);
    response.status = status;
    return response;
}

QList<int> HttpResponse::evenPieces(int total, int size)
{
    QList<int> sizes;
    // Example: total 250 with size 100 gives 100, 100, 50; a size of zero or less, or a total of
    // zero, gives an empty list.
    for (int sent = 0; size > 0 && sent < total; sent += size)
        sizes.append(qMin(size, total - sent));
    return sizes;
}

// All state the test thread and the server thread share; every access in this file takes the mutex
// first.
struct LocalHttpServer::Shared
{
    QMutex mutex;
    QHash<QString, HttpResponse> routes;
    Handler handler;
    QList<HttpRequest> requests;
    QHash<QString, qint64> sent; // bytes by path
    LocalHttpServer *owner = nullptr; // cleared before the owner goes away
    bool tls = false;
    QSslCertificate certificate;
    QSslKey key;
    // Raised by the disconnected handler of Connection.
    int abandoned = 0;
    int connections = 0; // accepted so far
};

// One accepted connection: reads a request, answers it as scripted, then closes (or stalls), or
// reads the next one when the answer keeps the connection alive.
class LocalHttpServer::Connection : public QObject
{
public:
    // The socket is reparented so it dies with the connection. The final read() picks up bytes
    // that may already be buffered before readyRead was connected.
    Connection(QTcpSocket *socket, std::shared_ptr<Shared> shared, QObject *parent)
        : QObject(parent)
        , m_socket(socket)
        , m_shared(std::move(shared))
    {
        {
            QMutexLocker locker(&m_shared->mutex);
            m_serial = ++m_shared->connections;
        }
        m_socket->setParent(this);
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { read(); });
        // Credits written bytes to whatever m_request holds when the socket reports them; read()
        // replaces it only once the next head is complete.
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) {
            QMutexLocker locker(&m_shared->mutex);
            m_shared->sent[m_request.path()] += bytes;
        });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] {
            // A kept connection that the client closes between requests was not abandoned.
            if (!m_answering && (m_answered == 0 || !m_buffer.isEmpty())) {
                QMutexLocker locker(&m_shared->mutex);
                ++m_shared->abandoned;
            }
            // deleteLater because this runs inside a signal of the socket that this object owns.
            deleteLater();
        });
        read();
    }

private:
    // A two-stage parser: m_bodySize of -1 means the head is still awaited, otherwise the body
    // length is known. While an answer is under way the bytes stay in the socket, and end() calls
    // read() again to collect them.
    void read()
    {
        if (m_answering || !m_socket->isOpen())
            return;
        m_buffer += m_socket->readAll();
        if (m_silent) {
            recordSilently();
            return;
        }
        if (m_bodySize < 0) {
            const int end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_buffer.size() > maximumHeadSize)
                    m_socket->abort();
                return;
            }
            // The bytes still going out for the answer before count for its request until then.
            m_request = HttpRequest();
            m_request.connection = m_serial;
            if (!parseHead(m_buffer.left(end))) {
                m_socket->abort();
                return;
            }
            // Drops the head and its blank line, keeping any body bytes that arrived with it.
            m_buffer.remove(0, end + 4);
        }
        // Example: with Content-Length 10 and 4 bytes buffered it returns here and waits for the
        // next readyRead.
        if (m_buffer.size() < m_bodySize)
            return;
        m_request.body = m_buffer.left(m_bodySize);
        m_buffer.remove(0, m_bodySize);
        // Set before answer() so that a readyRead during delayed steps cannot start parsing a
        // second request.
        m_answering = true;
        answer();
    }

    // Splits on LF only and trims away the CR. Lines whose colon is missing or first are skipped.
    // A missing Content-Length means an empty body, and a non-numeric or negative one fails the
    // parse.
    bool parseHead(const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() < 2)
            return false;
        m_request.method = requestLine.at(0);
        m_request.target = requestLine.at(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            if (colon > 0)
                m_request.headers.append(
                    {lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
        }
        bool valid = true;
        const QByteArray length = m_request.header("Content-Length");
        m_bodySize = length.isEmpty() ? 0 : length.toInt(&valid);
        return valid && m_bodySize >= 0;
    }

    // Records the request and picks the answer under the lock, but calls the handler after
    // releasing it, so a handler that calls back into the server does not block on the mutex.
    void answer()
    {
        LocalHttpServer::Handler handler;
        bool routed = false;
        {
            QMutexLocker locker(&m_shared->mutex);
            m_shared->requests.append(m_request);
            const auto route = m_shared->routes.constFind(m_request.path());
            if (route != m_shared->routes.constEnd()) {
                m_response = route.value();
                routed = true;
            } else {
                handler = m_shared->handler;
            }
            // owner is read under the lock because the destructor clears it. The queued call emits
            // the signal in the owner's thread, before the answer goes out.
            if (LocalHttpServer *owner = m_shared->owner) {
                QMetaObject::invokeMethod(
                    owner, [owner, request = m_request] { emit owner->requestReceived(request); },
                    Qt::QueuedConnection);
            }
        }
        if (!routed)
            m_response = handler ? handler(m_request) : HttpResponse::notFound();

        // Interim answers go out at once, ahead of any header delay; a 103 carries a fixed Link
        // header.
        for (const int status : qAsConst(m_response.interim)) {
            send("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonFor(status) + "\r\n"
                + (status == 103 ? "Link: </style.css>; rel=preload\r\n" : "") + "\r\n");
        }
        if (m_response.headerDelayMs < 0)
            return; // silent: the connection stays open until the client leaves
        after(m_response.headerDelayMs, [this] { sendHead(); });
    }

    // After an answer that goes on: records the requests that come, answers none.
    void recordSilently()
    {
        // The bytes still going out count for the request answered.
        const HttpRequest answered = m_request;
        // Example: a head ending at offset 20 with Content-Length 5 and 30 bytes buffered removes
        // 29 bytes (20 + 4 + 5), leaving 1.
        for (int end = m_buffer.indexOf("\r\n\r\n"); end >= 0; end = m_buffer.indexOf("\r\n\r\n")) {
            m_request = HttpRequest();
            m_request.connection = m_serial;
            const bool parsed = parseHead(m_buffer.left(end));
            m_buffer.remove(0, end + 4 + qBound(0, m_bodySize, m_buffer.size() - end - 4));
            if (parsed) {
                QMutexLocker locker(&m_shared->mutex);
                m_shared->requests.append(m_request);
            }
        }
        // Restored so that bytes still draining keep being credited to the request that was
        // answered.
        m_request = answered;
    }

    // A delay of zero or less runs the step synchronously, so the order of steps is the same with
    // or without pauses. A timer's step is bound to this object, so it is dropped if the
    // connection has already been deleted.
    void after(int delayMs, std::function<void()> step)
    {
        if (delayMs > 0)
            QTimer::singleShot(delayMs, this, std::move(step));
        else
            step();
    }

    void sendHead()
    {
        const HttpResponse &response = m_response;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
            + (response.reason.isEmpty() ? reasonFor(response.status) : response.reason) + "\r\n";
        for (const auto &header : response.headers)
            head += header.first + ": " + header.second + "\r\n";
        // A framing header given by the script suppresses the automatic one. An endless body with
        // ContentLength framing gets no length and is therefore close-delimited.
        const bool framed = hasHeader(response.headers, "Content-Length")
            || hasHeader(response.headers, "Transfer-Encoding");
        if (!framed && response.framing == HttpResponse::Framing::ContentLength
            && !response.endless)
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        else if (!framed && response.framing == HttpResponse::Framing::Chunked)
            head += "Transfer-Encoding: chunked\r\n";
        // Without "Connection: close", an HTTP/1.1 client treats the connection as persistent.
        head += response.keepAlive ? "\r\n" : "Connection: close\r\n\r\n";
        m_socket->write(head);

        // A HEAD request gets the head only, whatever body is scripted.
        if (m_request.method == "HEAD") {
            end();
            return;
        }
        if (response.endless && !response.body.isEmpty()) {
            // Each drain of the socket refills it, so the queued bytes stay near endlessBacklog
            // however slowly the client reads.
            connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { sendRepetitions(); });
            sendRepetitions();
            return;
        }

        // The bytes of the body that go out at all, then their split into pieces.
        int limit = response.body.size();
        // Example: a 1000-byte body with pieces {100, 150, 250} and cutAfter 300 becomes pieces
        // 100, 150, 50. Without the cut, the pieces are 100, 150, 250 and then the remaining 500.
        if (response.cutAfter >= 0)
            limit = qMin(limit, response.cutAfter);
        if (response.stallAfter >= 0)
            limit = qMin(limit, response.stallAfter);
        int planned = 0;
        for (int size : response.pieces) {
            if (planned >= limit)
                break;
            m_pieces.append(qMin(size, limit - planned));
            planned += m_pieces.last();
        }
        if (planned < limit)
            m_pieces.append(limit - planned);
        m_schedule.start();
        sendPiece(0, 0);
    }

    // Writes pieces back to back until one needs a pause. It then schedules a timer that writes
    // that piece and continues from the next index and offset, so finish() runs once with the
    // total offset.
    void sendPiece(int index, int offset)
    {
        for (; index < m_pieces.size(); ++index) {
            if (index > 0 && m_response.pieceDelayMs > 0) {
                // On schedule, piece i is due i × pieceDelayMs after the first. Example: with 50
                // ms, piece 3 found at 120 ms waits 30 ms, and found at 170 ms waits none.
                const qint64 delay = m_response.onSchedule
                    ? qMax<qint64>(
                        0, qint64(index) * m_response.pieceDelayMs - m_schedule.elapsed())
                    : m_response.pieceDelayMs;
                QTimer::singleShot(int(delay), this, [this, index, offset] {
                    writePiece(index, offset);
                    sendPiece(index + 1, offset + m_pieces.at(index));
                });
                return;
            }
            writePiece(index, offset);
            offset += m_pieces.at(index);
        }
        finish(offset);
    }

    void writePiece(int index, int offset)
    {
        const QByteArray piece = m_response.body.mid(offset, m_pieces.at(index));
        // Each piece becomes one chunk, its size written in hexadecimal.
        if (m_response.framing == HttpResponse::Framing::Chunked)
            send(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            send(piece);
    }

    // Writes at once, unless the client has left meanwhile.
    void send(const QByteArray &bytes)
    {
        if (!m_socket->isOpen())
            return;
        m_socket->write(bytes);
        // flush pushes the bytes to the system now instead of waiting for the event loop, so that
        // pauses fall between pieces as scripted.
        m_socket->flush();
    }

    // Keeps a little of the endless body queued: the socket asks for more as it drains.
    void sendRepetitions()
    {
        if (m_repetitions.isEmpty()) {
            const QByteArray &body = m_response.body;
            // Example: a 1000-byte body is repeated 262144 / 4 / 1000 + 1 = 66 times, so each
            // write queues 66000 bytes, and a few writes fill the backlog.
            m_repetitions = body.repeated(int(endlessBacklog / 4 / body.size()) + 1);
            // With chunked framing the whole block is one chunk, so a chunk always holds whole
            // repetitions.
            if (m_response.framing == HttpResponse::Framing::Chunked) {
                m_repetitions = QByteArray::number(m_repetitions.size(), 16) + "\r\n"
                    + m_repetitions + "\r\n";
            }
        }
        // Stops once the client has left, so the loop cannot spin on a dead socket.
        while (m_socket->state() == QAbstractSocket::ConnectedState
            && m_socket->bytesToWrite() < endlessBacklog)
            m_socket->write(m_repetitions);
    }

    void finish(int sent)
    {
        const HttpResponse &response = m_response;
        // A stall applies only within the body and no later than a cut. Example: a 100-byte body
        // with stallAfter 40 and cutAfter 60 stalls; with stallAfter 80 and cutAfter 60, 60 bytes
        // go out and the connection is cut.
        if (response.stallAfter >= 0 && response.stallAfter <= response.body.size()
            && (response.cutAfter < 0 || response.stallAfter <= response.cutAfter)) {
            return; // stalled: the connection stays open until the client leaves
        }
        // The terminating chunk is sent only when the whole body went out.
        if (sent == response.body.size() && response.framing == HttpResponse::Framing::Chunked)
            send("0\r\n\r\n");
        // disconnectFromHost closes only after the queued bytes have been written.
        if (sent < response.body.size())
            m_socket->disconnectFromHost(); // cut: the connection cannot go on
        else
            end();
    }

    // Closes the connection, or waits on it for the next request.
    void end()
    {
        // In this branch m_answering stays true until the afterwards bytes are out, so a request
        // that arrives meanwhile waits in the socket and is answered after them.
        if (!m_response.afterwards.isEmpty() && m_response.answersAfterwards) {
            ++m_answered;
            m_bodySize = -1;
            m_pieces.clear();
            // Still answering: requests wait in the socket until the bytes are out.
            const QByteArray afterwards = m_response.afterwards;
            after(m_response.afterwardsDelayMs, [this, afterwards] {
                send(afterwards);
                m_answering = false;
                read();
            });
            return;
        }
        // Silent mode: from now on read() hands all incoming bytes to recordSilently, and no
        // further request is answered.
        if (!m_response.afterwards.isEmpty()) {
            ++m_answered;
            m_silent = true;
            m_answering = false;
            m_bodySize = -1;
            const QByteArray afterwards = m_response.afterwards;
            after(m_response.afterwardsDelayMs, [this, afterwards] { send(afterwards); });
            read();
            return;
        }
        if (!m_response.keepAlive) {
            m_socket->disconnectFromHost();
            return;
        }
        // Keep-alive: the parser is reset for the next head, and bytes already waiting are read at
        // once.
        ++m_answered;
        m_answering = false;
        m_bodySize = -1;
        m_pieces.clear();
        read();
    }

    QTcpSocket *m_socket;
    std::shared_ptr<LocalHttpServer::Shared> m_shared;
    QByteArray m_buffer;
    int m_bodySize = -1;
    bool m_answering = false;
    int m_answered = 0; // requests of a kept connection answered whole
    HttpRequest m_request;
    HttpResponse m_response;
    QList<int> m_pieces;
    QElapsedTimer m_schedule; // since the first piece
    QByteArray m_repetitions; // what an endless body writes at a time
    int m_serial = 0; // which connection of the server this is
    bool m_silent = false; // the last answer goes on: no request is answered any more
};

// Accepts plain connections, or TLS ones when the server was given a certificate.
class LocalHttpServer::Listener : public QTcpServer
{
public:
    Listener(std::shared_ptr<Shared> shared, QObject *parent)
        : QTcpServer(parent)
        , m_shared(std::move(shared))
    { }

protected:
    // With TLS off, the base class wraps the descriptor in a plain socket. With TLS on, the
    // handshake starts here and the encrypted socket is queued; a client that rejects the
    // certificate disconnects before sending a request and is counted as abandoned.
    void incomingConnection(qintptr descriptor) override
    {
        QMutexLocker locker(&m_shared->mutex);
        if (!m_shared->tls) {
            // Unlocked first so that the base class and the newConnection slot run without the
            // mutex held.
            locker.unlock();
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_shared->certificate);
        socket->setPrivateKey(m_shared->key);
        // The server asks for no certificate from the client.
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->startServerEncryption();
        addPendingConnection(socket);
    }

private:
    std::shared_ptr<Shared> m_shared;
};

class LocalHttpServer::Worker : public QObject
{
public:
    explicit Worker(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    { }

    // Runs on the worker thread. It returns 0 when the port cannot be bound, which
    // LocalHttpServer::listen reports as failure.
    quint16 listen(quint16 port)
    {
        auto *server = new Listener(m_shared, this);
        if (!server->listen(QHostAddress::LocalHost, port)) {
            delete server;
            return 0;
        }
        connect(server, &QTcpServer::newConnection, this, [this, server] {
            // Drains every pending socket. Each connection is a child of the worker, so deleting
            // the worker also deletes them.
            while (QTcpSocket *socket = server->nextPendingConnection())
                new Connection(socket, m_shared, this);
        });
        return server->serverPort();
    }

private:
    std::shared_ptr<Shared> m_shared;
};

// The worker is created without a parent so that it can be moved to the thread, whose event loop
// then runs every socket and timer.
LocalHttpServer::LocalHttpServer(QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
    , m_thread(new QThread)
    , m_worker(new Worker(m_shared))
{
    // Registered so that the queued requestReceived emission can carry an HttpRequest across
    // threads.
    qRegisterMetaType<HttpRequest>();
    m_shared->owner = this;
    m_thread->setObjectName(QStringLiteral("LocalHttpServer"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

LocalHttpServer::~LocalHttpServer()
{
    {
        QMutexLocker locker(&m_shared->mutex);
        // Cleared first so that connections stop queuing signals to an object that is going away.
        m_shared->owner = nullptr;
    }
    // The worker, its server and its connections belong to the thread: delete them there.
    Worker *worker = m_worker;
    // The call blocks until the worker thread has deleted the worker, so its sockets are destroyed
    // in the thread that owns them before that thread stops.
    QMetaObject::invokeMethod(
        worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

bool LocalHttpServer::listen(quint16 port)
{
    // A second call keeps the first port and reports success.
    if (m_port != 0)
        return true;
    Worker *worker = m_worker;
    // Runs listen on the worker thread and stores the returned port in m_port before continuing.
    QMetaObject::invokeMethod(
        worker, [worker, port] { return worker->listen(port); }, Qt::BlockingQueuedConnection,
        &m_port);
    return m_port != 0;
}

quint16 LocalHttpServer::port() const
{
    return m_port;
}

QUrl LocalHttpServer::url(const QString &pathAndQuery) const
{
    // A path without a leading slash gets one: "a?b" becomes "/a?b".
    const QString tail = pathAndQuery.startsWith(QLatin1Char('/'))
        ? pathAndQuery
        : QLatin1Char('/') + pathAndQuery;
    QMutexLocker locker(&m_shared->mutex);
    const QString scheme = m_shared->tls ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_port).arg(tail));
}

void LocalHttpServer::route(const QString &path, const HttpResponse &response)
{
    QMutexLocker locker(&m_shared->mutex);
    m_shared->routes.insert(path, response);
}

void LocalHttpServer::removeRoute(const QString &path)
{
    QMutexLocker locker(&m_shared->mutex);
    m_shared->routes.remove(path);
}

void LocalHttpServer::setHandler(Handler handler)
{
    QMutexLocker locker(&m_shared->mutex);
    m_shared->handler = std::move(handler);
}

QList<HttpRequest> LocalHttpServer::requests() const
{
    QMutexLocker locker(&m_shared->mutex);
    return m_shared->requests;
}

int LocalHttpServer::requestCount(const QString &path) const
{
    QMutexLocker locker(&m_shared->mutex);
    int count = 0;
    for (const HttpRequest &request : qAsConst(m_shared->requests))
        count += request.path() == path ? 1 : 0;
    return count;
}

qint64 LocalHttpServer::bytesSent(const QString &path) const
{
    QMutexLocker locker(&m_shared->mutex);
    return m_shared->sent.value(path);
}

void LocalHttpServer::clearRequests()
{
    QMutexLocker locker(&m_shared->mutex);
    m_shared->requests.clear();
    m_shared->sent.clear();
}

// Binding to port 0 lets the system pick a free port; closing releases it, so the port was free a
// moment ago but any process may take it again.
quint16 LocalHttpServer::unusedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The Listener reads these settings for each incoming connection, so they apply to connections
// accepted afterwards.
void LocalHttpServer::useTls(const QSslCertificate &certificate, const QSslKey &key)
{
    QMutexLocker locker(&m_shared->mutex);
    m_shared->tls = true;
    m_shared->certificate = certificate;
    m_shared->key = key;
}

int LocalHttpServer::abandonedConnections() const
{
    QMutexLocker locker(&m_shared->mutex);
    return m_shared->abandoned;
}

} // namespace velkaron::test

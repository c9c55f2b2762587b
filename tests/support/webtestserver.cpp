/*
 * Accepts each connection on a plain or TLS socket owned by the server. It gathers the bytes until
 * the header and the body announced by Content-Length have arrived, then parses them into an
 * HttpRequest. The request is recorded and signalled, then answered by the handler routed for its
 * exact path, or by a 404, in one reply that closes the connection. Each connection's buffer and
 * answered flag are shared by its two signal handlers, and a connection that closes before a full
 * request counts as abandoned.
 */
#include "webtestserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslSocket>

namespace velkaron::test {

HttpResponse HttpResponse::html(const QByteArray &body)
{
    HttpResponse response;
    response.headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
    response.body = body;
    return response;
}

HttpResponse HttpResponse::text(int status, const QByteArray &body)
{
    HttpResponse response;
    response.status = status;
    response.headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8")));
    response.body = body;
    return response;
}

WebTestServer::WebTestServer(QObject *parent)
    : QTcpServer(parent)
{ }

void WebTestServer::useTls(const QSslCertificate &certificate, const QSslKey &key)
{
    m_tls = true;
    m_certificate = certificate;
    m_key = key;
}

bool WebTestServer::start()
{
    // Port 0 lets the system pick a free port; url() reads it back through serverPort().
    return listen(QHostAddress::LocalHost, 0);
}

void WebTestServer::route(const QByteArray &path, Handler handler)
{
    // QMap::insert replaces any handler already routed for that path, so the latest route wins.
    m_routes.insert(path, std::move(handler));
}

void WebTestServer::route(const QByteArray &path, const QByteArray &html)
{
    route(path, [html](const HttpRequest &) { return HttpResponse::html(html); });
}

QUrl WebTestServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(serverPort())
                    .arg(path));
}

QList<HttpRequest> WebTestServer::requests() const
{
    return m_requests;
}

int WebTestServer::requestCount(const QByteArray &path) const
{
    int count = 0;
    for (const HttpRequest &request : m_requests)
        count += request.path == path ? 1 : 0;
    return count;
}

int WebTestServer::abandonedConnections() const
{
    return m_abandoned;
}

void WebTestServer::incomingConnection(qintptr socketDescriptor)
{
    QTcpSocket *socket = nullptr;
    // m_tls is read per connection, so useTls() affects only connections accepted after it.
    if (m_tls) {
        auto *ssl = new QSslSocket(this);
        ssl->setLocalCertificate(m_certificate);
        ssl->setPrivateKey(m_key);
        // The server asks no certificate of its client, and certificate errors reported on its
        // side are ignored as they arrive.
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        connect(ssl, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), ssl,
            [ssl](const QList<QSslError> &) { ssl->ignoreSslErrors(); });
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
    }
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    // The handshake can start only once the socket owns the descriptor; a handshake that fails
    // disconnects before any request and is counted as abandoned.
    if (m_tls)
        static_cast<QSslSocket *>(socket)->startServerEncryption();
    serve(socket);
}

void WebTestServer::serve(QTcpSocket *socket)
{
    auto buffer = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);

    connect(socket, &QTcpSocket::disconnected, this, [this, socket, answered] {
        if (!*answered)
            ++m_abandoned;
        // Deleted later because this runs inside the socket's own signal.
        socket->deleteLater();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, answered] {
        if (*answered)
            return;
        buffer->append(socket->readAll());
        // Data may arrive in pieces, so nothing is parsed until the blank line ending the header
        // is in the buffer; bytes arriving after the reply are ignored.
        const int headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;

        HttpRequest request;
        // Lines are split on '\n' alone, and trimming removes the '\r' left at their ends.
        const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        const int question = target.indexOf('?');
        request.path = question < 0 ? target : target.left(question);
        request.query = question < 0 ? QByteArray() : target.mid(question + 1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            // Lines without a colon, or starting with one, are skipped; a repeated header name
            // keeps its last value.
            if (colon > 0)
                request.headers.insert(
                    lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A missing or unreadable Content-Length reads as 0. With the header ending at 40 and a
        // length of 10, the request is complete once the buffer holds 40 + 4 + 10 = 54 bytes.
        const int length = request.headers.value("content-length").toInt();
        if (buffer->size() < headerEnd + 4 + length)
            return;
        request.body = buffer->mid(headerEnd + 4, length);
        *answered = true;

        // Recorded and signalled before the handler runs, so requests() already holds it while the
        // handler builds the reply.
        m_requests.append(request);
        emit requestReceived(request);

        const auto handler = m_routes.constFind(request.path);
        const HttpResponse response = handler != m_routes.constEnd()
            ? (*handler)(request)
            : HttpResponse::text(404, "not found");

        // Every status gets the reason phrase "Status", and Content-Length is always computed from
        // the body.
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        for (const auto &header : response.headers)
            reply += header.first + ": " + header.second + "\r\n";
        reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        reply += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
        reply += response.body;
        socket->write(reply);
        // The socket closes once the pending reply has been written, matching the "Connection:
        // close" header.
        socket->disconnectFromHost();
    });
}

bool makeSelfSignedCertificate(const QString &folder, QSslCertificate *certificate, QSslKey *key)
{
    const QString certPath = QDir(folder).filePath(QStringLiteral("cert.pem"));
    const QString keyPath = QDir(folder).filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
            QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
            QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
            QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath});
    // Waits up to 60 seconds; output and errors are merged so the warning carries openssl's
    // messages.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        qWarning() << "openssl failed:" << openssl.readAll();
        return false;
    }
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return false;
    *certificate = QSslCertificate(&certFile, QSsl::Pem);
    *key = QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem);
    // Also false when either file does not parse as PEM.
    return !certificate->isNull() && !key->isNull();
}

} // namespace velkaron::test

#pragma once

// An HTTP or HTTPS server on 127.0.0.1 inside the test process, answering each request by a
// route the test scripts, and remembering every request it was sent. One request per
// connection ("Connection: close"), which every browser and Qt client accepts.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace velkaron::test {

struct HttpRequest
{
    QByteArray method;
    QByteArray path; // without the query
    QByteArray query; // without the "?"
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct HttpResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static HttpResponse html(const QByteArray &body);
    static HttpResponse text(int status, const QByteArray &body);
};

class WebTestServer : public QTcpServer
{
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit WebTestServer(QObject *parent = nullptr);

    // Serves HTTPS with this certificate and key instead of plain HTTP.
    void useTls(const QSslCertificate &certificate, const QSslKey &key);

    // Listens on 127.0.0.1 at a port the system chooses.
    bool start();

    // Answers requests for this exact path (query ignored); unknown paths get 404.
    void route(const QByteArray &path, Handler handler);
    void route(const QByteArray &path, const QByteArray &html);

    // "http(s)://127.0.0.1:<port><path>".
    QUrl url(const QString &path) const;

    // Every complete request received, in order.
    QList<HttpRequest> requests() const;
    int requestCount(const QByteArray &path) const;
    // Connections that ended before a complete request (a refused TLS handshake among them).
    int abandonedConnections() const;

signals:
    void requestReceived(const velkaron::test::HttpRequest &request);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void serve(QTcpSocket *socket);

    bool m_tls = false;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QMap<QByteArray, Handler> m_routes;
    QList<HttpRequest> m_requests;
    int m_abandoned = 0;
};

// Makes a self-signed certificate for "localhost" and 127.0.0.1 with the openssl program,
// writing "cert.pem" and "key.pem" into the folder. False when openssl failed.
bool makeSelfSignedCertificate(const QString &folder, QSslCertificate *certificate, QSslKey *key);

} // namespace velkaron::test

#pragma once

// A scripted HTTP/1.1 server on 127.0.0.1 for tests: pages, JSON data endpoints and files,
// with the misbehaviours that clients must survive (paced or cut-off bodies, bodies without a
// length, endless bodies, stalls, silence, redirects, errors, interim answers, bytes after an
// answer).
//
// The server runs in a thread of its own, so a client that blocks the test's thread (a
// synchronous wait, a child process, a local event loop with a short time-out) is still
// answered. Routes may be changed while it runs.
//
//     LocalHttpServer server;
//     QVERIFY(server.listen());
//     server.route("/files/a.bin", HttpResponse::ok(QByteArray(1000, 'a')));
//     HttpResponse slow = HttpResponse::ok(data);
//     slow.pieces = {100, 150, 250};   // then the rest, each after pieceDelayMs
//     slow.pieceDelayMs = 50;
//     server.route("/slow", slow);
//     fetch(server.url("/files/a.bin"));
//     QCOMPARE(server.requestCount("/files/a.bin"), 1);
//
// A response ends by closing the connection ("Connection: close"), so clients open a new
// connection for the next request, unless it keeps the connection alive.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>

#include <functional>
#include <memory>

namespace velkaron::test {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QByteArray method; // "GET", "POST", ...
    QByteArray target; // as sent: path and query, still percent-encoded
    HttpHeaders headers; // in the order received, names as sent
    QByteArray body; // by Content-Length; empty without one
    // Which connection it came on: 1 for the first the server accepted, and so on.
    int connection = 0;

    QString path() const; // the decoded path of the target, without the query
    QByteArray header(const QByteArray &name) const; // first value, name compared case-blind
};

struct HttpResponse
{
    // How the end of the body is told to the client.
    enum class Framing {
        ContentLength, // a Content-Length header with the size of body
        CloseDelimited, // no length: the body ends when the server closes the connection
        Chunked, // Transfer-Encoding: chunked, one chunk per piece
    };

    int status = 200;
    QByteArray reason; // empty: the usual phrase of the status
    HttpHeaders headers; // sent as given, after the status line (Content-Type goes here)
    QByteArray body;
    Framing framing = Framing::ContentLength;

    // The body is written in pieces of these sizes, in order; what is left after them goes
    // as one last piece. Empty: the whole body at once.
    QList<int> pieces;
    // Interim answers (1xx, a 103 with a Link header) sent at once when the request is read,
    // before the final one.
    QList<int> interim;
    // Pause before the status line is sent (after the interim answers); -1: nothing is ever
    // sent, the connection stays open until the client gives up.
    int headerDelayMs = 0;
    int pieceDelayMs = 0; // pause before every piece of the body after the first
    // The pieces go at fixed times, pieceDelayMs apart from the first, and catch up after a
    // late timer: the body keeps its rate on a busy machine, where each pause alone would only
    // be a lower bound.
    bool onSchedule = false;
    // The connection stays open after the answer, for the client's next request (no
    // "Connection: close"): a client that waits for the close to end a body never sees it.
    bool keepAlive = false;
    // Bytes the server writes on the connection this long after the answer, as though the
    // answer went on: whatever its head said, the connection then stays open until the client
    // leaves and answers no further request (those that come are still recorded)...
    QByteArray afterwards;
    int afterwardsDelayMs = 0;
    // ...or, set, it goes on answering requests once those bytes are out, as a kept connection
    // does: a request that came before them is answered after them.
    bool answersAfterwards = false;

    // Misbehaviours, counted in bytes of the body (-1: off). After cutAfter bytes the server
    // closes the connection although the framing promised more; after stallAfter bytes it
    // sends nothing more (not even the end of a chunked body) but keeps the connection open
    // until the client gives up. A Content-Length or Transfer-Encoding given in headers
    // replaces the one the framing would add, so a response may also lie about its length.
    int cutAfter = -1;
    int stallAfter = -1;
    // The body is sent over and over, as fast as the client takes it, until the client leaves:
    // close-delimited (no length) unless the framing is chunked, in chunks of whole repetitions.
    // Pieces and the cut and stall counts play no part then.
    bool endless = false;

    // Replaces the header of that name (compared case-blind) or adds it.
    HttpResponse &setHeader(const QByteArray &name, const QByteArray &value);

    static HttpResponse ok(
        const QByteArray &body, const QByteArray &contentType = "application/octet-stream");
    static HttpResponse json(const QByteArray &body);
    static HttpResponse html(const QByteArray &body);
    static HttpResponse notFound();
    static HttpResponse redirect(const QByteArray &location, int status = 302);
    static HttpResponse error(int status, const QByteArray &body = QByteArray());

    // Sizes that split total bytes into pieces of size bytes (the last may be shorter).
    static QList<int> evenPieces(int total, int size);
};

class LocalHttpServer : public QObject
{
    Q_OBJECT

public:
    // Called in the server's thread for a request that no route matches; the answer to it.
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit LocalHttpServer(QObject *parent = nullptr);
    ~LocalHttpServer() override;

    // Listens on 127.0.0.1 at the given port, or at a free one with 0.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by the path and query given.
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;

    // Answers requests whose decoded path (without the query) equals path; a later call for
    // the same path replaces the answer.
    void route(const QString &path, const HttpResponse &response);
    void removeRoute(const QString &path);
    // For requests that match no route; without a handler they get 404.
    void setHandler(Handler handler);

    // Every request received so far, in order of arrival.
    QList<HttpRequest> requests() const;
    int requestCount(const QString &path) const;
    // Bytes of the answers to requests for path (status line, headers and body) that the
    // system has taken from the server so far: how far a client let the server get ahead.
    // Counted on the server's thread as the socket reports them, which may come after the
    // client has read them.
    qint64 bytesSent(const QString &path) const;
    // Forgets the requests and the bytes sent.
    void clearRequests();

    // A port on 127.0.0.1 where nothing listens (just released), for "connection refused".
    static quint16 unusedPort();

    // Serves HTTPS with this certificate and key instead of plain HTTP; call before listen().
    // url() then gives "https://127.0.0.1:<port>...".
    void useTls(const QSslCertificate &certificate, const QSslKey &key);
    // Connections that ended before a whole request had arrived, such as a client that
    // refused the server's certificate during the TLS handshake.
    int abandonedConnections() const;

signals:
    // Emitted in the thread of this object once a request has been read completely, before
    // it is answered.
    void requestReceived(const velkaron::test::HttpRequest &request);

private:
    class Connection;
    class Listener;
    class Worker;
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    class QThread *m_thread = nullptr;
    Worker *m_worker = nullptr;
    quint16 m_port = 0;
};

} // namespace velkaron::test

Q_DECLARE_METATYPE(velkaron::test::HttpRequest)

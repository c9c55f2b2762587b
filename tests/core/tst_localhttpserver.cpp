/*
 * Tests a scripted local HTTP server against a real QNetworkAccessManager and against raw
 * QTcpSocket clients. One server and one network manager live for the whole test case:
 * initTestCase starts the server listening and builds a 5000-byte pattern that several tests use
 * as a body. Each test routes its paths on the shared server, often clearing its recorded requests
 * first so that counts start at zero. It then fetches through Qt or writes raw requests, and
 * checks the status, body, error, timing, exact bytes or recorded requests. Routes set by one test
 * stay on the server for the later ones.
 */
#include "localhttpserver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

using velkaron::test::HttpRequest;
using velkaron::test::HttpResponse;
using velkaron::test::LocalHttpServer;

// The scripted server that the network tests of every library share: each mode must reach a
// real Qt client the way its documentation promises.
class TestLocalHttpServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void modes_data();
    void modes();
    void pacedBodyArrivesInPieces();
    void stallKeepsTheReplyRunning_data();
    void stallKeepsTheReplyRunning();
    void endlessBodyNeverEnds_data();
    void endlessBodyNeverEnds();
    void recordsRequests();
    void answersWhileTheCallerBlocks();
    void keptConnectionServesTheNextRequest();
    void interimAnswersAndBytesAfterTheAnswer();
    void answersGoOnAfterTheBytesAfterAnAnswer();

private:
    // What a reply gave once finished: its error, its HTTP status (0 when no status line arrived),
    // its body and its URL.
    struct Fetched
    {
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        int status = 0;
        QByteArray body;
        QUrl url;
    };
    Fetched fetch(const QUrl &url);

    LocalHttpServer m_server;
    QNetworkAccessManager m_network;
    // 5000 bytes cycling through 'a' to 'z', so slices taken at different offsets differ.
    QByteArray m_data;
};

void TestLocalHttpServer::initTestCase()
{
    // Every test needs a listening server, and a port of 0 would mean none was bound.
    QVERIFY(m_server.listen());
    QVERIFY(m_server.port() != 0);
    // For example, i = 27 gives 'a' + 1, that is 'b'.
    for (int i = 0; i < 5000; ++i)
        m_data.append(char('a' + i % 26));
}

TestLocalHttpServer::Fetched TestLocalHttpServer::fetch(const QUrl &url)
{
    QNetworkRequest request(url);
    // Lets the reply follow the plain-HTTP redirect of /moved, so that row sees /plain's 200 and
    // "hello".
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network.get(request);
    QSignalSpy done(reply, &QNetworkReply::finished);
    // The wait's result is not checked: after a time-out the fields are read from an unfinished
    // reply, and the caller's comparisons fail instead.
    done.wait(10000);
    Fetched fetched;
    fetched.error = reply->error();
    fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    fetched.body = reply->readAll();
    fetched.url = reply->url();
    delete reply;
    return fetched;
}

void TestLocalHttpServer::modes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    // Must match the bodies that modes() routes, which it builds the same way.
    const QByteArray data = QByteArray(5000, 'x');
    QTest::newRow("content length") << "/plain" << 0 << 200 << QByteArray("hello");
    QTest::newRow("chunked in pieces") << "/chunked" << 0 << 200 << data;
    QTest::newRow("close-delimited") << "/close" << 0 << 200 << data;
    QTest::newRow("not found") << "/missing" << int(QNetworkReply::ContentNotFoundError) << 404
                               << QByteArray("<html><body>Not Found</body></html>");
    QTest::newRow("redirect followed") << "/moved" << 0 << 200 << QByteArray("hello");
    // The server closes the connection after 1000 body bytes, so Qt reports a closed remote host
    // yet keeps the 200 status and the part received.
    QTest::newRow("cut mid-body") << "/cut" << int(QNetworkReply::RemoteHostClosedError) << 200
                                  << data.left(1000);
    // Answered by the handler, which echoes the query item x as JSON.
    QTest::newRow("handler") << "/api/anything?x=1" << 0 << 200 << QByteArray("{\"x\":\"1\"}");
}

void TestLocalHttpServer::modes()
{
    QFETCH(QString, path);
    QFETCH(int, error);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    const QByteArray data = QByteArray(5000, 'x');
    // Every row registers every route again, so any row can run alone.
    m_server.route("/plain", HttpResponse::ok("hello"));
    HttpResponse chunked = HttpResponse::ok(data);
    chunked.framing = HttpResponse::Framing::Chunked;
    // The body goes in several pieces 5 ms apart, so the client must join chunks across reads.
    chunked.pieces = HttpResponse::evenPieces(data.size(), 700);
    chunked.pieceDelayMs = 5;
    m_server.route("/chunked", chunked);
    HttpResponse close = HttpResponse::ok(data);
    // No length and no chunks: the body ends only when the server closes the connection.
    close.framing = HttpResponse::Framing::CloseDelimited;
    close.pieces = {1, 2000};
    m_server.route("/close", close);
    m_server.route("/moved", HttpResponse::redirect("/plain"));
    HttpResponse cut = HttpResponse::ok(data);
    cut.cutAfter = 1000;
    m_server.route("/cut", cut);
    // Paths with no route reach the handler, so /missing gets its notFound() answer, the 404 with
    // the HTML body that its row expects.
    m_server.setHandler([](const HttpRequest &request) {
        if (!request.path().startsWith(QLatin1String("/api/")))
            return HttpResponse::notFound();
        // The raw target, such as "/api/anything?x=1", is parsed as an encoded URL so the query
        // item x reads "1".
        const QUrlQuery query(QUrl::fromEncoded(request.target));
        return HttpResponse::json("{\"x\":\"" + query.queryItemValue("x").toUtf8() + "\"}");
    });

    const Fetched fetched = fetch(m_server.url(path));
    QCOMPARE(int(fetched.error), error);
    QCOMPARE(fetched.status, status);
    QCOMPARE(fetched.body, body);
}

void TestLocalHttpServer::pacedBodyArrivesInPieces()
{
    HttpResponse paced = HttpResponse::ok(m_data.left(1000));
    // Four pieces that add up to the 1000-byte body, with a pause between each two.
    paced.pieces = {100, 150, 250, 500};
    paced.pieceDelayMs = 100;
    m_server.route("/paced", paced);

    QNetworkReply *reply = m_network.get(QNetworkRequest(m_server.url("/paced")));
    QSignalSpy progress(reply, &QNetworkReply::downloadProgress);
    QSignalSpy done(reply, &QNetworkReply::finished);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(done.wait(10000));
    // Three 100 ms pauses add up to 300 ms; the check asks for at least 250.
    QVERIFY2(clock.elapsed() >= 250, "three pauses of 100 ms");
    // More than one progress signal shows the body did not arrive in a single read.
    QVERIFY(progress.size() >= 2);
    // The first argument of downloadProgress is the byte count received, which must end at the
    // body's full 1000.
    QCOMPARE(progress.last().at(0).toLongLong(), 1000);
    QCOMPARE(reply->readAll(), m_data.left(1000));
    delete reply;
}

void TestLocalHttpServer::stallKeepsTheReplyRunning_data()
{
    QTest::addColumn<int>("headerDelayMs");
    QTest::addColumn<int>("stallAfter");
    QTest::addColumn<int>("received");

    // Headers and 300 body bytes are sent, then the server goes quiet without closing.
    QTest::newRow("inside the body") << 0 << 300 << 300;
    // With -1 for both, the client is expected to receive nothing at all.
    QTest::newRow("silent, not even a status line") << -1 << -1 << 0;
}

void TestLocalHttpServer::stallKeepsTheReplyRunning()
{
    QFETCH(int, headerDelayMs);
    QFETCH(int, stallAfter);
    QFETCH(int, received);

    HttpResponse stalled = HttpResponse::ok(m_data);
    stalled.headerDelayMs = headerDelayMs;
    stalled.stallAfter = stallAfter;
    m_server.route("/stall", stalled);
    // Clears the count so the wait below sees this row's request only.
    m_server.clearRequests();

    QNetworkReply *reply = m_network.get(QNetworkRequest(m_server.url("/stall")));
    // Waits for the request to reach the server first, or the row expecting 0 bytes could pass
    // before anything was sent.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount("/stall"), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(reply->bytesAvailable(), received, 10000);
    // A further 200 ms shows that no more bytes arrive and the reply neither finishes nor fails.
    QTest::qWait(200);
    QVERIFY(reply->isRunning());
    QCOMPARE(reply->bytesAvailable(), received);
    // The status line arrived only if the server got as far as the body.
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(), received > 0);
    reply->abort();
    // Abort gives OperationCanceledError, which tells it apart from any error the stall itself
    // could cause.
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    delete reply;
}

void TestLocalHttpServer::endlessBodyNeverEnds_data()
{
    // The framing is carried as an int and cast back to the enum in the test.
    QTest::addColumn<int>("framing");
    QTest::newRow("close-delimited") << int(HttpResponse::Framing::ContentLength);
    QTest::newRow("chunked") << int(HttpResponse::Framing::Chunked);
}

void TestLocalHttpServer::endlessBodyNeverEnds()
{
    QFETCH(int, framing);
    HttpResponse endless = HttpResponse::ok(m_data.left(1000));
    endless.framing = HttpResponse::Framing(framing);
    // The body is sent again and again without end, whatever the framing.
    endless.endless = true;
    m_server.route("/endless", endless);

    QNetworkReply *reply = m_network.get(QNetworkRequest(m_server.url("/endless")));
    QByteArray received;
    QEventLoop loop;
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        received += reply->readAll();
        // Stops after 4 MiB (4,194,304 bytes), thousands of copies of the 1000-byte body.
        if (received.size() > 4 * 1024 * 1024)
            loop.quit();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A guard of 20 s in case data stops; the size check below then fails.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    QVERIFY(received.size() > 4 * 1024 * 1024);
    QVERIFY(reply->isRunning());
    // The server keeps writing, so it has sent more than the client took; polled because its count
    // grows on its own.
    QTRY_VERIFY(m_server.bytesSent("/endless") > received.size());
    // Even with Content-Length framing, an endless body has no length header.
    QVERIFY(!reply->header(QNetworkRequest::ContentLengthHeader).isValid());
    QCOMPARE(received.left(3000), m_data.left(1000).repeated(3));
    // The last whole 1000-byte block before the end must be one copy: with 4,195,500 bytes
    // received, 4,195,500 / 1000 * 1000 - 1000 = 4,194,000, the start of the block ending at
    // 4,195,000.
    QCOMPARE(received.mid(received.size() / 1000 * 1000 - 1000, 1000), m_data.left(1000));
    reply->abort();
    delete reply;
}

void TestLocalHttpServer::recordsRequests()
{
    m_server.clearRequests();
    m_server.route("/form", HttpResponse::ok("done"));
    QSignalSpy received(&m_server, &LocalHttpServer::requestReceived);

    // The encoded "%20" must be recorded in the target as sent, not decoded.
    QNetworkRequest request(m_server.url("/form?a=b%20c"));
    request.setRawHeader("X-Probe", "1");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
    QNetworkReply *reply = m_network.post(request, QByteArray("payload"));
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(10000));
    delete reply;

    // The signal can come after the reply has finished, so the count is polled.
    QTRY_COMPARE(received.size(), 1);
    const auto requests = m_server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).method, QByteArray("POST"));
    QCOMPARE(requests.at(0).target, QByteArray("/form?a=b%20c"));
    QCOMPARE(requests.at(0).path(), QStringLiteral("/form"));
    // The header was sent as "X-Probe" and is looked up in lower case.
    QCOMPARE(requests.at(0).header("x-probe"), QByteArray("1"));
    QCOMPARE(requests.at(0).body, QByteArray("payload"));
    // The signal's argument carries the same request as the recorded list.
    QCOMPARE(received.at(0).at(0).value<HttpRequest>().target, requests.at(0).target);
    QCOMPARE(m_server.requestCount("/form"), 1);
    // sizeof counts the literal's 23 characters plus its terminating nul, 24 bytes, fewer than any
    // answer with headers and this body.
    QTRY_VERIFY(m_server.bytesSent("/form") > qint64(sizeof "HTTP/1.1 200 OK\r\n\r\ndone"));
    m_server.clearRequests();
    // Clearing the requests resets the byte counts too.
    QCOMPARE(m_server.bytesSent("/form"), 0);
}

// A client that blocks the test's thread is answered all the same.
void TestLocalHttpServer::answersWhileTheCallerBlocks()
{
    HttpResponse late = HttpResponse::ok("late");
    late.headerDelayMs = 100;
    m_server.route("/late", late);

    // The blocking waitFor calls hold this thread, so the answer must come from the server without
    // this thread's event loop.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_server.port());
    QVERIFY(socket.waitForConnected(10000));
    socket.write("GET /late HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray answer;
    // Ends when the server closes the connection after the body, or after 10 s of silence.
    while (socket.waitForReadyRead(10000))
        answer += socket.readAll();
    QVERIFY(answer.startsWith("HTTP/1.1 200 OK\r\n"));
    // The body follows the blank line that ends the headers.
    QVERIFY(answer.endsWith("\r\n\r\nlate"));

    QTcpSocket refused;
    // A port nobody listens on, so the connection is refused.
    refused.connectToHost(QHostAddress::LocalHost, LocalHttpServer::unusedPort());
    QVERIFY(!refused.waitForConnected(10000));
    QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);
}

// An answer that keeps the connection alive says nothing of closing and reads the next
// request on the same connection; one that does not closes it after its body.
void TestLocalHttpServer::keptConnectionServesTheNextRequest()
{
    HttpResponse kept = HttpResponse::ok("kept");
    kept.keepAlive = true;
    m_server.route("/kept", kept);
    m_server.route("/last", HttpResponse::ok("last"));
    m_server.clearRequests();
    // Taken now so that only this test's connections are compared at the end.
    const int abandoned = m_server.abandonedConnections();

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_server.port());
    QVERIFY(socket.waitForConnected(10000));
    // Both at once: the second waits in the server's buffer while the first is answered.
    socket.write("GET /kept HTTP/1.1\r\nHost: x\r\n\r\nGET /kept HTTP/1.1\r\nHost: x\r\n\r\n");
    // The exact bytes of one kept answer: no Connection header at all.
    const QByteArray once = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                            "Content-Length: 4\r\n\r\nkept";
    QByteArray answer;
    // Stops once both answers have arrived, since a kept connection never closes to end the loop.
    while (answer.size() < 2 * once.size() && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    QCOMPARE(answer, once + once);
    // For 300 ms nothing more is sent and the connection stays open.
    QVERIFY(!socket.waitForReadyRead(300));
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);

    // /last is not kept alive, so it is answered with "Connection: close" and the server closes,
    // which ends the loop below.
    socket.write("GET /last HTTP/1.1\r\nHost: x\r\n\r\n");
    answer.clear();
    while (socket.waitForReadyRead(10000))
        answer += socket.readAll();
    QVERIFY2(answer.contains("Connection: close\r\n") && answer.endsWith("\r\n\r\nlast"),
        answer.constData());
    QCOMPARE(m_server.requestCount("/kept"), 2);
    QCOMPARE(m_server.abandonedConnections(), abandoned);
}

// Interim answers go at once and the final one after its delay; bytes sent after an answer
// come late on the same connection, which then answers no request but records it. Each
// connection has its own number.
void TestLocalHttpServer::interimAnswersAndBytesAfterTheAnswer()
{
    HttpResponse hinted = HttpResponse::ok("final");
    // Statuses 102 and 103 go ahead of the final answer; the expected bytes show the Link header
    // that 103 carries.
    hinted.interim = {102, 103};
    hinted.headerDelayMs = 300;
    hinted.keepAlive = true;
    // These bytes follow 300 ms after the answer on the same connection.
    hinted.afterwards = "late bytes";
    hinted.afterwardsDelayMs = 300;
    m_server.route("/hinted", hinted);
    m_server.clearRequests();

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_server.port());
    QVERIFY(socket.waitForConnected(10000));
    socket.write("GET /hinted HTTP/1.1\r\nHost: x\r\n\r\n");
    const QByteArray interim
        = "HTTP/1.1 102 Processing\r\n\r\n"
          "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n";
    QByteArray answer;
    // Reads only as much as the interim answers; the 300 ms header delay keeps the final answer
    // out of these reads, which the exact comparison relies on.
    while (answer.size() < interim.size() && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    QCOMPARE(answer, interim);
    // Waits for the final answer, which comes after its delay.
    QVERIFY(socket.waitForReadyRead(10000));
    answer = socket.readAll();
    while (!answer.endsWith("final") && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 200 OK\r\n") && !answer.contains("Connection: close"),
        answer.constData());

    // A second request on this connection gets only the late bytes, not an answer.
    socket.write("GET /hinted HTTP/1.1\r\nHost: x\r\n\r\n");
    answer.clear();
    // 10 is the length of "late bytes".
    while (answer.size() < 10 && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    QCOMPARE(answer, QByteArray("late bytes"));
    QVERIFY(!socket.waitForReadyRead(300));
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);

    QTcpSocket other;
    other.connectToHost(QHostAddress::LocalHost, m_server.port());
    QVERIFY(other.waitForConnected(10000));
    other.write("GET /missing HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY(other.waitForReadyRead(10000));
    // Two requests from the first connection and one from the other, the unanswered one included.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size(), 3, 10000);
    const QList<HttpRequest> requests = m_server.requests();
    QCOMPARE(requests.at(1).connection, requests.at(0).connection);
    // A later connection gets a greater number.
    QVERIFY(requests.at(2).connection > requests.at(0).connection);
}

// A connection told to go on answering after the bytes that follow an answer sends them first:
// a request that came before them is answered after them, on the same connection.
void TestLocalHttpServer::answersGoOnAfterTheBytesAfterAnAnswer()
{
    HttpResponse first = HttpResponse::ok("first");
    first.keepAlive = true;
    first.afterwards = "late bytes";
    first.afterwardsDelayMs = 300;
    // After its late bytes this connection goes on to answer requests.
    first.answersAfterwards = true;
    m_server.route("/first", first);
    m_server.route("/second", HttpResponse::ok("second"));
    m_server.clearRequests();

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_server.port());
    QVERIFY(socket.waitForConnected(10000));
    socket.write("GET /first HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray answer;
    while (!answer.endsWith("first") && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 200 OK\r\n"), answer.constData());

    // Sent before the 300 ms delay ends, so it waits behind the late bytes.
    socket.write("GET /second HTTP/1.1\r\nHost: x\r\n\r\n");
    answer.clear();
    while (socket.waitForReadyRead(10000))
        answer += socket.readAll();
    // The late bytes come first, with the next status line straight after them.
    QVERIFY2(answer.startsWith("late bytesHTTP/1.1 200 OK\r\n") && answer.endsWith("second"),
        answer.constData());
    const QList<HttpRequest> requests = m_server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(1).connection, requests.at(0).connection);
}

// A QCoreApplication is enough for the sockets, timers and event loops used here.
QTEST_GUILESS_MAIN(TestLocalHttpServer)
#include "tst_localhttpserver.moc"

#include "sipworker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include <memory>

// The driver against the real console client: two instances on loopback, the second one
// answering by itself, each with its own home and configuration.
class TestSIPClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void realCall();

private:
    QTemporaryDir m_root;
    bool startCallee(QByteArray *output);

    quint16 m_calleePort = 0;
    QProcess m_callee;
};

namespace {

// Ports free on every address, as the client binds them (IPv4 and IPv6), and distinct: all
// are held until the last is chosen. Another program may still take one before the client
// does; startCallee() tries again then.
QVector<quint16> freeUdpPorts(int count)
{
    std::vector<std::unique_ptr<QUdpSocket>> sockets;
    QVector<quint16> ports;
    for (int i = 0; i < count; ++i) {
        sockets.push_back(std::make_unique<QUdpSocket>());
        if (!sockets.back()->bind(QHostAddress(QHostAddress::Any), 0))
            return {};
        ports.append(sockets.back()->localPort());
    }
    return ports;
}

quint16 freeUdpPort()
{
    return freeUdpPorts(1).value(0);
}

bool portInUse(quint16 port)
{
    QUdpSocket probe;
    return !probe.bind(QHostAddress(QHostAddress::LocalHost), port);
}

// A home for one client: its configuration file and the folder of its database.
QString prepareHome(const QString &home, quint16 sipPort, quint16 rtpPort)
{
    QDir().mkpath(home + QStringLiteral("/.local/share/linphone"));
    const QString config = home + QStringLiteral("/.linphonerc");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // Without auto_net_state_mon=0 the client never opens its SIP port here.
    file.write(QStringLiteral("[sip]\nsip_port=%1\nsip_tcp_port=-1\n[net]\nauto_net_state_mon=0\n"
                              "[rtp]\naudio_rtp_port=%2\n")
                   .arg(sipPort)
                   .arg(rtpPort)
                   .toUtf8());
    return config;
}

// A second of silence, 8 kHz, 16-bit mono.
bool writeWav(const QString &path)
{
    const quint32 samples = 8000;
    QByteArray header("RIFF", 4);
    auto append32 = [&header](quint32 value) {
        const quint32 le = qToLittleEndian(value);
        header.append(reinterpret_cast<const char *>(&le), 4);
    };
    auto append16 = [&header](quint16 value) {
        const quint16 le = qToLittleEndian(value);
        header.append(reinterpret_cast<const char *>(&le), 2);
    };
    append32(36 + samples * 2);
    header.append("WAVEfmt ", 8);
    append32(16);
    append16(1);
    append16(1);
    append32(8000);
    append32(16000);
    append16(2);
    append16(16);
    header.append("data", 4);
    append32(samples * 2);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(header) == header.size()
        && file.write(QByteArray(int(samples * 2), '\0')) == samples * 2;
}

QList<int> values(const QSignalSpy &spy)
{
    QList<int> result;
    for (const QList<QVariant> &arguments : spy)
        result.append(arguments.at(0).toInt());
    return result;
}

bool waitForState(QSignalSpy &states, CallState state, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&] { return values(states).contains(int(state)); }, timeoutMs);
}

} // namespace

void TestSIPClient::initTestCase()
{
    QVERIFY(m_root.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("linphonec")).isEmpty())
        QSKIP("the console client linphonec is not installed (package linphone-cli)");

    QByteArray output;
    for (int attempt = 0; attempt < 5 && !startCallee(&output); ++attempt) { }
    QVERIFY2(m_callee.state() == QProcess::Running, output.constData());
}

// The callee on fresh ports; false when it could not take them (tests run side by side).
bool TestSIPClient::startCallee(QByteArray *output)
{
    if (m_callee.state() != QProcess::NotRunning) {
        m_callee.kill();
        m_callee.waitForFinished(5000);
    }
    const QVector<quint16> ports = freeUdpPorts(2);
    if (ports.size() != 2)
        return false;
    m_calleePort = ports.at(0);
    const QString calleeHome = m_root.filePath(QStringLiteral("callee"));
    const QString config = prepareHome(calleeHome, m_calleePort, ports.at(1));
    if (config.isEmpty())
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), calleeHome);
    m_callee.setProcessEnvironment(environment);
    m_callee.setProcessChannelMode(QProcess::MergedChannels);
    m_callee.start(
        QStringLiteral("linphonec"), {QStringLiteral("-c"), config, QStringLiteral("-a")});
    if (!m_callee.waitForStarted(10000))
        return false;
    output->clear();
    const bool listening = QTest::qWaitFor(
        [&] {
            output->append(m_callee.readAll());
            return output->contains("Address already in use") || portInUse(m_calleePort);
        },
        20000);
    return listening && !output->contains("Address already in use");
}

void TestSIPClient::cleanupTestCase()
{
    if (m_callee.state() != QProcess::NotRunning) {
        m_callee.kill();
        m_callee.waitForFinished(5000);
    }
}

void TestSIPClient::realCall()
{
    // The driver hands the environment of its construction to the client: the caller's home.
    const QString callerHome = m_root.filePath(QStringLiteral("caller"));
    const QVector<quint16> callerPorts = freeUdpPorts(2);
    QCOMPARE(callerPorts.size(), 2);
    QVERIFY(!prepareHome(callerHome, callerPorts.at(0), callerPorts.at(1)).isEmpty());
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(callerHome));
    auto worker = std::make_unique<SIPWorker>();
    qputenv("HOME", home);

    QSignalSpy states(worker.get(), &SIPWorker::signalCallState);
    QSignalSpy tones(worker.get(), &SIPWorker::signalTone);
    QSignalSpy setted(worker.get(), &SIPWorker::signalSoundcardsSetted);
    QSignalSpy expired(worker.get(), &SIPWorker::signalSoundcardsError);
    QSignalSpy lost(worker.get(), &SIPWorker::signalClientLost);

    worker->startSip();
    // Commands reach only a running client: repeat until files mode is confirmed.
    QVERIFY(QTest::qWaitFor(
        [&] {
            worker->enableFiles();
            return waitForState(states, CallState::UsingWavFiles, 500);
        },
        20000));

    // This machine's card list names neither of the robot's cards: the request expires.
    QElapsedTimer requestClock;
    requestClock.start();
    worker->requestSoundcards();

    worker->callStart(QStringLiteral("sip:callee@127.0.0.1:%1").arg(m_calleePort));
    QVERIFY(waitForState(states, CallState::Connected));

    // The far end sends DTMF digits: every digit arrives, in order; "#" is no tone.
    for (const char *digit : {"7\n", "3\n", "#\n"}) {
        m_callee.write(digit);
        QTest::qWait(300);
    }
    QVERIFY(QTest::qWaitFor([&] { return tones.count() >= 2; }, 10000));

    const QString wav = m_root.filePath(QStringLiteral("message.wav"));
    QVERIFY(writeWav(wav));
    worker->playStart(wav);

    worker->callStop();
    QVERIFY(waitForState(states, CallState::Ended));
    worker->callStop();
    QVERIFY(waitForState(states, CallState::NoActiveCalls));

    // An address the client cannot invite, and a peer that nobody answers.
    worker->callStart(QStringLiteral("sip:"));
    QVERIFY(waitForState(states, CallState::CorePanic));
    worker->callStart(QStringLiteral("sip:nobody@127.0.0.1:%1;transport=tcp").arg(freeUdpPort()));
    QVERIFY(waitForState(states, CallState::Error));

    QVERIFY(expired.count() > 0 || expired.wait(20000));
    QVERIFY(requestClock.elapsed() >= 9900);
    QCOMPARE(setted.count(), 0);

    worker->killSip();
    QVERIFY(waitForState(states, CallState::Terminating));

    // Files mode may have been confirmed more than once while the client was starting.
    QList<int> events = values(states);
    QVERIFY(events.startsWith(int(CallState::UsingWavFiles)));
    while (events.startsWith(int(CallState::UsingWavFiles)))
        events.removeFirst();
    QCOMPARE(events,
        (QList<int> {CallState::Connected, CallState::Ended, CallState::NoActiveCalls,
            CallState::CorePanic, CallState::Error, CallState::Terminating}));
    QCOMPARE(values(tones), (QList<int> {7, 3}));
    QTest::qWait(300);
    QCOMPARE(lost.count(), 0);
}

QTEST_GUILESS_MAIN(TestSIPClient)
#include "tst_sipclient.moc"

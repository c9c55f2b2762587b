/*
 * Tests the velkaron volume and mute functions and the Pulseaudio wrapper against a live sound
 * server, reading the results back separately through the pactl command line tool. Before each
 * test function, init sets s1 and src1 as the defaults and puts every test device back at full
 * level and unmuted, so no test depends on another. The failure tests point PULSE_SERVER elsewhere
 * only for their own scope, through ScopedVariable. Time limits are checked with QElapsedTimer
 * against callBoundMs, so a call that waits too long fails the test instead of stalling it.
 */
#include "privatesoundserver.h"
#include "pulseaudio.h"
#include "soundvolume.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// The volume functions against a real sound server: the private pulseaudio of the test run
// (null sinks "s1" and "s2", null source "src1"), read and set independently with pactl.
// Servers of their own stand for the broken cases: one without devices, one that never
// answers, one that hangs, and none at all.
class TestSoundVolume : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deviceChoice_data();
    void deviceChoice();
    void percentRoundTrip_data();
    void percentRoundTrip();
    void unbalancedChannels();
    void muteKeepsTheLevel();
    void wrapperLookups();

    void noServer();
    void serverWithoutDevices();
    void unresponsiveServer_data();
    void unresponsiveServer();
    void hungServer();

private:
    static QByteArray pactl(const QStringList &arguments, bool *ok = nullptr);
    static QList<quint32> channels(const QString &side, const QString &device);
    static bool muted(const QString &side, const QString &device);
    static void setChannels(const QString &side, const QString &device, const QStringList &raw);
    static int callGetter(const QString &side);
    static void callSetter(const QString &side, int percent);
    static void callMute(const QString &side, bool mute);
};

namespace {

// The server lists these sinks in this order, and wrapperLookups relies on that order when it
// compares through ownDevices.
const QStringList sinks {QStringLiteral("s1"), QStringLiteral("s2")};

// A call to a server that does not answer ends far sooner than the client library's own
// 30 seconds, yet far later than its time limit. A hang lasts longer than any of them unless
// the test ends it.
const int callBoundMs = 15000;
// Passed to daemon.hang in hungServer. It outlasts the two timed calls made during the hang (up to
// 2 × callBoundMs), and resume() ends it before it expires.
const int hangMs = 60000;
// These are the test's null source and the monitor source of each sink. They are not in the
// server's listing order, so wrapperLookups compares against its own list instead.
const QStringList sources {
    QStringLiteral("src1"), QStringLiteral("s1.monitor"), QStringLiteral("s2.monitor")};

// Keeps only this test run's device names and preserves their input order. For example, {"other",
// "s2", "s1"} gives {"s2", "s1"}, which then fails a comparison with sinks.
QStringList ownDevices(const QStringList &listed)
{
    QStringList own;
    for (const QString &name : listed) {
        if (sinks.contains(name) || sources.contains(name))
            own << name;
    }
    return own;
}

// What a call threw, or an empty text when it threw nothing.
QByteArray thrownBy(const std::function<void()> &call)
{
    // Only exceptions thrown as const char * are caught. An exception of any other type escapes to
    // QtTest and fails the test function.
    try {
        call();
    } catch (const char *text) {
        return QByteArray(text);
    }
    return QByteArray();
}

// Sets an environment variable for one scope and restores it afterwards.
class ScopedVariable
{
public:
    // When set is false, the variable is removed for the scope. This lets the unset case be tested
    // separately from a set but empty value. The old value is captured before either change.
    ScopedVariable(const char *name, const QByteArray &value, bool set = true)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // Restores the exact earlier state. A variable that was unset becomes unset again, and one
    // that was set keeps its old value, even an empty one.
    ~ScopedVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is stored, so the name must outlive the object. Every caller here passes a
    // string literal.
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

} // namespace

// Runs pactl synchronously and waits up to 20 seconds. Success needs a normal exit with code 0.
// When ok is given, a failure is only reported through it. Otherwise it is logged along with
// pactl's standard error. Standard output is returned in both cases, and it may be empty after a
// failure.
QByteArray TestSoundVolume::pactl(const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    const bool done = process.waitForFinished(20000);
    const bool success
        = done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ok)
        *ok = success;
    else if (!success)
        qWarning() << "pactl" << arguments << "failed:" << process.readAllStandardError();
    return process.readAllStandardOutput();
}

// side is "sink" or "source", so the command becomes get-sink-volume or get-source-volume. pactl
// prints each channel as a label, a colon, the raw volume and a slash. The pattern captures that
// raw number, so a stereo device at half level yields {32768, 32768}.
QList<quint32> TestSoundVolume::channels(const QString &side, const QString &device)
{
    const QString text
        = QString::fromUtf8(pactl({QStringLiteral("get-%1-volume").arg(side), device}));
    QList<quint32> values;
    static const QRegularExpression channel(QStringLiteral(":\\s*(\\d+) /"));
    auto match = channel.globalMatch(text);
    while (match.hasNext())
        values.append(match.next().captured(1).toUInt());
    return values;
}

bool TestSoundVolume::muted(const QString &side, const QString &device)
{
    // Any output other than exactly "Mute: yes", including empty output after a failure, counts as
    // not muted.
    return pactl({QStringLiteral("get-%1-mute").arg(side), device}).trimmed() == "Mute: yes";
}

void TestSoundVolume::setChannels(
    const QString &side, const QString &device, const QStringList &raw)
{
    pactl(QStringList {QStringLiteral("set-%1-volume").arg(side), device} + raw);
}

// These three helpers send any side other than "sink" to the microphone functions, so the data
// rows' "source" reaches getMicVolume, setMicVolume and setMicMute.
int TestSoundVolume::callGetter(const QString &side)
{
    return side == QLatin1String("sink") ? velkaron::getSoundVolume() : velkaron::getMicVolume();
}

void TestSoundVolume::callSetter(const QString &side, int percent)
{
    if (side == QLatin1String("sink"))
        velkaron::setSoundVolume(percent);
    else
        velkaron::setMicVolume(percent);
}

void TestSoundVolume::callMute(const QString &side, bool mute)
{
    if (side == QLatin1String("sink"))
        velkaron::setSoundMute(mute);
    else
        velkaron::setMicMute(mute);
}

void TestSoundVolume::init()
{
    // The variables are cleared so that each test starts from the server's default device choice
    // unless it sets a variable itself.
    qunsetenv("VELKARON_SINK_DEFAULT");
    qunsetenv("VELKARON_SOURCE_DEFAULT");
    pactl({QStringLiteral("set-default-sink"), QStringLiteral("s1")});
    pactl({QStringLiteral("set-default-source"), QStringLiteral("src1")});
    for (const QString &sink : sinks) {
        // A single raw value of 65536 (100%) sets every channel of the device. All the expected
        // raw values in the tests are derived from this baseline.
        setChannels(QStringLiteral("sink"), sink, {QStringLiteral("65536")});
        pactl({QStringLiteral("set-sink-mute"), sink, QStringLiteral("0")});
    }
    for (const QString &source : sources) {
        setChannels(QStringLiteral("source"), source, {QStringLiteral("65536")});
        pactl({QStringLiteral("set-source-mute"), source, QStringLiteral("0")});
    }
}

void TestSoundVolume::cleanup()
{
    // The variables are cleared again after each test, so none of them carries into the next test
    // function.
    qunsetenv("VELKARON_SINK_DEFAULT");
    qunsetenv("VELKARON_SOURCE_DEFAULT");
}

void TestSoundVolume::deviceChoice_data()
{
    // variableSet and variable together give three cases: unset, set but empty, and set to a name.
    // The unset and empty rows both fall back to the default device.
    QTest::addColumn<QString>("side");
    QTest::addColumn<bool>("variableSet");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("sink: unset -> default") << "sink" << false << QByteArray() << "s1";
    QTest::newRow("sink: empty -> default") << "sink" << true << QByteArray() << "s1";
    QTest::newRow("sink: named") << "sink" << true << QByteArray("s2") << "s2";
    // The fallback also applies to a name the server lacks, and to a source's name given for a
    // sink. A sink's monitor, on the other hand, is accepted as a source.
    QTest::newRow("sink: missing -> default") << "sink" << true << QByteArray("nosuch") << "s1";
    QTest::newRow("sink: a source's name -> default")
        << "sink" << true << QByteArray("src1") << "s1";
    QTest::newRow("source: unset -> default") << "source" << false << QByteArray() << "src1";
    QTest::newRow("source: named") << "source" << true << QByteArray("s2.monitor") << "s2.monitor";
    QTest::newRow("source: missing -> default")
        << "source" << true << QByteArray("nosuch") << "src1";
}

// Reading, setting and muting all act on the chosen device and on no other.
void TestSoundVolume::deviceChoice()
{
    QFETCH(QString, side);
    QFETCH(bool, variableSet);
    QFETCH(QByteArray, variable);
    QFETCH(QString, chosen);

    const char *name
        = side == QLatin1String("sink") ? "VELKARON_SINK_DEFAULT" : "VELKARON_SOURCE_DEFAULT";
    // The chosen variable is applied only while this test function runs.
    ScopedVariable choice(name, variable, variableSet);
    const QStringList devices = side == QLatin1String("sink") ? sinks : sources;

    // 40% of 65536 is 26214.4, which rounds to 26214 on the chosen device. Every other device must
    // still hold 65536 from init, which shows that only one device was touched.
    callSetter(side, 40);
    for (const QString &device : devices) {
        const quint32 expected = device == chosen ? 26214 : 65536;
        for (quint32 value : channels(side, device))
            QCOMPARE(value, expected);
    }

    // 19661 is 30% of 65536 (19660.8, rounded). The getter can only return 30 if it reads the
    // chosen device. Reading the default s1 would give 100 in the "named" row.
    setChannels(side, chosen, {QStringLiteral("19661")});
    QCOMPARE(callGetter(side), 30);

    // Muting is checked on every device of the side, so muting the wrong one, or muting all of
    // them, fails the comparison.
    callMute(side, true);
    for (const QString &device : devices)
        QCOMPARE(muted(side, device), device == chosen);
}

void TestSoundVolume::percentRoundTrip_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("percent");
    QTest::addColumn<quint32>("volume");
    QTest::addColumn<int>("readBack");

    // The raw volume is percent × 65536 / 100 rounded to the nearest whole number, and reading it
    // back gives the percent again. For example, 33 gives 21626.88, which becomes 21627 and reads
    // back as 33.
    QTest::newRow("100") << "sink" << 100 << 65536u << 100;
    QTest::newRow("50") << "sink" << 50 << 32768u << 50;
    QTest::newRow("33 rounds up") << "sink" << 33 << 21627u << 33; // 21626.88
    QTest::newRow("1 rounds down") << "sink" << 1 << 655u << 1; // 655.36
    QTest::newRow("0") << "sink" << 0 << 0u << 0;
    // Values above 100 are not capped at 100: 150 gives 1.5 × 65536 = 98304.
    QTest::newRow("150 amplifies") << "sink" << 150 << 98304u << 150;
    // A negative percent is clamped to raw 0, so it reads back as 0 rather than as the negative
    // number.
    QTest::newRow("negative counts as 0") << "sink" << -20 << 0u << 0;
    // The raw value stops at 0x7FFFFFFF. Reading that back gives 2147483647 × 100 / 65536 =
    // 3276799.998, which rounds to 3276800.
    QTest::newRow("huge stops at the maximum")
        << "sink" << std::numeric_limits<int>::max() << 0x7FFFFFFFu << 3276800;
    QTest::newRow("mic 33") << "source" << 33 << 21627u << 33;
    QTest::newRow("mic 75") << "source" << 75 << 49152u << 75;
}

void TestSoundVolume::percentRoundTrip()
{
    QFETCH(QString, side);
    QFETCH(int, percent);
    QFETCH(quint32, volume);
    QFETCH(int, readBack);

    // Only the default devices, s1 and src1, are checked, because both device variables are unset
    // by init. Each of them has two channels, and both channels must get the same value.
    callSetter(side, percent);
    const QString device
        = side == QLatin1String("sink") ? QStringLiteral("s1") : QStringLiteral("src1");
    const QList<quint32> values = channels(side, device);
    QCOMPARE(values.size(), 2);
    for (quint32 value : values)
        QCOMPARE(value, volume);
    QCOMPARE(callGetter(side), readBack);
}

// The level of a device is the average of its channels; setting it evens them out.
void TestSoundVolume::unbalancedChannels()
{
    // Passing two values sets the two channels separately, unlike the single value used in init.
    setChannels(QStringLiteral("sink"), QStringLiteral("s1"),
        {QStringLiteral("65536"), QStringLiteral("0")});
    QCOMPARE(channels(QStringLiteral("sink"), QStringLiteral("s1")), (QList<quint32> {65536, 0}));
    // The reading averages the channels: (65536 + 0) / 2 = 32768, which is 50%.
    QCOMPARE(velkaron::getSoundVolume(), 50);

    // Setting writes the same value to every channel, so the same 50% now gives an even 32768 on
    // both.
    velkaron::setSoundVolume(50);
    QCOMPARE(
        channels(QStringLiteral("sink"), QStringLiteral("s1")), (QList<quint32> {32768, 32768}));
}

void TestSoundVolume::muteKeepsTheLevel()
{
    // 70% is 45875.2, which is stored as 45875 and reads back as 70.
    velkaron::setMicVolume(70);
    velkaron::setMicMute(true);
    QVERIFY(muted(QStringLiteral("source"), QStringLiteral("src1")));
    QCOMPARE(channels(QStringLiteral("source"), QStringLiteral("src1")),
        (QList<quint32> {45875, 45875}));
    // While the microphone is muted, the getter still reports the stored level rather than 0.
    QCOMPARE(velkaron::getMicVolume(), 70);

    velkaron::setMicMute(false);
    QVERIFY(!muted(QStringLiteral("source"), QStringLiteral("src1")));
    QCOMPARE(velkaron::getMicVolume(), 70);
}

void TestSoundVolume::wrapperLookups()
{
    // Channels of 65536 and 32768 average to 49152, which is 75%. s2 is also muted here, so that
    // the record's fields can be checked against known values.
    setChannels(QStringLiteral("sink"), QStringLiteral("s2"),
        {QStringLiteral("65536"), QStringLiteral("32768")});
    pactl({QStringLiteral("set-sink-mute"), QStringLiteral("s2"), QStringLiteral("1")});

    Pulseaudio pulse("tst_soundvolume");
    // The test expects this state value right after construction, when the server is reachable.
    QCOMPARE(pulse.state, 1);

    // Tests running beside this one load devices of their own into the same server: only
    // this test's devices are compared, in the order the server lists them.
    QStringList names;
    for (const AudioDevice &device : pulse.get_sinks())
        names << QString::fromStdString(device.name);
    QCOMPARE(ownDevices(names), sinks);
    names.clear();
    for (const AudioDevice &device : pulse.get_sources())
        names << QString::fromStdString(device.name);
    QCOMPARE(ownDevices(names), (QStringList {"s1.monitor", "s2.monitor", "src1"}));

    const AudioDevice s2 = pulse.get_sink(std::string("s2"));
    // Sink records carry type 1 and source records carry type 0, as the comparisons here and at
    // src1 require.
    QCOMPARE(s2.type, 1);
    QCOMPARE(int(s2.volume.channels), 2);
    QCOMPARE(s2.volumeAverage, 49152u);
    QCOMPARE(s2.volumePercent, 75);
    QVERIFY(s2.mute);
    QVERIFY(!s2.description.empty());
    // A lookup by the index taken from a record returns the same device as the lookup by name.
    QCOMPARE(pulse.get_sink(s2.index).name, std::string("s2"));
    QCOMPARE(pulse.get_default_sink().name, std::string("s1"));

    const AudioDevice src1 = pulse.get_default_source();
    QCOMPARE(src1.name, std::string("src1"));
    QCOMPARE(src1.type, 0);
    QCOMPARE(pulse.get_source(src1.index).name, std::string("src1"));

    // A failed lookup throws a fixed text: for an unknown name, an empty name, an unknown index,
    // and a sink's name given to get_source.
    QCOMPARE(thrownBy([&] { pulse.get_sink(std::string("nosuch")); }),
        QByteArray("The sink doesn't exit\n"));
    QCOMPARE(
        thrownBy([&] { pulse.get_sink(std::string()); }), QByteArray("The sink doesn't exit\n"));
    QCOMPARE(
        thrownBy([&] { pulse.get_sink(uint32_t(999999)); }), QByteArray("The sink doesn't exit\n"));
    QCOMPARE(thrownBy([&] { pulse.get_source(std::string("s1")); }),
        QByteArray("The source doesn't exit\n"));
    QCOMPARE(thrownBy([&] { pulse.get_source(uint32_t(999999)); }),
        QByteArray("The source doesn't exit\n"));

    // A change goes by the record's index; the record itself stays as it was read.
    AudioDevice device = pulse.get_sink(std::string("s2"));
    // An oversized volume is capped at 0x7FFFFFFF on every channel, the same cap as in the "huge"
    // data row.
    pulse.set_volume(device, 0xFFFFFFFFu);
    pulse.set_mute(device, false);
    QCOMPARE(device.volumePercent, 75);
    QVERIFY(device.mute);
    QCOMPARE(channels(QStringLiteral("sink"), QStringLiteral("s2")),
        (QList<quint32> {0x7FFFFFFF, 0x7FFFFFFF}));
    QVERIFY(!muted(QStringLiteral("sink"), QStringLiteral("s2")));
}

// Every function returns promptly without throwing; the getters report an unknown level.
void TestSoundVolume::noServer()
{
    // The socket path sits inside a freshly created temporary directory, so nothing can be
    // listening there.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ScopedVariable server("PULSE_SERVER", "unix:" + dir.filePath("nothing").toLocal8Bit());
    // A named sink is set so that the sink functions also go through the path that looks up a
    // device by name.
    ScopedVariable sink("VELKARON_SINK_DEFAULT", "s1");

    QElapsedTimer clock;
    clock.start();
    // Constructing the wrapper directly throws. The velkaron functions below do not throw: the
    // getters return -1 and the setters do nothing visible.
    QCOMPARE(
        thrownBy([] { Pulseaudio pulse("tst_soundvolume"); }), QByteArray("Connection error\n"));
    QCOMPARE(velkaron::getSoundVolume(), -1);
    QCOMPARE(velkaron::getMicVolume(), -1);
    velkaron::setSoundVolume(50);
    velkaron::setMicVolume(50);
    velkaron::setSoundMute(true);
    velkaron::setMicMute(true);
    // This is a single 10-second bound on all six calls together, well below callBoundMs per call.
    QVERIFY2(clock.elapsed() < 10000, "nothing waits for a server that is not there");
}

// A server without any sink or source: no default device to fall back on.
void TestSoundVolume::serverWithoutDevices()
{
    // Started without modules, this server has no sink or source. A start failure reports the
    // daemon's error text.
    velkaron::test::PrivateSoundServer daemon;
    QVERIFY2(daemon.start(), qPrintable(daemon.errorString()));
    ScopedVariable server("PULSE_SERVER", daemon.address());

    {
        // The inner block ends the wrapper's lifetime before the velkaron functions are called.
        Pulseaudio pulse("tst_soundvolume");
        QVERIFY(pulse.get_sinks().empty());
        QVERIFY(pulse.get_sources().empty());
        QCOMPARE(
            thrownBy([&] { pulse.get_default_sink(); }), QByteArray("The sink doesn't exit\n"));
        QCOMPARE(
            thrownBy([&] { pulse.get_default_source(); }), QByteArray("The source doesn't exit\n"));
    }

    // Even with a sink name set, the getters return -1, because neither the name nor any default
    // device exists on this server.
    ScopedVariable sink("VELKARON_SINK_DEFAULT", "s1");
    QCOMPARE(velkaron::getSoundVolume(), -1);
    QCOMPARE(velkaron::getMicVolume(), -1);
    velkaron::setSoundVolume(50);
    velkaron::setMicMute(true);
}

void TestSoundVolume::unresponsiveServer_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("call");

    // This yields six rows: get, set and mute for each of the two sides.
    for (const char *side : {"sink", "source"}) {
        for (const char *call : {"get", "set", "mute"})
            QTest::addRow("%s: %s", side, call) << side << call;
    }
}

// A server that takes the connection but never answers: every function gives up after its
// own time limit, far sooner than the client library's 30 seconds, with its failure value.
void TestSoundVolume::unresponsiveServer()
{
    QFETCH(QString, side);
    QFETCH(QString, call);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The server listens on a socket in a temporary directory and never reads from or writes to
    // any client. So connecting succeeds, but no request is ever answered.
    QLocalServer silent;
    QVERIFY(silent.listen(dir.filePath(QStringLiteral("native"))));
    ScopedVariable server("PULSE_SERVER", "unix:" + silent.fullServerName().toLocal8Bit());

    QElapsedTimer clock;
    clock.start();
    if (call == QLatin1String("get"))
        QCOMPARE(callGetter(side), -1);
    else if (call == QLatin1String("set"))
        callSetter(side, 50);
    else
        callMute(side, true);
    // On failure, the message shows the measured milliseconds.
    QVERIFY2(clock.elapsed() < callBoundMs, qPrintable(QString::number(clock.elapsed())));
}

// A server that stops answering in the middle of a connection: the request in flight is
// given up at the time limit, and the functions work again once the server does.
void TestSoundVolume::hungServer()
{
    // The server gets a single two-channel null source named "mic", which becomes its default. Its
    // level reads as 100 before the hang.
    velkaron::test::PrivateSoundServer daemon(
        {QStringLiteral("module-null-source source_name=mic channels=2")});
    QVERIFY2(daemon.start(), qPrintable(daemon.errorString()));
    ScopedVariable server("PULSE_SERVER", daemon.address());
    QCOMPARE(velkaron::getMicVolume(), 100);

    QElapsedTimer clock;
    {
        // The wrapper connects before the hang begins, and gets soundServerTimeLimitMs as its
        // second argument. Its first request after the hang should therefore fail with "Timeout"
        // within callBoundMs.
        Pulseaudio pulse("tst_soundvolume", velkaron::soundServerTimeLimitMs);
        QVERIFY(daemon.hang(hangMs));
        clock.start();
        QCOMPARE(thrownBy([&] { pulse.get_sources(); }), QByteArray("Timeout\n"));
        QVERIFY2(clock.elapsed() < callBoundMs, qPrintable(QString::number(clock.elapsed())));
        // Every later request fails at once.
        clock.start();
        // The connection stays broken after the first timeout, so this request also throws
        // "Timeout" and must not wait again.
        QCOMPARE(thrownBy([&] { pulse.get_default_source(); }), QByteArray("Timeout\n"));
        QVERIFY2(clock.elapsed() < callBoundMs, qPrintable(QString::number(clock.elapsed())));
    }

    // Muting the microphone by its level: a reading and a change, each bounded.
    clock.start();
    QCOMPARE(velkaron::getMicVolume(), -1);
    velkaron::setMicVolume(0);
    // Each of the two calls may use up to one time limit, so their total is bounded by twice
    // callBoundMs.
    QVERIFY2(clock.elapsed() < 2 * callBoundMs, qPrintable(QString::number(clock.elapsed())));

    // After resume, the functions reach the same server again. 40% is stored as 26214 (26214.4,
    // rounded) and reads back as 40.
    QVERIFY(daemon.resume());
    velkaron::setMicVolume(40);
    QCOMPARE(velkaron::getMicVolume(), 40);
}

// The test runs under a QCoreApplication, since none of these calls needs a GUI.
QTEST_GUILESS_MAIN(TestSoundVolume)
#include "tst_soundvolume.moc"

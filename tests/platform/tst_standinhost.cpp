/*
 * Runs the host program once, in initTestCase, on a test database loaded with sample rows. During
 * that run a local mail server is up and a frame writer is feeding the "ImageSharedMemory" area.
 * The exit code, standard output and standard error are kept in m_run, and every other slot only
 * inspects that run. Slots match output lines exactly, either in order through printedInOrder or
 * counted with filters, and check the pictures, logs, tickets and files left in the robot home.
 * initTestCase must fill in the database and mail settings first, then start the camera, then run
 * the host, and only then stop the camera.
 */
#include "smtpserver.h"
#include "testdatabase.h"
#include "writerprocess.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using velkaron::test::AreaGuard;
using velkaron::test::SmtpServer;
using velkaron::test::TestDatabase;
using velkaron::test::WriterProcess;

namespace {

// The password planted in the database and given to the mail server, so that
// neverShowsTheMailPassword can search the output, errors and every log for it.
const char mailPassword[] = "mail-secret-7f3c";

// exitCode stays -1 when the host did not exit normally, for instance after a crash or after being
// killed at the time bound in runHost.
struct Run
{
    int exitCode = -1;
    QString output;
    QString errors;
};

} // namespace

/*
 * The stand-in host run as scripts/run.sh runs it, on a robot database with the sample rows:
 * start-up steps 1 to 3 with the sample applications and the sample plugin, then the screens
 * with the sample slideshow and the camera process writing "ImageSharedMemory".
 */
class tst_StandinHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runsTheSampleApplication();
    void neverShowsTheMailPassword();
    void writesOnlyIntoTheRobotHome();
    void holdsASpokenExchange();
    void playsTheDialogueScene();
    void takesTheTour();
    void showsTheWebApplication();
    void servesThePageDataRequests();
    void commandsTheRobotFromThePage();
    void showsTheMainScreen();
    void playsTheDevicePanel();
    void runsEveryTopicOfTheDefaultSet();

private:
    Run runHost();
    bool startCamera();
    // The lines are printed in this order, other lines between them; *last is the line of
    // the last one. The first missing one is logged.
    bool printedInOrder(const QStringList &expected, int *last = nullptr) const;

    TestDatabase m_database;
    // Its path is both the host's CMAKE_PREFIX_PATH and the parent folder of the robot home.
    QTemporaryDir m_prefix;
    // Given to the host as HOME. writesOnlyIntoTheRobotHome expects this folder to be empty after
    // the run.
    QTemporaryDir m_userHome;
    QString m_robotHome;
    // Holds the area the camera writes for the duration of the test object, whose lifetime spans
    // all the slots.
    AreaGuard m_cameraArea {QStringLiteral("/ImageSharedMemory")};
    WriterProcess m_camera;
    // Accepts login "robot" with mailPassword. initTestCase points the host's mail settings at
    // exactly that account and at this server's port.
    SmtpServer m_mail {QStringLiteral("robot"), QLatin1String(mailPassword)};
    // Filled once by initTestCase and only read after that.
    Run m_run;
};

void tst_StandinHost::initTestCase()
{
    QVERIFY2(m_database.create(), qPrintable(m_database.errorString()));
    QVERIFY(m_prefix.isValid());
    QVERIFY(m_userHome.isValid());
    m_robotHome = m_prefix.filePath(QStringLiteral("robot-home"));

    // The node name from uname -n becomes the psql variable robotid for the sample script. -X
    // skips the user's psqlrc, and ON_ERROR_STOP=1 makes psql stop with a non-zero exit at the
    // script's first error, which the exit code check below catches.
    QProcess uname;
    uname.start(QStringLiteral("uname"), {QStringLiteral("-n")});
    QVERIFY(uname.waitForFinished());
    QProcess psql;
    psql.setProcessEnvironment(m_database.environment());
    psql.start(QStringLiteral("psql"),
        {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-v"),
            QStringLiteral("robotid=") + QString::fromLocal8Bit(uname.readAll()).trimmed(),
            QStringLiteral("-f"),
            qEnvironmentVariable("VELKARON_TEST_SOURCE_DIR") + QStringLiteral("/db/sample.sql")});
    QVERIFY(psql.waitForFinished(60000));
    QVERIFY2(psql.exitCode() == 0, psql.readAllStandardError().constData());
    // Writes the password into the system app's 'password' parameter, so the host has it for the
    // mail account and the tests have a known value to look for in any output.
    QVERIFY(m_database.execute(QStringLiteral(
        "update robotparameter set defaultvalue = '%1' where app = 'system' and name = 'password'")
                                   .arg(QLatin1String(mailPassword))));

    // The device panel's mail goes to a server on loopback, through the robot's mail account.
    QVERIFY(m_mail.start(QStringLiteral("plain")));
    // The port is the one the mail server got on start. The login matches the user the server was
    // built with, so the device panel's mail can authenticate.
    QVERIFY(m_database.execute(
        QStringLiteral("update robotparameter set defaultvalue = '%1' where app = 'system' and "
                       "name = 'port'; update robotparameter set defaultvalue = 'robot' where "
                       "app = 'system' and name = 'login'")
            .arg(m_mail.port())));

    // The camera must be writing before the host starts, because the host's screens read its area.
    // It is stopped only after the host has exited.
    QVERIFY(startCamera());
    m_run = runHost();
    m_camera.terminate();
}

// The sample media in the robot home and the camera process on them, as scripts/run.sh
// starts them.
bool tst_StandinHost::startCamera()
{
    // In the bash call, "bash" fills $0, so "$1" is screens.sh and "$2" the robot home its
    // function works on. The camera then plays the video under camera/ in that robot home at
    // 1280x720, the size showsTheMainScreen and the device panel's photo check.
    const QString sourceDir = qEnvironmentVariable("VELKARON_TEST_SOURCE_DIR");
    QProcess samples;
    samples.setProcessChannelMode(QProcess::MergedChannels);
    samples.start(QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("source \"$1\" && velkaron_screen_samples \"$2\""),
            QStringLiteral("bash"), sourceDir + QStringLiteral("/scripts/lib/screens.sh"),
            m_robotHome});
    // Bound at two minutes. Output is merged so that both streams appear in the warning on
    // failure.
    if (!samples.waitForFinished(120000) || samples.exitCode() != 0) {
        qWarning().noquote() << "no sample media:" << samples.readAll();
        return false;
    }
    if (!m_camera.start({QStringLiteral("--name"), QStringLiteral("ImageSharedMemory"),
            QStringLiteral("--size"), QStringLiteral("1280x720"), QStringLiteral("--video"),
            m_robotHome + QStringLiteral("/camera/camera.ogv")})) {
        qWarning().noquote() << "no camera process:" << m_camera.output();
        return false;
    }
    return true;
}

// The host started as scripts/run.sh starts it: in the robot home the script gives it, by a
// user whose own home must stay untouched.
Run tst_StandinHost::runHost()
{
    const QString sourceDir = qEnvironmentVariable("VELKARON_TEST_SOURCE_DIR");
    // Starts from the test database's connection environment, then adds the install prefix, the
    // source folders of the applications and web page, and the file in which the mail server
    // records its events.
    QProcessEnvironment environment = m_database.environment();
    environment.insert(QStringLiteral("CMAKE_PREFIX_PATH"), m_prefix.path());
    environment.insert(QStringLiteral("VELKARON_APPLICATIONS_DIR"),
        sourceDir + QStringLiteral("/platform/applications"));
    environment.insert(
        QStringLiteral("VELKARON_WEBAPP_DIR"), sourceDir + QStringLiteral("/platform/webapp"));
    environment.insert(QStringLiteral("VELKARON_MAIL_SINK_EVENTS"), m_mail.eventsFile());
    // With the XDG variables removed and HOME set to the empty user home, any path the host
    // derives from the user's own folders lands in m_userHome, where writesOnlyIntoTheRobotHome
    // looks for it.
    for (const char *variable :
        {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        environment.remove(QLatin1String(variable));
    environment.insert(QStringLiteral("HOME"), m_userHome.path());
    QProcess host;
    host.setProcessEnvironment(environment);
    // robothome.sh prepares the robot home given as "$2", then exec replaces bash with the host
    // binary "$3". The exit status and both streams read below are therefore the host's own.
    host.start(QStringLiteral("bash"),
        {QStringLiteral("-c"),
            QStringLiteral("source \"$1\" && velkaron_robot_home \"$2\" && exec \"$3\""),
            QStringLiteral("bash"), sourceDir + QStringLiteral("/scripts/lib/robothome.sh"),
            m_robotHome,
            qEnvironmentVariable("VELKARON_TEST_BINARY_DIR")
                + QStringLiteral("/platform/host/velkaron-host")});
    Run run;
    // Two minutes on a quiet machine, many more on a busy one: the bound only ends a host that
    // hangs, within the test's own time-out.
    if (!host.waitForFinished(540000)) {
        host.kill();
        host.waitForFinished();
    }
    run.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    run.output = QString::fromUtf8(host.readAllStandardOutput());
    run.errors = QString::fromUtf8(host.readAllStandardError());
    return run;
}

bool tst_StandinHost::printedInOrder(const QStringList &expected, int *last) const
{
    // Each search starts one past the previous match, so expected lines must appear in the given
    // order. A line listed twice needs two output lines, as with the two "users database: a last
    // visit" lines in playsTheDialogueScene. Lines are compared whole, indentation included.
    const QStringList lines = m_run.output.split(QLatin1Char('\n'));
    int at = -1;
    for (const QString &line : expected) {
        at = lines.indexOf(line, at + 1);
        if (at < 0) {
            qWarning().noquote() << "not printed in order:" << line;
            return false;
        }
    }
    if (last)
        *last = at;
    return true;
}

void tst_StandinHost::runsTheSampleApplication()
{
    // The registry and plugin lines below are only checked for presence anywhere in the output,
    // not for order.
    QVERIFY2(m_run.exitCode == 0, qPrintable(m_run.output + m_run.errors));
    const QStringList expected {
        // Step 2: the registry.
        "languages: en_US, ru_RU",
        "devices: 0x1 StandinKeyboard, 0x2 StandinJoystick, 0x4 StandinPrinter, "
        "0x8 StandinPrinter, 0x10 StandinPaymentTerminal, 0x80 StandinDispenser, "
        "0x100 StandinScanner, 0x200 StandinScanner",
        "services: StandinMacrosReplacer, StandinUsersDatabase, InterviewService",
        "applications: 4",
        "  sample: \"Sample application\" / \"Пример\", version 1.0.0, type 1, "
        "requirements 6, icon present",
        "    tab general: en_US \"General\", ru_RU \"Общие\"",
        "      topics (list_string, {\"en_US\":\"Topics\",\"ru_RU\":\"Темы\"}) = "
        "[\"museum\",\"cafe, bar\",\"exit\"]",
        "      paper (box, {\"en_US\":\"Paper\",\"ru_RU\":\"Бумага\"}) = \"A6\"",
        // Step 3: the plugin on its screen, its proxies and parameter requests answered.
        "running sample on the offscreen display",
        "  started: yes, screen shown: yes",
        "  spoke: Hello! Let me show you around.",
        "  answers: /dialog/asrMaxFinalCount = 3, section general = closing greeting rounds "
        "topics",
    };
    const QStringList lines = m_run.output.split(QLatin1Char('\n'));
    // On failure, the message gives the missing line, a separator and the whole output.
    for (const QString &line : expected)
        QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral("\n---\n") + m_run.output));
    // Hidden parameters are not part of the model.
    QVERIFY(!m_run.output.contains(QStringLiteral("service (")));
    // Only the start of the plugin's stop line is fixed; the returned map may hold anything.
    QVERIFY(m_run.output.contains(QStringLiteral("  stopped: status 0, returned {")));
}

void tst_StandinHost::neverShowsTheMailPassword()
{
    // The password shows up only in the masked form "(set)", while the e-mail server line still
    // reports the loopback host.
    QVERIFY(m_run.output.contains(QStringLiteral("password=(set)")));
    QVERIFY(m_run.output.contains(QStringLiteral("e-mail server: host=127.0.0.1,")));
    QVERIFY(!m_run.output.contains(QLatin1String(mailPassword)));
    QVERIFY(!m_run.errors.contains(QLatin1String(mailPassword)));
    // Nor in any log file of the run.
    QDirIterator logs(m_robotHome, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int files = 0;
    while (logs.hasNext()) {
        QFile log(logs.next());
        if (!log.fileName().endsWith(QLatin1String(".log")) || !log.open(QIODevice::ReadOnly))
            continue;
        ++files;
        QVERIFY2(!log.readAll().contains(mailPassword), qPrintable(log.fileName()));
    }
    QVERIFY(files > 0);
}

void tst_StandinHost::writesOnlyIntoTheRobotHome()
{
    QVERIFY2(
        m_run.output.contains(QStringLiteral("robot home: ") + m_robotHome + QLatin1Char('\n')),
        qPrintable(m_run.output));
    // The log folder is named after the current date in yyyy-MM-dd form.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QVERIFY(QFileInfo(m_robotHome + QStringLiteral("/.velkaron/log/") + today).isDir());
    // Any entry in the user home, hidden ones included, fails the test and is listed in the
    // message.
    const QStringList written
        = QDir(m_userHome.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1Char(' '))));
}

// Step 4: the dialogue module on the stand-in robot, its settings from the robot database.
void tst_StandinHost::holdsASpokenExchange()
{
    QVERIFY2(m_run.exitCode == 0, qPrintable(m_run.output + m_run.errors));
    // Reused in both the answer and the speech line, which must carry the same text.
    const QString greeting = QStringLiteral("Hello! I am Velka, the guide. How can I help you?");
    const QString picture = m_robotHome + QStringLiteral("/dialogue-question.png");
    // In this order, other lines between them.
    const QStringList expected {
        "dialogue module:",
        "  start",
        "    signalLed(led type 1, time 65, rgb 0 0 150)",
        "    signalASRStart(true)",
        "  interaction",
        "    heard: \"hello robot\"",
        "    query: \"hello robot\"",
        "    answer: \"" + greeting + "\" (source 1)",
        "    speech: \"" + greeting + "\"",
        "    speaking started",
        "    speaking ended",
        "  question on screen: " + picture,
        "    tapped: \"Yes\"",
        "    query: \"Yes\"",
        "    speech: \"Glad to hear it. Enjoy your visit!\"",
        "    speaking ended",
        "  stop",
        "    lostMainUser()",
        "    stopDialog()",
    };
    const QStringList lines = m_run.output.split(QLatin1Char('\n'));
    int at = -1;
    // at ends on the index of "    stopDialog()". The settings summary is the next line, with one
    // value taken from the robot database and one left at its default.
    QVERIFY2(printedInOrder(expected, &at), qPrintable(m_run.output));
    const QString settings = lines.value(at + 1);
    QVERIFY2(settings.contains(QStringLiteral("/dialog/asrMaxFinalCount = 3 (robot database)")),
        qPrintable(settings));
    QVERIFY2(settings.contains(QStringLiteral("/dialog/asrTimeoutFinal = 0.3 (default)")),
        qPrintable(settings));

    const QImage question(picture, "PNG");
    QVERIFY(!question.isNull());
    // The question must have been rendered into a real picture, larger than 100x50, not an empty
    // image.
    QVERIFY(question.width() > 100 && question.height() > 50);
}

// Step 6: the main screen with the sample applications, the stand-in speech service and the
// camera process's pictures, driven through its slots, with a picture of every state saved in
// the robot home.
void tst_StandinHost::showsTheMainScreen()
{
    QVERIFY2(m_run.exitCode == 0, qPrintable(m_run.output + m_run.errors));
    // In this order, other lines between them.
    const QStringList expected {
        "main screen on the offscreen display",
        "main screen: applications, large: sample, kiosk; small: guide, survey",
        "main screen: speech service StandinTTSService",
        "main screen: shown 1280x800",
        "  slideshow playing: yes",
        "showNotify(\"Welcome! Say hello to begin.\")",
        "hideNotify()",
        "setASRProcess(true)",
        "setSearchProcess(true)",
        "speech: \"Hello! I am Velka, the guide. How can I help you?\"",
        "  speaking: yes",
        "  cancel button shown: yes",
        "visitor taps cancel",
        "signal: signalCancel()",
        "  speech cancelled: yes",
        "setScriptProcess(true)",
        "  cancel button shown: yes",
        "setFaceRect(track 7 at 0.35, 0.2, 0.3 x 0.5)",
        "setFace(true)",
        "  face panel open: yes",
        "  camera: 1280x720",
        "visitor taps the face",
        "signal: signalSelectedFace(7)",
        "setFace(false)",
        "  face panel closed: yes",
        "visitor swipes to the left",
        "  menu expanded: yes",
        "visitor taps the first large button",
        "signal: signalMenuClicked(sample)",
        "loadPromo(welcome.png)",
        "  promo shown: yes",
        "setMediaVolume(40)",
        "restart()",
        "signal: signalPromoFinished()",
        "  promo closed: yes",
        "main screen: tour done",
    };
    const QStringList lines = m_run.output.split(QLatin1Char('\n'));
    // Searches from the previous match's own index, not one past it. Order is kept, and each
    // expected line is matched to its first occurrence at or after the last match.
    int at = 0;
    for (const QString &line : expected) {
        at = lines.indexOf(line, at);
        QVERIFY2(at >= 0, qPrintable(line + QStringLiteral("\n---\n") + m_run.output));
    }
    // The promo must finish exactly once, although restart() comes before it.
    QCOMPARE(lines.filter(QStringLiteral("signal: signalPromoFinished()")).size(), 1);

    const QString folder = m_robotHome + QStringLiteral("/screens/");
    QMap<QString, QImage> pictures;
    // All ten states must have been saved at the 1280x800 size of the main screen.
    for (const char *state : {"idle", "banner", "listening", "searching", "speaking", "script",
             "face", "menu", "promo", "restart"}) {
        const QImage picture(folder + QStringLiteral("main-%1.png").arg(QLatin1String(state)));
        QCOMPARE(picture.size(), QSize(1280, 800));
        pictures.insert(QLatin1String(state), picture);
    }
    // Each state looks different from the idle screen.
    for (const char *state : {"banner", "speaking", "face", "menu", "promo"})
        QVERIFY2(
            pictures.value(QLatin1String(state)) != pictures.value(QStringLiteral("idle")), state);
    // The face panel shows the camera process's clip: many colours in its middle.
    const QImage face = pictures.value(QStringLiteral("face"));
    // Samples every 8th pixel of the region x 300–979, y 200–599: 85 × 50 = 4250 points, among
    // which more than 20 distinct colours are required.
    QSet<QRgb> colours;
    for (int y = 200; y < 600; y += 8) {
        for (int x = 300; x < 980; x += 8)
            colours.insert(face.pixel(x, y));
    }
    QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
    // The promo's white card over the window, above the picture it shows.
    QCOMPARE(pictures.value(QStringLiteral("promo")).pixelColor(200, 52), QColor(Qt::white));
    QVERIFY(pictures.value(QStringLiteral("restart")).pixelColor(200, 52) != QColor(Qt::white));
}

// After the dialogue scene: the simulated tour, in order, the robot's drive statuses among
// the module's requests.
void tst_StandinHost::takesTheTour()
{
    QVERIFY2(m_run.exitCode == 0, qPrintable(m_run.output + m_run.errors));
    const QStringList expected {
        "tour:",
        "  map: " + m_robotHome + "/.velkaron/resources/map.json (the sample)",
        "  the robot switches to automatic drive",
        "    signalDrivePoint(1)",
        "    navigation: START at point 1",
        "    speech: \"Еду к входу.\"",
        "    navigation: FINISH at point 1",
        "    speech: \"Я у входа. Добро пожаловать!\"",
        "  a visitor comes",
        "    involveMainUser(\"АННА\")",
        "    greeting: newGreeting()",
        "    greeting: \"{user}, рада видеть вас снова! Встреча 1, прошлая — 3 часов назад.\"",
        "    speech: \"АННА, рада видеть вас снова! Встреча 1, прошлая — 3 часов назад.\"",
        "  the visitor leaves",
        "  the tour goes on to the cafe",
        "    speech: \"Следуйте за мной, не отставайте!\"",
        "    signalDrivePoint(2)",
        "  an obstacle in front",
        "    signalDrivePause(true)",
        "    signalScriptStart(\"face\")",
        "    script ended: face",
        "    signalDrivePause(false)",
        "    signalScriptStart(\"act_down\")",
        "    script ended: act_down",
        "    navigation: FINISH at point 2",
        "    signalUserAction(\"user:cafe\")",
        "    speech: \"Это наше кафе.\"",
        "    signalDrivePoint(1)",
        "    navigation: FINISH at point 1",
        "  the operator takes over",
        "    plugin: signalHeadEnable(false)",
        "    signalDriveMode(0)",
        "    remote control: Teleop true",
        "  the operator hands back",
        "    plugin: signalHeadEnable(true)",
        "    signalDriveMode(1)",
        "    signalDrivePoint(1)",
        "    remote control: Teleop false",
        "    navigation: FINISH at point 1",
        "  promotion every second, nobody around",
        "    signalPromo(welcome.png)",
        "  the host shows the promo",
        "    speech: \"Загляните в наше кафе!\"",
        "  the host has shown it",
        "    signalPromoStart()",
        "  the network is weak",
        "  stop",
        "tour done",
    };
    // The drive statuses and the module's requests must come in this exact order, with other lines
    // allowed between them.
    QVERIFY2(printedInOrder(expected), qPrintable(m_run.output));
    // One of the weak-network phrases, spoken once.
    const QStringList lines = m_run.output.split(QLatin1Char('\n'));
    // The line right after "  the network is weak" must be a speech line. Which phrase is spoken
    // is left open.
    const int weak = lines.indexOf(QStringLiteral("  the network is weak"));
    QVERIFY(lines.value(weak + 1).startsWith(QStringLiteral("    speech: \"")));
    // filter matches substrings. "signalPromoStart()" does not contain "signalPromo(", so only the
    // signalPromo(welcome.png) request is counted.
    QCOMPARE(lines.filter(QStringLiteral("signalPromo(")).size(), 1);
}

// Step 5: the sample web application in the host widget with the default handler set, its
// messages both ways, the robot events and the question it shows, and the picture of it.
void tst_StandinHost::showsTheWebApplication()
{
    const QStringList lines = m_run.output.split(QLatin1Char('\n'));
    // The page is loaded from the source folder, and the host prints its file URL.
    const QUrl page = QUrl::fromLocalFile(qEnvironmentVariable("VELKARON_TEST_SOURCE_DIR")
        + QStringLiteral("/platform/webapp/index.html"));
    QVERIFY2(lines.contains(QStringLiteral("web application: ") + page.toString()),
        qPrintable(m_run.output));
    // Counts lines that begin with start, escaped so its characters match literally, and also
    // contain part anywhere. For example, ("  page -> robot: ", "\"text\":\"Yes\"") counts page
    // messages carrying that text.
    const auto linesWith = [&](const QString &start, const QString &part) {
        return lines
            .filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(start)))
            .filter(part)
            .size();
    };
    QCOMPARE(linesWith("  page -> robot: ", "\"text\":\"hello from the page\""), 1);
    QCOMPARE(linesWith("  robot -> page: ", "\"type\":\"system.custom.event.core\""), 1);
    // Robot events, each once; the face vector of "system.general.touch" stays in process.
    for (const char *topic : {"user.has.user", "dialog.greeting.load", "dialog.robot.replic.start",
             "dialog.robot.replic.finish", "face.recognize.info", "dialog.answer.load",
             "dialog.question.new", "dialog.question.cancel"})
        QCOMPARE(linesWith("  robot -> page: ", QStringLiteral("\"type\":\"%1\"").arg(topic)), 1);
    // The touch event must not be forwarded to the page at all.
    QCOMPARE(linesWith("  robot -> page: ", "system.general.touch"), 0);
    QCOMPARE(linesWith("  robot -> page: ", "\"user_id\":42"), 1);
    // The page's tap, and the dialogue module that took it as the visitor's words.
    QCOMPARE(linesWith("  page -> robot: ", "\"type\":\"dialog.question.answer\""), 1);
    QCOMPARE(linesWith("  page -> robot: ", "\"text\":\"Yes\""), 1);
    // tap > 0 also rules out -1 for a missing line. The search for what the dialogue module heard
    // starts at the tap, so it must come after it.
    const int tap = lines.indexOf(QStringLiteral("  tap on the page: \"Yes\""));
    QVERIFY2(tap > 0, qPrintable(m_run.output));
    QVERIFY(lines.indexOf(QStringLiteral("  dialogue module heard: \"Yes\""), tap) > tap);
    // One summary line of everything the page displayed, with the visitor, the replica, the
    // greeting template, the answer, the face count and the answered question. On failure only the
    // "page shows" lines are printed.
    QVERIFY2(lines.contains(QStringLiteral(
                 "  page shows: visitor ANNA (id 42, age 34); replica Hello, Anna! Nice to see "
                 "you again. (finished); greeting Hello, {user}! Nice to see you again.; answer "
                 "where is the cafe -> Cafe: 2nd floor; 2 faces; question Did you find what you "
                 "were looking for?, answered Yes")),
        qPrintable(lines.filter(QStringLiteral("  page shows: ")).join(QLatin1Char('\n'))));

    const QString picture = m_robotHome + QStringLiteral("/web-application.png");
    QVERIFY(lines.contains(QStringLiteral("  screenshot: ") + picture));
    const QImage image(picture);
    QCOMPARE(image.size(), QSize(1024, 600));
    // The page, not an empty surface: its header and text have colours of their own.
    QSet<QRgb> colours;
    // An 8-pixel grid over 1024x600 gives 128 × 75 = 9600 samples, of which more than 3 distinct
    // colours are required.
    for (int y = 0; y < image.height(); y += 8) {
        for (int x = 0; x < image.width(); x += 8)
            colours.insert(image.pixel(x, y));
    }
    QVERIFY2(colours.size() > 3, qPrintable(QString::number(colours.size())));
}

// Step 5 goes on: the page's data requests served by the default handler set.
void tst_StandinHost::servesThePageDataRequests()
{
    const QStringList lines = m_run.output.split(QLatin1Char('\n'));
    // Counts robot-to-page lines whose type field equals topic. The topic is escaped so its dots
    // match literally.
    const auto replies = [&](const char *topic) {
        return lines
            .filter(QRegularExpression(QStringLiteral("^  robot -> page: .*\"type\":\"%1\"")
                                           .arg(QRegularExpression::escape(topic))))
            .size();
    };
    QVERIFY(printedInOrder({"  data requests of the page:",
        "  robot request: speech: \"Let me show you what I know.\"",
        "  dialogue module speaks: \"Welcome to the museum hall!\""}));
    // The welcome replica must be requested twice, both times through signalGetAppReplica.
    QCOMPARE(
        lines.filter(QRegularExpression("^  robot request: signalGetAppReplica\\(\"welcome\", "))
            .size(),
        2);
    QCOMPARE(replies("dialog.replica.load"), 1);
    QCOMPARE(replies("system.settings.load"), 2);
    QCOMPARE(replies("system.environment.load"), 1);
    QCOMPARE(replies("database.user.response"), 2);
    QCOMPARE(replies("filesystem.control.response"), 1);
    // The mail server's group without its password.
    QCOMPARE(lines.filter("\"name\":\"sender\"").size(), 1);
    // The settings sent to the page include the mail server's sender field but not its password
    // field.
    QCOMPARE(lines.filter("\"name\":\"password\"").size(), 0);
    QCOMPARE(lines.filter("\"file\":\"data:image/png;base64,").size(), 1);

    // This path uses dd.MM.yyyy for the date, not the yyyy-MM-dd of the log folder.
    const QString statistic = m_robotHome
        + QStringLiteral("/.velkaron/statistic/%1/sample-visits.csv")
              .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    // The \\n in the source gives a literal backslash and n in the expected line: the host prints
    // the file's text with its line breaks escaped.
    QVERIFY2(lines.contains(
                 QStringLiteral("  statistic %1: \"visitor;face\\nVERA;1002\\n\"").arg(statistic)),
        qPrintable(lines.filter("  statistic ").join('\n')));
    QCOMPARE(lines
                 .filter(QRegularExpression(
                     "^  page log line: \\[kandril\\]\\[INFO\\] .*: \"sample application: "
                     "visitor 1002 added\" \\("))
                 .size(),
        1);
    const QString drawing = m_robotHome + QStringLiteral("/sample-drawing.png");
    QCOMPARE(QImage(drawing).size(), QSize(160, 100));

    // What the page shows, and the picture it loaded back, on screen.
    const QStringList shown = lines.filter("  page shows: replica ");
    QCOMPARE(shown.size(), 1);
    // Pins the replica template, the greeting setting, the robot name on this machine's host name
    // and the visitor. It also captures the x and y at which the page placed the 160x100 drawing.
    const QRegularExpressionMatch page = QRegularExpression(
        QStringLiteral("^  page shows: replica Welcome to the \\{place\\}!; settings .*"
                       "general/greeting = Hello! Let me show you around\\..*; robot Velka-1 on "
                       "%1; visitor VERA \\(face 1002, age 29\\); picture at (\\d+),(\\d+) "
                       "160x100$")
            .arg(QRegularExpression::escape(QSysInfo::machineHostName())))
                                             .match(shown.at(0));
    QVERIFY2(page.hasMatch(), qPrintable(shown.at(0)));
    const QString picture = m_robotHome + QStringLiteral("/web-application-data.png");
    QVERIFY(lines.contains(QStringLiteral("  screenshot: ") + picture));
    const QImage screen(picture);
    QCOMPARE(screen.size(), QSize(1024, 600));
    // The drawing's orange top and dark band where the page shows it.
    const QPoint at(page.captured(1).toInt(), page.captured(2).toInt());
    // Offsets inside the drawing: (80, 30) lies in its orange top and (150, 90) in its dark band
    // near the bottom right.
    QCOMPARE(QColor(screen.pixel(at + QPoint(80, 30))), QColor(255, 140, 0));
    QCOMPARE(QColor(screen.pixel(at + QPoint(150, 90))), QColor(40, 40, 90));
}

// After step 4: an interaction with two visitors, their greeting with a script, a question on
// screen, the faces leaving and the interaction's end.
void tst_StandinHost::playsTheDialogueScene()
{
    QVERIFY2(m_run.exitCode == 0, qPrintable(m_run.output + m_run.errors));
    // The scene's question picture has its own file, separate from the one holdsASpokenExchange
    // checks.
    const QString picture = m_robotHome + QStringLiteral("/dialogue-scene-question.png");
    // In this order, other lines between them.
    const QStringList expected {
        "dialogue scene:",
        "  an interaction starts",
        "  a known and a new visitor come into view",
        "    users database: a new visitor",
        "    signalUsernames([\"АННА\", \"КРАСАВЧИК\"])",
        "    involveMainUser(\"АННА\")",
        "  the robot greets them",
        "    signalScriptStart(\"greet\")",
        "    speech: \"АННА и КРАСАВЧИК, здравствуйте!\"",
        "    speaking started",
        "    speaking ended",
        "    script ended: greet",
        "  it asks on screen",
        "  question on screen: " + picture,
        "    tapped: \"Да\"",
        "    query: \"Да\"",
        "    speech: \"Отлично! Пойдёмте, я покажу дорогу.\"",
        "    speaking ended",
        "  the faces leave",
        "    users database: a last visit",
        "    users database: a last visit",
        "    lostMainUser()",
        "  the interaction ends",
        "    signalAnswersReset()",
        "    signalScriptStart(\"act_down\")",
        "    script ended: act_down",
        "  stop",
    };
    QVERIFY2(printedInOrder(expected), qPrintable(m_run.output));
    const QImage question(picture, "PNG");
    QVERIFY(!question.isNull());
}

// Step 5's device panel: each request and its answers and events, the tickets put out, the
// photo of the camera process and the mail that took it to the server.
void tst_StandinHost::playsTheDevicePanel()
{
    QVERIFY2(m_run.exitCode == 0, qPrintable(m_run.output + m_run.errors));
    const QStringList lines = m_run.output.split(QLatin1Char('\n'));
    // panel > 0 also rules out a missing line. played starts at the panel line, so the counts
    // below ignore matching lines printed earlier.
    const int panel = lines.indexOf(QStringLiteral("  device panel:"));
    QVERIFY2(panel > 0, qPrintable(m_run.output));
    const QStringList played = lines.mid(panel);
    const auto count = [&](const QString &start, const QString &part) {
        return played
            .filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(start)))
            .filter(part)
            .size();
    };
    for (const char *topic : {"printer.print", "printer.state", "payment.terminal.request",
             "dispenser.dispense", "scanner.document.request", "scanner.passport.request",
             "keyboard.control.request", "camera.control.request", "mail.sender.request"})
        QVERIFY2(
            count("  page -> robot: ", QStringLiteral("\"type\":\"%1\"").arg(topic)) > 0, topic);
    // Two printer.success replies, one for each of the two tickets checked below.
    QCOMPARE(count("  robot -> page: ", "\"type\":\"printer.success\""), 2);
    for (const char *event :
        {"\"finish\":\"\"", "\"type\":\"dispenser.ilde\"", "\"holder\":\"Иванова Анна Сергеевна\"",
            "\"surname\":\"Иванова\"", "\"locale\":\"ru_RU\"", "\"start_camera\":true",
            "\"make_photo\":true", "\"status\":\"success\""})
        QVERIFY2(count("  robot -> page: ", QString::fromUtf8(event)) > 0, event);

    const QString printed = m_robotHome + QStringLiteral("/printed/");
    QVERIFY(
        lines.contains(QStringLiteral("  printed: ") + printed + QStringLiteral("ticket-1.png")));
    QVERIFY(
        lines.contains(QStringLiteral("  printed: ") + printed + QStringLiteral("ticket-2.pdf")));
    QCOMPARE(QImage(printed + QStringLiteral("ticket-1.png")).size(), QSize(300, 190));
    QFile pdf(printed + QStringLiteral("ticket-2.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // The first five bytes must be the PDF signature.
    QVERIFY(pdf.read(5) == "%PDF-");

    const QStringList photos = lines.filter(QRegularExpression(QStringLiteral("^  photo: /")));
    QCOMPARE(photos.size(), 1);
    // mid(9) strips the prefix "  photo: ": two spaces, "photo:" and a space.
    const QString photo = photos.first().mid(9);
    QVERIFY2(photo.startsWith(m_robotHome + QStringLiteral("/Pictures/Photo/JS/photo_")),
        qPrintable(photo));
    // The photo keeps the camera's 1280x720 size set in startCamera.
    QCOMPARE(QImage(photo).size(), QSize(1280, 720));
    // The application, loaded from its folder, shows the photo from the robot's home.
    QVERIFY2(lines.contains(QStringLiteral("  photo on the page: 1280x720")),
        qPrintable(played.join(QLatin1Char('\n'))));
    // The expected line is built from the photo's file name and size on disk, so the mailed
    // attachment must be that very file.
    const QString received = QStringLiteral(
        "  mail server received: from robot@velkaron.invalid to visitor@example.org, subject "
        "\"Ваше фото с роботом\", attachment %1 (%2 bytes)")
                                 .arg(QFileInfo(photo).fileName())
                                 .arg(QFileInfo(photo).size());
    QVERIFY2(lines.contains(received), qPrintable(played.join(QLatin1Char('\n'))));
    // The mail server's events file must record exactly one message.
    QCOMPARE(m_mail.events(QStringLiteral("message")).size(), 1);

    const QString picture = m_robotHome + QStringLiteral("/device-panel.png");
    QVERIFY(lines.contains(QStringLiteral("  device panel screenshot: ") + picture));
    const QImage image(picture);
    QCOMPARE(image.size(), QSize(1024, 600));

    // The panel and the page's data panel apart, each whole in the picture: the data panel's
    // orange border and the device panel's white show where the host says they are.
    const QStringList placed
        = played.filter(QRegularExpression(QStringLiteral("^  on the screen: ")));
    QCOMPARE(placed.size(), 1);
    // The pattern allows negative coordinates. Captures 1–4 are the device panel's x, y, width and
    // height, and captures 5–8 are the data panel's.
    const QRegularExpressionMatch boxes
        = QRegularExpression(QStringLiteral("^  on the screen: device panel at (-?\\d+),(-?\\d+) "
                                            "(\\d+)x(\\d+), data panel at (-?\\d+),(-?\\d+) "
                                            "(\\d+)x(\\d+)$"))
              .match(placed.first());
    QVERIFY2(boxes.hasMatch(), qPrintable(placed.first()));
    const auto box = [&](int first) {
        return QRect(boxes.captured(first).toInt(), boxes.captured(first + 1).toInt(),
            boxes.captured(first + 2).toInt(), boxes.captured(first + 3).toInt());
    };
    const QRect devices = box(1);
    const QRect data = box(5);
    QVERIFY2(
        image.rect().contains(devices) && image.rect().contains(data), qPrintable(placed.first()));
    QVERIFY2(!devices.intersects(data), qPrintable(placed.first()));
    // One pixel inside the data panel's left edge at its vertical centre must be its orange border
    // 0xcc6600. Four pixels in from the device panel's right edge must be white.
    QCOMPARE(QColor(image.pixel(data.left() + 1, data.center().y())), QColor(0xcc, 0x66, 0x00));
    QCOMPARE(QColor(image.pixel(devices.right() - 4, devices.center().y())), QColor(Qt::white));
}

// Step 5, the sample web application's robot commands: each reaches the robot as a request or
// the page as a reply, the page shows what came back, and a picture of it is saved.
void tst_StandinHost::commandsTheRobotFromThePage()
{
    QVERIFY2(m_run.exitCode == 0, qPrintable(m_run.output + m_run.errors));
    // In this order, other lines between them.
    const QStringList expected {
        "robot commands:",
        "  the page shows the camera picture",
        "  robot request: signalGetGeneralFaceFrame()",
        "  the page touches the face at 0.45, 0.5",
        "  robot request: signalFaceTracking(3)",
        "  the page starts an interaction",
        "  the page drives to point 3",
        "  robot request: signalDrivePoint(3)",
        "  the page starts the script wave",
        "  robot request: signalScriptStart(\"wave\")",
        "  the page calls 100",
        "  robot request: signalSipCall(\"100\")",
        "  the page hangs up",
        "  robot request: signalSipHangup()",
        "  the page sets the volume to 40",
        "  the page reads the volume",
        "  the page records 2 s",
        "  the page sets the language en_US",
        "  robot request: signalLanguage(\"en_US\")",
        "  the page ends the robot's replica",
        "  robot request: signalTTSCancel()",
        "  the page calls the operator",
        "  robot request: signalOperatorCall(true)",
        "  the page ends the interaction",
    };
    QVERIFY2(printedInOrder(expected), qPrintable(m_run.output));

    const QStringList lines = m_run.output.split(QLatin1Char('\n'));
    // Keeps the robot-to-page lines that contain part anywhere.
    const auto replies = [&lines](const QString &part) {
        return lines.filter(QRegularExpression(QStringLiteral("^  robot -> page: "))).filter(part);
    };
    QCOMPARE(replies("\"image\":\"data:image/png;base64,").size(), 1);
    QCOMPARE(replies("\"setted_id\":42").size(), 1);
    // Summed, the two substrings count lines whose Reason field is 100 with a comma on one side of
    // it. The total must be 1.
    QCOMPARE(replies("\"Reason\":100,").size() + replies(",\"Reason\":100").size(), 1);
    QCOMPARE(replies("\"state\":\"NonInteraction\"").size(), 1);
    QCOMPARE(replies("\"result\":[\"arms\",\"head\"]").size(), 1);
    // Two sound replies are expected, one for setting the volume to 40 and one for reading it
    // back.
    QCOMPARE(replies("\"type\":\"system.sound.load\"").size(), 2);
    for (const char *status : {"PlayingState", "EndOfMedia", "StoppedState"})
        QCOMPARE(replies(QStringLiteral("\"status\":\"%1\"").arg(status)).size(), 1);
    QCOMPARE(replies("\"type\":\"record.audio.response\"").size(), 1);

    // Two seconds of arecord's 8000 bytes a second after the header.
    const QStringList recorded = lines.filter(QRegularExpression(QStringLiteral(
        "^  recorded: .*/Music/audiomessages/record_[-0-9_:.]+\\.wav \\(16044 bytes\\)$")));
    // 16044 bytes is 16000 bytes of sound, two seconds at 8000 a second, plus a 44-byte header.
    QVERIFY2(recorded.size() == 1, qPrintable(m_run.output));
    const QStringList shown
        = lines.filter(QRegularExpression(QStringLiteral("^  page shows: camera")));
    QVERIFY2(shown.size() == 1, qPrintable(m_run.output));
    // The page's single summary line must contain each of these parts.
    for (const char *part : {"camera: 64x48", "face: selected 42", "interaction: NonInteraction",
             "script: started, arms, head", "sound: volume 40,",
             "playing: PlayingState → EndOfMedia → StoppedState", "recording: /"})
        QVERIFY2(shown.first().contains(QString::fromUtf8(part)), qPrintable(shown.first()));

    const QString picture = m_robotHome + QStringLiteral("/web-application-commands.png");
    QVERIFY(lines.contains(QStringLiteral("  screenshot: ") + picture));
    const QImage image(picture);
    QCOMPARE(image.size(), QSize(1024, 600));
    // The commands screenshot must differ from the first web application screenshot.
    QVERIFY(image != QImage(m_robotHome + QStringLiteral("/web-application.png")));
}

// Step 5 as a whole: each request topic of the default set was sent and answered by a reply
// or a robot request (the page log and statistics answer neither).
void tst_StandinHost::runsEveryTopicOfTheDefaultSet()
{
    QVERIFY2(m_run.exitCode == 0, qPrintable(m_run.output + m_run.errors));
    const QStringList lines = m_run.output.split(QLatin1Char('\n'));
    const int summary = lines.indexOf(QStringLiteral("topics of the default set:"));
    QVERIFY2(summary > 0, qPrintable(m_run.output));
    // The 29 lines right after the heading form the topic list. Each must name a reply topic, a
    // robot request signal, or "no reply:" with a reason.
    const QStringList topics = lines.mid(summary + 1, 29);
    const QRegularExpression answered(
        QStringLiteral("^  [a-z.]+: (reply [a-z.]+|robot request signal[A-Za-z]+|no reply: .+)$"));
    for (const QString &line : topics)
        QVERIFY2(answered.match(line).hasMatch(), qPrintable(topics.join(QLatin1Char('\n'))));
    // These four topics must be answered by exactly the reply or request given here.
    for (const char *line : {"  system.general.touch: reply system.general.setted",
             "  dialog.robot.replic.abort: robot request signalTTSCancel",
             "  system.drive.control: robot request signalDrivePoint",
             "  mail.sender.request: reply mail.sender.response"})
        QVERIFY2(topics.contains(QString::fromUtf8(line)), line);
}

QTEST_GUILESS_MAIN(tst_StandinHost)

#include "tst_standinhost.moc"

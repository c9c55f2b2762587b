// A stand-in for the robot's host program: it starts the libraries in the host's order and
// reports what they read. The database connection comes from the libpq variables PGHOST,
// PGPORT, PGUSER, PGPASSWORD and PGDATABASE (scripts/run.sh sets them for its local cluster).

#include "connectionbounds.h"
#include "databasedefaults.h"
#include "dialoguescene.h"
#include "devicepanel.h"
#include "dialoguestep.h"
#include "interviewservice.h"
#include "locations.h"
#include "logger.h"
#include "robotinfo.h"
#include "sampleplugin.h"
#include "screensstep.h"
#include "standinrobot.h"
#include "tourscene.h"
#include "webapplicationstep.h"
#include "webbrowsermodule.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTextStream>
#include <QtWebEngine/qtwebengineglobal.h>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QString idText(const ID &id)
{
    return QStringLiteral("%1 %2").arg(id.id()).arg(id.uuid().toString());
}

// The folder table puts the plugin folder under the first CMAKE_PREFIX_PATH entry; without
// one it would be "/plugin" at the root. The host installs into a prefix: use it.
void setPrefixPath()
{
    if (qEnvironmentVariableIsEmpty("CMAKE_PREFIX_PATH")) {
        const QString prefix
            = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
        qputenv("CMAKE_PREFIX_PATH", QFile::encodeName(prefix));
    }
}

// Qt's default connection, which the libraries use and clone.
bool openDefaultConnection()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
    db.setHostName(qEnvironmentVariable("PGHOST"));
    if (!qEnvironmentVariableIsEmpty("PGPORT"))
        db.setPort(qEnvironmentVariableIntValue("PGPORT"));
    db.setUserName(qEnvironmentVariable("PGUSER"));
    db.setPassword(qEnvironmentVariable("PGPASSWORD"));
    db.setDatabaseName(qEnvironmentVariable("PGDATABASE"));
    // A server that is gone or hung costs a bounded wait; its clones keep the bounds.
    db.setConnectOptions(velkaron::database::boundedConnectOptions());
    out() << "database: " << db.databaseName() << " at " << db.hostName() << ':' << db.port()
          << " as " << db.userName() << Qt::endl;
    if (db.open())
        return true;
    qCritical() << "cannot open the robot database:" << db.lastError().text();
    return false;
}

// Step 1: logger, folders, the database records, the interview store.
bool startCore(QSharedPointer<InterviewService> *interviews)
{
    setPrefixPath();
    Logger::init();
    qInfo() << "host starting";

    out() << "robot home: " << Locations::path(Locations::Home) << Qt::endl;
    out() << "log folder: " << Locations::path(Locations::Log) << Qt::endl;
    out() << "log files: "
          << QStringLiteral("%1/%2/%3.<category>.log")
                 .arg(Locations::path(Locations::Log),
                     QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), qAppName())
          << Qt::endl;
    out() << "plugin folder: " << Locations::path(Locations::Plugin) << Qt::endl;

    const bool opened = openDefaultConnection();
    const QSqlDatabase db
        = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    DatabaseDefaults::init(db);
    RobotInfo::init(db);
    // After both records and the default connection, which the store clones; the manager
    // shares it from step 2 on.
    *interviews = QSharedPointer<InterviewService>::create();
    const bool storeOpen
        = QSqlDatabase::database(QStringLiteral("InterviewService"), false).isOpen();
    out() << "interview store: connection \"InterviewService\" "
          << (storeOpen ? "open" : "not open, answers will not be stored (see the log)")
          << Qt::endl;
    return opened;
}

void printRecords()
{
    out() << "robot: " << RobotInfo::name() << ' ' << RobotInfo::uuidRobot().toString() << Qt::endl
          << "  owner: " << RobotInfo::uuidOwner().toString() << Qt::endl
          << "  created: " << RobotInfo::dateOfCreation().toString(Qt::ISODate)
          << QStringLiteral(" (age %1 years)").arg(RobotInfo::age(), 0, 'f', 2) << Qt::endl
          << "  active: " << (RobotInfo::active() ? "yes" : "no") << Qt::endl
          << "defaults:" << Qt::endl
          << "  robot: " << DatabaseDefaults::defaultRobot().toString() << Qt::endl
          << "  owner: " << DatabaseDefaults::defaultOwner().toString() << Qt::endl
          << "  visitor: " << DatabaseDefaults::visitor().toString() << Qt::endl
          << "  anchor: " << idText(DatabaseDefaults::defaultAnchor()) << Qt::endl
          << "  category: " << idText(DatabaseDefaults::defaultCategory()) << Qt::endl
          << "  case: " << idText(DatabaseDefaults::defaultCase()) << Qt::endl
          << "  interaction: " << DatabaseDefaults::interaction().toString() << Qt::endl
          << "  no interaction: " << DatabaseDefaults::nonInteraction().toString() << Qt::endl;
}

// Windows go to the offscreen platform when there is no display to show them on.
void chooseDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// VELKARON_APPLICATIONS_DIR, else the sample applications installed beside the host.
QString applicationsFolder()
{
    const QString folder = qEnvironmentVariable("VELKARON_APPLICATIONS_DIR");
    if (!folder.isEmpty())
        return folder;
    return QDir::cleanPath(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/velkaron/applications"));
}

} // namespace

int main(int argc, char *argv[])
{
    chooseDisplay();
    host::prepareBrowserEngine();
    // Applications may show web pages: the browser engine shares its rendering contexts and
    // finds the host's "WebBrowser" module.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngine::initialize();
    QApplication app(argc, argv);
    velkaron::platform::registerWebBrowserModule();
    QSharedPointer<InterviewService> interviews;
    const bool started = startCore(&interviews);
    printRecords();
    if (!started)
        return 1;
    qInfo() << "host started: robot" << RobotInfo::name();

    // Step 2: the registry of applications, devices and services.
    out() << "applications folder: " << applicationsFolder() << Qt::endl;
    host::StandinRobot robot(applicationsFolder(), interviews);
    robot.print(out());

    // Step 3: the running application's plugin.
    SamplePlugin plugin;
    if (!robot.run(plugin, QStringLiteral("sample"), out()))
        return 1;

    // Step 4: the dialogue engine; step 5: a web application in the host widget, with it.
    host::DevicePanel devices(robot.manager(), out());
    const auto webApplication = [&plugin, &devices](VelkaronDialogModule &module) {
        return host::showWebApplication(plugin, module, out(),
            [&devices](kandril::Kandril &widget) { return devices.play(widget); });
    };
    if (!host::runDialogueStep(out(), webApplication))
        return 1;

    // A scene with the dialogue engine: visitors, a greeting, a question.
    if (!host::runDialogueScene(out()))
        return 1;
    // A simulated tour: driving, a greeting, an obstacle, a takeover, a promo.
    if (!host::runTourScene(plugin, out()))
        return 1;

    // Step 6: the main screen.
    return host::showMainScreen(robot.manager()->applications(), out()) ? 0 : 1;
}

#include "webdatascene.h"

#include "dialogueprint.h"
#include "standindialoguehost.h"
#include "waiting.h"

#include <kandril/kandril.h>
#include <kandril/statisticeventhandler.h>
#include <qtappframe/plugininterface.h>
#include <qtvelkaron/locations.h>
#include <qtvelkarondialogmodule/velkarondialogmodule.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QWebEngineView>

namespace {

constexpr int sceneTimeout = 30000;
// Searched for in today's log of the application.
const char pageLogText[] = "sample application: visitor 1002 added";

// The application replica named "welcome": its text holds a macro for the module to fill, with a
// separate screen text and an anchor.
ReplicaPtr welcome()
{
    const ReplicaPtr replica = ReplicaPtr::create();
    replica->setText(QStringLiteral("Welcome to the {place}!"));
    replica->setScreenText(QStringLiteral("Welcome"));
    replica->setAnchor(ID(5));
    return replica;
}

// The lines of the file that hold the text.
QStringList linesWith(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n')).filter(text);
}

} // namespace

bool host::playDataRequests(kandril::Kandril &widget, PluginInterface &plugin,
    VelkaronDialogModule &module, QTextStream &out)
{
    QWebEnginePage *page = widget.findChild<QWebEngineView *>()->page();
    const auto data = [page](const char *what) {
        return evaluate(page, QStringLiteral("window.sampleApp.data.%1").arg(QLatin1String(what)));
    };

    out << "  data requests of the page:" << Qt::endl;
    // The robot's side of the plugin's requests: speech and the answer base.
    StandinDialogueHost robot;
    robot.answers().setAppReplica(QStringLiteral("welcome"), welcome());
    robot.attachPlugin(&plugin);
    printRequests(robot, out);
    // The module fills in the macros the page sets, through the robot's replacer.
    module.setMacrosReplacer(plugin.macrosReplacer());
    // The widget is the context; the connection is cut once the run is over.
    const QMetaObject::Connection speaking = QObject::connect(
        &module, &VelkaronDialogModule::signalTTSStart, &widget, [&out](const QString &text) {
            out << "  dialogue module speaks: " << quoted(text) << Qt::endl;
        });

    evaluate(page, QStringLiteral("window.sampleApp.data.run()"));
    // The width is read only when the page reported done in time.
    const bool shown = waitUntil([&] { return data("done").toBool(); }, sceneTimeout)
        && data("pictureBox").toMap().value("width").toInt() > 0;
    QObject::disconnect(speaking);
    robot.requests().clearReactions();

    // AppHome/statistic/<today's period folder>/sample-visits.csv, the folder named by the
    // statistic handler for an empty first argument and today's date.
    const QString statistic = QDir(Locations::path(Locations::AppHome))
                                  .filePath(QStringLiteral("statistic/%1/sample-visits.csv")
                                                .arg(kandril::StatisticEventHandler::periodFolder(
                                                    QString(), QDate::currentDate())));
    QFile csv(statistic);
    // Newlines are printed as "\n", so the whole file fits on one line.
    out << "  statistic " << statistic << ": "
        << (csv.open(QIODevice::ReadOnly)
                   ? quoted(QString::fromUtf8(csv.readAll()).replace(QLatin1Char('\n'), "\\n"))
                   : QStringLiteral("(not written)"))
        << Qt::endl;
    // Log/<today as yyyy-MM-dd>/<application name>.kandril.log.
    const QString log = QStringLiteral("%1/%2/%3.kandril.log")
                            .arg(Locations::path(Locations::Log),
                                QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                                QCoreApplication::applicationName());
    const QStringList logged = linesWith(log, QLatin1String(pageLogText));
    // The last matching line, so the most recent entry is shown when the page logged more than
    // once.
    out << "  page log line: " << (logged.isEmpty() ? QStringLiteral("(none)") : logged.last())
        << Qt::endl;
    const QString drawing
        = QDir(Locations::path(Locations::Home)).filePath(QStringLiteral("sample-drawing.png"));
    out << "  picture saved by the page: " << drawing << ' '
        << (QFile::exists(drawing) ? "(present)" : "(missing)") << Qt::endl;

    // Each value is read before the line is begun: a reading runs the event loop, where other
    // parts of the run print lines of their own.
    const QVariantMap box = data("pictureBox").toMap();
    const QString replica = data("replica").toString();
    const QString settings = data("settings").toStringList().join(QStringLiteral(", "));
    const QString environment = data("environment").toString();
    const QString visitor = data("visitor").toString();
    out << "  page shows: replica " << replica << "; settings " << settings << "; robot "
        << environment << "; visitor " << visitor << "; picture at " << box.value("x").toInt()
        << ',' << box.value("y").toInt() << ' ' << box.value("width").toInt() << 'x'
        << box.value("height").toInt() << Qt::endl;

    // A file separate from the step's earlier screenshot, so both are kept.
    const QString picture = QDir(Locations::path(Locations::Home))
                                .filePath(QStringLiteral("web-application-data.png"));
    const bool saved = widget.grab().save(picture);
    out << "  screenshot: " << (saved ? picture : QStringLiteral("not saved")) << Qt::endl;
    return shown && saved;
}

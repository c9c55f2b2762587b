#include "robotcommandscene.h"

#include "dialogueprint.h"
#include "standinpluginhost.h"
#include "waiting.h"

#include <kandril/kandril.h>
#include <qtvelkaron/locations.h>
#include <qtvelkaron/soundvolume.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

namespace {

constexpr int stepTimeout = 30000;

// What the page does, a script on the page's commands ("c"), and what shows it was done.
struct Step
{
    QString what;
    QString command;
    std::function<bool()> done;
};

// Half a second of a tone in the robot's music folder, made once.
QString soundToPlay()
{
    const QString path
        = QDir(Locations::path(Locations::Music)).filePath(QStringLiteral("robot-commands.wav"));
    if (!QFileInfo::exists(path))
        QProcess::execute(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=660:duration=0.5"), path});
    return path;
}

// The text as a string of a page's script.
QString scriptText(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Where the face tracker sees the known visitor of the robot events (track 3, face 42).
FaceRectPtr visitorsRect()
{
    const FaceRectPtr rect = FaceRectPtr::create();
    rect->setIdTrack(3);
    rect->setRect(QRectF(0.3, 0.25, 0.3, 0.5));
    return rect;
}

// The widget's picture once the page has drawn what it had to: the same for a moment, and
// other than `unlike` when that is given. A busy machine's browser draws a change late, and
// a picture taken while an earlier change is still being drawn differs for that alone. The
// last picture taken when the time runs out.
QImage settledPicture(QWidget &widget, const QImage &unlike = QImage())
{
    constexpr int settledMs = 500;
    QImage last = widget.grab().toImage();
    QElapsedTimer unchanged;
    unchanged.start();
    host::waitUntil(
        [&] {
            const QImage next = widget.grab().toImage();
            if (next != last) {
                last = next;
                unchanged.restart();
                return false;
            }
            return unchanged.elapsed() >= settledMs && (unlike.isNull() || last != unlike);
        },
        stepTimeout);
    return last;
}

// A picture of the page scrolled to the commands, saved in the robot home; empty when none
// was saved. The page is scrolled back afterwards.
QString screenshot(kandril::Kandril &widget, QWebEnginePage *page)
{
    const QImage before = settledPicture(widget);
    const bool scrolled = host::evaluate(page,
        QStringLiteral("(function () { const top = window.scrollY;"
                       " document.getElementById('commands').scrollIntoView();"
                       " return window.scrollY !== top; })()"))
                              .toBool();
    // Once the scrolled page is drawn.
    const QImage shown = scrolled ? settledPicture(widget, before) : before;
    // Scrolled back, and drawn so: the next picture of the page must not show the commands.
    if (scrolled && host::evaluate(page, QStringLiteral("window.scrollTo(0, 0); true")).toBool())
        settledPicture(widget, shown);
    const QString path = QDir(Locations::path(Locations::Home))
                             .filePath(QStringLiteral("web-application-commands.png"));
    return shown.save(path) ? path : QString();
}

} // namespace

bool host::playRobotCommands(kandril::Kandril &widget, PluginInterface &plugin, QTextStream &out)
{
    QWebEnginePage *page = widget.findChild<QWebEngineView *>()->page();
    const auto onPage = [page](const QString &script) {
        return evaluate(page,
            QStringLiteral("(function (c) { return %1; })(window.sampleApp.commands)").arg(script));
    };
    const auto shows = [onPage](const QString &condition) {
        return [onPage, condition] { return onPage(condition).toBool(); };
    };

    StandinPluginHost robot;
    robot.attach(&plugin);
    robot.setCameraFrame(StandinPluginHost::generatedFrame(QSize(64, 48)));
    robot.scripts().setProperties(QStringLiteral("wave"), {"arms", "head"});
    const auto asked = [&robot](const char *request) {
        return [&robot, request] { return robot.requests().count(QLatin1String(request)) > 0; };
    };

    out << "robot commands:" << Qt::endl;
    out << "  the host publishes where the visitor's face is: track 3 at 0.3, 0.25, 0.3 x 0.5"
        << Qt::endl;
    widget.faceRect({visitorsRect()});
    const int volume = velkaron::getSoundVolume();
    const QString sound = QUrl::fromLocalFile(soundToPlay()).toString();

    const QList<Step> steps {
        {"shows the camera picture", "c.showFrame()", shows("c.frame === '64x48'")},
        {"touches the face at 0.45, 0.5", "c.touch(0.45, 0.5)", shows("c.selected.includes(42)")},
        {"starts an interaction", "c.interact('Start')",
            shows("c.interaction === 'Interaction 100'")},
        {"drives to point 3", "c.drive(3)", asked("signalDrivePoint")},
        {"starts the script wave", "c.startScript('wave')", shows("c.script !== null")},
        {"calls 100", "c.call('100')", asked("signalSipCall")},
        {"hangs up", "c.hangUp()", asked("signalSipHangup")},
        {"sets the volume to 40", "c.volume(40)", shows("c.sound !== null")},
        {"reads the volume", "(c.sound = null, c.volume())", shows("c.sound !== null")},
        {"plays " + sound, QStringLiteral("c.playSound(%1)").arg(scriptText(sound)),
            shows("c.play.includes('StoppedState')")},
        {"records 2 s", "c.record(2)", shows("c.recording !== null")},
        {"sets the language en_US", "c.language('en_US')", asked("signalLanguage")},
        {"ends the robot's replica", "c.abortReplica()", asked("signalTTSCancel")},
        {"calls the operator", "c.callOperator(true)", asked("signalOperatorCall")},
        {"ends the interaction", "c.interact('Stop')", shows("c.interaction === 'NonInteraction'")},
    };
    int printed = 0;
    bool done = true;
    for (const Step &step : steps) {
        out << "  the page " << step.what << Qt::endl;
        onPage(step.command);
        done = waitUntil(step.done, stepTimeout);
        const QList<StandinCalls::Call> requests = robot.requests().all();
        for (; printed < requests.size(); ++printed)
            out << "  robot request: "
                << describe(requests.at(printed).operation, requests.at(printed).arguments)
                << Qt::endl;
        if (!done) {
            out << "  not done in time" << Qt::endl;
            break;
        }
    }
    if (volume >= 0)
        velkaron::setSoundVolume(volume);

    const QString recording
        = onPage(QStringLiteral("c.recording ? c.recording.file : ''")).toString();
    if (!recording.isEmpty())
        out << "  recorded: " << recording << " (" << QFileInfo(recording).size() << " bytes)"
            << Qt::endl;
    const QString picture = screenshot(widget, page);
    out << "  screenshot: " << (picture.isEmpty() ? QStringLiteral("not saved") : picture)
        << Qt::endl;
    // Read before the line is begun: the reading runs the event loop, where other parts of the
    // run print lines of their own.
    const QString results
        = evaluate(page,
            QStringLiteral("Array.from(document.querySelectorAll('#command-results li'))"
                           ".map(function (line) { return line.textContent; }).join('; ')"))
              .toString();
    out << "  page shows: " << results << Qt::endl;
    return done && !recording.isEmpty() && !picture.isEmpty();
}

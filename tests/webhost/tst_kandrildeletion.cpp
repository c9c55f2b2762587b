#include "devicebench.h"
#include "jobgate.h"
#include "kandrilconstants.h"
#include "messagehandler.h"
#include "messagequeuebrocker.h"
#include "pagebench.h"
#include "printhandler.h"
#include "robotbench.h"
#include "soundserver.h"
#include "standinpluginhost.h"
#include "standinprinter.h"
#include "testfiles.h"
#include "testpictures.h"
#include "webenginetestmain.h"

#include <qtvelkaron/locations.h>

#include <QEventLoop>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using kandril::Message;
namespace constants = kandril::constants;
using velkaron::test::DeviceRobot;
using velkaron::test::InspectableKandril;
using velkaron::test::JobGate;
using velkaron::test::ModuleBench;
using velkaron::test::PageDriver;
using velkaron::test::PluginBench;

namespace {

constexpr double soundSeconds = 3.0;

// The temporary files that saves left in the home folder, where the tickets go.
QStringList temporaries()
{
    return QDir(Locations::path(Locations::Home))
        .entryList({QStringLiteral(".velkaron-save-*")}, QDir::AllEntries | QDir::Hidden);
}

// A camera's worst picture of that size: every pixel noise.
QImage noise(const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(picture.bits()),
        qsizetype(picture.sizeInBytes() / sizeof(quint32)));
    return picture;
}

// A host's own handler: runs its work for each message and notes its destruction.
class HostHandler : public kandril::MessageHandler
{
public:
    HostHandler(int *destroyed, std::function<void()> work = nullptr,
        std::function<void()> onDestroyed = nullptr)
        : m_destroyed(destroyed)
        , m_work(std::move(work))
        , m_onDestroyed(std::move(onDestroyed))
    { }
    ~HostHandler() override
    {
        ++*m_destroyed;
        if (m_onDestroyed)
            m_onDestroyed();
    }
    void handle(Message) override
    {
        if (m_work)
            m_work();
    }

private:
    int *m_destroyed;
    std::function<void()> m_work;
    std::function<void()> m_onDestroyed;
};

// The host widget, made on the heap for the test to delete, with the default handler set of
// the running application's plugin (or of the one given, which must outlive it) and the
// dialogue module, showing the bridge harness.
struct Host
{
    explicit Host(PluginInterface *plugin = nullptr)
        : widget(new InspectableKandril)
        , page(widget->view()->page())
    {
        widget->resize(480, 320);
        widget->show();
        widget->defaultHandlers(plugin ? plugin : robot.plugin.get(), dialogue.module.get());
    }
    ~Host() { delete widget.data(); }

    bool open()
    {
        return velkaron::test::PageBench::openPage(*widget, page, PageDriver::harnessFile());
    }

    // Sends from the page without waiting for anything: the page may be gone before its
    // call returns.
    void send(const QJsonObject &message)
    {
        const QByteArray json = QJsonDocument(message).toJson(QJsonDocument::Compact);
        widget->view()->page()->runJavaScript(
            QStringLiteral("send(%1)").arg(QString::fromUtf8(json)));
    }

    void letGo(bool later)
    {
        if (later)
            widget->deleteLater();
        else
            delete widget.data();
    }

    // What a host does when its handler runs a local event loop: lets the widget go from
    // inside it. Whether the widget was gone once the loop ended.
    bool letGoInALocalLoop(bool later)
    {
        QEventLoop loop;
        QObject::connect(widget, &QObject::destroyed, &loop, &QEventLoop::quit);
        QTimer::singleShot(0, &loop, [this, later] { letGo(later); });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        return widget.isNull();
    }

    PluginBench robot;
    ModuleBench dialogue;
    QPointer<InspectableKandril> widget;
    PageDriver page;
};

} // namespace

/*
 * The host deletes the host widget while a page's request is still being handled, inside a
 * local event loop of its handler (a host handler's own): the request's dispatch ends safely,
 * every handler is deleted once after it, and nothing reaches the page that is gone. Or while
 * the dialogue module waits for a sound the page asked for, once the page's request returned:
 * the handlers go with the widget, and what the module does after the sound touches nothing of
 * them. Or while a handler's long job is under way, a camera frame, loads or a ticket: the
 * deletion waits for none of them, and they end touching nothing of the handlers. Or inside a
 * local event loop of the printer asked to print a page's ticket (run under AddressSanitizer).
 */
class tst_KandrilDeletion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void hostHandlerWaiting_data();
    void hostHandlerWaiting();
    void dialogueWaitingForASound_data();
    void dialogueWaitingForASound();
    void aHandlersJobUnderWay_data();
    void aHandlersJobUnderWay();
    void thePrinterAsked_data();
    void thePrinterAsked();

private:
    std::unique_ptr<velkaron::test::OwnMicrophone> m_microphone;
};

void tst_KandrilDeletion::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=false"));
    m_microphone = std::make_unique<velkaron::test::OwnMicrophone>(QStringLiteral("deletion"));
    QVERIFY2(m_microphone->isValid(), "no null source of its own on the sound server");
    const QString music = Locations::path(Locations::Music);
    QVERIFY(QDir().mkpath(music));
    QVERIFY(velkaron::test::makeTone(music + QStringLiteral("/long.wav"), soundSeconds));
}

void tst_KandrilDeletion::cleanupTestCase()
{
    m_microphone.reset();
}

static void addDeletions()
{
    QTest::addColumn<bool>("later");
    QTest::newRow("delete") << false;
    QTest::newRow("deleteLater") << true;
}

void tst_KandrilDeletion::hostHandlerWaiting_data()
{
    addDeletions();
}

void tst_KandrilDeletion::hostHandlerWaiting()
{
    QFETCH(bool, later);
    Host host;
    QVERIFY(host.open());
    kandril::MessageQueueBrocker *broker = host.widget->brocker();
    int destroyed = 0;
    int destroyedAfterTheLoop = -1;
    bool goneInTheLoop = false;
    host.widget->registerEventHandler(constants::CUSTOM_EVENT_JS, new HostHandler(&destroyed, [&] {
        goneInTheLoop = host.letGoInALocalLoop(later);
        // The rest of the host's work, on the broker it was given: a reply for the page,
        // an answer for the dialogue module.
        broker->publish(Message(constants::CUSTOM_EVENT_CORE, {{"late", true}}));
        broker->publish(Message(constants::QUESTION_ANSWER, {{"text", "Да"}}));
        destroyedAfterTheLoop = destroyed;
    }));

    host.send(QJsonObject {{"type", constants::CUSTOM_EVENT_JS}});
    QVERIFY(PageDriver::waitFor([&] { return destroyed > 0; }, 60000));
    QVERIFY(goneInTheLoop);
    QCOMPARE(destroyedAfterTheLoop, 0);
    QCOMPARE(destroyed, 1);
    // The answer reached nobody.
    QVERIFY(host.dialogue.queries().isEmpty());
}

void tst_KandrilDeletion::dialogueWaitingForASound_data()
{
    addDeletions();
}

void tst_KandrilDeletion::dialogueWaitingForASound()
{
    QFETCH(bool, later);
    Host host;
    QVERIFY(host.open());
    VelkaronDialogModulePrivate &module = host.dialogue.module->state();
    int destroyed = 0;
    bool soundOverWhenDestroyed = false;
    host.widget->registerEventHandler(constants::LOG, new HostHandler(&destroyed, nullptr, [&] {
        soundOverWhenDestroyed = module.audio_waits.isEmpty();
    }));

    // While the module waits for the sound the page's replica asked for, the host lets go; the
    // next rounds of the module's loop see the widget gone.
    bool letGo = false;
    bool goneDuringTheSound = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!letGo && !module.audio_waits.isEmpty()) {
            letGo = true;
            host.letGo(later);
        }
        if (letGo && host.widget.isNull()) {
            watch.stop();
            goneDuringTheSound = !module.audio_waits.isEmpty();
        }
    });
    watch.start();
    host.send(QJsonObject {{"type", constants::SAY},
        {"replica", QJsonObject {{"text", "Послушайте"}, {"actions", "play:long.wav"}}}});

    QVERIFY(PageDriver::waitFor([&] { return destroyed > 0; }, 60000));
    QVERIFY(goneDuringTheSound);
    // The page's request had returned before the sound: the handlers went with the widget,
    // and the rest of the replica's hand-over, after the sound, touches nothing of them.
    QVERIFY(!soundOverWhenDestroyed);
    QVERIFY(PageDriver::waitFor([&] { return module.audio_waits.isEmpty(); }, 60000));
    QCOMPARE(destroyed, 1);
}

void tst_KandrilDeletion::aHandlersJobUnderWay_data()
{
    QTest::addColumn<QString>("handler");
    // What the page sends, each message in a call of its own.
    QTest::addColumn<QList<QJsonObject>>("requests");
    // Where the first job is held when the widget is deleted (JobGate); nowhere: it has ended,
    // its result not yet taken.
    QTest::addColumn<int>("step");

    const QJsonObject frame {
        {"type", constants::FACE_RECOGNIZE_CONTROL}, {"get_general_frame", true}};
    QTest::newRow("a 4K camera frame")
        << "FaceRecognizeControlHandler" << QList<QJsonObject> {frame, frame} << 0;
    const QJsonObject load {{"type", constants::FILESYSTEM_CONTROL_REQUEST}, {"load_file", true},
        {"filename", "pictures/4k.jpg"}};
    QTest::newRow("loads of a 4K photo")
        << "FilesystemControlHandler" << QVector<QJsonObject>(8, load).toList() << 0;
    const QString ticket = QLatin1String("data:image/png;base64,")
        + QString::fromLatin1(velkaron::test::pngOfBytes(kandril::maximumTicketBytes).toBase64());
    const QJsonObject print {{"type", constants::PRINT}, {"data", ticket}};
    QTest::newRow("a ticket at the bound") << "PrintHandler" << QList<QJsonObject> {print} << 0;
    QTest::newRow("a ticket at the bound, written")
        << "PrintHandler" << QList<QJsonObject> {print, print} << int(JobGate::nowhere);
}

// The widget deleted while a handler's job is held under way comes back with the job still
// held: its deletion waited for nothing. Let go, the job ends at its next step, no job waiting
// behind it begins, and nothing is written or asked of the robot afterwards: the ticket there
// stays whole, and no temporary file is left beside it. So too once the job has ended, before
// its result is taken.
void tst_KandrilDeletion::aHandlersJobUnderWay()
{
    QFETCH(QString, handler);
    QFETCH(QList<QJsonObject>, requests);
    QFETCH(int, step);
    const QString home = Locations::path(Locations::Home);
    QVERIFY(velkaron::test::writeFile(
        home + "/pictures/4k.jpg", velkaron::test::jpegOf(noise(QSize(3840, 2160)))));
    const QByteArray oldTicket = velkaron::test::filledPng(Qt::black);
    QVERIFY(velkaron::test::writeFile(home + "/talonchik.png", oldTicket));

    Host host;
    StandinPluginHost robot;
    robot.attach(host.robot.plugin.get());
    robot.setCameraFrame(noise(QSize(3840, 2160)));
    QVERIFY(host.open());
    // Held as it begins until every request is in, the job then goes to its end.
    JobGate gate(handler);
    for (const QJsonObject &request : requests) {
        const int call = host.page.send(request);
        QVERIFY(host.page.waitForReturn(call, 60000));
    }
    QVERIFY(gate.waitUntilHeld());
    if (step == JobGate::nowhere) {
        gate.letGo();
        QVERIFY(JobGate::waitForJobs());
    }
    delete host.widget.data();
    if (step != JobGate::nowhere)
        QVERIFY(gate.holding());

    gate.letGo();
    QVERIFY(JobGate::waitForJobs());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(gate.begun(), 1);
    // The frame's handler asked the host once; no other handler asks it anything.
    QCOMPARE(robot.requests().all().size(), handler == "FaceRecognizeControlHandler" ? 1 : 0);
    QCOMPARE(velkaron::test::fileContent(home + "/talonchik.png"), oldTicket);
    QCOMPARE(temporaries(), QStringList());
}

void tst_KandrilDeletion::thePrinterAsked_data()
{
    addDeletions();
}

// The printer asked to print the page's ticket runs a local event loop, in which the host
// deletes the widget: once the printer returns, nothing of the handlers is touched, nothing is
// published, and the ticket waiting behind is never written.
void tst_KandrilDeletion::thePrinterAsked()
{
    QFETCH(bool, later);
    StandinPrinter printer;
    DeviceRobot devices;
    devices.add(Device::ReceiptPrinter, &printer, DeviceRobot::Presence::Present);
    devices.init();
    Host host(devices.plugin());
    QVERIFY(host.open());
    bool goneInTheLoop = false;
    const auto unreacting = qScopeGuard([&] { printer.calls().clearReactions(); });
    printer.calls().onCall(QStringLiteral("startPrint"), [&](const QVariantList &) {
        goneInTheLoop = host.letGoInALocalLoop(later);
    });

    const QByteArray first = velkaron::test::filledPng(Qt::red);
    // The first held until the second waits behind it.
    JobGate gate(QStringLiteral("PrintHandler"));
    for (const QByteArray &ticket : {first, velkaron::test::filledPng(Qt::blue)}) {
        const int call = host.page.send(QJsonObject {{"type", constants::PRINT},
            {"data",
                QLatin1String("data:image/png;base64,") + QString::fromLatin1(ticket.toBase64())}});
        QVERIFY(host.page.waitForReturn(call, 60000));
    }
    QVERIFY(gate.waitUntilHeld());
    gate.letGo();
    QVERIFY(PageDriver::waitFor([&] { return host.widget.isNull(); }, 60000));
    QVERIFY(JobGate::waitForJobs());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QVERIFY(goneInTheLoop);
    QCOMPARE(gate.begun(), 1);
    QCOMPARE(printer.calls().count(QStringLiteral("startPrint")), 1);
    QCOMPARE(printer.printedContents(), QByteArrayList {first});
    QCOMPARE(
        velkaron::test::fileContent(Locations::path(Locations::Home) + "/talonchik.png"), first);
    QCOMPARE(temporaries(), QStringList());
}

VELKARON_WEBENGINE_TEST_MAIN(tst_KandrilDeletion, [] {})

#include "tst_kandrildeletion.moc"

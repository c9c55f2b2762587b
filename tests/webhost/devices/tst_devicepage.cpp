#include "devicebench.h"
#include "kandrilconstants.h"
#include "messagecapture.h"
#include "pagebench.h"
#include "printhandler.h"
#include "robotbench.h"
#include "standinpaymentterminal.h"
#include "standinprinter.h"
#include "standinscanner.h"
#include "testpictures.h"
#include "ticketrenderer.h"
#include "webenginetestmain.h"

#include <QSignalSpy>
#include <QtTest>

namespace constants = kandril::constants;
using velkaron::test::DeviceRobot;
using velkaron::test::ModuleBench;
using velkaron::test::PageBench;
using velkaron::test::PageDriver;

namespace {

// The request topics of the device handlers.
const QStringList deviceTopics {constants::PRINT_STATE, constants::PRINT, constants::DISPENSE,
    constants::SCANNER_PASSPORT_REQUEST, constants::SCANNER_DOCUMENT_REQUEST,
    constants::PAYMENT_TERMINAL_REQUEST, constants::MAIL_SENDER_REQUEST,
    constants::KEYBOARD_CONTROL_REQUEST, constants::CAMERA_CONTROL_REQUEST};

// A canvas of four coloured quadrants, 120 x 80, sent to the printer as the page's ticket.
const char canvasTicket[] = R"((function () {
    const canvas = document.createElement("canvas");
    canvas.width = 120;
    canvas.height = 80;
    const context = canvas.getContext("2d");
    const colours = ["#ff0000", "#00ff00", "#0000ff", "#ffffff"];
    for (let i = 0; i < 4; ++i) {
        context.fillStyle = colours[i];
        context.fillRect((i % 2) * 60, Math.floor(i / 2) * 40, 60, 40);
    }
    return {type: "printer.print", data: canvas.toDataURL("image/png")};
})())";

} // namespace

/*
 * The device handlers behind a real page: the host widget with the default handler set on
 * a plugin with the stand-in devices, which play their runs; the receipt printer prints
 * through the stand-in host's ticket renderer.
 */
class tst_DevicePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // Qt Test runs these slots in the order declared, each after init;
    // oneHandlerPerTopicAfterTwoCalls comes last and installs the handlers again on the shared
    // widget.
    void canvasTicketIsThePicture();
    void htmlTicketBecomesAPdf();
    void ticketAtTheBound_data();
    void ticketAtTheBound();
    void saleWithItsEvents();
    void scanWithItsEvents();
    void oneHandlerPerTopicAfterTwoCalls();

private:
    // Sends from the page and waits until the page has received `count` messages in all.
    bool sendAndReceive(const QJsonObject &message, int count);
    QList<QJsonObject> receivedOn(const QString &topic);

    StandinPrinter m_printer;
    StandinPaymentTerminal m_terminal;
    StandinScanner m_scanner;
    std::unique_ptr<DeviceRobot> m_robot;
    std::unique_ptr<ModuleBench> m_dialogue;
    std::unique_ptr<PageBench> m_page;
    std::unique_ptr<TicketRenderer> m_renderer;
    // Rendered tickets are written under this directory, which goes away with the test object;
    // initTestCase stops at once if it could not be created.
    QTemporaryDir m_paper;
};

void tst_DevicePage::initTestCase()
{
    QVERIFY(m_paper.isValid());
    m_terminal.setRun(StandinPaymentTerminal::Run::Completes);
    m_terminal.run().setInterval(5);
    m_scanner.setRun(StandinScanner::Run::Document);
    m_scanner.run().setInterval(5);
    m_renderer = std::make_unique<TicketRenderer>(m_paper.path());
    // The renderer is attached before the page exists, so every ticket printed in any test also
    // yields a rendered copy.
    m_renderer->attach(&m_printer);

    m_robot = std::make_unique<DeviceRobot>();
    m_robot->add(Device::ReceiptPrinter, &m_printer);
    m_robot->add(Device::PaymentTerminal, &m_terminal);
    m_robot->add(Device::DocumentScanner, &m_scanner);
    m_robot->init();
    m_dialogue = std::make_unique<ModuleBench>();
    m_page = std::make_unique<PageBench>();
    m_page->widget.defaultHandlers(m_robot->plugin(), m_dialogue->module.get());
    // The page is opened once here and reused by every test.
    QVERIFY(m_page->open());
}

void tst_DevicePage::cleanupTestCase()
{
    // The page goes first, then the module and plugin it was given, so the widget never outlives
    // what it was handed.
    m_page.reset();
    m_dialogue.reset();
    m_robot.reset();
    m_renderer.reset();
}

void tst_DevicePage::init()
{
    // The page is shared, so clearing here lets each test count its received messages from zero
    // and read received().first() as its own answer.
    m_page->page.clearRecord();
}

bool tst_DevicePage::sendAndReceive(const QJsonObject &message, int count)
{
    // Both waits must succeed, the call's return first and then the total: a count of 5 waits
    // until five messages in all have arrived since init.
    const int call = m_page->page.send(message);
    return m_page->page.waitForReturn(call) && m_page->page.waitForReceived(count);
}

// Keeps the received messages whose "type" equals the topic, in the order they arrived.
QList<QJsonObject> tst_DevicePage::receivedOn(const QString &topic)
{
    QList<QJsonObject> messages;
    for (const QJsonObject &message : m_page->page.received()) {
        if (message.value("type").toString() == topic)
            messages << message;
    }
    return messages;
}

void tst_DevicePage::canvasTicketIsThePicture()
{
    // The spy exists before the send, so the renderer's signal cannot be missed.
    QSignalSpy rendered(m_renderer.get(), &TicketRenderer::rendered);
    // The script builds the canvas in the page, and the object it returns, a printer.print message
    // with a PNG data URL, is what gets sent.
    const int call = m_page->page.sendExpression(QLatin1String(canvasTicket));
    QVERIFY(m_page->page.waitForReturn(call));
    QVERIFY(m_page->page.waitForReceived(1));
    QCOMPARE(receivedOn(constants::PRINT_SUCCESS).size(), 1);

    const QImage printed = QImage::fromData(m_printer.printedContents().last(), "PNG");
    QCOMPARE(printed.size(), QSize(120, 80));
    // The fills are 60 x 40 each: i = 0 at (0, 0) red, i = 1 at (60, 0) green, i = 2 at (0, 40)
    // blue, i = 3 at (60, 40) white, so every probe point is the centre of one quadrant.
    QCOMPARE(printed.pixelColor(30, 20), QColor(255, 0, 0));
    QCOMPARE(printed.pixelColor(90, 20), QColor(0, 255, 0));
    QCOMPARE(printed.pixelColor(30, 60), QColor(0, 0, 255));
    QCOMPARE(printed.pixelColor(90, 60), QColor(255, 255, 255));
    // The printer's paper is a copy of it.
    QVERIFY(PageDriver::waitFor([&] { return !rendered.isEmpty(); }));
    // The second argument of the rendered signal is the path of the copy.
    const QString paper = rendered.first().at(1).toString();
    QVERIFY(paper.endsWith(".png"));
    // The copy is compared with the decoded print, so it must match pixel for pixel.
    QCOMPARE(QImage(paper, "PNG"), printed);
}

void tst_DevicePage::htmlTicketBecomesAPdf()
{
    QSignalSpy rendered(m_renderer.get(), &TicketRenderer::rendered);
    const QString html
        = QStringLiteral("<html><body><h1>Талон № 17</h1><p>Окно 3, 14:05</p></body></html>");
    QVERIFY(sendAndReceive(
        {{"type", constants::PRINT}, {"data", html}, {"mime_type", "text/html"}}, 1));
    QCOMPARE(receivedOn(constants::PRINT_SUCCESS).size(), 1);
    // The printer gets the HTML as UTF-8 bytes, unchanged, Cyrillic included.
    QCOMPARE(m_printer.printedContents().last(), html.toUtf8());

    // Making the PDF is allowed up to 30 seconds.
    QVERIFY(PageDriver::waitFor([&] { return !rendered.isEmpty(); }, 30000));
    const QString pdf = rendered.first().at(1).toString();
    QVERIFY(pdf.endsWith(".pdf"));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.startsWith("%PDF-"));
    // A PDF starts with "%PDF-"; the size floor rules out a file that is little more than that
    // header.
    QVERIFY(content.size() > 1000);
}

void tst_DevicePage::ticketAtTheBound_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QString>("answer");

    // The rows straddle kandril::maximumTicketBytes: a picture of exactly that size must succeed
    // and one byte more must fail.
    QTest::newRow("at the bound") << velkaron::test::pngOfBytes(kandril::maximumTicketBytes)
                                  << constants::PRINT_SUCCESS;
    QTest::newRow("a byte over") << velkaron::test::pngOfBytes(kandril::maximumTicketBytes + 1)
                                 << constants::PRINT_ERROR;
}

// A picture of as many bytes as a ticket may take prints as it came; one a byte larger is
// refused before anything is written, with a warning naming the bound. The answer comes once
// the page's call has returned.
void tst_DevicePage::ticketAtTheBound()
{
    QFETCH(QByteArray, picture);
    QFETCH(QString, answer);
    QVERIFY(!picture.isEmpty());
    // Removing the file first means that its absence after a refusal shows the refused picture
    // wrote nothing there, whatever an earlier run left.
    const QString old = QDir::home().filePath("talonchik.png");
    QFile::remove(old);
    velkaron::test::MessageCapture log("kandril");
    // The printer is shared by all tests, so growth is measured from the count before this send.
    const int printed = m_printer.printedContents().size();

    const int call = m_page->page.send(QJsonObject {{"type", constants::PRINT},
        {"data", "data:image/png;base64," + QString::fromLatin1(picture.toBase64())}});
    QVERIFY(m_page->page.waitForReturn(call));
    // Up to 60 seconds are allowed for the answer to the large picture.
    QVERIFY(m_page->page.waitForReceived(1, 60000));
    // The first record entry must carry this call's id, tying the answer to the send that produced
    // it.
    QCOMPARE(m_page->page.record().first().toObject().value("call").toInt(), call);
    QCOMPARE(m_page->page.received().first().value("type").toString(), answer);
    if (answer == constants::PRINT_SUCCESS) {
        QCOMPARE(m_printer.printedContents().size(), printed + 1);
        QCOMPARE(m_printer.printedContents().last(), picture);
        QCOMPARE(log.warnings(), QStringList());
        return;
    }
    QCOMPARE(m_printer.printedContents().size(), printed);
    QVERIFY(!QFile::exists(old));
    QCOMPARE(log.warnings().size(), 1);
    // The warning must contain the bound as a decimal number; on failure the whole warning is
    // shown.
    QVERIFY2(log.warnings().first().contains(QString::number(kandril::maximumTicketBytes)),
        qPrintable(log.warnings().first()));
}

// The answer comes at once, the terminal's events as it plays them.
void tst_DevicePage::saleWithItsEvents()
{
    // One item, two at 350 each, so the terminal should see a total of 700.
    const QJsonObject sale {{"customer_info", "+7 900 000-00-00"},
        {"items",
            QJsonObject {{"1", QJsonObject {{"name", "Билет"}, {"price", 350}, {"quantity", 2}}}}}};
    // Five messages: the immediate answer, then the terminal's events as its run plays.
    QVERIFY(sendAndReceive(
        {{"type", constants::PAYMENT_TERMINAL_REQUEST}, {"sale", sale}, {"state", true}}, 5));
    const QStringList expected {
        R"({"sale":true,"type":"payment.terminal.response"})",
        R"({"state":0,"type":"payment.terminal.response"})",
        R"({"stateChanged":"","type":"payment.terminal.status"})",
        R"({"stateChanged":"","type":"payment.terminal.status"})",
        R"({"finish":"","type":"payment.terminal.status"})",
    };
    QStringList received;
    for (QJsonObject message : m_page->page.received()) {
        // The id is dropped so the comparison does not depend on it; compact JSON writes keys in
        // sorted order, which the expected strings follow.
        message.remove("id");
        received << QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    }
    QCOMPARE(received, expected);
    // The last "sale" call on the terminal holds the sale as its first argument, checked against
    // the item the page sent.
    const payment::Sale taken = m_terminal.calls().last("sale").value(0).value<payment::Sale>();
    QCOMPARE(taken.items.first().name, QStringLiteral("Билет"));
    QCOMPARE(taken.items.first().price * taken.items.first().quantity, 700.0);
}

void tst_DevicePage::scanWithItsEvents()
{
    // Seven messages are expected: the response, a state, three progress reports, the finish with
    // the document, and a closing state.
    QVERIFY(sendAndReceive({{"type", constants::SCANNER_DOCUMENT_REQUEST}, {"mode", 1},
                               {"resolution", 300}, {"timeout", 10}},
        7));
    QStringList topics;
    for (const QJsonObject &message : m_page->page.received())
        topics << message.value("type").toString();
    QCOMPARE(topics,
        QStringList({constants::SCANNER_DOCUMENT_RESPONSE, constants::SCANNER_DOCUMENT_STATE,
            constants::SCANNER_DOCUMENT_PROGRESS, constants::SCANNER_DOCUMENT_PROGRESS,
            constants::SCANNER_DOCUMENT_PROGRESS, constants::SCANNER_DOCUMENT_FINISH,
            constants::SCANNER_DOCUMENT_STATE}));
    // The first message, the response, carries success true.
    QCOMPARE(m_page->page.received().first().value("success"), QJsonValue(true));
    const QJsonObject data
        = receivedOn(constants::SCANNER_DOCUMENT_FINISH).first().value("data").toObject();
    QCOMPARE(data.value("holder").toString(), QStringLiteral("Иванова Анна Сергеевна"));
    QCOMPARE(data.size(), StandinScanner::documentFields().size());
    // The request's timeout of 10 reaches startScan as the double 10.0.
    QCOMPARE(m_scanner.calls().last("startScan"), QVariantList {10.0});
}

void tst_DevicePage::oneHandlerPerTopicAfterTwoCalls()
{
    // initTestCase already installed the handlers once, so after these two calls they have been
    // installed three times on the same widget.
    m_page->widget.defaultHandlers(m_robot->plugin(), m_dialogue->module.get());
    m_page->widget.defaultHandlers(m_robot->plugin(), m_dialogue->module.get());
    // Each device topic must still have exactly one handler, so repeated installs replace rather
    // than add.
    for (const QString &topic : deviceTopics)
        QVERIFY2(m_page->widget.brocker()->handlerCount(topic) == 1, qPrintable(topic));
    // One answer per request, there by the time the page's call returns.
    QVERIFY(sendAndReceive({{"type", constants::PRINT_STATE}}, 1));
    // A single message shows that no duplicate handler answered.
    QCOMPARE(m_page->page.received().size(), 1);
    QCOMPARE(receivedOn(constants::PRINT_STATE_INFO).size(), 1);
}

VELKARON_WEBENGINE_TEST_MAIN(tst_DevicePage, [] {})

#include "tst_devicepage.moc"

#include "devicepanel.h"

#include "ticketrenderer.h"
#include "waiting.h"

#include <kandril/kandril.h>
#include <qtappframe/applicationmanager.h>
#include <qtvelkaron/locations.h>

#include "standindispenser.h"
#include "standinkeyboard.h"
#include "standinpaymentterminal.h"
#include "standinprinter.h"
#include "standinscanner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Milliseconds that waitUntil allows for each reply, each rendered ticket, the photo on the page
// and the panel's redraw.
constexpr int answerTimeout = 30000;
// How often and how far apart a photo is tried while the camera's first picture comes.
constexpr int photoTries = 25;
// Tries 0, 5, 10, 15 and 20 start the camera again; the other 20 pause first, adding at most 20 ×
// 200 ms = 4 s besides the answer waits.
constexpr int restartEvery = 5;
constexpr int photoPauseMs = 200;
// What the view takes to show a page it has drawn anew.
constexpr int screenSettleMs = 300;

template<class Standin> Standin *standin(const ApplicationManager &manager, Device key)
{
    return qobject_cast<Standin *>(manager.devices().value(key).data());
}

// The message as a line, long texts (a picture as a data URL) shortened.
QString shortened(QJsonObject message)
{
    // A value over 120 characters becomes its first 60 plus a count: a 5000-character data URL
    // logs as 60 characters, an ellipsis and "(5000 characters)". Non-string values give an empty
    // text and stay as they are.
    for (auto it = message.begin(); it != message.end(); ++it) {
        const QString text = it.value().toString();
        if (text.size() > 120)
            *it = QStringLiteral("%1… (%2 characters)").arg(text.left(60)).arg(text.size());
    }
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// What the mail server received, one line a message; waits a while for the first.
QStringList mailReceived(const QString &eventsFile)
{
    QStringList lines;
    // Rereads the whole file until a message is found or 10 s pass; the list is cleared on each
    // try so lines are not doubled, and an unreadable file counts as not yet.
    host::waitUntil(
        [&] {
            lines.clear();
            QFile file(eventsFile);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            // A line that is not a JSON object, such as the empty last one, gives an empty object
            // and is skipped like any non-message event.
            for (const QByteArray &line : file.readAll().split('\n')) {
                const QJsonObject event = QJsonDocument::fromJson(line).object();
                if (event.value(QLatin1String("event")) != QLatin1String("message"))
                    continue;
                QStringList attachments;
                for (const QJsonValue &part : event.value(QLatin1String("parts")).toArray()) {
                    const QJsonObject object = part.toObject();
                    // The size is that of the decoded payload: a base64 text of 8 characters
                    // without padding reports 6 bytes.
                    if (object.value(QLatin1String("disposition")) == QLatin1String("attachment"))
                        attachments
                            << QStringLiteral("%1 (%2 bytes)")
                                   .arg(object.value(QLatin1String("filename")).toString())
                                   .arg(QByteArray::fromBase64(
                                       object.value(QLatin1String("payload")).toString().toLatin1())
                                            .size());
                }
                lines << QStringLiteral("from %1 to %2, subject \"%3\", attachment %4")
                             .arg(event.value(QLatin1String("mailFrom")).toString(),
                                 event.value(QLatin1String("rcptTos"))
                                     .toVariant()
                                     .toStringList()
                                     .join(QLatin1Char(',')),
                                 event.value(QLatin1String("subject")).toString(),
                                 attachments.isEmpty() ? QStringLiteral("none")
                                                       : attachments.join(QLatin1String(", ")));
            }
            return !lines.isEmpty();
        },
        10000);
    return lines;
}

// Where the device panel and the data panel lie in the view, each as "x,y wxh" in page pixels
// or "none".
QString panelsOnScreen(QWebEnginePage *page)
{
    // getBoundingClientRect gives viewport coordinates, so the result describes what is visible
    // after the scroll in play; an absent element gives "none" rather than a script error.
    return host::evaluate(page,
        QStringLiteral("(function () {"
                       "    const box = function (id) {"
                       "        const element = document.getElementById(id);"
                       "        if (!element)"
                       "            return 'none';"
                       "        const r = element.getBoundingClientRect();"
                       "        return Math.round(r.left) + ',' + Math.round(r.top) + ' '"
                       "            + Math.round(r.width) + 'x' + Math.round(r.height);"
                       "    };"
                       "    return 'device panel at ' + box('devices') + ', data panel at '"
                       "        + box('data');"
                       "})()"))
        .toString();
}

} // namespace

namespace host {

DevicePanel::DevicePanel(const QSharedPointer<ApplicationManager> &manager, QTextStream &out)
    : m_out(out)
    , m_renderer(std::make_unique<TicketRenderer>(
          QDir(Locations::path(Locations::Home)).filePath(QStringLiteral("printed"))))
{
    // Slow enough to follow on the screen.
    constexpr int step = 100;
    if (auto *printer = standin<StandinPrinter>(*manager, Device::ReceiptPrinter)) {
        printer->setRun(StandinPrinter::Run::Prints);
        printer->run().setInterval(step);
        // Only the printer feeds the renderer, whose outputs fill m_printed, the list that play
        // waits on.
        m_renderer->attach(printer);
    }
    if (auto *terminal = standin<StandinPaymentTerminal>(*manager, Device::PaymentTerminal)) {
        terminal->setRun(StandinPaymentTerminal::Run::Completes);
        terminal->run().setInterval(step);
    }
    if (auto *dispenser = standin<StandinDispenser>(*manager, Device::Dispenser)) {
        dispenser->setRun(StandinDispenser::Run::Dispenses);
        dispenser->run().setInterval(step);
    }
    if (auto *scanner = standin<StandinScanner>(*manager, Device::DocumentScanner)) {
        scanner->setRun(StandinScanner::Run::Document);
        scanner->run().setInterval(step);
    }
    if (auto *scanner = standin<StandinScanner>(*manager, Device::PassportScanner)) {
        scanner->setRun(StandinScanner::Run::Passport);
        scanner->run().setInterval(step);
    }
    if (auto *keyboard = standin<StandinKeyboard>(*manager, Device::Keyboard))
        keyboard->setLocale(QStringLiteral("ru_RU"));
    QObject::connect(m_renderer.get(), &TicketRenderer::rendered,
        [this](const QString &, const QString &output) { m_printed << output; });
    // A failure is only logged; m_printed does not grow, so play's wait for that ticket times out
    // and play returns false.
    QObject::connect(m_renderer.get(), &TicketRenderer::failed,
        [this](const QString &ticket, const QString &reason) {
            m_out << "  printer: " << ticket << " not put out: " << reason << Qt::endl;
        });
}

DevicePanel::~DevicePanel() = default;

bool DevicePanel::play(kandril::Kandril &widget)
{
    // The widget must contain a QWebEngineView, since the result is used without a check.
    QWebEnginePage *page = widget.findChild<QWebEngineView *>()->page();
    // The page's own count of messages received on the topic, narrowed to those carrying the
    // attribute when it is non-empty.
    const auto count = [page](const char *topic, const char *attribute) {
        return evaluate(page,
            QStringLiteral("window.sampleApp.devices.count('%1', '%2')")
                .arg(QLatin1String(topic), QLatin1String(attribute)))
            .toInt();
    };
    // Sends the request and waits for an answer on the topic (one with the attribute, when
    // named); false when none came in time.
    const auto ask = [&](const char *request, const char *topic, const char *attribute) {
        const QJsonObject message = QJsonObject::fromVariantMap(evaluate(page,
            QStringLiteral("window.sampleApp.devices.request('%1')").arg(QLatin1String(request)))
                                                                    .toMap());
        m_out << "  page -> robot: " << shortened(message) << Qt::endl;
        // Counted before sending, so only a reply that arrives after this request ends the wait;
        // with no topic, nothing is awaited and the request counts as answered.
        const int before = topic ? count(topic, attribute) : 0;
        // runJavaScript does not wait for the script, so the polling below is what paces the
        // steps.
        page->runJavaScript(QStringLiteral("window.sampleApp.devices.send(%1)")
                                .arg(QString::fromUtf8(QJsonDocument(message).toJson())));
        if (!topic)
            return true;
        const bool answered
            = waitUntil([&] { return count(topic, attribute) > before; }, answerTimeout);
        if (!answered)
            m_out << "  no answer on " << topic << Qt::endl;
        return answered;
    };
    const auto lastOn = [page](const char *topic) {
        return evaluate(
            page, QStringLiteral("window.sampleApp.devices.last('%1')").arg(QLatin1String(topic)))
            .toMap();
    };

    m_out << "  device panel:" << Qt::endl;
    // After each printer success the renderer must also have produced one more file (first 1, then
    // 2), so a success reply without a rendered ticket still fails.
    bool played = ask("canvasTicket", "printer.success", "")
        && waitUntil([&] { return m_printed.size() >= 1; }, answerTimeout)
        && ask("htmlTicket", "printer.success", "")
        && waitUntil([&] { return m_printed.size() >= 2; }, answerTimeout);
    for (const QString &output : qAsConst(m_printed))
        m_out << "  printed: " << output << Qt::endl;
    // Evaluation stops at the first request that gets no reply in time; played stays false and
    // none of the later requests is sent.
    played = played && ask("printerState", "printer.state.info", "")
        && ask("sale", "payment.terminal.status", "finish") && ask("card", "dispenser.ilde", "")
        && ask("documentScan", "scanner.document.finish", "")
        && ask("passportScan", "scanner.passport.finish", "")
        && ask("keyboardShow", "keyboard.control.response", "is_visible")
        && ask("keyboardHide", "keyboard.control.response", "is_visible");

    // The first picture comes with the camera's first poll. A camera process that started
    // anew (a new area) is seen only by a camera started again.
    QString photo;
    // Ends when a photo path appears, a step fails or 25 tries have passed; try 0 starts the
    // camera before its first photo request.
    for (int attempt = 0; played && photo.isEmpty() && attempt < photoTries; ++attempt) {
        if (attempt % restartEvery == 0)
            played = ask("cameraStart", "camera.control.response", "start_camera");
        else
            pause(photoPauseMs);
        played = played && ask("photo", "camera.control.response", "make_photo");
        // An empty file field in the latest camera reply means there is no picture yet, so another
        // try follows.
        photo = lastOn("camera.control.response").value(QStringLiteral("file")).toString();
    }
    m_out << "  photo: " << (photo.isEmpty() ? QStringLiteral("none") : photo) << Qt::endl;
    // The page shows it by its file: URL: its size once loaded, or that it is not shown.
    QString shown;
    if (!photo.isEmpty()) {
        // Waits until the image has a source and has finished loading; a naturalWidth of 0 then
        // means the browser could not show the file. A timeout leaves shown empty, which is also
        // printed as not shown.
        waitUntil(
            [&] {
                shown = evaluate(page,
                    QStringLiteral("(function () { var photo = document.getElementById("
                                   "'device-photo'); if (!photo.src || !photo.complete) return "
                                   "''; return photo.naturalWidth ? photo.naturalWidth + 'x' + "
                                   "photo.naturalHeight : 'not shown'; })()"))
                            .toString();
                return !shown.isEmpty();
            },
            answerTimeout);
        m_out << "  photo on the page: " << (shown.isEmpty() ? QStringLiteral("not shown") : shown)
              << Qt::endl;
    }
    // Whether the page showed the photo does not change the result; only its path counts. The null
    // topic sends cameraStop without waiting for a reply.
    played = played && !photo.isEmpty() && ask("cameraStop", nullptr, nullptr)
        && ask("mail", "mail.sender.response", "status");

    const QString sink = qEnvironmentVariable("VELKARON_MAIL_SINK_EVENTS");
    if (sink.isEmpty()) {
        m_out << "  mail server: none (VELKARON_MAIL_SINK_EVENTS not set)" << Qt::endl;
    } else if (played) {
        const QStringList mails = mailReceived(sink);
        if (mails.isEmpty())
            m_out << "  mail server received nothing" << Qt::endl;
        for (const QString &mail : mails)
            m_out << "  mail server received: " << mail << Qt::endl;
    }

    // The panel in view, once the page has drawn it there.
    evaluate(page,
        QStringLiteral("window.sampleApp.devices.shown = false;"
                       "document.getElementById('devices').scrollIntoView();"
                       "requestAnimationFrame(() => requestAnimationFrame(() => {"
                       "    window.sampleApp.devices.shown = true; })); true"));
    // The flag is set two animation frames after the scroll, so the wait ends once the browser has
    // painted the scrolled page; screenSettleMs then covers the view showing it.
    waitUntil(
        [&] { return evaluate(page, QStringLiteral("window.sampleApp.devices.shown")).toBool(); },
        answerTimeout);
    pause(screenSettleMs);
    const QString panels = panelsOnScreen(page);
    m_out << "  on the screen: " << panels << Qt::endl;
    const QString picture
        = QDir(Locations::path(Locations::Home)).filePath(QStringLiteral("device-panel.png"));
    // A screenshot that cannot be saved makes play return false even when every answer came.
    const bool saved = widget.grab().save(picture);
    m_out << "  device panel screenshot: " << (saved ? picture : QStringLiteral("not saved"))
          << Qt::endl;
    return played && saved;
}

} // namespace host

/*
 * Turns printed tickets into files. attach() reads each ticket the printer is asked for, and
 * render() posts it to this object's thread, where enqueue() queues it. next() drains the queue:
 * empty or unknown tickets fail at once, and PNGs are copied before moving on. An HTML ticket
 * stops the loop while it loads into the page; loadFinished prints it to PDF, and
 * pdfPrintingFinished calls finish(). m_busy and m_current mark that one ticket in flight, and
 * finishing it restarts next().
 */
#include "ticketrenderer.h"

#include "standinprinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QSaveFile>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// A receipt roll: 80 mm wide, long enough for a ticket.
const QPageLayout receiptPaper(QPageSize(QSizeF(80, 200), QPageSize::Millimeter),
    QPageLayout::Portrait, QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter);

} // namespace

TicketRenderer::TicketRenderer(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_profile(std::make_unique<QWebEngineProfile>())
    , m_page(std::make_unique<QWebEnginePage>(m_profile.get()))
{
    QDir().mkpath(folder);
    connect(m_page.get(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // A load finishing while no ticket is in flight is ignored.
        if (!m_busy)
            return;
        if (!ok) {
            finish(m_current, false, QStringLiteral("the page did not load"));
            return;
        }
        // Printing runs asynchronously; its result arrives through pdfPrintingFinished.
        m_page->printToPdf(m_current.output, receiptPaper);
    });
    connect(m_page.get(), &QWebEnginePage::pdfPrintingFinished, this,
        [this](const QString &, bool done) {
            finish(m_current, done, done ? QString() : QStringLiteral("not printed to PDF"));
        });
}

// The page goes before its profile.
TicketRenderer::~TicketRenderer()
{
    m_page.reset();
}

void TicketRenderer::attach(StandinPrinter *printer)
{
    // Read at the call, as a spooler does, so that a ticket replaced later stays this one.
    printer->calls().onCall(QStringLiteral("startPrint"), [this](const QVariantList &arguments) {
        // A call without arguments gives an empty name. A file that cannot be opened gives empty
        // content, which next() reports as an empty ticket.
        const QString name = arguments.value(0).toString();
        QFile file(name);
        render(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    });
}

void TicketRenderer::render(const QString &ticket, const QByteArray &content)
{
    // Queued, so enqueue() always runs in the renderer's thread even when the printer calls from
    // another. The lambda carries its own copy of name and content.
    QMetaObject::invokeMethod(
        this,
        [this, ticket, content] {
            enqueue({ticket, content, QString()});
        },
        Qt::QueuedConnection);
}

void TicketRenderer::enqueue(const Ticket &ticket)
{
    m_queue.append(ticket);
    if (!m_busy)
        next();
}

void TicketRenderer::next()
{
    while (!m_queue.isEmpty()) {
        Ticket ticket = m_queue.takeFirst();
        const QString suffix = QFileInfo(ticket.name).suffix().toLower();
        // The counter advances for every ticket, failed ones included. An empty first ticket uses
        // 1, so a PNG after it becomes ticket-2.png.
        const QString base = QDir(m_folder).filePath(QStringLiteral("ticket-%1").arg(++m_count));
        if (ticket.content.isEmpty()) {
            finish(ticket, false, QStringLiteral("an empty ticket"));
        } else if (suffix == QLatin1String("png")) {
            ticket.output = base + QStringLiteral(".png");
            QSaveFile copy(ticket.output);
            const bool done = copy.open(QIODevice::WriteOnly)
                && copy.write(ticket.content) == ticket.content.size() && copy.commit();
            // The reason is only used when done is false.
            finish(ticket, done, copy.errorString());
        } else if (suffix == QLatin1String("html")) {
            ticket.output = base + QStringLiteral(".pdf");
            m_current = ticket;
            m_busy = true;
            // The base URL is the ticket's folder with a trailing slash, so relative pictures
            // resolve beside it. Returning leaves the rest of the queue until finish() restarts
            // next().
            m_page->setHtml(QString::fromUtf8(ticket.content),
                QUrl::fromLocalFile(QFileInfo(ticket.name).absolutePath() + QLatin1Char('/')));
            return;
        } else {
            finish(ticket, false, QStringLiteral("neither a PNG picture nor an HTML page"));
        }
    }
}

void TicketRenderer::finish(const Ticket &ticket, bool done, const QString &reason)
{
    if (done)
        emit rendered(ticket.name, ticket.output);
    else
        emit failed(ticket.name, reason);
    // Only the HTML ticket in flight clears m_busy. Tickets finished inside next()'s loop see
    // m_busy false, so finish() does not recurse into next() for them.
    if (m_busy && ticket.output == m_current.output) {
        m_busy = false;
        next();
    }
}

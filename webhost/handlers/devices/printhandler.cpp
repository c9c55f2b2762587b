#include "printhandler.h"
#include "printhandler_p.h"

#include "homefiles.h"
#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include "pagepicture.h"
#include "pagevalues.h"
#include <qtvelkaron/locations.h>

#include <QBuffer>
#include <QDir>
#include <QPointer>

#include <algorithm>

namespace kandril {

namespace {

const QString pngType = QStringLiteral("image/png");
const QString htmlType = QStringLiteral("text/html");

// The picture the page sent may be handed to the printer's driver when the host would decode
// it itself: one of the formats a page's pictures take, within their bounds.
bool mayPrint(const QByteArray &picture, QString *refusal)
{
    QBuffer buffer;
    buffer.setData(picture);
    buffer.open(QIODevice::ReadOnly);
    const PictureCheck check = checkPicture(buffer);
    if (check.verdict == PictureCheck::Decodable)
        return true;
    *refusal = check.verdict == PictureCheck::Refused
        ? check.refusal
        : QStringLiteral("no PNG, JPEG, GIF or BMP picture");
    return false;
}

// The bytes a base64 text gives once its data URL prefixes are removed, as a text that
// decodes gives them, counted without decoding it.
qint64 base64Bytes(const QString &text)
{
    const QString prefix = pngDataUrlPrefix();
    // The prefix cannot overlap itself: every occurrence counted is one removed.
    qint64 length = text.size() - qint64(text.count(prefix)) * prefix.size();
    for (int i = text.size() - 1; i >= text.size() - 2 && i >= 0 && text.at(i) == QLatin1Char('=');
         --i)
        --length;
    return std::max<qint64>(length, 0) * 3 / 4;
}

// The ticket file of that mime type in the home folder; empty for another type.
QString ticketName(const QString &mimeType)
{
    if (mimeType == pngType)
        return QStringLiteral("talonchik.png");
    if (mimeType == htmlType)
        return QStringLiteral("talonchik.html");
    return QString();
}

QString ticketPath(const QString &mimeType)
{
    return QDir(Locations::path(Locations::Home)).filePath(ticketName(mimeType));
}

QString notWritten(const QString &mimeType, const QString &reason)
{
    return QStringLiteral("ticket not written to %1: %2").arg(ticketPath(mimeType), reason);
}

QString tooLarge(const char *what, qint64 bytes)
{
    return QStringLiteral("%1 of %2 bytes, more than the %3 a ticket may take")
        .arg(QLatin1String(what))
        .arg(bytes)
        .arg(maximumTicketBytes);
}

} // namespace

PrintHandlerPrivate::~PrintHandlerPrivate() = default;

QString PrintHandlerPrivate::sizeRefusal(const QString &data, const QString &mimeType)
{
    if (mimeType == pngType) {
        const qint64 bytes = base64Bytes(data);
        if (bytes > maximumTicketBytes)
            return notWritten(mimeType, tooLarge("a picture", bytes));
    } else if (mimeType == htmlType && data.size() > maximumTicketBytes) {
        // Each UTF-16 unit takes at least a byte of UTF-8.
        return notWritten(mimeType,
            QStringLiteral("a page of more than the %1 bytes a ticket may take")
                .arg(maximumTicketBytes));
    }
    return QString();
}

PrintHandlerPrivate::Written PrintHandlerPrivate::writeTicket(const QString &data,
    const QString &mimeType, velkaron::SweptFolders *swept, const HandlerJobs::Sign &gone)
{
    QByteArray content;
    if (mimeType == pngType) {
        QString text = data;
        text.remove(pngDataUrlPrefix());
        // A text that is no base64 gives no picture rather than a garbled one.
        const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            text.toUtf8(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            content = decoded.decoded;
    } else if (mimeType == htmlType) {
        content = data.toUtf8();
        if (content.size() > maximumTicketBytes)
            return {QString(), notWritten(mimeType, tooLarge("a page", content.size())), nullptr};
    }
    if (content.isEmpty() || gone)
        return {};
    QString reason;
    if (mimeType == pngType && !mayPrint(content, &reason))
        return {QString(), notWritten(mimeType, reason), nullptr};
    if (gone)
        return {};
    // Written and synced here, put in place where the result is taken: a handler gone before
    // then never replaces the ticket a printer may still be reading, and a process killed
    // before then leaves no temporary file behind.
    HomeSave result = HomeSave::Failed;
    std::shared_ptr<HomeFileSave> save
        = prepareHomeFile(ticketName(mimeType), content, swept, &result, &reason);
    if (!save)
        return {QString(), notWritten(mimeType, reason), nullptr};
    return {ticketPath(mimeType), QString(), std::move(save)};
}

void PrintHandlerPrivate::replaceTicket(const QString &mimeType, Written *ticket)
{
    if (!ticket->save)
        return;
    QString reason;
    if (ticket->save->replace(&reason) != HomeSave::Saved)
        *ticket = {QString(), notWritten(mimeType, reason), nullptr};
    ticket->save.reset();
}

void PrintHandlerPrivate::writeNext()
{
    if (writing || waiting.empty())
        return;
    writing = true;
    Request request = std::move(waiting.front());
    waiting.pop_front();
    const bool ignoreNotConnected = request.ignoreNotConnected;
    const QString mimeType = request.mimeType;
    writer.run(
        [request = std::move(request), swept = swept](const HandlerJobs::Sign &gone) {
            return request.refusal.isEmpty()
                ? writeTicket(request.data, request.mimeType, swept.get(), gone)
                : Written {QString(), request.refusal, nullptr};
        },
        [this, ignoreNotConnected, mimeType](Written ticket) {
            replaceTicket(mimeType, &ticket);
            const QPointer<QObject> alive(writer.context());
            print(ignoreNotConnected, ticket);
            if (!alive)
                return;
            writing = false;
            writeNext();
        });
}

void PrintHandlerPrivate::print(bool ignoreNotConnected, const Written &ticket)
{
    if (!ticket.refusal.isEmpty())
        qCWarning(kandril_debug).noquote() << ticket.refusal;
    // The printer and the broker may end the handler from a local event loop: nothing of it is
    // touched after that.
    const QPointer<QObject> alive(writer.context());
    const QSharedPointer<IPrinter> printer = watch->printer();
    if (!printer) {
        reply(constants::PRINT_NO_PRINTER);
        return;
    }
    if (!ignoreNotConnected) {
        const bool connected = printer->connected();
        if (!alive)
            return;
        if (!connected) {
            reply(constants::PRINT_ERROR);
            return;
        }
    }
    if (watch->lastState() == PrinterState::Error) {
        switch (watch->lastErrorCode()) {
        case 1:
            reply(constants::PRINT_NO_PAPER);
            return;
        case 2:
            reply(constants::PRINT_LOW_PAPER);
            if (!alive)
                return;
            break;
        default:
            reply(constants::PRINT_ERROR);
            return;
        }
    }
    if (ticket.path.isEmpty()) {
        reply(constants::PRINT_ERROR);
        return;
    }
    const bool started = printer->startPrint(ticket.path);
    if (alive)
        reply(started ? constants::PRINT_SUCCESS : constants::PRINT_ERROR);
}

void PrintHandlerPrivate::reply(const QString &topic) const
{
    brocker->publish(Message(topic));
}

PrintHandler::PrintHandler(PluginInterface *plugin, MessageQueueBrocker *brocker)
    : PrintHandler(*new PrintHandlerPrivate, plugin, brocker)
{ }

PrintHandler::PrintHandler(
    PrintHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker)
    : d_ptr(&dd)
{
    Q_D(PrintHandler);
    d->q_ptr = this;
    d->plugin = plugin;
    d->brocker = brocker;
    d->watch = std::make_unique<PrinterWatch>(plugin, this);
}

PrintHandler::~PrintHandler() = default;

QString PrintHandler::topic() const
{
    return constants::PRINT;
}

void PrintHandler::handle(Message message)
{
    Q_D(PrintHandler);
    const QVariantMap &attributes = message.attributes();
    if (!attributes.contains(QStringLiteral("data")))
        return;
    if (d->waiting.size() >= size_t(maximumWaitingTickets)) {
        qCWarning(kandril_debug).noquote()
            << QStringLiteral("ticket refused: %1 tickets wait to be written already")
                   .arg(maximumWaitingTickets);
        d->reply(constants::PRINT_ERROR);
        return;
    }
    PrintHandlerPrivate::Request request;
    request.mimeType = attributes.value(QStringLiteral("mime_type"), pngType).toString();
    request.ignoreNotConnected = attributes.value(QStringLiteral("ignore_not_connected")).toBool();
    const QString data = attributes.value(QStringLiteral("data")).toString();
    request.refusal = PrintHandlerPrivate::sizeRefusal(data, request.mimeType);
    if (request.refusal.isEmpty())
        request.data = data;
    d->waiting.push_back(std::move(request));
    d->writeNext();
}

} // namespace kandril

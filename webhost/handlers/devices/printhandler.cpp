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

namespace kandril {

namespace {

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

} // namespace

QString PrintHandlerPrivate::writeTicket(const QString &data, const QString &mimeType)
{
    QByteArray content;
    QString name;
    const bool picture = mimeType == QLatin1String("image/png");
    if (picture) {
        QString text = data;
        text.remove(pngDataUrlPrefix());
        // A text that is no base64 gives no picture rather than a garbled one.
        const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            text.toUtf8(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            content = decoded.decoded;
        name = QStringLiteral("talonchik.png");
    } else if (mimeType == QLatin1String("text/html")) {
        content = data.toUtf8();
        name = QStringLiteral("talonchik.html");
    }
    if (content.isEmpty())
        return QString();
    QString reason;
    const QString path = QDir(Locations::path(Locations::Home)).filePath(name);
    if ((picture && !mayPrint(content, &reason))
        || saveHomeFile(name, content, &reason) != HomeSave::Saved) {
        qCWarning(kandril_debug).noquote()
            << QStringLiteral("ticket not written to %1: %2").arg(path, reason);
        return QString();
    }
    return path;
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
    const QString ticket = d->writeTicket(attributes.value(QStringLiteral("data")).toString(),
        attributes.value(QStringLiteral("mime_type"), QStringLiteral("image/png")).toString());

    const QSharedPointer<IPrinter> &printer = d->watch->printer();
    if (!printer) {
        d->reply(constants::PRINT_NO_PRINTER);
        return;
    }
    if (!attributes.value(QStringLiteral("ignore_not_connected")).toBool()
        && !printer->connected()) {
        d->reply(constants::PRINT_ERROR);
        return;
    }
    if (d->watch->lastState() == PrinterState::Error) {
        switch (d->watch->lastErrorCode()) {
        case 1:
            d->reply(constants::PRINT_NO_PAPER);
            return;
        case 2:
            d->reply(constants::PRINT_LOW_PAPER);
            break;
        default:
            d->reply(constants::PRINT_ERROR);
            return;
        }
    }
    if (ticket.isEmpty()) {
        d->reply(constants::PRINT_ERROR);
        return;
    }
    d->reply(printer->startPrint(ticket) ? constants::PRINT_SUCCESS : constants::PRINT_ERROR);
}

} // namespace kandril

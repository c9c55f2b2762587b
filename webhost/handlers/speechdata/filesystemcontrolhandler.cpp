#include "filesystemcontrolhandler.h"

#include "homefiles.h"
#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include "pagevalues.h"
#include <qtvelkaron/locations.h>

#include <QImageReader>
#include <QPixmap>

namespace kandril {

namespace {

const QString pngType = QStringLiteral("image/png");
const QString htmlType = QStringLiteral("text/html");

QString mimeType(const QVariantMap &attributes)
{
    return attributes.value(QStringLiteral("mime_type"), pngType).toString();
}

// The message as logged: the data, a whole file, only by its length.
Message logged(const Message &message)
{
    QVariantMap attributes = message.attributes();
    const auto data = attributes.find(QStringLiteral("data"));
    if (data != attributes.end())
        *data = QStringLiteral("(%1 characters)").arg(data->toString().size());
    return Message(message.id().toString(), message.type(), attributes);
}

} // namespace

FilesystemControlHandler::FilesystemControlHandler(MessageQueueBrocker *brocker)
    : m_brocker(brocker)
{ }

FilesystemControlHandler::~FilesystemControlHandler() = default;

QString FilesystemControlHandler::topic() const
{
    return constants::FILESYSTEM_CONTROL_REQUEST;
}

void FilesystemControlHandler::handle(Message message)
{
    qCDebug(kandril_debug).noquote() << handlerLogLine("FilesystemControlHandler", logged(message));
    const QVariantMap attributes = message.attributes();
    if (attributes.contains(QStringLiteral("load_file")))
        load(attributes);
    if (attributes.contains(QStringLiteral("save_file")))
        save(attributes);
}

void FilesystemControlHandler::load(const QVariantMap &attributes)
{
    QVariantMap reply;
    if (mimeType(attributes) == pngType) {
        const QString name
            = attributes.value(QStringLiteral("filename"), QStringLiteral("file")).toString();
        QString refusal;
        const std::unique_ptr<QFile> file = openHomeFileToLoad(name, &refusal);
        QImageReader reader(file.get());
        QString tooLarge;
        if (file && !mayDecode(reader, &tooLarge))
            refusal = QStringLiteral("\"%1\": %2").arg(name, tooLarge);
        if (!refusal.isEmpty())
            qCWarning(kandril_debug).noquote()
                << "FilesystemControlHandler: nothing loaded:" << refusal;
        else
            reply.insert(QStringLiteral("file"), pngDataUrl(QPixmap::fromImage(reader.read())));
    }
    m_brocker->publish(Message(constants::FILESYSTEM_CONTROL_RESPONSE, reply));
}

void FilesystemControlHandler::save(const QVariantMap &attributes)
{
    const QString mime = mimeType(attributes);
    const QString data = attributes.value(QStringLiteral("data")).toString();
    QByteArray bytes;
    if (mime == pngType) {
        // Characters outside the base64 alphabet are skipped.
        bytes = QByteArray::fromBase64(QString(data).remove(pngDataUrlPrefix()).toUtf8());
    } else if (mime == htmlType) {
        bytes = data.toUtf8();
    } else {
        qCWarning(kandril_debug) << "FilesystemControlHandler: nothing saved: the type" << mime
                                 << "is neither" << pngType << "nor" << htmlType;
        return;
    }

    const QString name = attributes
                             .value(QStringLiteral("filename"),
                                 Locations::path(Locations::Home) + QStringLiteral("/file"))
                             .toString();
    QString reason;
    switch (saveHomeFile(name, bytes, &reason)) {
    case HomeSave::Saved:
        break;
    case HomeSave::Refused:
        qCWarning(kandril_debug).noquote() << "FilesystemControlHandler: nothing saved:" << reason;
        break;
    case HomeSave::Failed:
        qCWarning(kandril_debug).noquote() << "FilesystemControlHandler: cannot write" << reason;
        break;
    }
}

} // namespace kandril

/*
 * Serves loads and saves of home files for the page. A load goes to load(), which counts it
 * against the waiting limit and queues a job on the HandlerJobs runner. The job opens the file,
 * runs loadPicture (structure check, decode, PNG data URL) and builds the reply with answerTo in
 * the worker thread. The completion callback, in the handler's thread, lowers the count and
 * publishes through answer(). save() turns the data into bytes by its type and writes them with
 * saveHomeFile in the handler's thread.
 */
#include "filesystemcontrolhandler.h"
#include "filesystemcontrolhandler_p.h"

#include "homefiles.h"
#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include "pagepicture.h"
#include "pagevalues.h"
#include <qtvelkaron/escapedforlog.h>
#include <qtvelkaron/locations.h>

#include <QImageReader>

#include <memory>

namespace kandril {

namespace {

const QString pngType = QStringLiteral("image/png");
const QString htmlType = QStringLiteral("text/html");

// Qt's PNG quality of the pictures loaded: zlib's level 4, which writes a photo in fewer bytes
// than its pixels take (a tenth fewer than the fastest level, at about twice its time, in the
// handler's thread), a drawing or a ticket in far fewer.
constexpr int loadedPngQuality = 50;

// A missing "mime_type" counts as "image/png".
QString mimeType(const QVariantMap &attributes)
{
    return attributes.value(QStringLiteral("mime_type"), pngType).toString();
}

// The message as logged: the data, a whole file, only by its length.
Message logged(const Message &message)
{
    // Only this copy changes: data of 120000 characters logs as "(120000 characters)", and the id
    // and type are kept.
    QVariantMap attributes = message.attributes();
    const auto data = attributes.find(QStringLiteral("data"));
    if (data != attributes.end())
        *data = QStringLiteral("(%1 characters)").arg(data->toString().size());
    return Message(message.id().toString(), message.type(), attributes);
}

} // namespace

FilesystemControlHandlerPrivate::~FilesystemControlHandlerPrivate() = default;

FilesystemControlHandlerPrivate::Loaded FilesystemControlHandlerPrivate::loadPicture(
    QFile &file, const QString &name, const HandlerJobs::Sign &gone)
{
    // checkPicture reads the structure without decoding, and its verdict picks one of three
    // answers.
    const PictureCheck check = checkPicture(file);
    Loaded loaded;
    switch (check.verdict) {
    case PictureCheck::Refused:
        loaded.refusal
            = QStringLiteral("\"%1\": %2").arg(velkaron::escapedForLog(name), check.refusal);
        return loaded;
    case PictureCheck::NoPicture:
        // A file that holds no picture gets the bare prefix, an empty picture, and logs nothing.
        loaded.reply.insert(QStringLiteral("file"), pngDataUrlPrefix());
        return loaded;
    case PictureCheck::Decodable:
        break;
    }
    // The sign is checked before and after the decode, the long step, so work for a deleted
    // handler stops with an empty Loaded.
    if (gone)
        return {};
    QImage picture;
    // checkPicture has already read from the file. A failed seek leaves the picture null, which is
    // answered with the prefix alone.
    if (file.seek(0)) {
        // The format's own reader, whatever else Qt would take the content for.
        QImageReader reader(&file, check.format);
        // With detection off, only check.format's reader is tried.
        reader.setAutoDetectImageFormat(false);
        picture = reader.read();
    }
    if (gone)
        return {};
    // A 16-bit PNG decodes to 16 bits a sample: 8 are what a page shows.
    if (picture.depth() > 32)
        picture = picture.convertToFormat(
            picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // pngDataUrl gives a null string when the PNG would exceed maximumLoadedPngBytes, and the next
    // test turns that into a refusal.
    const QString url = picture.isNull()
        ? pngDataUrlPrefix()
        : pngDataUrl(picture, loadedPngQuality, maximumLoadedPngBytes);
    if (url.isNull())
        loaded.refusal = QStringLiteral("\"%1\": a picture taking more than %2 bytes as PNG")
                             .arg(velkaron::escapedForLog(name))
                             .arg(maximumLoadedPngBytes);
    else
        loaded.reply.insert(QStringLiteral("file"), url);
    return loaded;
}

void FilesystemControlHandlerPrivate::load(const QVariantMap &attributes, bool savesToo)
{
    // A load of any other type stays without a file and with no refusal, so its reply lacks "file"
    // and no warning is logged.
    const bool picture = mimeType(attributes) == pngType;
    const QString name
        = attributes.value(QStringLiteral("filename"), QStringLiteral("file")).toString();
    // A load beyond the limit is answered at once, ahead of those waiting, and is never counted,
    // so the count stays at the limit.
    if (waitingLoads >= FilesystemControlHandler::maximumWaitingLoads) {
        answer(answerTo({{},
            QStringLiteral("\"%1\": %2 loads are waiting already")
                .arg(velkaron::escapedForLog(name))
                .arg(waitingLoads)}));
        return;
    }
    // Lowered only in the completion callback below.
    ++waitingLoads;
    // A waiting load holds no file, so that a flood of them cannot use up the process's
    // descriptors; only a save of the same request makes the load open its file first.
    const bool openNow = picture && savesToo;
    std::shared_ptr<QFile> file;
    QString refusal;
    // Opening now holds the file as it is before save(), which handle calls next, replaces it.
    if (openNow)
        file = openHomeFileToLoad(name, &refusal);
    loads.run(
        [picture, openNow, name, file, refusal](const HandlerJobs::Sign &gone) mutable {
            // A job whose handler is gone opens nothing.
            if (picture && !openNow && !gone)
                file = openHomeFileToLoad(name, &refusal);
            const Loaded loaded = file ? loadPicture(*file, name, gone) : Loaded {{}, refusal};
            // Releases the job's hold on the file before the reply is built, so the long answerTo
            // step does not keep the descriptor.
            file.reset();
            return answerTo(loaded);
        },
        [this](const Answer &loaded) {
            // Runs in the handler's thread.
            --waitingLoads;
            answer(loaded);
        });
}

FilesystemControlHandlerPrivate::Answer FilesystemControlHandlerPrivate::answerTo(
    const Loaded &loaded)
{
    return {
        Message(constants::FILESYSTEM_CONTROL_RESPONSE, loaded.reply).withJson(), loaded.refusal};
}

void FilesystemControlHandlerPrivate::answer(const Answer &answer)
{
    // Only refusals are logged; a load of another type or a file without a picture is published
    // silently.
    if (!answer.refusal.isEmpty())
        qCWarning(kandril_debug).noquote()
            << "FilesystemControlHandler: nothing loaded:" << answer.refusal;
    brocker->publish(answer.reply);
}

void FilesystemControlHandlerPrivate::save(const QVariantMap &attributes)
{
    const QString mime = mimeType(attributes);
    const QString data = attributes.value(QStringLiteral("data")).toString();
    QByteArray bytes;
    // The prefix is removed wherever it occurs, so bare base64 passes unchanged.
    if (mime == pngType) {
        // Characters outside the base64 alphabet are skipped.
        bytes = QByteArray::fromBase64(QString(data).remove(pngDataUrlPrefix()).toUtf8());
    } else if (mime == htmlType) {
        bytes = data.toUtf8();
    } else {
        qCWarning(kandril_debug).noquote()
            << "FilesystemControlHandler: nothing saved: the type"
            << velkaron::debugFormForLog(mime) << "is neither" << pngType << "nor" << htmlType;
        return;
    }

    // The default here is an absolute path in the home folder, while load's default is the bare
    // "file"; saveHomeFile confines either.
    const QString name = attributes
                             .value(QStringLiteral("filename"),
                                 Locations::path(Locations::Home) + QStringLiteral("/file"))
                             .toString();
    QString reason;
    // Each outcome is only logged: the page gets no reply to a save.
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

FilesystemControlHandler::FilesystemControlHandler(MessageQueueBrocker *brocker)
    : FilesystemControlHandler(*new FilesystemControlHandlerPrivate, brocker)
{ }

FilesystemControlHandler::FilesystemControlHandler(
    FilesystemControlHandlerPrivate &dd, MessageQueueBrocker *brocker)
    : d_ptr(&dd)
{
    Q_D(FilesystemControlHandler);
    d->q_ptr = this;
    d->brocker = brocker;
}

FilesystemControlHandler::~FilesystemControlHandler() = default;

QString FilesystemControlHandler::topic() const
{
    return constants::FILESYSTEM_CONTROL_REQUEST;
}

void FilesystemControlHandler::handle(Message message)
{
    Q_D(FilesystemControlHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("FilesystemControlHandler", logged(message));
    const QVariantMap attributes = message.attributes();
    // Read before the load, so that the load can open its file before the save replaces it.
    const bool saves = attributes.contains(QStringLiteral("save_file"));
    if (attributes.contains(QStringLiteral("load_file")))
        d->load(attributes, saves);
    if (saves)
        d->save(attributes);
}

} // namespace kandril

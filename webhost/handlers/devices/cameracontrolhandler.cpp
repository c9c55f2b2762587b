/*
 * Turns camera requests into actions on a Camera the handler owns, and publishes each outcome as a
 * reply. handle() checks the command keys and calls into the private part, which opens and starts
 * the camera, stops it, or grabs, mirrors and saves the current frame. Saving builds a timestamped
 * name, opens it exclusively with numbered fallbacks, and removes a partial file on any write
 * error. The constructor forwards the camera's error signal to the broker; the handler is that
 * connection's context object, so the connection goes with it.
 */
#include "cameracontrolhandler.h"
#include "cameracontrolhandler_p.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include <qtvelkaron/locations.h>
#include <qtvelkaron/writesignalguard.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace kandril {

namespace {

// Enough for every photo of one second; beyond it something else is wrong with the folder.
constexpr int maximumSameNames = 1000;

// Opens a file of that name, or of the name with "_1", "_2", … before the suffix, that did not
// exist before.
bool openNewFile(QFile *file, const QString &folder, const QString &base)
{
    // Up to 1000 names are tried; if base.png and base_1.png exist, the third try opens
    // base_2.png.
    for (int number = 0; number < maximumSameNames; ++number) {
        const QString name = number == 0 ? base : QStringLiteral("%1_%2").arg(base).arg(number);
        file->setFileName(QDir(folder).filePath(name + QStringLiteral(".png")));
        // NewOnly fails on an existing file, so testing for the name and creating the file happen
        // in one step and no photo is overwritten.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        // The open failed and no file stands there, so the cause is something else and more names
        // would not help.
        if (!file->exists())
            return false;
    }
    // All 1000 names are taken: reported as no file.
    return false;
}

} // namespace

void CameraControlHandlerPrivate::reply(const QVariantMap &attributes) const
{
    brocker->publish(Message(constants::CAMERA_CONTROL_RESPONSE, attributes));
}

void CameraControlHandlerPrivate::startCamera() const
{
    const QString key = QStringLiteral("start_camera");
    // On failure the answer carries NO_OPEN and the camera is not started.
    if (!camera->open(QStringLiteral("ImageSharedMemory"))) {
        reply({{key, false}, {QStringLiteral("reason"), QStringLiteral("NO_OPEN")}});
        return;
    }
    camera->start();
    reply({{key, true}});
}

QString CameraControlHandlerPrivate::savePhoto(const QPixmap &picture)
{
    const QString folder
        = Locations::path(Locations::Photo) + QDir::separator() + QStringLiteral("JS");
    // Only one level is created; if the photo folder itself is missing, mkdir fails and opening
    // the file fails below.
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder);
    // The name has a resolution of one second, so photos taken in the same second collide and get
    // numbered.
    const QString base = QStringLiteral("photo_")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
    // Beyond the file-size limit the writes fail rather than ending the process; the file
    // writes what it still holds when it is closed or destroyed, within the guard too.
    const velkaron::WriteSignalGuard signalGuard;
    QFile file;
    if (!openNewFile(&file, folder, base)) {
        qCWarning(kandril_debug).noquote()
            << QStringLiteral("no photo file in %1: %2").arg(folder, file.errorString());
        return QString();
    }
    // flush() pushes the buffered data out inside the guard; close() can still fail, so the error
    // state is checked after it too.
    bool written = picture.save(&file, "PNG") && file.flush();
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written) {
        qCWarning(kandril_debug).noquote() << QStringLiteral("photo not written to %1: %2")
                                                  .arg(file.fileName(), file.errorString());
        // The partial file is deleted, so no half-written photo is left behind.
        file.remove();
        return QString();
    }
    return file.fileName();
}

void CameraControlHandlerPrivate::makePhoto() const
{
    const QString key = QStringLiteral("make_photo");
    // Mirrored left to right by scaling x by -1.
    const QPixmap picture
        = camera->frame().transformed(QTransform::fromScale(-1, 1), Qt::FastTransformation);
    if (picture.isNull()) {
        reply({{key, false}, {QStringLiteral("reason"), QStringLiteral("NO_PIXMAP")}});
        return;
    }
    const QString path = savePhoto(picture);
    if (path.isEmpty())
        reply({{key, false}, {QStringLiteral("reason"), QStringLiteral("NO_FILE")}});
    else
        reply({{key, true}, {QStringLiteral("file"), path}});
}

CameraControlHandler::CameraControlHandler(PluginInterface *plugin, MessageQueueBrocker *brocker)
    : CameraControlHandler(*new CameraControlHandlerPrivate, plugin, brocker)
{ }

CameraControlHandler::CameraControlHandler(
    CameraControlHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker)
    : d_ptr(&dd)
{
    Q_D(CameraControlHandler);
    d->q_ptr = this;
    d->plugin = plugin;
    d->brocker = brocker;
    d->camera = std::make_unique<Camera>();
    d->camera->setVisible(false);
    // Captures d rather than this; the lambda runs only while the handler lives, because the
    // handler is the connection's context.
    QObject::connect(d->camera.get(), &Camera::error, this, [d](const QString &text) {
        d->brocker->publish(
            Message(constants::CAMERA_CONTROL_ERROR, {{QStringLiteral("error"), text}}));
    });
}

CameraControlHandler::~CameraControlHandler() = default;

QString CameraControlHandler::topic() const
{
    return constants::CAMERA_CONTROL_REQUEST;
}

void CameraControlHandler::handle(Message message)
{
    Q_D(CameraControlHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("CameraControlHandler", message);
    const QVariantMap &attributes = message.attributes();
    // Independent checks, not else-ifs: a message carrying several keys runs each one, and the
    // keys' values are ignored.
    if (attributes.contains(QStringLiteral("start_camera")))
        d->startCamera();
    if (attributes.contains(QStringLiteral("stop_camera")))
        d->camera->stop();
    if (attributes.contains(QStringLiteral("make_photo")))
        d->makePhoto();
}

} // namespace kandril

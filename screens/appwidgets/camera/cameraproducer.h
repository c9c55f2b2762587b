#pragma once

#include "appframewidgets_export.h"

#include <QObject>
#include <QString>

#include <memory>

class CameraProducerPrivate;
class QAbstractVideoSurface;

/*
 * The robot camera's picture source. Another process writes the newest frame into a POSIX
 * shared-memory area:
 *
 *   offset 0   8 bytes, unsigned   stamp: changes whenever a new frame is complete
 *   offset 8   4 bytes, signed     width in pixels
 *   offset 12  4 bytes, signed     height in pixels
 *   offset 16  width * height * 3  pixels, RGB888, rows top to bottom without padding
 *
 * in the machine's byte order. open() maps the area read-only; start() polls it every 40 ms and
 * presents each new frame, converted to RGB32, to the video surface. Each poll follows the
 * area's size, so a writer that shrinks or grows it (a restart with another picture size, even
 * in the middle of a read) costs frames, never the process. A frame whose header does not fit
 * the area is skipped. When no new frame has come for more than a second the
 * poll ends, isValid turns false, errorText says "No new frames" and the surface gets an
 * empty frame; open() and start() resume.
 *
 * QML scenes use it as the type "Camera" 1.0 of the module "Velkaron" (registerQmlType()),
 * with a VideoOutput whose source is the camera.
 */
class APPFRAMEWIDGETS_EXPORT CameraProducer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractVideoSurface *videoSurface READ videoSurface WRITE setVideoSurface)
    Q_PROPERTY(bool isValid READ isValid)
    Q_PROPERTY(QString errorText READ errorText)

public:
    enum State : int {
        ProducerIdle = 0,
        ProducerRunning = 1,
        ProducerStopped = 2,
    };
    Q_ENUM(State)

    explicit CameraProducer(QObject *parent = nullptr);
    ~CameraProducer() override;

    // Not owned. A surface destroyed by its owner counts as none.
    QAbstractVideoSurface *videoSurface() const;
    // Stops the current surface if it is active; the next new frame starts the new one.
    void setVideoSurface(QAbstractVideoSurface *surface);

    // True after a successful open(), until a failed open() or the watchdog.
    bool isValid() const;
    // The reason of the last failure: the system's text, or "No new frames".
    QString errorText() const;
    // A State number.
    int state() const;

    // Stops the video surface if it is active.
    void closeSurface();

    // Registers the class with the QML engine as "Camera" 1.0 in "Velkaron"; the type id.
    static int registerQmlType();

public slots:
    // Opens and maps the named area ("/" is put in front of a name without one); isValid.
    // A failure keeps the mapping opened before.
    bool open(const QString &memoryArea = QStringLiteral("ImageSharedMemory"));
    // Starts the poll (restarts a running one); nothing unless isValid.
    void start();
    // Ends a running poll; the surface keeps what it shows.
    void stop();

protected:
    CameraProducer(CameraProducerPrivate &dd, QObject *parent);

    void timerEvent(QTimerEvent *event) override;

    std::unique_ptr<CameraProducerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(CameraProducer)
};

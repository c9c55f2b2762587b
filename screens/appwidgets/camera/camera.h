#pragma once

#include "appframewidgets_export.h"

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class CameraPrivate;

/*
 * The robot camera's live picture from the shared-memory frame area (see CameraProducer),
 * scaled to fit, centred and optionally mirrored, with the window colour around it. open()
 * then start() begin the pictures; frame() hands out the latest one.
 *
 * error() reports a failed open() at once. A picture that stops while the camera counts as
 * open (the producer's "No new frames") is reported once, by the next paint: a camera that
 * is never painted (hidden) reports only failed opens. A paint after open() but before the
 * first frame reports the producer's empty error text the same way.
 */
class APPFRAMEWIDGETS_EXPORT Camera : public QWidget
{
    Q_OBJECT

public:
    explicit Camera(QWidget *parent = nullptr);
    ~Camera() override;

    bool isOpen() const;
    // The producer's state (CameraProducer::State).
    int state() const;
    // The frame size while pictures are shown; invalid otherwise.
    QSize resolution() const;
    // The latest picture, not mirrored, 32-bit RGB; null before the first frame and after
    // the pictures stopped.
    QPixmap frame() const;
    // Takes effect from the next paint on.
    void setMirrored(const bool &horizontal, const bool &vertical);

    // CameraProducer::registerQmlType().
    static int registerQmlType();

public slots:
    // Opens the area; a failure is reported through error() as well.
    bool open(const QString &memoryArea = QStringLiteral("ImageSharedMemory"));
    void start();
    void stop();

signals:
    void error(QString error_text);
    void mousePressed(QMouseEvent *event);
    void mouseReleased(QMouseEvent *event);

protected:
    Camera(CameraPrivate &dd, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    std::unique_ptr<CameraPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(Camera)
};

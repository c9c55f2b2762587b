#pragma once

#include "appframewidgets_export.h"

#include <qtvelkaron/facerect.h>

#include <QVector>
#include <QWidget>

#include <memory>

class FaceConfirmationWidgetPrivate;

/*
 * The face chooser: the live camera picture of the area "ImageSharedMemory" over the whole
 * widget, on which the visitor confirms who they are by tapping their face. The face tracker's
 * rectangles (fractions of the camera picture) are mapped onto the whole widget, whatever part
 * of it the picture fills; a tap inside one reports its face's track number, the first
 * reported one where rectangles overlap. They are not drawn.
 *
 * The camera retries every second while its area cannot be opened or its pictures have
 * stopped, from start() until stop().
 */
class APPFRAMEWIDGETS_EXPORT FaceConfirmationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FaceConfirmationWidget(QWidget *parent = nullptr);
    ~FaceConfirmationWidget() override;

    // Opens and starts the camera.
    void start();
    // Stops the camera and its retries.
    void stop();

public slots:
    // The tracker's current faces; null entries are skipped.
    void callbackFaceRect(QVector<FaceRectPtr> list);

signals:
    // The track number of the tapped face, truncated to int.
    void faceConfirmed(int idTrack);
    // Emitted when the first face appears and when the last one goes.
    void faceExistChanged(bool exist);

protected:
    FaceConfirmationWidget(FaceConfirmationWidgetPrivate &dd, QWidget *parent);

    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    std::unique_ptr<FaceConfirmationWidgetPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(FaceConfirmationWidget)
};

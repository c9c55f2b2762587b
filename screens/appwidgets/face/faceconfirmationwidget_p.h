#pragma once

// Private implementation of FaceConfirmationWidget; not part of the library's API.

#include "faceconfirmationwidget.h"

#include <qtvelkaron/facerect.h>

#include <QVector>

class Camera;
class QTimer;

class FaceConfirmationWidgetPrivate
{
    Q_DECLARE_PUBLIC(FaceConfirmationWidget)

public:
    virtual ~FaceConfirmationWidgetPrivate() = default;

    // The reopen timer's work: the area again, and the pictures once it opens.
    void _q_createCamera();

    static constexpr int reopenInterval = 1000;

    Camera *camera = nullptr;
    // In widget pixels.
    QVector<FaceRect> faces;
    bool faceExists = false;
    bool pressed = false;
    QTimer *reopenTimer = nullptr;

    FaceConfirmationWidget *q_ptr = nullptr;
};

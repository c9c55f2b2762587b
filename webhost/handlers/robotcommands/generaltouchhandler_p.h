#pragma once

// Not part of the library's interface: the private part of GeneralTouchHandler.

#include "generaltouchhandler.h"
#include <qtappframe/plugininterface.h>
#include <qtvelkaron/faceinfo.h>
#include <qtvelkaron/facerect.h>

#include <QPointF>
#include <QPointer>
#include <QVector>

namespace kandril {

class GeneralTouchHandlerPrivate
{
    Q_DECLARE_PUBLIC(GeneralTouchHandler)

public:
    virtual ~GeneralTouchHandlerPrivate() = default;

    void select(const QPointF &point);

    QPointer<PluginInterface> plugin;
    MessageQueueBrocker *brocker = nullptr;
    // The latest faces the host published; shared with whoever else holds them.
    QVector<FaceInfoPtr> faces;
    QVector<FaceRectPtr> rects;

    GeneralTouchHandler *q_ptr = nullptr;
};

} // namespace kandril

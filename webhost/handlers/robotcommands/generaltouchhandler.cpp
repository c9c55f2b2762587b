/*
 * Keeps the host's latest face rectangles and face records and turns a touch point into face
 * selections. handle stores a "rect" or "info" payload and stops there; any other message is
 * logged and, when it carries both coordinates, handed to select. select checks each stored
 * rectangle against the point, publishes the matching face ids and asks the plugin to follow that
 * track. The two vectors are the only shared state, written by handle and read by select.
 */
#include "generaltouchhandler.h"
#include "generaltouchhandler_p.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"

#include <QDebug>

namespace kandril {

// Rectangles are tested in stored order and every hit counts, so a point inside two overlapping
// rectangles publishes and starts tracking twice, once per rectangle.
void GeneralTouchHandlerPrivate::select(const QPointF &point)
{
    // Copies: publishing may reach code that publishes new faces.
    const QVector<FaceRectPtr> touchable = rects;
    for (const FaceRectPtr &rect : touchable) {
        // Null entries in the host's vector are skipped.
        if (!rect)
            continue;
        qDebug() << "rect" << rect->rect().topLeft() << rect->rect().bottomRight();
        if (!rect->rect().contains(point))
            continue;
        const qint64 track = rect->idTrack();
        qDebug() << "SUCCESS SELECT" << track;
        const QVector<FaceInfoPtr> known = faces;
        // One published message per matching record, so two records with the same tracking number
        // publish two ids.
        for (const FaceInfoPtr &face : known) {
            if (face && face->idTrack() == track)
                brocker->publish(Message(
                    constants::GENERAL_SETTED, {{QStringLiteral("setted_id"), face->id()}}));
        }
        // The QPointer is checked on each hit because it turns null once the plugin is destroyed,
        // and the publishing above may reach other code first.
        if (plugin)
            emit plugin->signalFaceTracking(track);
    }
}

GeneralTouchHandler::GeneralTouchHandler(PluginInterface *plugin, MessageQueueBrocker *brocker)
    : GeneralTouchHandler(*new GeneralTouchHandlerPrivate)
{
    Q_D(GeneralTouchHandler);
    d->plugin = plugin;
    d->brocker = brocker;
}

GeneralTouchHandler::GeneralTouchHandler(GeneralTouchHandlerPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

GeneralTouchHandler::~GeneralTouchHandler() = default;

QString GeneralTouchHandler::topic() const
{
    return constants::GENERAL_TOUCH;
}

void GeneralTouchHandler::handle(Message message)
{
    Q_D(GeneralTouchHandler);
    const QVariantMap attributes = message.attributes();
    // Another type than the host's vector empties the copy.
    if (attributes.contains(QStringLiteral("rect"))) {
        d->rects = attributes.value(QStringLiteral("rect")).value<QVector<FaceRectPtr>>();
        // Returning here keeps a face update from ever being taken as a touch.
        return;
    }
    if (attributes.contains(QStringLiteral("info"))) {
        d->faces = attributes.value(QStringLiteral("info")).value<QVector<FaceInfoPtr>>();
        return;
    }
    // Only touches are logged, not the face updates.
    qCDebug(kandril_debug).noquote() << handlerLogLine("GeneralTouchHandler", message);
    // Both keys must be present; a non-numeric value still converts, to 0.0.
    if (!attributes.contains(QStringLiteral("x")) || !attributes.contains(QStringLiteral("y")))
        return;
    d->select(QPointF(attributes.value(QStringLiteral("x")).toDouble(),
        attributes.value(QStringLiteral("y")).toDouble()));
}

} // namespace kandril

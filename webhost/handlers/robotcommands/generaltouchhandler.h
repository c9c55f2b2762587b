#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QString>

#include <memory>

class PluginInterface;

namespace kandril {

class MessageQueueBrocker;
class GeneralTouchHandlerPrivate;

/*
 * "system.general.touch": a visitor picks a face by touching it on the screen.
 *
 * The host widget publishes the faces on this topic inside the process (Kandril::faceRect with
 * "rect", Kandril::faceInfo with "info"); each such message replaces the handler's copy of the
 * rectangles or of the face records, and nothing else happens. A message from the page with
 * "x" and "y" (in the rectangles' coordinates, 0 to 1 across the camera picture) selects every
 * rectangle that holds the point, edges included: for each, in order, "system.general.setted"
 * names the face id of every record with the rectangle's tracking number, and the plugin is
 * asked to follow that face. The plugin is not owned; once it is destroyed, no face is
 * followed.
 */
class KANDRIL_EXPORT GeneralTouchHandler : public MessageHandler
{
public:
    GeneralTouchHandler(PluginInterface *plugin, MessageQueueBrocker *brocker);
    ~GeneralTouchHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    explicit GeneralTouchHandler(GeneralTouchHandlerPrivate &dd);

    std::unique_ptr<GeneralTouchHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(GeneralTouchHandler)
};

} // namespace kandril

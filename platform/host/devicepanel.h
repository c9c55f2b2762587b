#pragma once

#include <QSharedPointer>
#include <QString>
#include <QTextStream>

#include <memory>

class ApplicationManager;
class TicketRenderer;

namespace kandril {
class Kandril;
}

namespace host {

/*
 * The device panel of the sample web application (platform/webapp/devices.js), played by
 * the host once the page is connected: a canvas ticket and an HTML ticket, the printer's
 * state, a sale, a card, a document and a passport scan, the keyboard shown and hidden, a
 * photo from the camera process and that photo mailed to the address of a visitor. The
 * stand-in devices play what real ones report; the receipt printer puts the tickets out
 * into the robot home's folder "printed" (PNG copied, HTML as PDF). Each request is printed
 * before it goes (the replies and events are printed as they reach the page), then the
 * paths of the tickets and the photo, the photo's size as the page shows it by its file: URL
 * (or "not shown"), what the mail server in VELKARON_MAIL_SINK_EVENTS (its
 * events file) received, where the panel and the page's data panel lie on the screen and the
 * path of a picture of them.
 */
class DevicePanel
{
public:
    // Gives the registered stand-in devices their parts.
    DevicePanel(const QSharedPointer<ApplicationManager> &manager, QTextStream &out);
    ~DevicePanel();

    // False when an answer did not come in time.
    bool play(kandril::Kandril &widget);

private:
    QTextStream &m_out;
    std::unique_ptr<TicketRenderer> m_renderer;
    QStringList m_printed;
};

} // namespace host

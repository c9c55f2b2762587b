#pragma once

#include <QTextStream>

namespace host {

// Before the application object: what the browser engine needs on this machine, where the
// environment does not say otherwise (its sandbox refuses to run as root; without a display
// it renders in software).
void prepareBrowserEngine();

/*
 * Start-up step 5 for a web application: the host widget shows the sample web application
 * (VELKARON_WEBAPP_DIR, else the one installed beside the host) from its file. Until the
 * default handler set exists the host makes the forwarder itself, and answers the page's
 * "system.custom.event.js" on "system.custom.event.core". Once the page is connected the host
 * publishes two page-bound events, waits (bounded) until the page lists them, and saves a
 * picture of the widget into the robot home. Every message both ways is printed.
 *
 * False when the page did not connect or did not list the events in time.
 */
bool showWebApplication(QTextStream &out);

} // namespace host

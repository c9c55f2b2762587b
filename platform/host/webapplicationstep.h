#pragma once

#include <QTextStream>

#include <functional>

class PluginInterface;
class VelkaronDialogModule;

namespace kandril {
class Kandril;
}

namespace host {

// Before the application object: what the browser engine needs on this machine, where the
// environment does not say otherwise (its sandbox refuses to run as root; without a display
// it renders in software).
void prepareBrowserEngine();

/*
 * Start-up step 5 for a web application: the host widget gets the default handler set for
 * the running application's plugin and the dialogue module, then the host's own handler of
 * the page's "system.custom.event.js" (answered on "system.custom.event.core"), and shows the
 * sample web application (VELKARON_WEBAPP_DIR, else the one installed beside the host) from
 * its file. Once the page is connected the host plays robot events and a question to it
 * (webapplicationscene.h), the page commands the robot (robotcommandscene.h), and the host
 * saves a picture of the widget into the robot home; then the page makes its data requests
 * (webdatascene.h). Every message both ways is printed.
 *
 * `more` plays further scenes on the widget after that; false from it fails the step.
 *
 * False when the page did not connect or the scene did not come about in time.
 */
bool showWebApplication(PluginInterface &plugin, VelkaronDialogModule &module, QTextStream &out,
    const std::function<bool(kandril::Kandril &)> &more = {});

} // namespace host

#pragma once

#include <QTextStream>

class PluginInterface;
class VelkaronDialogModule;

namespace kandril {
class Kandril;
}

namespace host {

/*
 * The page's data requests, served by the default handler set for the running application's
 * plugin and the dialogue module: the sample web application, once told, speaks a text and a
 * step's replica with a macro of its own, fetches that replica, reads parameters and the
 * robot's environment, adds a visitor and reads it back, writes a statistic and a log line,
 * and saves a picture into the robot's home and loads it back. The plugin's requests are
 * answered by the dialogue stand-ins (the step's replica from the answer base) and printed as
 * they come, so are the module's speech, the statistic file and the page's log line; the
 * replies are printed by the step. A picture of the widget showing the loaded picture is
 * saved into the robot home.
 *
 * False when the page did not show the picture loaded back in time or the picture was not
 * saved.
 */
bool playDataRequests(kandril::Kandril &widget, PluginInterface &plugin,
    VelkaronDialogModule &module, QTextStream &out);

} // namespace host

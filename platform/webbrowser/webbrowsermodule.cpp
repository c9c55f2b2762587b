/*
 * Exposes TouchTracker to QML documents that import WebBrowser 1.0.
 */
#include "webbrowsermodule.h"

#include "touchtracker.h"

#include <QtQml>

namespace velkaron::platform {

void registerWebBrowserModule()
{
    qmlRegisterType<TouchTracker>("WebBrowser", 1, 0, "TouchTracker");
}

} // namespace velkaron::platform

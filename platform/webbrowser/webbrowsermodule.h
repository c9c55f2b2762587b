#pragma once

namespace velkaron::platform {

// Registers the QML module "WebBrowser" 1.0 with its type TouchTracker. Call it once, after
// the application object exists and before the first WebView is made.
void registerWebBrowserModule();

} // namespace velkaron::platform

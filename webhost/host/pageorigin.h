#pragma once

// Not part of the library's interface: the origin rule of the page bridge.

#include <QString>
#include <QUrl>

namespace kandril::pageorigin {

// Same scheme, host and port (the scheme's default port when none is given); every file: URL
// is of one origin.
bool sameOrigin(const QUrl &page, const QUrl &application);

// "scheme://host:port" for the log; "file:" for files.
QString text(const QUrl &url);

} // namespace kandril::pageorigin

#pragma once

#include <QString>

class QUrl;

namespace velkaron {

// The file a content URL names: a local file's path, ":" followed by the URL without its
// scheme for "qrc" (qrc:/images/a.png gives :/images/a.png, a compiled-in resource), and an
// empty path for any other URL.
QString contentPath(const QUrl &url);

} // namespace velkaron

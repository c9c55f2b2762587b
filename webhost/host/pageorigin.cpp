/*
 * Decides whether a page URL shares the application's origin and renders an origin for the log.
 * KandrilProxyPrivate::admitsPage uses both to close the bridge to foreign documents.
 */
#include "pageorigin.h"

namespace {

int effectivePort(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return url.port(80);
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return url.port(443);
    // Other schemes get -1 when no port is given. Two URLs of such a scheme match only if both
    // omit the port or both give the same one.
    return url.port();
}

} // namespace

bool kandril::pageorigin::sameOrigin(const QUrl &page, const QUrl &application)
{
    if (!page.isValid() || !application.isValid() || page.scheme() != application.scheme())
        return false;
    if (page.scheme() == QLatin1String("file"))
        return true;
    return page.host() == application.host() && effectivePort(page) == effectivePort(application);
}

QString kandril::pageorigin::text(const QUrl &url)
{
    if (url.scheme() == QLatin1String("file"))
        return QStringLiteral("file:");
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
        | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
}

#include "applicationfolderinterceptor.h"

#include "homefiles.h"
#include "kandrildebug.h"
#include <qtvelkaron/escapedforlog.h>

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>

namespace {

// Enough to recognise a file in the log, however long the page made its URL.
constexpr int loggedUrlLength = 300;

} // namespace

namespace kandril {

ApplicationFolderInterceptor::ApplicationFolderInterceptor(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
{ }

ApplicationFolderInterceptor::~ApplicationFolderInterceptor() = default;

void ApplicationFolderInterceptor::setApplication(const QUrl &application)
{
    m_confined = application.isLocalFile();
    m_folder.clear();
    m_page.clear();
    // A file: URL naming a host is not one the engine reads as this process's file.
    if (!m_confined || !application.host().isEmpty())
        return;
    const QFileInfo page(application.toLocalFile());
    const QString folder = page.isDir() ? page.canonicalFilePath()
                                        : QFileInfo(page.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty())
        m_folder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    m_page = page.canonicalFilePath();
}

void ApplicationFolderInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    if (!m_confined || !url.isLocalFile() || admits(url) || shows(info))
        return;
    info.block(true);
    qCWarning(kandril_debug).noquote()
        << "Refused a file outside the application's folder:"
        << velkaron::debugFormForLog(url.toString(QUrl::PreferLocalFile).left(loggedUrlLength));
}

bool ApplicationFolderInterceptor::admits(const QUrl &url) const
{
    if (!url.host().isEmpty())
        return false;
    // Empty for a file that is not there: nothing to read either way.
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (path.isEmpty())
        return false;
    return path == m_page || (!m_folder.isEmpty() && path.startsWith(m_folder));
}

// Only what the page shows: a script, a style, a frame or a read would hand the page the file's
// content, and a home file gives nothing to a picture or player that cannot decode it. A media
// request is also a text track's, whose cues the page reads: the file must be named as a
// picture, a sound or a video. The name tells, as the file is not opened here again.
bool ApplicationFolderInterceptor::shows(const QWebEngineUrlRequestInfo &info)
{
    const QWebEngineUrlRequestInfo::ResourceType type = info.resourceType();
    QStringList kinds;
    if (type == QWebEngineUrlRequestInfo::ResourceTypeImage)
        kinds = QStringList {QStringLiteral("image/")};
    else if (type == QWebEngineUrlRequestInfo::ResourceTypeMedia)
        kinds = QStringList {QStringLiteral("audio/"), QStringLiteral("video/")};
    else
        return false;
    const QUrl url = info.requestUrl();
    if (!url.host().isEmpty())
        return false;
    const QString path = url.toLocalFile();
    const QString mime
        = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    const bool named = std::any_of(kinds.cbegin(), kinds.cend(),
        [&mime](const QString &kind) { return mime.startsWith(kind); });
    return named && !homeFileToShow(path).isEmpty();
}

} // namespace kandril

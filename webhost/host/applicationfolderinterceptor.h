#pragma once

// Not part of the library's interface: the folder an application loaded from a file keeps to.

#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace kandril {

/*
 * Set on the host widget's page: while the application was loaded from a file: URL, the page
 * reaches file: URLs only inside the application's folder (that of its page, links resolved),
 * and besides shows as pictures, sounds and videos the files of the robot's home that a page
 * may load (homeFileToShow: the photo the camera took, a picture the page saved) and whose
 * names give them a type of that kind. Any other
 * file: request, as a sub-resource of another kind, read by a script or navigated to, is
 * refused with one warning. An application from elsewhere keeps the engine's own rules. Page
 * interceptors are called on the GUI thread.
 */
class ApplicationFolderInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    explicit ApplicationFolderInterceptor(QObject *parent = nullptr);
    ~ApplicationFolderInterceptor() override;

    // The application the page shows from now on.
    void setApplication(const QUrl &application);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    bool admits(const QUrl &url) const;
    static bool shows(const QWebEngineUrlRequestInfo &info);

    bool m_confined = false;
    // Canonical and ending in "/"; empty when the folder cannot be resolved.
    QString m_folder;
    // The application's page itself, canonical: it may be a link into another folder.
    QString m_page;
};

} // namespace kandril

/*
 * Lists the subfolders of an applications folder in name order, loads each one's description into
 * an ApplicationData and wraps that in an Application, returning the Applications in the same
 * order.
 */
#include "installedapplications.h"
#include "applicationdata.h"
#include "velkaronhelpers.h"

#include <QDebug>
#include <QDir>
#include <QJsonDocument>

namespace host {

QList<QSharedPointer<Application>> installedApplications(const QString &folder)
{
    QList<QSharedPointer<Application>> result;
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        QJsonDocument description;
        // A subfolder whose description cannot be loaded or is not a JSON object is skipped with a
        // warning. The list can therefore be shorter than the number of subfolders, and it is
        // empty for a missing folder.
        if (!velkaron::loadJson(path + QStringLiteral("/description.json"), &description)
            || !description.isObject()) {
            qWarning() << "no application description in" << path;
            continue;
        }
        auto data = QSharedPointer<ApplicationData>::create();
        data->setAppFolder(path);
        data->setMetaData(description.object());
        // The data is loaded before Application::load receives it.
        data->load();
        auto application = QSharedPointer<Application>::create();
        application->load(data);
        result.append(application);
    }
    return result;
}

} // namespace host

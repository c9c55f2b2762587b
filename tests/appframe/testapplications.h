#pragma once

// Applications as the host installs them, for the framework's tests.

#include "application.h"
#include "applicationdata.h"

#include <QJsonObject>
#include <QSharedPointer>
#include <QString>

namespace velkaron::test {

// An installed application with this description and folder, its description loaded.
inline QSharedPointer<Application> installedApplication(
    const QJsonObject &description, const QString &folder = QString())
{
    auto data = QSharedPointer<ApplicationData>::create();
    data->setAppFolder(folder);
    data->setMetaData(description);
    data->load();
    auto application = QSharedPointer<Application>::create();
    application->load(data);
    return application;
}

// An installed application with this system name and folder, its description loaded.
inline QSharedPointer<Application> installedApplication(
    const QString &systemName, const QString &folder = QString())
{
    return installedApplication(QJsonObject {{QStringLiteral("sys_name"), systemName}}, folder);
}

} // namespace velkaron::test

#pragma once

// Applications as the host installs them, for the framework's tests.

#include "application.h"
#include "applicationdata.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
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

// The stand-in host's sample applications (platform/applications), in the order of their
// folders' names.
inline QList<QSharedPointer<IApplication>> sampleApplications()
{
    QList<QSharedPointer<IApplication>> result;
    const QDir samples(qEnvironmentVariable("VELKARON_TEST_SOURCE_DIR")
        + QStringLiteral("/platform/applications"));
    for (const QString &name : samples.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile file(samples.filePath(name + QStringLiteral("/description.json")));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        result << installedApplication(
            QJsonDocument::fromJson(file.readAll()).object(), samples.filePath(name));
    }
    return result;
}

} // namespace velkaron::test

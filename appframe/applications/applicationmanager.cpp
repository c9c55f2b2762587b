/*
 * Holds the host's registry in the private object: languages, the application list, devices keyed
 * by Device, the last application's system name and three installed services. Setters and install
 * calls replace what was stored, and appendApplication adds to the list. Each getter returns the
 * stored container or pointer by value.
 */
#include "applicationmanager.h"
#include "applicationmanager_p.h"

ApplicationManager::ApplicationManager(QObject *parent)
    : ApplicationManager(*new ApplicationManagerPrivate, parent)
{ }

ApplicationManager::ApplicationManager(ApplicationManagerPrivate &dd, QObject *parent)
    : IApplicationManager(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

ApplicationManager::~ApplicationManager() = default;

void ApplicationManager::setLanguages(const QMap<QString, QString> &languages)
{
    d_func()->languages = languages;
}

QMap<QString, QString> ApplicationManager::languages() const
{
    return d_func()->languages;
}

void ApplicationManager::appendApplication(const QSharedPointer<IApplication> &application)
{
    d_func()->applications.append(application);
}

QList<QSharedPointer<IApplication>> ApplicationManager::applications() const
{
    return d_func()->applications;
}

void ApplicationManager::clearApplications()
{
    Q_D(ApplicationManager);
    // Entries are released one by one before the list is emptied: an application destroyed
    // on the way that reads the list back finds null entries, never a list being torn down.
    for (QSharedPointer<IApplication> &application : d->applications)
        application.reset();
    d->applications.clear();
}

QSharedPointer<IApplication> ApplicationManager::application(const QString &systemName) const
{
    // Iterates a copy taken through applications(), so a registration made during the search does
    // not disturb the loop; null entries left while clearApplications runs are skipped.
    const QList<QSharedPointer<IApplication>> registered = applications();
    for (const QSharedPointer<IApplication> &candidate : registered) {
        if (!candidate)
            continue;
        const IApplicationInfoPtr description = candidate->info();
        // The first match wins, so for a system name registered twice the earlier application is
        // returned; a null result means no match.
        if (description && description->systemName() == systemName)
            return candidate;
    }
    return {};
}

void ApplicationManager::appendDevice(const Device &key, const QSharedPointer<IDevice> &device)
{
    d_func()->devices.insert(key, device);
}

QMap<Device, QSharedPointer<IDevice>> ApplicationManager::devices() const
{
    return d_func()->devices;
}

void ApplicationManager::clearDevices()
{
    d_func()->devices.clear();
}

void ApplicationManager::setLastApplication(const QString &systemName)
{
    d_func()->lastApplication = systemName;
}

QString ApplicationManager::lastApplication() const
{
    return d_func()->lastApplication;
}

void ApplicationManager::installMacrosReplacer(const QSharedPointer<IMacrosReplacer> &replacer)
{
    // Installing a null pointer removes the service; each service getter returns null until its
    // service is installed.
    d_func()->macrosReplacer = replacer;
}

void ApplicationManager::installUsersDatabase(const QSharedPointer<IUsersDatabase> &database)
{
    d_func()->usersDatabase = database;
}

void ApplicationManager::installInterviewService(const QSharedPointer<IInterviewService> &service)
{
    d_func()->interviewService = service;
}

QSharedPointer<IMacrosReplacer> ApplicationManager::macrosReplacer() const
{
    return d_func()->macrosReplacer;
}

QSharedPointer<IUsersDatabase> ApplicationManager::databaseUsers() const
{
    return d_func()->usersDatabase;
}

QSharedPointer<IInterviewService> ApplicationManager::interviewService() const
{
    return d_func()->interviewService;
}

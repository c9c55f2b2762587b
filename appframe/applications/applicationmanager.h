#pragma once

#include "iapplicationmanager.h"

#include <memory>

class ApplicationManagerPrivate;

/*
 * The registry the host fills at start-up and hands to each plugin's init. It shares
 * ownership of everything registered; clearing releases only its own references. It never
 * emits parameter itself.
 */
class APPFRAME_EXPORT ApplicationManager : public IApplicationManager
{
    Q_OBJECT

public:
    explicit ApplicationManager(QObject *parent = nullptr);
    ~ApplicationManager() override;

    void setLanguages(const QMap<QString, QString> &languages);
    QMap<QString, QString> languages() const override;

    // Appends; the same application appended twice is listed twice.
    void appendApplication(const QSharedPointer<IApplication> &application);
    QList<QSharedPointer<IApplication>> applications() const override;
    void clearApplications();
    // Compares system names exactly, through applications(); skips entries without a
    // description.
    QSharedPointer<IApplication> application(const QString &systemName) const override;

    // Replaces a device already registered under the key.
    void appendDevice(const Device &key, const QSharedPointer<IDevice> &device);
    QMap<Device, QSharedPointer<IDevice>> devices() const override;
    void clearDevices();

    void setLastApplication(const QString &systemName);
    QString lastApplication() const override;

    void installMacrosReplacer(const QSharedPointer<IMacrosReplacer> &replacer);
    void installUsersDatabase(const QSharedPointer<IUsersDatabase> &database);
    void installInterviewService(const QSharedPointer<IInterviewService> &service);
    QSharedPointer<IMacrosReplacer> macrosReplacer() const override;
    QSharedPointer<IUsersDatabase> databaseUsers() const override;
    QSharedPointer<IInterviewService> interviewService() const override;

protected:
    ApplicationManager(ApplicationManagerPrivate &dd, QObject *parent);

    std::unique_ptr<ApplicationManagerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(ApplicationManager)
};

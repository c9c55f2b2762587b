/*
 * Holds the state behind ApplicationManager: the host's languages map, the applications list, the
 * last application's system name, three shared services and devices keyed by Device, linked back
 * through q_ptr.
 */
#pragma once

// Private implementation of ApplicationManager; not part of the library's API.

#include "applicationmanager.h"

class ApplicationManagerPrivate
{
public:
    virtual ~ApplicationManagerPrivate() = default;

    ApplicationManager *q_ptr = nullptr;
    QMap<QString, QString> languages;
    QList<QSharedPointer<IApplication>> applications;
    QString lastApplication;
    QSharedPointer<IUsersDatabase> usersDatabase;
    QSharedPointer<IMacrosReplacer> macrosReplacer;
    QSharedPointer<IInterviewService> interviewService;
    QMap<Device, QSharedPointer<IDevice>> devices;

    Q_DECLARE_PUBLIC(ApplicationManager)
};

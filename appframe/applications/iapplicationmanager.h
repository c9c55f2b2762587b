#pragma once

#include "appframe_export.h"
#include "iapplication.h"
#include "parameterrequest.h"
#include <qtvelkaron/device.h>
#include <qtvelkaron/idevice.h>
#include <qtvelkaron/iinterviewservice.h>
#include <qtvelkaron/imacrosreplacer.h>
#include <qtvelkaron/iusersdatabase.h>

#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

/*
 * The registry of what the robot offers, as running applications see it: applications,
 * devices keyed by Device, languages and three shared services.
 */
class APPFRAME_EXPORT IApplicationManager : public QObject
{
    Q_OBJECT

public:
    explicit IApplicationManager(QObject *parent = nullptr);

    // The host's languages map, unchanged.
    virtual QMap<QString, QString> languages() const = 0;
    // The first registered application with this system name; null when there is none.
    virtual QSharedPointer<IApplication> application(const QString &systemName) const = 0;
    // In registration order.
    virtual QList<QSharedPointer<IApplication>> applications() const = 0;
    // The system name of the application that ran last, as the host set it.
    virtual QString lastApplication() const = 0;
    virtual QSharedPointer<IMacrosReplacer> macrosReplacer() const = 0;
    virtual QSharedPointer<IUsersDatabase> databaseUsers() const = 0;
    virtual QSharedPointer<IInterviewService> interviewService() const = 0;
    // Ordered by the key's numeric value.
    virtual QMap<Device, QSharedPointer<IDevice>> devices() const = 0;

signals:
    /*
     * Asks the host for a parameter; the result is what the host's receiver returns, or an
     * invalid QVariant when nothing answers. The request lives on the sender's stack and is
     * not a meta-type: only a direct connection can answer. The manager never emits this
     * itself; plugins do.
     */
    QVariant parameter(const ParameterRequest &req);
};

typedef QSharedPointer<IApplicationManager> IApplicationManagerPtr;

#pragma once

#include "applicationconfigmodel.h"
#include "iapplicationmanager.h"

#include <QObject>
#include <QPointer>

namespace host {

/*
 * The host's answers to parameter requests, read from the robot database's parameter tables
 * through parameter models: robot parameters are those of the pseudo-application "system"
 * (the e-mail server in its section "email"), application parameters those of the
 * requesting application's own model. Names are keys "/<section>/<name>"; a group is a
 * section, answered as a map of parameter name to value. Unknown names give an invalid value,
 * so that the plugin falls back to its caller's default.
 *
 * Nothing here logs an answer: the e-mail parameters carry the mail password.
 */
class ParameterAnswers : public QObject
{
    Q_OBJECT

public:
    // Reads the robot parameters and answers the manager's parameter requests from now on,
    // through a direct connection as the request requires.
    explicit ParameterAnswers(IApplicationManager *manager, QObject *parent = nullptr);

    // Reads the robot parameters again; false when the database could not be read.
    bool reload();

    QVariant answer(const ParameterRequest &request) const;

private:
    QMap<QString, QVariant> parametersOf(const QString &systemName) const;
    static QVariantMap group(const QMap<QString, QVariant> &parameters, const QString &section);

    QPointer<IApplicationManager> m_manager;
    ApplicationConfigModel m_system;
};

} // namespace host

#pragma once

#include "appframe_export.h"
#include "parametertype.h"

#include <QObject>
#include <QString>

#include <memory>

class ParameterRequestPrivate;

/*
 * One request for a robot or application parameter, carried by reference by
 * IApplicationManager::parameter to the host, which answers it synchronously. It is not a
 * registered meta-type: only a directly connected receiver can read it.
 */
class APPFRAME_EXPORT ParameterRequest : public QObject
{
    Q_OBJECT

public:
    explicit ParameterRequest(QObject *parent = nullptr);
    ~ParameterRequest() override;

    // The requesting application's system name; empty for robot parameters.
    QString appName() const;
    void setAppName(const QString &appName);

    // The parameter or group asked for; empty for the e-mail parameters.
    QString name() const;
    void setName(const QString &name);

    // SysParameter until set.
    ParameterType type() const;
    void setType(const ParameterType &type);

protected:
    ParameterRequest(ParameterRequestPrivate &dd, QObject *parent);

    std::unique_ptr<ParameterRequestPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(ParameterRequest)
};

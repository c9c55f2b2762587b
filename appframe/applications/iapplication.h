#pragma once

#include "appframe_export.h"
#include "iapplicationconfigmodel.h"
#include "iapplicationdata.h"
#include "iapplicationinfo.h"
#include "retdata.h"

#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>

// One installed application, always handled as QSharedPointer<IApplication>.
class APPFRAME_EXPORT IApplication : public QObject
{
    Q_OBJECT

public:
    explicit IApplication(QObject *parent = nullptr);

    virtual IApplicationDataPtr data() const = 0;
    virtual IApplicationInfoPtr info() const = 0;
    virtual IApplicationConfigModelPtr model() const = 0;
    // Asks for the application to be started with these arguments; true when it was.
    virtual bool start(const QStringList &arguments) = 0;
    // How the application last finished, as the host recorded it.
    virtual RetData::FinishStatus finishStatus() const = 0;
    virtual QVariant returnData() const = 0;
};

typedef QSharedPointer<IApplication> IApplicationPtr;

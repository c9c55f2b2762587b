#pragma once

#include "appframe_export.h"
#include "iapplicationconfigmodel.h"
#include "iapplicationinfo.h"

#include <QJsonObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// What the framework knows of one installed application: its folder, its raw description,
// and the description object and parameter model built from them.
class APPFRAME_EXPORT IApplicationData : public QObject
{
    Q_OBJECT

public:
    explicit IApplicationData(QObject *parent = nullptr);

    virtual QString appFolder() const = 0;
    // The description JSON as the host handed it over.
    virtual QJsonObject metaData() const = 0;
    virtual IApplicationInfoPtr info() const = 0;
    virtual IApplicationConfigModelPtr model() const = 0;
};

typedef QSharedPointer<IApplicationData> IApplicationDataPtr;

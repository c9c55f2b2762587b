#pragma once

// Private implementation of ApplicationData; not part of the library's API.

#include "applicationconfigmodel.h"
#include "applicationdata.h"
#include "applicationinfo.h"

class ApplicationDataPrivate
{
public:
    virtual ~ApplicationDataPrivate() = default;

    ApplicationData *q_ptr = nullptr;
    QString appFolder;
    QJsonObject metaData;
    // Created without a QObject parent: only the shared pointers own them, so no parent's
    // destruction can delete them under a holder.
    QSharedPointer<ApplicationInfo> info = QSharedPointer<ApplicationInfo>::create();
    QSharedPointer<ApplicationConfigModel> model = QSharedPointer<ApplicationConfigModel>::create();

    Q_DECLARE_PUBLIC(ApplicationData)
};

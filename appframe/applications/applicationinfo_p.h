#pragma once

// Private implementation of ApplicationInfo; not part of the library's API.

#include "applicationinfo.h"

#include <QMap>

class ApplicationInfoPrivate
{
public:
    virtual ~ApplicationInfoPrivate() = default;

    ApplicationInfo *q_ptr = nullptr;
    QString author;
    QString email;
    QString version;
    QString systemName;
    // Language code to display name.
    QMap<QString, QString> names;
    QIcon icon;
    int type = 0;
    int requirements = 0;

    Q_DECLARE_PUBLIC(ApplicationInfo)
};

#pragma once

// Private implementation of Application; not part of the library's API.

#include "application.h"

class ApplicationPrivate
{
public:
    virtual ~ApplicationPrivate() = default;

    Application *q_ptr = nullptr;
    QSharedPointer<IApplicationData> data;
    RetData result;

    Q_DECLARE_PUBLIC(Application)
};

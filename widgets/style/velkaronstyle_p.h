#pragma once

// Private implementation of VelkaronStyle; not part of the library's API.

#include "velkaronstyle.h"

#include <QSize>

class VelkaronStylePrivate
{
public:
    virtual ~VelkaronStylePrivate() = default;

    VelkaronStyle *q_ptr = nullptr;
    QSize iconSize{42, 42};

    Q_DECLARE_PUBLIC(VelkaronStyle)
};

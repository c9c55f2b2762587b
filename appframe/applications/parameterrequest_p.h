#pragma once

// Private implementation of ParameterRequest; not part of the library's API.

#include "parameterrequest.h"

class ParameterRequestPrivate
{
public:
    virtual ~ParameterRequestPrivate() = default;

    ParameterRequest *q_ptr = nullptr;
    QString appName;
    QString name;
    ParameterType type = ParameterType::SysParameter;

    Q_DECLARE_PUBLIC(ParameterRequest)
};

#pragma once

#include <QtGlobal>

// What a ParameterRequest asks the host for.
enum class ParameterType : qint32 {
    // One robot parameter; the request's name is the parameter, it has no application name.
    SysParameter = 0,
    // One parameter of the requesting application, named by the request's application name.
    AppParameter = 1,
    // The e-mail server parameters as a map; neither name is set.
    EmailParameters = 2,
    // A group of robot parameters as a map; the request's name is the group.
    SysParameterGroup = 3,
    // A group of the requesting application's parameters as a map.
    AppParameterGroup = 4,
};

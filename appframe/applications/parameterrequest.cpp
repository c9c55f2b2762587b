/*
 * Implements ParameterRequest's accessors over a private object holding the application name, name
 * and type. The public constructor allocates that object, the protected one takes a subclass's,
 * and both link it back through q_ptr.
 */
#include "parameterrequest.h"
#include "parameterrequest_p.h"

ParameterRequest::ParameterRequest(QObject *parent)
    : ParameterRequest(*new ParameterRequestPrivate, parent)
{ }

ParameterRequest::ParameterRequest(ParameterRequestPrivate &dd, QObject *parent)
    : QObject(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

ParameterRequest::~ParameterRequest() = default;

QString ParameterRequest::appName() const
{
    return d_func()->appName;
}

void ParameterRequest::setAppName(const QString &appName)
{
    d_func()->appName = appName;
}

QString ParameterRequest::name() const
{
    return d_func()->name;
}

void ParameterRequest::setName(const QString &name)
{
    d_func()->name = name;
}

ParameterType ParameterRequest::type() const
{
    return d_func()->type;
}

void ParameterRequest::setType(const ParameterType &type)
{
    d_func()->type = type;
}

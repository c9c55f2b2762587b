/*
 * Keeps an application's loaded data and its last finish result in the private object, and answers
 * description and model lookups through that data. Starting goes through the data's description:
 * its system name is emitted with the arguments as a start request, so load must run before start
 * does anything.
 */
#include "application.h"
#include "application_p.h"

Application::Application(QObject *parent)
    : Application(*new ApplicationPrivate, parent)
{ }

Application::Application(ApplicationPrivate &dd, QObject *parent)
    : IApplication(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

Application::~Application() = default;

void Application::load(const QSharedPointer<IApplicationData> &data)
{
    d_func()->data = data;
}

IApplicationDataPtr Application::data() const
{
    return d_func()->data;
}

IApplicationInfoPtr Application::info() const
{
    Q_D(const Application);
    return d->data ? d->data->info() : IApplicationInfoPtr();
}

IApplicationConfigModelPtr Application::model() const
{
    Q_D(const Application);
    return d->data ? d->data->model() : IApplicationConfigModelPtr();
}

bool Application::start(const QStringList &arguments)
{
    const IApplicationInfoPtr description = info();
    if (!description)
        return false;
    return start(description->systemName(), arguments);
}

RetData::FinishStatus Application::finishStatus() const
{
    return d_func()->result.status;
}

QVariant Application::returnData() const
{
    return d_func()->result.data;
}

void Application::setReturnData(const RetData &result)
{
    Q_D(Application);
    // Skips the assignment when the argument is the stored result itself, for example when a
    // caller passes back the object it read.
    if (&result != &d->result)
        d->result = result;
}

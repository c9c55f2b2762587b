/*
 * Stores the folder and description that the host sets, and builds the shared description object
 * and parameter model from them when load is called.
 */
#include "applicationdata.h"
#include "applicationdata_p.h"

ApplicationData::ApplicationData(QObject *parent)
    : ApplicationData(*new ApplicationDataPrivate, parent)
{ }

ApplicationData::ApplicationData(ApplicationDataPrivate &dd, QObject *parent)
    : IApplicationData(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

ApplicationData::~ApplicationData() = default;

void ApplicationData::setAppFolder(const QString &folder)
{
    d_func()->appFolder = folder;
}

QString ApplicationData::appFolder() const
{
    return d_func()->appFolder;
}

void ApplicationData::setMetaData(const QJsonObject &description)
{
    d_func()->metaData = description;
}

QJsonObject ApplicationData::metaData() const
{
    return d_func()->metaData;
}

IApplicationInfoPtr ApplicationData::info() const
{
    return d_func()->info;
}

IApplicationConfigModelPtr ApplicationData::model() const
{
    return d_func()->model;
}

void ApplicationData::load()
{
    Q_D(ApplicationData);
    d->info->load(d->appFolder, d->metaData);
    // Must follow the description read, because the model is looked up by the system name that
    // read stored; the model's success or failure is not passed back to the caller.
    d->model->load(d->info->systemName());
}

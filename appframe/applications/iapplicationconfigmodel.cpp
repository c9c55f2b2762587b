/*
 * Constructor of the abstract parameter model, passing the parent to QObject.
 */
#include "iapplicationconfigmodel.h"

IApplicationConfigModel::IApplicationConfigModel(QObject *parent)
    : QObject(parent)
{ }

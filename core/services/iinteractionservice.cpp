/*
 * Only the constructor of the abstract interaction-service interface is defined here.
 */
#include "iinteractionservice.h"

IInteractionService::IInteractionService(QObject *parent)
    : QObject(parent)
{ }

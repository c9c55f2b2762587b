/*
 * Only the constructor of the abstract speech-recognition interface is defined here.
 */
#include "iasrservice.h"

IASRService::IASRService(QObject *parent)
    : QObject(parent)
{ }

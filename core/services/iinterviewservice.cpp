/*
 * Only the constructor of the abstract interview-answer store is defined here.
 */
#include "iinterviewservice.h"

IInterviewService::IInterviewService(QObject *parent)
    : QObject(parent)
{ }

/*
 * Only the constructor of the abstract macro-replacing interface is defined here.
 */
#include "imacrosreplacer.h"

IMacrosReplacer::IMacrosReplacer(QObject *parent)
    : QObject(parent)
{ }

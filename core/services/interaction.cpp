/*
 * Constructs the QObject that only carries the interaction enumerations.
 */
#include "interaction.h"

Interaction::Interaction(QObject *parent)
    : QObject(parent)
{ }

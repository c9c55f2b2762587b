#pragma once

#include <qtvelkaron/replica.h>

#include <QString>

namespace kandril {

/*
 * Why a page may not hand this action over in a replica; empty when it may. A page's replica
 * asks no more than the page may ask through the topics made for each thing: a script's name
 * as "system.scripts.control" takes it, a navigation point as "system.drive.control" takes a
 * "drive_point", a sound as a "play" action may name one (a file of the music folder).
 * Actions without such an argument pass.
 */
QString pageActionRefusal(const Action &action);

/*
 * Drops from a replica that a page handed over every action pageActionRefusal refuses, each
 * with a warning naming it and why; the others stay, in their order, and the rest of the
 * replica is untouched. Replicas of the answer base do not come here.
 */
void dropRefusedPageActions(Replica &replica);

} // namespace kandril

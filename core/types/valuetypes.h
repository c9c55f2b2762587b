#pragma once

#include "velkaron_export.h"

namespace velkaron {

/*
 * Registers the core value types with Qt's type system under their own names, so that the
 * host may connect signals that carry them across threads and name them in queued
 * invocations: ID, Action, Replica, Answer, Question, FaceInfo, UserData, Led, FaceRect and
 * FaceTrainStatus with their QVector forms, ReplicaPtr, AnswerPtr, FaceInfoPtr and FaceRectPtr
 * with theirs, QList<Action>, Replica::Type and Animation, and "uint8_t", "int8_t" and
 * "uint16_t" as names of Qt's own 8- and 16-bit types.
 *
 * It runs by itself when the library is loaded; calling it again does no harm.
 */
VELKARON_EXPORT void registerValueTypes();

} // namespace velkaron

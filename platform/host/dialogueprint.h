#pragma once

#include "faceinfo.h"
#include "replica.h"
#include "waiting.h"

#include <QMap>
#include <QString>
#include <QTextStream>
#include <QVariant>

#include <functional>

class Dialog;
class QPushButton;
class StandinDialogueHost;

// What the dialogue steps of the stand-in host share: waiting for the robot's stand-ins,
// printing what the dialogue module asks of them and the faces and replicas given to it.
namespace host {

QString quoted(const QString &text);

// A request of the robot's stand-ins with its arguments, as printed: "query: ...",
// "speech: ..." or "name(argument, ...)".
QString describe(const QString &signal, const QVariantList &arguments);

// Every emission of the module, settings reads aside, printed as it happens, one a line:
// "query: ...", "speech: ..." or the signal with its arguments.
void printEmissions(StandinDialogueHost &dialogueHost, QTextStream &out);

// Every request of the plugin attached to the dialogue host, printed in the same way as it
// happens, one a line: "  robot request: ...".
void printRequests(StandinDialogueHost &dialogueHost, QTextStream &out);

// A face the tracker follows.
FaceInfoPtr face(qint64 track, qint64 id, FaceInfo::Type type, Gender gender);

ReplicaPtr replica(const QString &text, const QString &actions = QString(),
    Replica::Type type = Replica::DefaultType, const QString &url = QString());

// The answer the visitor can tap; null when the dialog shows none with that text.
QPushButton *answerButton(Dialog &dialog, const QString &text);

// The host answers the module's settings from the robot parameters ("system") of the robot
// database, the defaults for keys not stored there; returns what is stored.
QMap<QString, QVariant> answerFromRobotParameters(StandinDialogueHost &dialogueHost);

} // namespace host

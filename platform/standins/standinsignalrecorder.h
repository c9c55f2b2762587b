#pragma once

#include "standincalls.h"

#include <QMetaMethod>
#include <QObject>
#include <QVector>

/*
 * Records every signal an object declares beyond QObject's own into a StandinCalls record:
 * the signal's name and its arguments, in the order the emissions begin. It is connected
 * directly, so the record is complete when an emission returns, and before the receivers
 * connected after it run. An argument whose type is not a registered meta-type is recorded as
 * an invalid value. It answers nothing: a signal that returns a value gets it from the
 * receivers connected after the recorder.
 *
 * The recorder ends with whichever of the two objects is destroyed first.
 */
class StandinSignalRecorder : public QObject
{
public:
    StandinSignalRecorder(QObject *sender, StandinCalls *record, QObject *parent = nullptr);

    int qt_metacall(QMetaObject::Call call, int id, void **arguments) override;

private:
    QVector<QMetaMethod> m_signals;
    StandinCalls *m_record;
};

#pragma once

// A SIPWorker in the test's thread driving the scripted console client, with spies on its
// signals. Shared by the driver's test programs.

#include "consoleclientstandin.h"
#include "locations.h"
#include "sipworker.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace velkaron::test {

// The folder in which relative sound files lie.
inline QString sipSoundFolder()
{
    return Locations::path(Locations::Music) + QStringLiteral("/sip/");
}

// A started client of the given scenario and a driver for it, in this thread.
struct WorkerSession
{
    explicit WorkerSession(const QByteArray &scenario)
        : standIn(scenario)
    {
        standIn.install();
        worker = std::make_unique<SIPWorker>();
        states = std::make_unique<QSignalSpy>(worker.get(), &SIPWorker::signalCallState);
        tones = std::make_unique<QSignalSpy>(worker.get(), &SIPWorker::signalTone);
        setted = std::make_unique<QSignalSpy>(worker.get(), &SIPWorker::signalSoundcardsSetted);
        expired = std::make_unique<QSignalSpy>(worker.get(), &SIPWorker::signalSoundcardsError);
        lost = std::make_unique<QSignalSpy>(worker.get(), &SIPWorker::signalClientLost);
    }

    // Starts the client and waits until the driver, too, sees it running.
    bool start()
    {
        worker->startSip();
        return standIn.waitFor("#start") && QTest::qWaitFor([this] {
            const auto *process = worker->findChild<QProcess *>();
            return process && process->state() == QProcess::Running;
        });
    }

    QList<int> stateValues() const
    {
        QList<int> values;
        for (const QList<QVariant> &arguments : *states)
            values.append(int(arguments.at(0).value<CallState>()));
        return values;
    }

    QList<int> toneValues() const
    {
        QList<int> values;
        for (const QList<QVariant> &arguments : *tones)
            values.append(arguments.at(0).toInt());
        return values;
    }

    // What the client received after its start, once "terminate" (always written) has
    // arrived behind the commands under test.
    QByteArray receivedBeforeSentinel()
    {
        worker->callStop();
        if (!standIn.waitFor("terminate\r\n"))
            return "<no sentinel>";
        QByteArray received;
        for (const QByteArray &line : standIn.commands()) {
            if (line != "#start")
                received += line;
        }
        received.chop(int(qstrlen("terminate\r\n")));
        return received;
    }

    ConsoleClientStandIn standIn;
    std::unique_ptr<SIPWorker> worker;
    std::unique_ptr<QSignalSpy> states, tones, setted, expired, lost;
};

} // namespace velkaron::test

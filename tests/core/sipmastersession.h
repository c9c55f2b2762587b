#pragma once

// A SIPMaster driving the scripted console client, with the host's view of it: the public
// call events, the hidden-call results and the tones. Shared by the master's test programs.

#include "sipmaster.h"
#include "sipmaster_p.h"
#include "sipworkersession.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

namespace velkaron::test {

// The robot's client: it registers, lists the robot's two sound cards (public 0, hidden 3),
// confirms files mode, and answers calls as `calls` says (see ConsoleClientStandIn); `entries`
// go before the standard ones. A played message ends the call from the far end; "terminate"
// ends it from here.
inline QByteArray robotClient(const QByteArray &calls
    = R"([["Call 1 to {arg} in progress.", "Call 1 with {arg} connected."]])",
    const QByteArray &start = R"(["Registration on <sip:robot@127.0.0.1> successful."])",
    const QByteArray &cardList = R"(["0: ALSA: default device", "3: PulseAudio: Loopback"])",
    const QByteArray &entries = QByteArray())
{
    const QByteArrayList standard {
        R"({"match": "soundcard list", "reply": )" + cardList + "}",
        R"({"match": "soundcard use files", "reply": ["Using wav files instead of soundcard."]})",
        R"({"match": "call ", "replies": )" + calls + "}",
        R"({"match": "play ", "reply": [{"sleep": 100}, "Call 1 with sip:far ended (No error)."]})",
        R"({"match": "terminate", "reply": ["Call 1 with sip:far ended (No error)."]})",
    };
    const QByteArray commands
        = (entries.isEmpty() ? QByteArray() : entries + ",") + standard.join(',');
    return R"({"start": )" + start + R"(, "commands": [)" + commands + "]}";
}

// What the client receives for one hidden call that goes through.
inline QList<QByteArray> hiddenRun(const QByteArray &number, const QString &file)
{
    return {"#start", "soundcard list\r\n", "soundcard use 3\r\n", "soundcard use files\r\n",
        "call " + number + "\r\n", "play " + file.toUtf8() + "\r\n", "quit\r\n"};
}

// What the client receives for one public call that the host ends.
inline QList<QByteArray> publicRun(const QByteArray &number)
{
    return {"#start", "soundcard list\r\n", "soundcard use 0\r\n", "call " + number + "\r\n",
        "terminate\r\n", "quit\r\n"};
}

// A short wav file (its content does not matter to the client's stand-in).
inline QString makeSoundFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray("RIFF") + QByteArray(40, '\0'));
    return path;
}

// The file the speech tool's stand-in was last asked to write, read from its record (the
// file named by VELKARON_WINE_RECORD); empty before its first run.
inline QString renderedFile(const QString &wineRecord)
{
    QFile record(wineRecord);
    if (!record.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray runs = record.readAll().trimmed();
    return QJsonDocument::fromJson(runs.mid(runs.lastIndexOf('\n') + 1)).array().at(4).toString();
}

// A master whose deadlines a test shortens, so that giving up takes a second, not a minute.
class HastyMaster : public SIPMaster
{
public:
    explicit HastyMaster(const SIPMasterPrivate::Deadlines &deadlines)
        : SIPMaster(*new SIPMasterPrivate(deadlines), nullptr)
    { }
};

struct MasterSession
{
    // Without deadlines the master is the robot's own.
    explicit MasterSession(const QByteArray &scenario,
        const std::optional<SIPMasterPrivate::Deadlines> &deadlines = std::nullopt)
        : standIn(scenario)
    {
        // The driver reads the stand-in's names from the environment when it is built.
        standIn.install();
        if (deadlines)
            master = std::make_unique<HastyMaster>(*deadlines);
        else
            master = std::make_unique<SIPMaster>();
        publicStates
            = std::make_unique<QSignalSpy>(master.get(), &SIPMaster::signalPublicCallState);
        results = std::make_unique<QSignalSpy>(master.get(), &SIPMaster::signalHiddenCallResult);
        tones = std::make_unique<QSignalSpy>(master.get(), &SIPMaster::signalTone);
    }

    QList<int> publicValues() const
    {
        QList<int> values;
        for (const QList<QVariant> &arguments : *publicStates)
            values.append(int(arguments.at(0).value<CallState>()));
        return values;
    }

    QList<QPair<QUuid, bool>> resultList() const
    {
        QList<QPair<QUuid, bool>> list;
        for (const QList<QVariant> &arguments : *results)
            list.append({arguments.at(0).toUuid(), arguments.at(1).toBool()});
        return list;
    }

    bool waitForResults(int count, int timeoutMs = 40000) const
    {
        return QTest::qWaitFor([&] { return results->count() >= count; }, timeoutMs);
    }

    bool waitForPublic(CallState state, int count = 1, int timeoutMs = 40000) const
    {
        return QTest::qWaitFor(
            [&] { return publicValues().count(int(state)) >= count; }, timeoutMs);
    }

    ConsoleClientStandIn standIn;
    std::unique_ptr<SIPMaster> master;
    std::unique_ptr<QSignalSpy> publicStates, results, tones;
};

} // namespace velkaron::test

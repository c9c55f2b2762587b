#pragma once

// The scripted stand-in of the console SIP client ("linphonec", platform/tools) as a test
// fixture: a scenario file, a record of every command line the client received, and the
// folder of the stand-in programs to put on PATH.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace velkaron::test {

// The folder holding the stand-in programs "linphonec", "wine" and "sudo" in the build tree.
QString standInToolsDir();

// Puts the stand-in folder first on this process's PATH (once); programs started by name
// afterwards are the stand-ins.
void putStandInsOnPath();

class ConsoleClientStandIn
{
public:
    // `scenario` is the JSON document described in platform/tools/linphonec.in.
    explicit ConsoleClientStandIn(const QByteArray &scenario = QByteArrayLiteral("{}"));

    // Names this scenario and record in the process environment: a SIP driver built afterwards
    // hands them to every client it starts.
    void install() const;

    QString recordPath() const;
    // Everything recorded, byte for byte.
    QByteArray record() const;
    // The recorded lines with their line ends; each start of a client is the line "#start".
    QList<QByteArray> commands() const;
    // The process ids of the clients started so far.
    QList<qint64> pids() const;
    // Waits (serving events) until `line` has been recorded `count` times in all.
    bool waitFor(const QByteArray &line, int count = 1, int timeoutMs = 20000) const;

private:
    QTemporaryDir m_dir;
};

// True while a process with this id exists, also as a zombie not yet reaped by its parent.
bool processExists(qint64 pid);

// True while this process has a child, running or ended and not yet reaped (a zombie).
bool hasChildProcess();

} // namespace velkaron::test

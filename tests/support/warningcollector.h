#pragma once

// Collects the warnings (and worse) that Qt prints while it exists, from every thread, and
// still hands each to the message handler that was installed before. QtTest installs its own
// handler when the test run starts, so a test creates the collector in initTestCase(). Some faults
// show only as a warning: a signal Qt cannot queue is dropped with "Cannot queue arguments of
// type".

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace velkaron::test {

class WarningCollector
{
public:
    WarningCollector();
    ~WarningCollector();

    WarningCollector(const WarningCollector &) = delete;
    WarningCollector &operator=(const WarningCollector &) = delete;

    QStringList warnings() const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    mutable QMutex m_mutex;
    QStringList m_warnings;
    QtMessageHandler m_previous = nullptr;
};

} // namespace velkaron::test

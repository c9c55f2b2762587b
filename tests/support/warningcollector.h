#pragma once

// Collects the warnings (and worse) that Qt prints while it exists, from every thread, and
// still hands each to the message handler that was installed before. QtTest installs its own
// handler when the test run starts, so a test creates the collector in initTestCase(). Some faults
// show only as a warning: a signal Qt cannot queue is dropped with "Cannot queue arguments of
// type".

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QtGlobal>

#include <memory>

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

// A test object whose every test function fails when Qt prints a warning while it runs.
// Derive the test class from it in place of QObject.
class WarningFreeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

private:
    std::unique_ptr<WarningCollector> m_warnings;
};

} // namespace velkaron::test

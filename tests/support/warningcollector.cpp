/*
 * Routes Qt's messages through one process-wide handler. It appends every message above info level
 * to the live collector under its mutex, then forwards the message to the handler installed
 * before, or prints it to stderr when there was none. The collector is reached through an atomic
 * pointer, so a message from any thread finds it. WarningFreeTest makes one collector for the run,
 * empties it before each test and compares it with an empty list after each.
 */
#include "warningcollector.h"

#include <QMutexLocker>
#include <QtTest>

#include <atomic>
#include <cstdio>

namespace velkaron::test {

namespace {
std::atomic<WarningCollector *> current {nullptr};
}

WarningCollector::WarningCollector()
{
    // Set before the handler is installed, so the very first message the handler sees already
    // finds the collector.
    current.store(this);
    m_previous = qInstallMessageHandler(&WarningCollector::handler);
}

WarningCollector::~WarningCollector()
{
    qInstallMessageHandler(m_previous);
    current.store(nullptr);
}

QStringList WarningCollector::warnings() const
{
    QMutexLocker locker(&m_mutex);
    return m_warnings;
}

void WarningCollector::clear()
{
    QMutexLocker locker(&m_mutex);
    m_warnings.clear();
}

void WarningCollector::handler(
    QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    WarningCollector *collector = current.load();
    if (!collector)
        return;
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker locker(&collector->m_mutex);
        collector->m_warnings.append(message);
    }
    if (collector->m_previous)
        collector->m_previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Made when the run starts: QtTest installs its own message handler only then.
void WarningFreeTest::initTestCase()
{
    m_warnings = std::make_unique<WarningCollector>();
}

void WarningFreeTest::cleanupTestCase()
{
    m_warnings.reset();
}

void WarningFreeTest::init()
{
    m_warnings->clear();
}

void WarningFreeTest::cleanup()
{
    QCOMPARE(m_warnings->warnings(), QStringList());
}

} // namespace velkaron::test

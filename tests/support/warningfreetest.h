#pragma once

// A test object whose every test function fails when Qt logs a warning (or worse) while it
// runs, from any thread; derive the test class from it in place of QObject. Some faults show
// only as a warning: a signal Qt cannot queue is dropped with "Cannot queue arguments of
// type". Messages are captured rather than printed (MessageCapture), so QTest::ignoreMessage
// does not apply in such a test; a failure lists the warnings. A test class with its own
// initTestCase, init, cleanup or cleanupTestCase calls this class's from it.

#include "messagecapture.h"

#include <QObject>

#include <memory>

namespace velkaron::test {

class WarningFreeTest : public QObject
{
    Q_OBJECT

protected slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

private:
    std::unique_ptr<MessageCapture> m_messages;
};

} // namespace velkaron::test

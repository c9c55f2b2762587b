#include "warningfreetest.h"

#include <QtTest>

namespace velkaron::test {

namespace {

// Said by the offscreen platform whenever a window's size limits change: about the platform,
// never about the code under test.
bool isPlatformNoise(const CapturedMessage &message)
{
    return message.text == QLatin1String("This plugin does not support propagateSizeHints()");
}

} // namespace

// Made when the run starts: QtTest installs its own message handler only then.
void WarningFreeTest::initTestCase()
{
    m_messages = std::make_unique<MessageCapture>();
}

void WarningFreeTest::cleanupTestCase()
{
    m_messages.reset();
}

void WarningFreeTest::init()
{
    m_messages->clear();
}

void WarningFreeTest::cleanup()
{
    QStringList warnings;
    for (const CapturedMessage &message : m_messages->messages()) {
        if (message.type != QtDebugMsg && message.type != QtInfoMsg && !isPlatformNoise(message))
            warnings.append(message.text);
    }
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

} // namespace velkaron::test

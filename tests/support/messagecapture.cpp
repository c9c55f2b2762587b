#include "messagecapture.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>

namespace velkaron::test {

namespace {

QMutex mutex;
QByteArray capturedCategory;
QStringList captured;
QtMessageHandler previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker locker(&mutex);
        if (context.category && capturedCategory == context.category)
            captured.append(message);
    }
    if (previous)
        previous(type, context, message);
}

} // namespace

MessageCapture::MessageCapture(const char *category)
{
    QMutexLocker locker(&mutex);
    capturedCategory = category;
    captured.clear();
    previous = qInstallMessageHandler(capture);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(previous);
    QMutexLocker locker(&mutex);
    capturedCategory.clear();
    captured.clear();
}

QStringList MessageCapture::messages() const
{
    QMutexLocker locker(&mutex);
    return captured;
}

int MessageCapture::count(const QString &text) const
{
    int matches = 0;
    for (const QString &message : messages()) {
        if (message == text || message.startsWith(text + QLatin1Char(' ')))
            ++matches;
    }
    return matches;
}

} // namespace velkaron::test

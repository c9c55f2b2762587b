#include "messagecapture.h"

#include <QAtomicPointer>
#include <QStringList>

namespace velkaron::test {

namespace {
QAtomicPointer<MessageCapture> activeCapture;
}

MessageCapture::MessageCapture()
{
    activeCapture.storeRelease(this);
    m_previous = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::MessageCapture(const char *category)
    : m_category(QString::fromUtf8(category))
{
    activeCapture.storeRelease(this);
    m_previous = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(m_previous);
    activeCapture.testAndSetOrdered(this, nullptr);
}

QList<CapturedMessage> MessageCapture::messages() const
{
    QMutexLocker locker(&m_mutex);
    return m_messages;
}

QStringList MessageCapture::texts(const QString &category) const
{
    QMutexLocker locker(&m_mutex);
    QStringList result;
    for (const CapturedMessage &message : m_messages) {
        if (category.isNull() || message.category == category)
            result.append(message.text);
    }
    return result;
}

int MessageCapture::count(const QString &text) const
{
    int matches = 0;
    for (const QString &message : texts()) {
        if (message == text || message.startsWith(text + QLatin1Char(' ')))
            ++matches;
    }
    return matches;
}

void MessageCapture::clear()
{
    QMutexLocker locker(&m_mutex);
    m_messages.clear();
}

void MessageCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    MessageCapture *capture = activeCapture.loadAcquire();
    if (!capture)
        return;
    CapturedMessage message;
    message.type = type;
    message.category = QString::fromUtf8(context.category ? context.category : "");
    if (!capture->m_category.isNull() && message.category != capture->m_category) {
        if (capture->m_previous)
            capture->m_previous(type, context, text);
        return;
    }
    message.file = QString::fromUtf8(context.file ? context.file : "");
    message.line = context.line;
    message.function = QString::fromUtf8(context.function ? context.function : "");
    message.text = text;
    QMutexLocker locker(&capture->m_mutex);
    capture->m_messages.append(message);
}

} // namespace velkaron::test

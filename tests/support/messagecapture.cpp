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
    message.file = QString::fromUtf8(context.file ? context.file : "");
    message.line = context.line;
    message.function = QString::fromUtf8(context.function ? context.function : "");
    message.text = text;
    QMutexLocker locker(&capture->m_mutex);
    capture->m_messages.append(message);
}

} // namespace velkaron::test

#include "messagecapture.h"

#include <QStringList>
#include <QVector>

namespace velkaron::test {

namespace {

// The captures alive now, the newest last. Each message goes to the newest capture that takes
// its category; a message none of them takes goes to the handler that was installed before.
QMutex stackMutex;
QVector<MessageCapture *> stack;

} // namespace

MessageCapture::MessageCapture()
{
    push();
}

MessageCapture::MessageCapture(const char *category)
    : m_category(QString::fromUtf8(category))
{
    push();
}

MessageCapture::~MessageCapture()
{
    QMutexLocker locker(&stackMutex);
    const int index = stack.indexOf(this);
    stack.remove(index);
    if (index < stack.size()) {
        // A newer capture that passed on along the stack now passes on to what this one did.
        if (!stack[index]->m_previous)
            stack[index]->m_previous = m_previous;
    } else if (m_previous || stack.isEmpty()) {
        qInstallMessageHandler(m_previous);
    } else {
        qInstallMessageHandler(&MessageCapture::handler);
    }
}

void MessageCapture::push()
{
    QMutexLocker locker(&stackMutex);
    m_previous = qInstallMessageHandler(&MessageCapture::handler);
    // Only the first capture keeps a foreign handler; the others pass on along the stack.
    if (m_previous == &MessageCapture::handler)
        m_previous = nullptr;
    stack.append(this);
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

QStringList MessageCapture::warnings() const
{
    QMutexLocker locker(&m_mutex);
    QStringList result;
    for (const CapturedMessage &message : m_messages) {
        if (message.type != QtDebugMsg && message.type != QtInfoMsg)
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
    CapturedMessage message;
    message.type = type;
    message.category = QString::fromUtf8(context.category ? context.category : "");

    QtMessageHandler passOn = nullptr;
    {
        // Held while recording: a capture cannot end meanwhile.
        QMutexLocker locker(&stackMutex);
        for (int i = stack.size() - 1; i >= 0; --i) {
            MessageCapture *capture = stack.at(i);
            if (capture->m_category.isNull() || capture->m_category == message.category) {
                message.file = QString::fromUtf8(context.file ? context.file : "");
                message.line = context.line;
                message.function = QString::fromUtf8(context.function ? context.function : "");
                message.text = text;
                QMutexLocker captureLocker(&capture->m_mutex);
                capture->m_messages.append(message);
                return;
            }
            if (capture->m_previous) {
                passOn = capture->m_previous;
                break;
            }
        }
    }
    if (passOn)
        passOn(type, context, text);
}

} // namespace velkaron::test

#pragma once

// Records the Qt log messages of a test while it lives, instead of printing them: type,
// category, source location and text of each, as the installed handler receives them.
// Installs its handler on construction and puts the previous one back on destruction.
// Messages from any thread are recorded.

#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

namespace velkaron::test {

struct CapturedMessage
{
    QtMsgType type = QtDebugMsg;
    QString category;
    QString file; // empty when the message carried none
    int line = 0;
    QString function; // empty when the message carried none
    QString text;
};

class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QList<CapturedMessage> messages() const;
    // The texts of the messages of one category, in order.
    QStringList texts(const QString &category = QString()) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);

    mutable QMutex m_mutex;
    QList<CapturedMessage> m_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace velkaron::test

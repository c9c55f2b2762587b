#pragma once

// Records the Qt log messages of a test while it lives, instead of printing them: type,
// category, source location and text of each, as the installed handler receives them.
// Installs its handler on construction and puts the previous one back on destruction.
// Messages from any thread are recorded. Given a category, it records only that category's
// messages and passes every other message on to the previous handler.
//
// Captures nest: each message goes to the newest living capture that records its category,
// and to the handler installed before the first capture when none does.

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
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
    explicit MessageCapture(const char *category);
    ~MessageCapture();
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QList<CapturedMessage> messages() const;
    // The texts of the messages of one category (all recorded ones for a null category), in order.
    QStringList texts(const QString &category = QString()) const;
    // The texts of the warnings and worse, in order.
    QStringList warnings() const;
    // How many recorded messages are exactly `text`, or begin with it followed by a blank.
    int count(const QString &text) const;
    void clear();

private:
    void push();
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);

    mutable QMutex m_mutex;
    QList<CapturedMessage> m_messages;
    QString m_category; // null: every category
    // The handler installed before this capture; null when that was another capture's.
    QtMessageHandler m_previous = nullptr;
};

} // namespace velkaron::test

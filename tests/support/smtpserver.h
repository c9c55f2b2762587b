#pragma once

// A real SMTP server on loopback for a test: one run of tests/support/smtpserver.py
// (aiosmtpd), which records what its clients did, one JSON object a line, in a file of its
// own. It stops with this object, after its lifetime, or when the test program is gone.

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace velkaron::test {

class SmtpServer
{
public:
    SmtpServer(const QString &user, const QString &password)
        : m_user(user)
        , m_password(password)
    { }
    ~SmtpServer() { stop(); }
    SmtpServer(const SmtpServer &) = delete;
    SmtpServer &operator=(const SmtpServer &) = delete;

    // Modes: "plain", "starttls", "nostarttls", "ssl" (these two with a certificate and its
    // key) and "silent" (takes connections and never answers). False when it did not start.
    bool start(const QString &mode, const QString &certificate = {}, const QString &key = {});
    // Ends the server; its clients' connections close.
    void stop();

    int port() const { return m_port; }
    // The file the server writes its events to, one JSON object a line.
    QString eventsFile() const { return m_events; }
    // What clients did, in order: every event, or those of one kind ("connect", "auth",
    // "starttls", "sni", "message", "quit").
    QList<QJsonObject> events(const QString &kind = {}) const;

private:
    QString m_user;
    QString m_password;
    QTemporaryDir m_folder;
    QString m_events;
    QProcess m_process;
    int m_port = 0;
};

} // namespace velkaron::test

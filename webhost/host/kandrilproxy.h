#pragma once

#include "kandril_export.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QWebEnginePage;

namespace kandril {

class KandrilProxyPrivate;
class Message;
class MessageQueueBrocker;

/*
 * The bridge object the page's script sees on the web channel as "_velkaron_internal". The
 * page sends messages with sendMessage() and writes to the host's log with log_json() and
 * log_string(); page-bound messages reach it through the signal message().
 *
 * The bridge serves only the loaded application: while the page shows a document of another
 * origin than the URL last given to serve() (every file: URL counting as one origin), its
 * calls do nothing and page-bound messages are dropped, with one warning per such page.
 *
 * A page message without a topic, or on a topic no handler serves, is dropped with a warning
 * on "kandril".
 */
class KANDRIL_EXPORT KandrilProxy : public QObject
{
    Q_OBJECT

public:
    explicit KandrilProxy(MessageQueueBrocker *brocker, QObject *parent = nullptr);
    ~KandrilProxy() override;

    // Publishes the message the object stands for; returns false whatever happens, after
    // every handler of the topic, and everything they published, has run.
    Q_INVOKABLE bool sendMessage(QJsonObject data);
    // A debug line on the default category: the text quoted, then the object (bounded,
    // kandril::jsonLogText, in at most three quarters of the logger's bound); the text takes
    // the room the object leaves.
    Q_INVOKABLE void log_json(QString message, QJsonObject data);
    // A debug line on the default category: the text quoted.
    Q_INVOKABLE void log_string(QString message);

    MessageQueueBrocker *brocker() const;
    // The page whose documents call the bridge and the URL of the application it serves.
    void serve(QWebEnginePage *page, const QUrl &application);
    // Emits message() with the message's page form, while the page shows the application.
    void deliver(const Message &message);

signals:
    void message(QJsonObject message);

protected:
    KandrilProxy(KandrilProxyPrivate &dd, QObject *parent);

    std::unique_ptr<KandrilProxyPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(KandrilProxy)
};

} // namespace kandril

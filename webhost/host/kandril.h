#pragma once

#include "kandril_export.h"
#include "message.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace kandril {

class KandrilPrivate;
class MessageHandler;
class MessageQueueBrocker;

/*
 * The widget a host shows for a web application: an embedded browser whose page has a web
 * channel with the bridge object "_velkaron_internal" (KandrilProxy), and the broker through
 * which the page, the host and the topic handlers exchange messages.
 *
 * Nothing is subscribed at first: until the host adds handlers and the forwarder
 * (KandrilMessageHandler), the page's messages and the host's events are dropped. The widget
 * owns the broker, and with it every subscribed handler.
 *
 * The host prepares the browser engine before the application object
 * (Qt::AA_ShareOpenGLContexts, QtWebEngine::initialize()).
 */
class KANDRIL_EXPORT Kandril : public QWidget
{
    Q_OBJECT

public:
    explicit Kandril(QWidget *parent = nullptr);
    ~Kandril() override;

    // Clears the visited links and the HTTP cache of the page's profile, then opens the URL
    // (parsed tolerantly) a moment later: a load that follows the cache clearing at once may
    // never finish. From now on the bridge serves documents of this URL's origin only. The
    // second and third arguments are not used.
    void load(const QString &url, const QString & = QString(), bool = false);

    MessageQueueBrocker *brocker() const;
    // Subscribes on the broker, which takes ownership of the handler.
    void registerEventHandler(const QString &topic, MessageHandler *handler);
    void registerEventHandler(const QString &topic, std::function<void(Message)> function);

protected:
    Kandril(KandrilPrivate &dd, QWidget *parent);

    std::unique_ptr<KandrilPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(Kandril)
};

} // namespace kandril

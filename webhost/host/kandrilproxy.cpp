#include "kandrilproxy.h"
#include "kandrilproxy_p.h"

#include "kandrildebug.h"
#include "message.h"
#include "messagequeuebrocker.h"
#include "pageorigin.h"
#include <qtvelkaron/escapedforlog.h>

#include <QDebug>

namespace {

// Enough to recognise a topic in the log, however long the page made it.
constexpr int loggedTopicLength = 100;

// What log_json's object may take of its line: its bounded copy, whole but for one of many
// escapes and deep nesting; the text has a quarter of the line at least.
constexpr int loggedObjectLength = velkaron::logMessageLength / 4 * 3;

} // namespace

namespace kandril {

bool KandrilProxyPrivate::admitsPage()
{
    if (!page || application.isEmpty())
        return false;
    const QUrl url = page->url();
    if (pageorigin::sameOrigin(url, application))
        return true;
    // A blank page runs no script of its own; only real documents are worth a line.
    const bool blank = url.isEmpty() || url.scheme() == QLatin1String("about");
    if (!foreignPageWarned && !blank) {
        foreignPageWarned = true;
        qCWarning(kandril_debug).noquote()
            << "Bridge closed to a page of the foreign origin" << pageorigin::text(url)
            << "(the application is at" << pageorigin::text(application) + QLatin1Char(')');
    }
    return false;
}

KandrilProxy::KandrilProxy(MessageQueueBrocker *brocker, QObject *parent)
    : KandrilProxy(*new KandrilProxyPrivate, parent)
{
    d_ptr->brocker = brocker;
}

KandrilProxy::KandrilProxy(KandrilProxyPrivate &dd, QObject *parent)
    : QObject(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

KandrilProxy::~KandrilProxy() = default;

bool KandrilProxy::sendMessage(QJsonObject data)
{
    Q_D(KandrilProxy);
    if (!d->admitsPage() || !d->brocker)
        return false;
    const Message message = Message::fromJson(data);
    if (message.type().isEmpty()) {
        qCWarning(kandril_debug) << "Page message without a topic dropped";
        return false;
    }
    if (d->brocker->handlerCount(message.type()) == 0) {
        qCWarning(kandril_debug).noquote()
            << "Page message dropped, no handler serves"
            << velkaron::debugFormForLog(message.type().left(loggedTopicLength));
        return false;
    }
    d->brocker->publish(message);
    return false;
}

void KandrilProxy::log_json(QString message, QJsonObject data)
{
    Q_D(KandrilProxy);
    if (!d->admitsPage())
        return;
    // The object comes whole after the text, which takes the room it leaves on the line.
    const QString object = jsonLogText(data, loggedObjectLength);
    qDebug().noquote() << pageLogText(message, velkaron::logMessageLength - 1 - object.size())
                       << object;
}

void KandrilProxy::log_string(QString message)
{
    Q_D(KandrilProxy);
    if (d->admitsPage())
        qDebug().noquote() << pageLogText(message);
}

MessageQueueBrocker *KandrilProxy::brocker() const
{
    Q_D(const KandrilProxy);
    return d->brocker;
}

void KandrilProxy::serve(QWebEnginePage *page, const QUrl &application)
{
    Q_D(KandrilProxy);
    QObject::disconnect(d->pageWatch);
    d->page = page;
    d->application = application;
    d->foreignPageWarned = false;
    if (page)
        d->pageWatch = connect(
            page, &QWebEnginePage::urlChanged, this, [d] { d->foreignPageWarned = false; });
}

void KandrilProxy::deliver(const Message &message)
{
    Q_D(KandrilProxy);
    if (d->admitsPage())
        emit this->message(message.toJson());
}

} // namespace kandril

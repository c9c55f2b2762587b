#pragma once

// Topic handlers on a broker of their own, for the running application's plugin on the robot's
// side of the stand-ins: what the handlers publish on the topics a test listens to, and the
// plugin's requests, each in order.

#include "kandrilqueuebrocker.h"
#include "robotbench.h"
#include "standinpluginhost.h"

#include <QMetaType>
#include <QStringList>
#include <QVariantMap>

namespace velkaron::test {

// Requests of the robot's stand-ins, each as "name(argument, ...)": texts quoted,
// enumerations as their numbers.
inline QStringList requestTexts(const StandinCalls &calls)
{
    const auto text = [](const QVariant &value) {
        if (value.userType() == QMetaType::QString)
            return QLatin1Char('"') + value.toString() + QLatin1Char('"');
        if (QMetaType::typeFlags(value.userType()) & QMetaType::IsEnumeration)
            return QString::number(value.toLongLong());
        return value.toString();
    };
    QStringList texts;
    for (const StandinCalls::Call &call : calls.all()) {
        QStringList arguments;
        for (const QVariant &argument : call.arguments)
            arguments << text(argument);
        texts << QStringLiteral("%1(%2)").arg(call.operation, arguments.join(", "));
    }
    return texts;
}

class HandlerBench
{
public:
    HandlerBench() { host.attach(robot.plugin.get()); }

    // Subscribed under the topic it serves; the broker owns it.
    template<typename Handler> Handler *add(Handler *handler)
    {
        broker.subscribe(handler->topic(), handler);
        return handler;
    }

    void listen(const QString &topic)
    {
        broker.subscribe(topic, [this](const kandril::Message &message) { published << message; });
    }

    void send(const QString &topic, const QVariantMap &attributes = {})
    {
        broker.publish(kandril::Message(topic, attributes));
    }

    // The attributes of what was published on the topic, in order.
    QList<QVariantMap> replies(const QString &topic) const
    {
        QList<QVariantMap> found;
        for (const kandril::Message &message : published) {
            if (message.type() == topic)
                found << message.attributes();
        }
        return found;
    }

    // The plugin's requests, as requestTexts() writes them.
    QStringList requests() const { return requestTexts(host.requests()); }

    // Declared first: the broker's handlers go before the plugin they were given.
    PluginBench robot;
    StandinPluginHost host;
    QList<kandril::Message> published;
    kandril::KandrilQueueBrocker broker;
};

} // namespace velkaron::test

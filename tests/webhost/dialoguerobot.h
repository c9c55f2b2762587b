#pragma once

// The robot behind a page's dialogue and data requests, for the topic handlers' tests: the
// stand-in dialogue host with the real dialogue module and the running application's plugin,
// both asking it (they share its speech service, answer base, macros replacer and users
// database), the replica context, and a broker whose page-bound replies the test collects.

#include "applicationmanager.h"
#include "kandrilqueuebrocker.h"
#include "message.h"
#include "plugininterface.h"
#include "repliccontext.h"
#include "standindialoguehost.h"
#include "velkarondialogmodule.h"

#include <QJsonDocument>
#include <QSharedPointer>
#include <QStringList>

namespace velkaron::test {

class DialogueRobot
{
public:
    DialogueRobot()
    {
        host.installServices(*manager);
        plugin.init(QStringLiteral("sample"), manager);
        host.attachPlugin(&plugin);
        host.attach(&module);
        module.start();
        module.setInteraction(true);
    }

    // The handler subscribed under its topic; the broker owns it.
    template<typename Handler> Handler *add(Handler *handler)
    {
        broker.subscribe(handler->topic(), handler);
        return handler;
    }

    // Collects every message published on the topic.
    void collect(const QString &topic)
    {
        broker.subscribe(topic, [this](kandril::Message message) { replies << message; });
    }

    // A request as the page sends it: a JSON object with its "type", numbers as doubles.
    void send(const QByteArray &json)
    {
        QJsonObject object = QJsonDocument::fromJson(json).object();
        broker.publish(kandril::Message::fromJson(object));
    }

    StandinDialogueHost host;
    QSharedPointer<ApplicationManager> manager = QSharedPointer<ApplicationManager>::create();
    PluginInterface plugin;
    VelkaronDialogModule module;
    kandril::ReplicContext context {&plugin};
    kandril::KandrilQueueBrocker broker;
    QList<kandril::Message> replies;
};

} // namespace velkaron::test

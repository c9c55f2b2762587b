// A page's message from arbitrary bytes: as a JSON object through Message::fromJson, the
// broker (a function and the forwarder) and toJson, twice round; and as the text of an id.
// Invariants: "type" never stays among the attributes while "id" always does; toJson keeps
// the topic and writes the id braced, also after a second round trip; an id is parsed only
// from the strict 8-4-4-4-12 form, with both braces or none.

#include "fuzzsupport.h"

#include <kandril/kandrilmessagehandler.h>
#include <kandril/kandrilproxy.h>
#include <kandril/kandrilqueuebrocker.h>
#include <kandril/message.h>
#include <kandril/messagehandler.h>

#include <QJsonDocument>
#include <QRegularExpression>

using kandril::Message;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The broker with the forwarder, made once: subscribing the 74 page-bound topics per input
// would cost more than the rest. Each input subscribes a handler of its own and removes it.
kandril::KandrilQueueBrocker *broker = nullptr;

class CheckingHandler : public kandril::MessageHandler
{
public:
    explicit CheckingHandler(const Message &expected)
        : m_expected(expected)
    { }

    void handle(Message received) override
    {
        ++calls;
        check(received.id() == m_expected.id() && received.type() == m_expected.type());
    }

    int calls = 0;

private:
    const Message &m_expected;
};

void checkPageForm(const Message &message, const QJsonObject &json)
{
    check(json.value(QLatin1String("type")).toString() == message.type());
    const QString id = json.value(QLatin1String("id")).toString();
    check(id.size() == 38 && id == message.id().toString());
}

void checkId(const QString &text)
{
    static const QRegularExpression strict(
        QStringLiteral("^(\\{[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}\\}"
                       "|[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12})$"));
    const QUuid id = Message(text, QStringLiteral("t"), {}).id();
    if (strict.match(text).hasMatch())
        check(id == QUuid(text));
    else
        check(id.isNull());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    velkaron::fuzz::initialize(argc, argv);
    broker = new kandril::KandrilQueueBrocker;
    new kandril::KandrilMessageHandler(new kandril::KandrilProxy(broker));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = velkaron::fuzz::text(data, size);
    checkId(text);

    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    QJsonObject json = document.object();
    if (!document.isObject())
        json.insert(QStringLiteral("type"), text);

    const Message message = Message::fromJson(json);
    check(!message.attributes().contains(QStringLiteral("type")));
    check(message.attributes().contains(QStringLiteral("id")));

    CheckingHandler handler(message);
    broker->subscribe(message.type(), &handler);
    broker->publish(message);
    broker->unSubscribe(message.type(), &handler);
    check(handler.calls == 1);

    QJsonObject first = message.toJson();
    checkPageForm(message, first);
    const Message again = Message::fromJson(first);
    check(again.type() == message.type() && again.id() == message.id());
    const QJsonObject second = again.toJson();
    checkPageForm(again, second);
    check(second == first);
    return 0;
}

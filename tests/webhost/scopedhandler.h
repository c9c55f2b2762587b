#pragma once

// A test's own handler on a broker that outlives the test function (a host widget the test
// class keeps): subscribed while it lives, so a function that captures the test's locals never
// runs once they are gone. Declared after what the function captures.
//
//     QList<Message> touches;
//     const ScopedHandler touched(widget.brocker(), constants::GENERAL_TOUCH,
//         [&](Message message) { touches << message; });
//
// The broker must not delete its handlers meanwhile (Kandril::defaultHandlers() does).

#include "message.h"
#include "messagehandler.h"
#include "messagequeuebrocker.h"

#include <QString>

#include <functional>
#include <utility>

namespace velkaron::test {

class ScopedHandler : public kandril::MessageHandler
{
public:
    ScopedHandler(kandril::MessageQueueBrocker *broker, const QString &topic,
        std::function<void(kandril::Message)> function)
        : m_broker(broker)
        , m_topic(topic)
        , m_function(std::move(function))
    {
        m_broker->subscribe(m_topic, this);
    }
    ~ScopedHandler() override { m_broker->unSubscribe(m_topic, this); }
    ScopedHandler(const ScopedHandler &) = delete;
    ScopedHandler &operator=(const ScopedHandler &) = delete;

    void handle(kandril::Message message) override { m_function(std::move(message)); }

private:
    kandril::MessageQueueBrocker *m_broker;
    QString m_topic;
    std::function<void(kandril::Message)> m_function;
};

} // namespace velkaron::test

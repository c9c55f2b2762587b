#pragma once

// Topic handlers on a broker of their own, for the running application's plugin on the robot's
// side of the stand-ins: what the handlers publish on the topics a test records, and the
// plugin's requests, each in order.

#include "recordingbroker.h"
#include "robotbench.h"
#include "standinpluginhost.h"

#include <QMetaType>
#include <QStringList>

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

    // The plugin's requests, as requestTexts() writes them.
    QStringList requests() const { return requestTexts(host.requests()); }

    // Declared first: the broker's handlers go before the plugin they were given.
    PluginBench robot;
    StandinPluginHost host;
    RecordingBroker broker;
};

} // namespace velkaron::test

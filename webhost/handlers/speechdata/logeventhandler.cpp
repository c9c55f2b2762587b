#include "logeventhandler.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"

namespace kandril {

LogEventHandler::LogEventHandler() = default;

LogEventHandler::~LogEventHandler() = default;

QString LogEventHandler::topic() const
{
    return constants::LOG;
}

void LogEventHandler::handle(Message message)
{
    const QVariantMap attributes = message.attributes();
    const QString level = attributes.value(QStringLiteral("level")).toString().toLower();
    // Built only for a level the category writes.
    const auto text = [&attributes] {
        return pageLogText(attributes.value(QStringLiteral("message")).toString());
    };
    // Never fatal: a page must not end the robot's process.
    if (level == QLatin1String("debug"))
        qCDebug(kandril_debug).noquote() << text();
    else if (level == QLatin1String("info"))
        qCInfo(kandril_debug).noquote() << text();
    else if (level == QLatin1String("warning"))
        qCWarning(kandril_debug).noquote() << text();
    else if (level == QLatin1String("critical"))
        qCCritical(kandril_debug).noquote() << text();
}

} // namespace kandril

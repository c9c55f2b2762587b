#include "kandrildebug.h"

#include "message.h"
#include <qtvelkaron/escapedforlog.h>

#include <QJsonDocument>

Q_LOGGING_CATEGORY(kandril_debug, "kandril")

namespace {

constexpr int jsonLogLimit = 64 * 1024;

} // namespace

QString kandril::jsonLogText(const QJsonObject &json)
{
    QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    if (text.size() > jsonLogLimit) {
        int end = jsonLogLimit;
        // Not inside a UTF-8 sequence.
        while (end > 0 && (uchar(text.at(end)) & 0xC0) == 0x80)
            --end;
        text.truncate(end);
        text.append("...");
    }
    return QStringLiteral("QJsonObject(%1)")
        .arg(velkaron::escapedFormForLog(QString::fromUtf8(text)));
}

QString kandril::handlerLogLine(const char *className, const Message &message)
{
    return QLatin1String(className) + QLatin1Char(' ') + jsonLogText(message.toJson());
}

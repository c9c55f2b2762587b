#include "kandrildebug.h"

#include "message.h"
#include "pagejson.h"
#include <qtvelkaron/boundedforlog.h>
#include <qtvelkaron/escapedforlog.h>

#include <QJsonDocument>

Q_LOGGING_CATEGORY(kandril_debug, "kandril")

namespace {

QString debugForm(const QJsonObject &bounded, int room = std::numeric_limits<int>::max())
{
    const QString text = QString::fromUtf8(QJsonDocument(bounded).toJson(QJsonDocument::Compact));
    const QString start = QStringLiteral("QJsonObject(");
    const QString whole = start + velkaron::escapedFormForLog(text) + QLatin1Char(')');
    if (whole.size() <= room)
        return whole;
    const QString length = QStringLiteral("... (%1 characters))").arg(text.size());
    return start + velkaron::escapedFormForLog(text, room - start.size() - length.size()) + length;
}

} // namespace

QString kandril::jsonLogText(const QJsonObject &json, int room)
{
    return debugForm(velkaron::boundedForLog(json), room);
}

QString kandril::messageLogText(const Message &message)
{
    // The message's JSON form built from the bounded attributes, not bounded after: the whole
    // form of a large message is the cost to avoid. Its topic and id come after, within no
    // bound of the attributes, so that the line always names them.
    QJsonObject json = pagejson::fromVariantMap(velkaron::boundedForLog(message.attributes()));
    json.insert(QStringLiteral("id"), message.id().toString());
    json.insert(QStringLiteral("type"), velkaron::boundedForLog(message.type()));
    return debugForm(json);
}

QString kandril::handlerLogLine(const char *className, const Message &message)
{
    return QLatin1String(className) + QLatin1Char(' ') + messageLogText(message);
}

QString kandril::pageLogText(const QString &text, int room)
{
    // Each character takes at least one unit of the form: no more of the text is quoted than
    // the room could hold.
    const QStringView quoted = QStringView(text).left(qMax(room, 0));
    QString form;
    QDebug(&form).nospace() << quoted;
    if (quoted.size() == text.size()) {
        QString whole = velkaron::escapedFormForLog(form);
        if (whole.size() <= room)
            return whole;
    }
    const QString length = QStringLiteral("... (%1 characters)\"").arg(text.size());
    const QStringView inside = QStringView(form).mid(1, form.size() - 2);
    return QLatin1Char('"') + velkaron::escapedFormForLog(inside, room - 1 - length.size())
        + length;
}

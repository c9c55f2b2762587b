#pragma once

// Checks of page forms shared by the web-application host's tests.

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

namespace velkaron::test {

// An expected form written as JSON text.
inline QJsonObject json(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad expected JSON: %s", qPrintable(error.errorString()));
    return document.object();
}

// A uuid as pages get it: braced, lower case.
inline bool isBracedUuid(const QString &text)
{
    static const QRegularExpression braced(
        QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    return braced.match(text).hasMatch();
}

} // namespace velkaron::test

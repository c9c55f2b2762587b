/*
 * Replaces "{key}" macros in one left-to-right pass, copying the text between matches and
 * substituting each match. "{user}" comes from m_userName, and other macros come from m_values
 * keyed by their braced form.
 */
#include "standinmacrosreplacer.h"

#include <QRegularExpression>

StandinMacrosReplacer::StandinMacrosReplacer(QObject *parent)
    : IMacrosReplacer(parent)
{ }

void StandinMacrosReplacer::setUserName(const QString &name)
{
    m_calls.record(QStringLiteral("setUserName"), {name});
    m_userName = name;
}

QString StandinMacrosReplacer::replace(const QString &text)
{
    m_calls.record(QStringLiteral("replace"), {text});
    // One pass, so that a value holding a macro's text is not replaced again.
    static const QRegularExpression macros(QStringLiteral("\\{[^{}]*\\}"));
    QString replaced;
    int copied = 0;
    for (auto it = macros.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString found = match.captured();
        replaced += text.midRef(copied, match.capturedStart() - copied);
        // "{user}" is checked first, so a value put under "user" is stored but never used by
        // replace().
        if (found == QLatin1String("{user}"))
            replaced += m_userName;
        else
            replaced += m_values.value(found, found);
        copied = match.capturedEnd();
    }
    // Appends the text after the last match, or all of it when nothing matched.
    return replaced + text.midRef(copied);
}

void StandinMacrosReplacer::putMacrosValue(const QString &key, const QString &value)
{
    m_calls.record(QStringLiteral("putMacrosValue"), {key, value});
    m_values.insert(macro(key), value);
}

void StandinMacrosReplacer::removeMacrosValue(const QString &key)
{
    m_calls.record(QStringLiteral("removeMacrosValue"), {key});
    m_values.remove(macro(key));
}

QString StandinMacrosReplacer::userName() const
{
    return m_userName;
}

QMap<QString, QString> StandinMacrosReplacer::values() const
{
    return m_values;
}

QString StandinMacrosReplacer::macro(const QString &key)
{
    // "{a}" stays "{a}" and "a" becomes "{a}", so both forms address the same entry.
    if (key.startsWith(QLatin1Char('{')) && key.endsWith(QLatin1Char('}')))
        return key;
    return QLatin1Char('{') + key + QLatin1Char('}');
}

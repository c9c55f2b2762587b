#pragma once

#include "imacrosreplacer.h"
#include "standincalls.h"

#include <QMap>

/*
 * A macros replacer for tests and the stand-in host. A macro is written "{key}" in a text;
 * a key given with its braces is taken as it is. "{user}" stands for the user name.
 */
class StandinMacrosReplacer : public IMacrosReplacer
{
    Q_OBJECT

public:
    explicit StandinMacrosReplacer(QObject *parent = nullptr);

    void setUserName(const QString &name) override;
    QString replace(const QString &text) override;
    void putMacrosValue(const QString &key, const QString &value) override;
    void removeMacrosValue(const QString &key) override;

    QString userName() const;
    // The macros set with putMacrosValue, by their "{key}" form.
    QMap<QString, QString> values() const;

    StandinCalls &calls() const { return m_calls; }

private:
    static QString macro(const QString &key);

    mutable StandinCalls m_calls;
    QString m_userName;
    QMap<QString, QString> m_values;
};

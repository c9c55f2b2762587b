#pragma once

#include "velkaron_export.h"

#include <QObject>
#include <QString>

// Replaces the macros of spoken texts, such as "{user}", with their current values.
class VELKARON_EXPORT IMacrosReplacer : public QObject
{
    Q_OBJECT

public:
    explicit IMacrosReplacer(QObject *parent = nullptr);

    // The text that stands for "{user}"; empty when nobody is present.
    virtual void setUserName(const QString &) = 0;
    // The text with every macro replaced.
    virtual QString replace(const QString &text) = 0;
    virtual void putMacrosValue(const QString &key, const QString &value) = 0;
    // Drops a macro set earlier.
    virtual void removeMacrosValue(const QString &key) = 0;
};

#pragma once

#include "ireader.h"
#include "standincalls.h"

// A text reader for tests and the stand-in host: emits result or error when a test says so.
class StandinReader : public IReader
{
    Q_OBJECT

public:
    explicit StandinReader(QObject *parent = nullptr);

    bool connected() const override;

    void setConnected(bool connected);
    void read(const QString &text);
    void reportError(int code, const QString &text);

    StandinCalls &calls() const { return m_calls; }

private:
    mutable StandinCalls m_calls;
    bool m_connected = true;
};

/*
 * Answers connected() through m_calls and emits result or error when a test calls read() or
 * reportError(), without recording either.
 */
#include "standinreader.h"

StandinReader::StandinReader(QObject *parent)
    : IReader(parent)
{ }

bool StandinReader::connected() const
{
    return m_calls.answer(QStringLiteral("connected"), m_connected);
}

void StandinReader::setConnected(bool connected)
{
    m_connected = connected;
}

void StandinReader::read(const QString &text)
{
    emit result(text);
}

void StandinReader::reportError(int code, const QString &text)
{
    emit error(code, text);
}

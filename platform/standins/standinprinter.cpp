/*
 * Stores every file's content at the call to startPrint(). For an accepted print, it builds the
 * steps of the configured Run and plays them through m_run. When spooling, it opens the file at
 * the call and reads it in a last step under m_spooledMutex.
 */
#include "standinprinter.h"

#include <QFile>
#include <QMutexLocker>

#include <memory>

StandinPrinter::StandinPrinter(QObject *parent)
    : IPrinter(parent)
{ }

bool StandinPrinter::connected() const
{
    return m_calls.answer(QStringLiteral("connected"), m_connected);
}

PrinterState StandinPrinter::state() const
{
    return m_calls.answer(QStringLiteral("state"), m_state);
}

int StandinPrinter::error() const
{
    return m_calls.answer(QStringLiteral("error"), m_error);
}

QString StandinPrinter::errorString() const
{
    return m_calls.answer(QStringLiteral("errorString"), m_errorString);
}

bool StandinPrinter::startPrint(const QString &filename)
{
    QFile file(filename);
    // Recorded before the answer, so a refused print still adds an entry. An unreadable file adds
    // an empty one.
    m_printedContents.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    // Shared with the spooling step so the open file lives until that step has read it.
    const auto spooled = std::make_shared<QFile>(filename);
    if (m_spooling)
        spooled->open(QIODevice::ReadOnly);
    // A refused print returns without any run or spooling read.
    const bool accepted = m_calls.answer(QStringLiteral("startPrint"), m_printResult, {filename});
    if (!accepted)
        return false;

    QList<StandinRun::Step> steps;
    const auto error = [this](int code, const char *text) {
        return [this, code, text] { reportError(code, QString::fromUtf8(text)); };
    };
    // Every run except None and Disconnects opens with InProcess.
    if (m_runKind != Run::None && m_runKind != Run::Disconnects)
        steps << [this] { reportState(PrinterState::InProcess); };
    switch (m_runKind) {
    case Run::None:
        break;
    case Run::Prints:
        steps << [this] { reportState(PrinterState::Idle); } << [this] { emit signalFinish(); };
        break;
    case Run::NoPaper:
        // Ends in the Error state without signalFinish.
        steps << error(1, "Нет бумаги");
        break;
    case Run::LowPaper:
        steps << error(2, "Бумага заканчивается") << [this] { emit signalFinish(); };
        break;
    case Run::Fault:
        steps << error(3, "Открыта крышка принтера");
        break;
    case Run::Disconnects:
        steps << [this] {
            m_connected = false;
            reportState(PrinterState::NotConnected);
        };
        break;
    }
    // Always the last step. With Run::None it is the only one, played one tick after the call.
    if (m_spooling) {
        steps << [this, spooled] {
            // Locked because spooledContents() may be read from another thread while the step
            // runs.
            QMutexLocker locker(&m_spooledMutex);
            m_spooledContents.append(spooled->readAll());
        };
    }
    m_run.play(this, steps);
    return true;
}

void StandinPrinter::setRun(Run run)
{
    m_runKind = run;
}

void StandinPrinter::setSpooling(bool spooling)
{
    m_spooling = spooling;
}

QByteArrayList StandinPrinter::spooledContents() const
{
    QMutexLocker locker(&m_spooledMutex);
    return m_spooledContents;
}

void StandinPrinter::setConnected(bool connected)
{
    m_connected = connected;
}

void StandinPrinter::setState(PrinterState state)
{
    m_state = state;
}

void StandinPrinter::setError(int code, const QString &text)
{
    m_error = code;
    m_errorString = text;
}

void StandinPrinter::setPrintResult(bool result)
{
    m_printResult = result;
}

void StandinPrinter::reportState(PrinterState state)
{
    m_state = state;
    emit signalState(state);
}

// The stored error is updated before either signal, so slots already read the new code and text.
void StandinPrinter::reportError(int code, const QString &text)
{
    setError(code, text);
    emit signalError(code, text);
    reportState(PrinterState::Error);
}

QByteArrayList StandinPrinter::printedContents() const
{
    return m_printedContents;
}

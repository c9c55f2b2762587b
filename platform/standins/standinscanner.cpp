/*
 * Answers its state, connection, error and progress support through m_calls. An accepted
 * startScan() is followed by the configured Run's steps via m_run: state changes, progress, a
 * finish with fixed fields, or an error.
 */
#include "standinscanner.h"

StandinScanner::StandinScanner(QObject *parent)
    : IScanner(parent)
{ }

ScannerState StandinScanner::state() const
{
    return m_calls.answer(QStringLiteral("state"), m_state);
}

bool StandinScanner::connected() const
{
    return m_calls.answer(QStringLiteral("connected"), m_connected);
}

int StandinScanner::error() const
{
    return m_calls.answer(QStringLiteral("error"), m_error);
}

QString StandinScanner::errorString() const
{
    return m_calls.answer(QStringLiteral("errorString"), m_errorString);
}

bool StandinScanner::isProgressAvailable() const
{
    return m_calls.answer(QStringLiteral("isProgressAvailable"), m_progressAvailable);
}

// Fixed fields delivered by signalFinish in Run::Document.
QMap<QString, QString> StandinScanner::documentFields()
{
    return {{QStringLiteral("type"), QStringLiteral("Водительское удостоверение")},
        {QStringLiteral("number"), QStringLiteral("77 12 345678")},
        {QStringLiteral("holder"), QStringLiteral("Иванова Анна Сергеевна")},
        {QStringLiteral("categories"), QStringLiteral("B, B1")},
        {QStringLiteral("valid_until"), QStringLiteral("01.09.2031")}};
}

QMap<QString, QString> StandinScanner::passportFields()
{
    return {{QStringLiteral("surname"), QStringLiteral("Иванова")},
        {QStringLiteral("name"), QStringLiteral("Анна")},
        {QStringLiteral("patronymic"), QStringLiteral("Сергеевна")},
        {QStringLiteral("birth_date"), QStringLiteral("08.03.1990")},
        {QStringLiteral("series"), QStringLiteral("4510")},
        {QStringLiteral("number"), QStringLiteral("123456")},
        {QStringLiteral("issued_by"), QStringLiteral("ОВД «Хамовники» г. Москвы")}};
}

bool StandinScanner::startScan(const double &timeout)
{
    // The timeout is recorded but has no other effect on the run.
    const bool started = m_calls.answer(QStringLiteral("startScan"), m_scanResult, {timeout});
    if (!started)
        return false;
    // state(v) builds a step that stores ScannerState(v) and emits signalState.
    const auto state
        = [this](int value) { return [this, value] { reportState(ScannerState(value)); }; };
    const auto progress = [this](double value) { return [this, value] { reportProgress(value); }; };
    const auto finish = [this](const QMap<QString, QString> &fields) {
        return [this, fields] { finishScan(fields); };
    };
    QList<StandinRun::Step> steps;
    switch (m_runKind) {
    case Run::None:
        // Scanning is reported as started, but nothing follows.
        break;
    case Run::Document:
        // Six steps. At the default 20 ms interval, the last state change comes 120 ms after the
        // call.
        steps << state(1) << progress(0.25) << progress(0.5) << progress(1)
              << finish(documentFields()) << state(0);
        break;
    case Run::Passport:
        steps << state(1) << progress(0.5) << progress(1) << finish(passportFields()) << state(0);
        break;
    case Run::FailsMidScan:
        // No signalFinish, and the error comes before the state changes to 2.
        steps << state(1) << progress(0.4) << [this] {
            reportError(3, QStringLiteral("Документ извлечён во время сканирования"));
        } << state(2);
        break;
    case Run::Disconnects:
        // Connection is cleared before the error, so slots on signalError see connected() false.
        steps << state(1) << [this] {
            m_connected = false;
            reportError(-1, QStringLiteral("Сканер отключён"));
        } << state(2);
        break;
    }
    m_run.play(this, steps);
    return true;
}

void StandinScanner::setRun(Run run)
{
    m_runKind = run;
}

// Only recorded, with the value widened to int for the QVariant.
void StandinScanner::setMode(const uint8_t &value)
{
    m_calls.record(QStringLiteral("setMode"), {int(value)});
}

void StandinScanner::setBrightness(const int8_t &value)
{
    m_calls.record(QStringLiteral("setBrightness"), {int(value)});
}

void StandinScanner::setResolution(const uint16_t &value)
{
    m_calls.record(QStringLiteral("setResolution"), {int(value)});
}

void StandinScanner::setState(ScannerState state)
{
    m_state = state;
}

void StandinScanner::setConnected(bool connected)
{
    m_connected = connected;
}

void StandinScanner::setError(int code, const QString &text)
{
    m_error = code;
    m_errorString = text;
}

void StandinScanner::setProgressAvailable(bool available)
{
    m_progressAvailable = available;
}

void StandinScanner::setScanResult(bool result)
{
    m_scanResult = result;
}

// Emitted whatever isProgressAvailable() answers.
void StandinScanner::reportProgress(double progress)
{
    emit signalProgress(progress);
}

void StandinScanner::reportState(ScannerState state)
{
    m_state = state;
    emit signalState(state);
}

// The fields are passed on without being stored.
void StandinScanner::finishScan(const QMap<QString, QString> &result)
{
    emit signalFinish(result);
}

// Unlike the printer's reportError(), this leaves the state unchanged. The runs report state 2 in
// a separate step.
void StandinScanner::reportError(int code, const QString &text)
{
    setError(code, text);
    emit signalError(code, text);
}

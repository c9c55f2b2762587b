/*
 * Drives the linphonec console client as a child process: each operation writes one CR LF command
 * line, and output is read in chunks, split into lines and scanned for reply phrases and DTMF
 * digits, which are emitted in the order printed. While a sound-card request is open, the same
 * lines are searched for the two card numbers, bounded by a 10 s timer. The line buffer, together
 * with the phrases and tone count already reported for it, lets a line that arrives in pieces
 * report each event once. Seeing "Terminating" sets a flag that stops all further reporting and
 * kills the client, so its end stays silent.
 */
#include "sipworker.h"
#include "sipworker_p.h"

#include "locations.h"
#include "siplogging_p.h"
#include "velkaronhelpers.h"

#include <QRegularExpression>
#include <QVector>

#include <algorithm>

Q_LOGGING_CATEGORY(sip, "sip")

namespace {

// The client's console prompt may stand in front of anything it prints.
const QString promptPattern = QStringLiteral("^(?:linphonec> )*");
const QString dynamicCardName = QStringLiteral("ALSA: default device");
const QString hiddenCardName = QStringLiteral("PulseAudio: Loopback");

// A line that never ends is cut here, so that one read never rescans an unbounded text.
constexpr int longestLine = 64 * 1024;

// A client killed on its last word is normally reaped within milliseconds.
constexpr int reapTimeoutMs = 5000;

// The pattern is anchored at the start, skips any number of prompts, captures the digits and has
// no end anchor; "linphonec> 3: PulseAudio: Loopback" yields 3.
QRegularExpression cardLine(const QString &name)
{
    return QRegularExpression(
        promptPattern + QStringLiteral("([0-9]+): ") + QRegularExpression::escape(name));
}

// The card number of a line "<number>: <name>", or -1.
int cardNumber(const QRegularExpression &pattern, const QString &line)
{
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return -1;
    bool ok = false;
    // Digits too many for an int fail the conversion and give -1, the same as no match.
    const int number = match.captured(1).toInt(&ok);
    return ok ? number : -1;
}

} // namespace

SIPWorkerPrivate::SIPWorkerPrivate()
{
    // Each key is matched as a substring anywhere in a line, so the map's own key order does not
    // decide the order of emission; scanLine sorts events by position.
    replies.insert(QStringLiteral("User is busy"), CallState::UserBusy);
    replies.insert(QStringLiteral("error."), CallState::Error);
    replies.insert(QStringLiteral("connected."), CallState::Connected);
    replies.insert(QStringLiteral("ended (No error)"), CallState::Ended);
    replies.insert(QStringLiteral("early media."), CallState::EarlyMedia);
    replies.insert(QStringLiteral("successful."), CallState::Successful);
    replies.insert(QStringLiteral("Terminating"), CallState::Terminating);
    replies.insert(QStringLiteral("Using wav files"), CallState::UsingWavFiles);
    replies.insert(QStringLiteral("failed:"), CallState::AuthenticationFail);
    replies.insert(QStringLiteral("Error from linphone_core_invite"), CallState::CorePanic);
    replies.insert(QStringLiteral("this port is already used."), CallState::AnotherSipActive);
    replies.insert(QStringLiteral("No active calls"), CallState::NoActiveCalls);
}

SIPWorkerPrivate::~SIPWorkerPrivate() = default;

bool SIPWorkerPrivate::isCommandSafe(const QString &text)
{
    return !velkaron::hasControlCharacter(text);
}

QString SIPWorkerPrivate::soundFolder()
{
    return Locations::path(Locations::Music) + QStringLiteral("/sip/");
}

void SIPWorkerPrivate::killClient()
{
    if (process->state() != QProcess::NotRunning)
        process->kill();
}

void SIPWorkerPrivate::setUp()
{
    Q_Q(SIPWorker);
    // Registered once per process, so that CallState can travel in queued signals between threads.
    static const int registered = qRegisterMetaType<CallState>("CallState");
    Q_UNUSED(registered)

    process = new QProcess(q);
    process->setEnvironment(QProcess::systemEnvironment());
    // Merged channels let lines the client writes to stderr be scanned like any other output.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setProgram(program);

    // "Receiving tone 5" captures 5; only one digit is taken, so "Receiving tone 12" reports 1.
    tonePattern = QRegularExpression(
        QRegularExpression::escape(toneKey + QLatin1Char(' ')) + QStringLiteral("([0-9])"));

    cardTimer = new QTimer(q);
    cardTimer->setSingleShot(true);
    // A coarse timer may fire up to half a second early.
    cardTimer->setTimerType(Qt::PreciseTimer);
    cardTimer->setInterval(10000);

    QObject::connect(cardTimer, &QTimer::timeout, q, [this] { cardDeadline(); });
    QObject::connect(process, &QProcess::readyRead, q, [this] { _q_readCon(); });
    // Direct, so the reaction runs inside the emit in scanLine and sets terminating before the
    // next event of the same line is handled.
    QObject::connect(
        q, &SIPWorker::signalCallState, q,
        [this](const CallState &state) { reactToCallState(state); }, Qt::DirectConnection);
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), q,
        [this] { processFinished(); });
    QObject::connect(process, &QProcess::errorOccurred, q,
        [this](QProcess::ProcessError error) { processError(error); });
}

bool SIPWorkerPrivate::running() const
{
    return process->state() == QProcess::Running;
}

bool SIPWorkerPrivate::acceptsArgument(const char *operation, const QString &argument) const
{
    if (!running())
        return false;
    if (!isCommandSafe(argument)) {
        qCDebug(sip) << operation << "refused: control character in" << argument;
        return false;
    }
    return true;
}

void SIPWorkerPrivate::writeLogged(const char *operation, const QString &command)
{
    qCDebug(sip) << operation << command;
    write(command);
}

void SIPWorkerPrivate::resetLine()
{
    line.clear();
    lineReplies.clear();
    lineTones = 0;
}

void SIPWorkerPrivate::write(const QString &command)
{
    // A client that does not run cannot take the command; writing would only warn.
    if (process->isOpen())
        process->write(command.toLocal8Bit());
}

void SIPWorkerPrivate::_q_readCon()
{
    // Everything after the first NUL byte of a chunk is dropped.
    QByteArray bytes = process->readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    qCDebug(sip) << "readAll" << QString::fromUtf8(bytes);
    // After the last word the output is still logged but no longer parsed.
    if (terminating)
        return;

    int from = 0;
    // For the chunk "abc\ndef", "abc" is scanned and completed; "def" is scanned, then kept in
    // line for the next read. A line that reaches 64 KiB counts as complete and is reset, so what
    // follows starts a new line.
    while (from < bytes.size() && !terminating) {
        const int end = bytes.indexOf('\n', from);
        line += bytes.mid(from, end < 0 ? -1 : end - from);
        from = end < 0 ? bytes.size() : end + 1;
        const bool complete = end >= 0 || line.size() >= longestLine;
        QString text = QString::fromUtf8(line);
        if (complete && text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        // An unfinished line is scanned too: its events are reported as soon as they are
        // whole, and the rest of the line reports only what is new.
        scanLine(text);
        if (complete)
            resetLine();
    }

    // Resolved only once the whole chunk has been read, so both cards listed in one chunk are
    // picked up before the result is judged.
    if (requesting && !terminating)
        resolveCards();
}

void SIPWorkerPrivate::scanLine(const QString &text)
{
    Q_Q(SIPWorker);
    struct Event
    {
        int position;
        QString phrase; // empty for a tone
        int tone;
    };
    QVector<Event> events;

    // indexOf finds only the first occurrence, so a phrase repeated within one line is reported
    // once; the next line reports it again.
    for (auto it = replies.cbegin(); it != replies.cend(); ++it) {
        if (lineReplies.contains(it.key()))
            continue;
        const int position = text.indexOf(it.key());
        if (position >= 0)
            events.append({position, it.key(), -1});
    }

    int toneIndex = 0;
    // Tones are counted by their index in the line: with lineTones at 1, a rescan of "Receiving
    // tone 4 ... Receiving tone 7" skips the 4 and emits only the 7.
    for (auto it = tonePattern.globalMatch(text); it.hasNext(); ++toneIndex) {
        const QRegularExpressionMatch match = it.next();
        if (toneIndex >= lineTones)
            events.append({int(match.capturedStart()), QString(), match.captured(1).toInt()});
    }

    std::stable_sort(events.begin(), events.end(),
        [](const Event &a, const Event &b) { return a.position < b.position; });
    for (const Event &event : qAsConst(events)) {
        // The remaining events of this line are dropped once "Terminating" has been handled.
        if (terminating)
            return;
        if (event.phrase.isEmpty()) {
            ++lineTones;
            qCDebug(sip) << "readKnown tone" << event.tone;
            emit q->signalTone(event.tone);
        } else {
            lineReplies.insert(event.phrase);
            qCDebug(sip) << "readKnown state" << event.phrase;
            emit q->signalCallState(replies.value(event.phrase));
        }
    }

    if (requesting)
        findCards(text);
}

void SIPWorkerPrivate::findCards(const QString &text)
{
    static const QRegularExpression dynamicPattern = cardLine(dynamicCardName);
    static const QRegularExpression hiddenPattern = cardLine(hiddenCardName);
    // The first card of each kind that a request lists is the one used.
    if (dynamicCard < 0)
        dynamicCard = cardNumber(dynamicPattern, text);
    if (hiddenCard < 0)
        hiddenCard = cardNumber(hiddenPattern, text);
}

void SIPWorkerPrivate::resolveCards()
{
    Q_Q(SIPWorker);
    qCDebug(sip) << "SOUNDCARDS" << dynamicCard << hiddenCard;
    // With one card still missing, the request stays open until more output arrives or the timer
    // fires.
    if (dynamicCard >= 0 && hiddenCard >= 0) {
        requesting = false;
        cardTimer->stop();
        emit q->signalSoundcardsSetted();
    }
}

void SIPWorkerPrivate::cardDeadline()
{
    Q_Q(SIPWorker);
    // Cards found so far are kept, so useDynamics can still select one of them after this error.
    requesting = false;
    qCDebug(sip) << "REQUEST SOUNDCARD FAILED";
    qCDebug(sip) << "HIDDEN SOUNDCARD" << hiddenCard;
    qCDebug(sip) << "DYNAMIC SOUNDCARD" << dynamicCard;
    emit q->signalSoundcardsError();
}

void SIPWorkerPrivate::reactToCallState(const CallState &state)
{
    if (state == CallState::Terminating) {
        terminating = true;
        // Killed at once; processFinished then sees terminating and reports no loss.
        process->kill();
    } else if (state == CallState::AuthenticationFail) {
        // An authentication failure asks the client to end; as terminating stays false, its end is
        // reported as a loss.
        process->terminate();
    }
}

void SIPWorkerPrivate::processFinished()
{
    Q_Q(SIPWorker);
    qCDebug(sip) << "client ended" << process->exitStatus() << process->exitCode();
    // A request to a client that is gone can only expire; the loss below ends it instead.
    requesting = false;
    cardTimer->stop();
    resetLine();
    // A client that ends after "Terminating" ends without any signal.
    if (!terminating)
        emit q->signalClientLost(false);
}

void SIPWorkerPrivate::processError(QProcess::ProcessError error)
{
    Q_Q(SIPWorker);
    qCDebug(sip) << "client error" << error << process->errorString();
    // Only a start failure is reported here; a client that did start and then ends is reported
    // through processFinished.
    if (error == QProcess::FailedToStart) {
        requesting = false;
        cardTimer->stop();
        emit q->signalClientLost(true);
    }
}

SIPWorker::SIPWorker()
    : SIPWorker(*new SIPWorkerPrivate)
{ }

SIPWorker::SIPWorker(SIPWorkerPrivate &dd)
    : QObject(nullptr)
    , d_ptr(&dd)
{
    // q_ptr must be set before setUp, which parents the process and the timer to the worker
    // through Q_Q.
    d_ptr->q_ptr = this;
    d_ptr->setUp();
}

SIPWorker::~SIPWorker()
{
    Q_D(SIPWorker);
    // The client never outlives its driver, and its end is no longer news to anyone.
    QObject::disconnect(d->process, nullptr, this, nullptr);
    d->process->kill();
    // Waits up to 5 s so that the child is reaped before its QProcess is destroyed along with the
    // worker.
    d->process->waitForFinished(reapTimeoutMs);
}

void SIPWorker::startSip()
{
    Q_D(SIPWorker);
    if (d->process->state() != QProcess::NotRunning) {
        // Starting while the client runs has no effect, unless it is a client already killed
        // on its last word and not yet reaped.
        if (!d->terminating || !d->process->waitForFinished(reapTimeoutMs))
            return;
    }
    // A new client starts with no last word and an empty line, so its output is parsed from
    // scratch.
    d->terminating = false;
    d->resetLine();
    d->process->start(QIODevice::ReadWrite);
}

void SIPWorker::killSip()
{
    Q_D(SIPWorker);
    // Only asks the client to quit; its end arrives later through finished.
    if (d->running())
        d->write(QStringLiteral("quit\r\n"));
}

void SIPWorker::callStart(QString number)
{
    Q_D(SIPWorker);
    if (d->acceptsArgument("callStart", number))
        d->writeLogged("callStart", QStringLiteral("call ") + number + QStringLiteral("\r\n"));
}

void SIPWorker::callStop()
{
    Q_D(SIPWorker);
    // Written without checking that the client runs; write skips a closed process anyway.
    d->write(QStringLiteral("terminate\r\n"));
}

void SIPWorker::playStart(QString file)
{
    Q_D(SIPWorker);
    if (!d->acceptsArgument("playStart", file))
        return;
    // "hello.wav" becomes the music folder's path followed by "/sip/hello.wav"; a path that starts
    // with "/" is used as given.
    if (!file.startsWith(QLatin1Char('/')))
        file.prepend(SIPWorkerPrivate::soundFolder());
    d->writeLogged("playStart", QStringLiteral("play %1\r\n").arg(file));
}

void SIPWorker::enableFiles()
{
    Q_D(SIPWorker);
    if (d->running())
        d->writeLogged("enableFiles", QStringLiteral("soundcard use files\r\n"));
}

bool SIPWorker::useDynamics(const bool &dynamics)
{
    Q_D(SIPWorker);
    const int card = dynamics ? d->dynamicCard : d->hiddenCard;
    qCDebug(sip) << "useDynamics soundcard" << card;
    if (card < 0)
        return false;
    d->write(QStringLiteral("soundcard use %1\r\n").arg(card));
    return true;
}

void SIPWorker::requestSoundcards()
{
    Q_D(SIPWorker);
    if (!d->running()) {
        qCDebug(sip) << "ITS NOT STARTED";
        return;
    }
    qCDebug(sip) << "ITS STARTED";
    // Both cards are cleared so that findCards, which fills only a card still at -1, takes the
    // first of each kind from the new listing.
    d->dynamicCard = -1;
    d->hiddenCard = -1;
    d->requesting = true;
    // The deadline starts before the command is written, so the 10 s include the client's whole
    // reply.
    d->cardTimer->start();
    d->write(QStringLiteral("soundcard list\r\n"));
}

#include "moc_sipworker.cpp"

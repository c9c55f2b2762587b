#pragma once

// Private implementation of SIPWorker; not part of the library's API.

#include "sipworker.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QTimer>

class SIPWorkerPrivate
{
public:
    SIPWorkerPrivate();
    virtual ~SIPWorkerPrivate();

    // True when the text holds no control character (CR, LF, TAB, DEL, C1 controls and the
    // like): only such a text may become part of a console command.
    static bool isCommandSafe(const QString &text);

    // The folder in which relative sound files lie: "sip/" in the music folder.
    static QString soundFolder();

    static SIPWorkerPrivate *get(SIPWorker *worker) { return worker->d_func(); }

    // Kills a running client at once; its end is reported like any loss without a last word.
    void killClient();

    void setUp();
    bool running() const;
    // A command carrying a caller's text is written only while the client runs and only when
    // the text is safe; a refusal is logged.
    bool acceptsArgument(const char *operation, const QString &argument) const;
    void write(const QString &command);
    void writeLogged(const char *operation, const QString &command);
    void resetLine();
    void _q_readCon();
    void scanLine(const QString &line);
    void findCards(const QString &line);
    void resolveCards();
    void cardDeadline();
    void reactToCallState(const CallState &state);
    void processFinished();
    void processError(QProcess::ProcessError error);

    QProcess *process = nullptr;
    QString program = QStringLiteral("linphonec");
    QMap<QString, CallState> replies;
    QString toneKey = QStringLiteral("Receiving tone");
    bool requesting = false;
    int dynamicCard = -1;
    int hiddenCard = -1;
    QTimer *cardTimer = nullptr;
    SIPWorker *q_ptr = nullptr;

    // The tone phrase followed by one digit.
    QRegularExpression tonePattern;

    // The line being read: its bytes so far, and what of it has been reported already, so
    // that a line arriving in pieces yields each of its events once.
    QByteArray line;
    QSet<QString> lineReplies;
    int lineTones = 0;
    // "Terminating" is the client's last word: the worker kills it, and whatever it printed
    // after that phrase is not reported.
    bool terminating = false;

    Q_DECLARE_PUBLIC(SIPWorker)
};

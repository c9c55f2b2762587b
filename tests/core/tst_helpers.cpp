#include "childprocess.h"
#include "foldertemporary.h"
#include "messagecapture.h"
#include "openinfolder.h"
#include "velkaronhelpers.h"
#include "writeall.h"
#include "writesignalguard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using velkaron::test::CapturedMessage;
using velkaron::test::MessageCapture;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The state letter of /proc/<pid>/stat, or 0 when the process is gone.
char processState(const QByteArray &pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    const int close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() ? stat.at(close + 2) : 0;
}

} // namespace

// Writing stops at a file-size limit, with SIGXFSZ at its default action: the process lives
// on, the old content of the file must survive and the failure must be reported.
VELKARON_TEST_CHILD(saveOverLimit)
{
    const QString path = QString::fromLocal8Bit(argv[1]);
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit {64, 64};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 3;
    QJsonArray big;
    for (int i = 0; i < 100; ++i)
        big.append(QStringLiteral("a value long enough to pass the limit"));
    return velkaron::saveJson(path, QJsonDocument(big)) ? 1 : 0;
}

namespace {

// The signal a write to the target raises: "file" beyond the file-size limit, "pipe" to a pipe
// without reader.
int signalOf(const char *target)
{
    return qstrcmp(target, "file") == 0 ? SIGXFSZ : SIGPIPE;
}

// Set by the program's own handler of a write's signal.
volatile sig_atomic_t programHandlerCalled = 0;

void programHandler(int)
{
    programHandlerCalled = 1;
}

} // namespace

// Writes where the write fails with a signal: argument 1 "file" (beyond the file-size limit,
// into the file named by argument 3) or "pipe" (a pipe without reader); argument 2 says how:
//   guarded        this thread writes inside a guard;
//   unguarded      this thread writes outside any guard;
//   besideAGuard   this thread writes outside any guard while another thread is inside one;
//   sentToAGuard   nothing is written: another process sends the write's signal while the only
//                  thread that takes it is inside a guard;
//   ignored        the program ignores the signal before the first guard, and writes outside
//                  any guard;
//   handled        the same with a handler of the program's own, which says it was called.
// A guard has been made before either way. Prints the write's error.
VELKARON_TEST_CHILD(signallingWrite)
{
    const int signal = signalOf(argv[1]);
    const QByteArray how = argv[2];
    if (how == "ignored")
        std::signal(signal, SIG_IGN);
    if (how == "handled")
        std::signal(signal, programHandler);
    {
        const velkaron::WriteSignalGuard first;
    }
    int descriptor = -1;
    if (signal == SIGXFSZ) {
        const rlimit limit {4, RLIM_INFINITY};
        descriptor = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (descriptor < 0 || write(descriptor, "full", 4) != 4
            || setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 3;
    } else {
        int ends[2];
        if (pipe(ends) != 0)
            return 3;
        close(ends[0]);
        descriptor = ends[1];
    }
    int error = 0;
    if (how == "guarded") {
        const velkaron::WriteSignalGuard guard;
        error = velkaron::writeAll(descriptor, "more", 4);
    } else if (how == "besideAGuard") {
        std::mutex mutex;
        std::condition_variable changed;
        bool inside = false;
        bool written = false;
        std::thread guarded([&] {
            const velkaron::WriteSignalGuard guard;
            std::unique_lock<std::mutex> lock(mutex);
            inside = true;
            changed.notify_all();
            changed.wait(lock, [&] { return written; });
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return inside; });
        }
        error = velkaron::writeAll(descriptor, "more", 4);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            written = true;
        }
        changed.notify_all();
        guarded.join();
    } else if (how == "sentToAGuard") {
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        pthread_sigmask(SIG_BLOCK, &only, nullptr);
        std::thread guarded([signal, &only] {
            pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
            const velkaron::WriteSignalGuard guard;
            const pid_t sender = fork();
            if (sender == 0) {
                kill(getppid(), signal);
                _exit(0);
            }
            // The signal is pending before the sender has ended, and this thread takes it
            // before it returns from the wait.
            int status = 0;
            while (sender > 0 && waitpid(sender, &status, 0) < 0 && errno == EINTR) { }
        });
        guarded.join();
        std::printf("survived\n");
        return 0;
    } else {
        error = velkaron::writeAll(descriptor, "more", 4);
    }
    if (how == "handled")
        std::printf("handler called: %s; ", programHandlerCalled ? "yes" : "no");
    std::printf("%s\n", std::strerror(error));
    return 0;
}

class TestHelpers : public QObject
{
    Q_OBJECT

private slots:
    void compareWords_data();
    void compareWords();
    void removeHtmlTags_data();
    void removeHtmlTags();
    void hasControlCharacter_data();
    void hasControlCharacter();
    void transliterate_data();
    void transliterate();

    void execReturnsTrimmedStandardOutput();
    void execKillsTheCommandAfterTimeOut();

    void loadJson_data();
    void loadJson();
    void saveJsonCreatesFoldersAndWritesCompactJson();
    void saveJsonReportsFailures();
    void writeSignalGuard_data();
    void writeSignalGuard();
    void openInFolder_data();
    void openInFolder();
    void hiddenTemporaryNamesHaveSixteenDigits_data();
    void hiddenTemporaryNamesHaveSixteenDigits();

    void logMessagesCarryNoSourceLocation();

private:
    QTemporaryDir m_dir;
};

void TestHelpers::compareWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");

    QTest::newRow("ending, other case") << u8"Привет" << u8"~ВЕТ" << true;
    QTest::newRow("ending, not at the end") << u8"приветы" << u8"~вет" << false;
    QTest::newRow("exact is case-sensitive") << u8"привет" << u8"Привет" << false;
    QTest::newRow("exact") << u8"привет" << u8"привет" << true;
    QTest::newRow("beginning, the stem itself") << u8"при" << u8"при~" << true;
    QTest::newRow("beginning, other case") << u8"ПРИвет" << u8"при~" << true;
    QTest::newRow("beginning, elsewhere") << u8"заприте" << u8"при~" << false;
    QTest::newRow("inside, other case") << u8"ПРИВЕТ" << u8"~ив~" << true;
    QTest::newRow("inside, absent") << u8"пока" << u8"~ив~" << false;
    QTest::newRow("latin ignoring case") << "Hello"
                                         << "~LLO" << true;
    QTest::newRow("one tilde, any word") << "anything"
                                         << "~" << true;
    QTest::newRow("one tilde, empty word") << ""
                                           << "~" << true;
    QTest::newRow("two tildes, empty word") << ""
                                            << "~~" << true;
    QTest::newRow("empty pattern, empty word") << ""
                                               << "" << true;
    QTest::newRow("empty pattern, a word") << "a"
                                           << "" << false;
    QTest::newRow("tilde in the middle is plain") << "a~b"
                                                  << "a~b" << true;
    QTest::newRow("tilde in the middle, other word") << "axb"
                                                     << "a~b" << false;
    QTest::newRow("tilde in the middle, other case") << "A~B"
                                                     << "a~b" << false;
}

void TestHelpers::compareWords()
{
    QFETCH(QString, word);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(velkaron::compareWords(word, pattern), matches);
}

void TestHelpers::removeHtmlTags_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");

    QTest::newRow("element inside text") << "Hello <i>world</i>!"
                                         << "Hello world!";
    QTest::newRow("plain text") << "no markup here"
                                << "no markup here";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("entities") << "a &amp; b &lt;c&gt; &#33;&#x21;"
                              << "a & b <c> !!";
    QTest::newRow("white space kept") << "<p> one </p>\n<p>two</p>"
                                      << " one \ntwo";
    QTest::newRow("cdata") << "x<![CDATA[<not a tag>]]>y"
                           << "x<not a tag>y";
    QTest::newRow("comment and instruction") << "a<!-- b > c -->d<?pi e?>f"
                                             << "adf";
    QTest::newRow("attributes") << "<a href=\"x>y\" title='t'>link</a>"
                                << "link";
    QTest::newRow("cyrillic") << u8"<b>Привет</b>, мир" << u8"Привет, мир";
    // From the first error on the rest is stripped leniently instead of being dropped.
    QTest::newRow("html line break") << "one<br>two<br>three"
                                     << "onetwothree";
    QTest::newRow("html entity") << "a&nbsp;b &amp; c"
                                 << "a&nbsp;b & c";
    QTest::newRow("error after markup") << "<p>one</p>two &bogus; <i>three</i> &#65;"
                                        << "onetwo &bogus; three A";
    QTest::newRow("bare less-than") << "x < y <b>bold</b>"
                                    << "x < y bold";
    QTest::newRow("unterminated tag") << "text <b"
                                      << "text <b";
    QTest::newRow("stray closing tag") << "a</i>b"
                                       << "ab";
    QTest::newRow("bad reference kept") << "a &#xD800; &#0; b"
                                        << "a &#xD800; &#0; b";
}

void TestHelpers::removeHtmlTags()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(velkaron::removeHtmlTags(html), text);
}

void TestHelpers::hasControlCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");

    QTest::newRow("empty") << "" << false;
    QTest::newRow("number") << "+7 (495) 123-45-67" << false;
    QTest::newRow("path and blanks") << "/home/velkaron/Music/sip/hello world.wav" << false;
    QTest::newRow("cyrillic") << u8"Привет" << false;
    QTest::newRow("line feed") << "100\ncall 200" << true;
    QTest::newRow("carriage return at the end") << "100\r" << true;
    QTest::newRow("tab") << "a\tb" << true;
    QTest::newRow("nul") << QString(QChar(0)) << true;
    QTest::newRow("delete") << QString(QChar(0x7f)) << true;
    QTest::newRow("C1 next line") << QString(QChar(0x85)) << true;
    // Not a control character: a separator of its own category.
    QTest::newRow("line separator") << QString(QChar(0x2028)) << false;
}

void TestHelpers::hasControlCharacter()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QCOMPARE(velkaron::hasControlCharacter(text), found);
}

void TestHelpers::transliterate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("latin");

    QTest::newRow("two words") << u8"Щука и Ёжик" << "Shuka i Jozhik";
    QTest::newRow("capitals keep the group's case") << u8"ЖУК" << "ZhUK";
    QTest::newRow("hard and soft signs dropped")
        << u8"объявление, Подъезд, ЪЬ" << "objavlenie, Podezd, ";
    QTest::newRow("whole upper alphabet")
        << u8"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ" << "ABVGDEJoZhZIJKLMNOPRSTUFHCChShShIEJuJa";
    QTest::newRow("whole lower alphabet")
        << u8"абвгдеёжзийклмнопрстуфхцчшщъыьэюя" << "abvgdejozhzijklmnoprstufhcchshshiejuja";
    QTest::newRow("others pass through")
        << u8"Abc 123 .,!? ЄЇІ ґ 日本" << u8"Abc 123 .,!? ЄЇІ ґ 日本";
}

void TestHelpers::transliterate()
{
    QFETCH(QString, text);
    QFETCH(QString, latin);
    QCOMPARE(::transliterate(text), latin);
}

void TestHelpers::execReturnsTrimmedStandardOutput()
{
    QCOMPARE(velkaron::exec(QStringLiteral("uname -n")), QSysInfo::machineHostName());
    QCOMPARE(velkaron::exec(QStringLiteral("echo '  out  '; echo err >&2")), QStringLiteral("out"));
    QCOMPARE(velkaron::exec(QStringLiteral("printf 'ab\\0cd'")), QStringLiteral("ab"));
    QCOMPARE(
        velkaron::exec(QStringLiteral("printf 'caf\\xc3\\xa9\\n'")), QString::fromUtf8("café"));
    QCOMPARE(velkaron::exec(QStringLiteral("exit 3")), QString());
}

void TestHelpers::execKillsTheCommandAfterTimeOut()
{
    const QString pidFile = m_dir.filePath(QStringLiteral("sleeper.pid"));
    // Nothing runs the event loop meanwhile: a due timer must not fire.
    bool timerFired = false;
    QTimer::singleShot(0, this, [&] { timerFired = true; });

    QElapsedTimer elapsed;
    elapsed.start();
    const QString output
        = velkaron::exec(QStringLiteral("sleep 30 & echo $! > '%1'; wait; echo late").arg(pidFile));
    const qint64 ms = elapsed.elapsed();

    QCOMPARE(output, QString());
    QVERIFY2(ms >= 4900 && ms < 15000, qPrintable(QString::number(ms)));
    QVERIFY(!timerFired);
    // The shell's child went with it (it may linger briefly as a zombie).
    const QByteArray sleeper = readFile(pidFile).trimmed();
    QVERIFY(!sleeper.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(processState(sleeper) == 0 || processState(sleeper) == 'Z', 5000);
}

void TestHelpers::loadJson_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("documentIsNull");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("message"); // %1: the path as QDebug quotes it, %2: Qt's parse error

    QTest::newRow("missing file") << QByteArray() << "missing.json" << false << false
                                  << int(QtInfoMsg) << "\"file '%1' not exist\"";
    QTest::newRow("quote in the name") << QByteArray() << "say \"hi\".json" << false << false
                                       << int(QtInfoMsg) << "\"file '%1' not exist\"";
    QTest::newRow("object") << QByteArray("{\"a\": [1, 2]}") << "map.json" << true << false
                            << int(QtInfoMsg) << "\"file '%1' is loaded successfully\"";
    QTest::newRow("unterminated array")
        << QByteArray("[1, 2") << "broken.json" << false << true << int(QtWarningMsg)
        << "\"file '%1' is loaded with error '%2'\"";
}

void TestHelpers::loadJson()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(bool, loaded);
    QFETCH(bool, documentIsNull);
    QFETCH(int, level);
    QFETCH(QString, message);

    const QString path = m_dir.filePath(name);
    QFile::remove(path);
    if (!content.isNull())
        QVERIFY(writeFile(path, content));

    const QJsonDocument untouched(QJsonObject {{QStringLiteral("before"), true}});
    QJsonDocument document = untouched;
    MessageCapture capture;
    QCOMPARE(velkaron::loadJson(path, &document), loaded);
    if (content.isNull())
        QCOMPARE(document, untouched);
    else if (loaded)
        QCOMPARE(document, QJsonDocument::fromJson(content));
    QCOMPARE(document.isNull(), documentIsNull);

    const QList<CapturedMessage> messages = capture.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(int(messages.at(0).type), level);
    QCOMPARE(messages.at(0).category, QStringLiteral("default"));
    QString quotedPath = path;
    quotedPath.replace(QLatin1Char('"'), QLatin1String("\\\""));
    QJsonParseError parseError;
    QJsonDocument::fromJson(content, &parseError);
    QCOMPARE(messages.at(0).text,
        message.replace(QLatin1String("%1"), quotedPath)
            .replace(QLatin1String("%2"), parseError.errorString()));

    QVERIFY(!velkaron::loadJson(path, nullptr));
}

void TestHelpers::saveJsonCreatesFoldersAndWritesCompactJson()
{
    const QString path = m_dir.filePath(QStringLiteral("new/deeper/points.json"));
    const QJsonDocument document(
        QJsonObject {{QStringLiteral("points"), QJsonArray {1, QStringLiteral("two")}},
            {QStringLiteral("x"), 1.5}});
    MessageCapture capture;
    QVERIFY(velkaron::saveJson(path, document));
    QCOMPARE(readFile(path), QByteArray("{\"points\":[1,\"two\"],\"x\":1.5}"));
    // Saving again replaces the whole file.
    QVERIFY(velkaron::saveJson(path, QJsonDocument(QJsonArray())));
    QCOMPARE(readFile(path), QByteArray("[]"));
    QVERIFY(capture.messages().isEmpty());
}

void TestHelpers::saveJsonReportsFailures()
{
    // A regular file where a folder should be: nothing can be created below it.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    QVERIFY(writeFile(blocker, "x"));
    QVERIFY(!velkaron::saveJson(blocker + QStringLiteral("/a.json"), QJsonDocument(QJsonArray())));

    // A write cut short by the file-size limit: the old file stays as it was.
    const QString path = m_dir.filePath(QStringLiteral("kept.json"));
    QVERIFY(writeFile(path, "[\"old\"]"));
    const auto result = velkaron::test::runChild(QStringLiteral("saveOverLimit"), {path});
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(readFile(path), QByteArray("[\"old\"]"));
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("kept.json*")}, QDir::Files),
        QStringList {QStringLiteral("kept.json")});
}

void TestHelpers::writeSignalGuard_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("how");
    // What the child prints; empty when the process is ended by the signal.
    QTest::addColumn<QByteArray>("output");

    for (const char *target : {"file", "pipe"}) {
        const QByteArray error = std::strerror(qstrcmp(target, "file") == 0 ? EFBIG : EPIPE);
        const auto row = [target](const char *how) -> QTestData & {
            return QTest::addRow("%s, %s", target, how) << target << how;
        };
        row("guarded") << error + '\n';
        row("unguarded") << QByteArray();
        // The guard is the writing thread's own.
        row("besideAGuard") << QByteArray();
        // Only a write's own signal passes.
        row("sentToAGuard") << QByteArray();
        // The program's own choice is left to it.
        row("ignored") << error + '\n';
        row("handled") << "handler called: yes; " + error + '\n';
    }
}

// A guarded write that would end the process with SIGXFSZ or SIGPIPE fails with its error
// instead; outside a guard, and for a signal no write of a guarded thread raised, the signal
// ends the process as it did; a program that ignores or handles the signal keeps its way.
void TestHelpers::writeSignalGuard()
{
    QFETCH(QString, target);
    QFETCH(QString, how);
    QFETCH(QByteArray, output);

    const auto result = velkaron::test::runChild(QStringLiteral("signallingWrite"),
        {target, how, m_dir.filePath(QStringLiteral("limited"))});
    QVERIFY(result.finished);
    if (output.isEmpty()) {
        QCOMPARE(result.exitStatus, QProcess::CrashExit);
        // The exit code of a process ended by a signal is the signal.
        QCOMPARE(result.exitCode, signalOf(qPrintable(target)));
        return;
    }
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.standardOutput, output);
}

void TestHelpers::openInFolder_data()
{
    // What stands at the name in the folder: nothing, a file, a folder, a pipe without or with
    // a reader, a link to the file "target" outside, to a name outside nothing has, or to the
    // folder outside; or a link "x" to the folder outside.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("asFolder");
    // Empty when it opens.
    QTest::addColumn<QString>("why");

    const QString link = QStringLiteral("a symbolic link, which is not followed");
    const QString notAFile = QStringLiteral("not a regular file");
    const QString notAName = QStringLiteral("not the name of an entry of its folder");
    QTest::newRow("a file") << "file" << QByteArray("entry") << false << QString();
    QTest::newRow("no file yet") << "nothing" << QByteArray("entry") << false << QString();
    QTest::newRow("a link to a file outside") << "link" << QByteArray("entry") << false << link;
    QTest::newRow("a link to nothing outside")
        << "dangling" << QByteArray("entry") << false << link;
    // Never waited for.
    QTest::newRow("a pipe nobody reads") << "pipe" << QByteArray("entry") << false << notAFile;
    QTest::newRow("a pipe with a reader") << "readPipe" << QByteArray("entry") << false << notAFile;
    QTest::newRow("a folder as a file")
        << "folder" << QByteArray("entry") << false << qt_error_string(EISDIR);
    QTest::newRow("a name with a '/' through a link")
        << "subfolderLink" << QByteArray("x/target") << false << notAName;
    QTest::newRow("'..'") << "nothing" << QByteArray("..") << false << notAName;
    QTest::newRow("a folder") << "folder" << QByteArray("entry") << true << QString();
    QTest::newRow("no folder yet") << "nothing" << QByteArray("entry") << true << QString();
    QTest::newRow("a link to a folder outside")
        << "folderLink" << QByteArray("entry") << true << link;
    QTest::newRow("a file as a folder")
        << "file" << QByteArray("entry") << true << qt_error_string(ENOTDIR);
    QTest::newRow("'..' as a folder") << "nothing" << QByteArray("..") << true << notAName;
}

// An entry of a folder is opened by its name in that folder only: whatever stands there, no
// link is followed and nothing outside is touched; a file that is no regular file is refused
// without waiting for it.
void TestHelpers::openInFolder()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, name);
    QFETCH(bool, asFolder);
    QFETCH(QString, why);

    const QTemporaryDir root;
    const QDir inside(root.filePath(QStringLiteral("inside")));
    const QDir outside(root.filePath(QStringLiteral("outside")));
    QVERIFY(QDir().mkpath(inside.path()) && QDir().mkpath(outside.path()));
    QVERIFY(writeFile(outside.filePath(QStringLiteral("target")), "outside\n"));
    const QByteArray at = QFile::encodeName(inside.path()) + '/' + name;
    const QByteArray outsideName = QFile::encodeName(outside.path());
    int reader = -1;
    if (entry == QLatin1String("file"))
        QVERIFY(writeFile(QFile::decodeName(at), "old\n"));
    if (entry == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(QFile::decodeName(at)));
    if (entry == QLatin1String("pipe") || entry == QLatin1String("readPipe"))
        QCOMPARE(mkfifo(at.constData(), 0600), 0);
    if (entry == QLatin1String("readPipe"))
        QVERIFY((reader = open(at.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) >= 0);
    if (entry == QLatin1String("link"))
        QCOMPARE(symlink(QByteArray(outsideName + "/target").constData(), at.constData()), 0);
    if (entry == QLatin1String("dangling"))
        QCOMPARE(symlink(QByteArray(outsideName + "/new").constData(), at.constData()), 0);
    if (entry == QLatin1String("folderLink"))
        QCOMPARE(symlink(outsideName.constData(), at.constData()), 0);
    if (entry == QLatin1String("subfolderLink")) {
        const QByteArray x = QFile::encodeName(inside.filePath(QStringLiteral("x")));
        QCOMPARE(symlink(outsideName.constData(), x.constData()), 0);
    }

    const int folder
        = open(QFile::encodeName(inside.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(folder >= 0);
    QString reason;
    int opened = asFolder
        ? velkaron::openFolderIn(folder, name, true, 0700, &reason)
        : velkaron::openFileIn(folder, name, O_WRONLY | O_APPEND | O_CREAT, 0600, &reason);
    close(folder);
    if (reader >= 0)
        close(reader);
    QCOMPARE(reason, why);
    QCOMPARE(opened >= 0, why.isEmpty());
    if (opened >= 0 && asFolder) {
        // The folder is the one the name gives in the folder: a file is made in it.
        const int file = velkaron::openFileIn(opened, "made", O_WRONLY | O_CREAT, 0600, &reason);
        QVERIFY2(file >= 0, qPrintable(reason));
        close(file);
        QVERIFY(QFileInfo(QFile::decodeName(at + "/made")).isFile());
    } else if (opened >= 0) {
        QCOMPARE(velkaron::writeAll(opened, "new\n", 4), 0);
        QCOMPARE(readFile(QFile::decodeName(at)),
            QByteArray(entry == QLatin1String("file") ? "old\nnew\n" : "new\n"));
    }
    if (opened >= 0)
        close(opened);

    // Nothing outside was written or made.
    QCOMPARE(outside.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
        QStringList {QStringLiteral("target")});
    QCOMPARE(readFile(outside.filePath(QStringLiteral("target"))), QByteArray("outside\n"));
}

void TestHelpers::hiddenTemporaryNamesHaveSixteenDigits_data()
{
    QTest::addColumn<QByteArray>("prefix");

    QTest::newRow("downloads") << QByteArrayLiteral(".download-");
    QTest::newRow("files saved by pages") << QByteArrayLiteral(".velkaron-save-");
}

// Every hidden name of a temporary file is its prefix and exactly 16 lower-case hexadecimal
// digits, leading zeros written: the sweep removes only names of that exact form, so a name one
// digit short would outlive its dead process. One random number in 16 has a zero for its first
// digit; among 2000 names some have one (the chance that none has is below 1e-50).
void TestHelpers::hiddenTemporaryNamesHaveSixteenDigits()
{
    QFETCH(QByteArray, prefix);
    const QTemporaryDir dir;
    const int folder
        = open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(folder >= 0);
    const auto closeFolder = qScopeGuard([folder] { close(folder); });
    const QRegularExpression form(QLatin1Char('^')
        + QRegularExpression::escape(QString::fromLatin1(prefix))
        + QStringLiteral("[0-9a-f]{16}$"));
    velkaron::FolderTemporary temporary(prefix);
    temporary.setUnnamedAllowed(false);
    int zeroLed = 0;
    for (int n = 0; n < 2000; ++n) {
        const int descriptor = temporary.create(folder, nullptr);
        QVERIFY2(descriptor >= 0, std::strerror(errno));
        const QString name
            = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(descriptor)))
                  .fileName();
        temporary.discard();
        close(descriptor);
        QVERIFY2(form.match(name).hasMatch(), qPrintable(name));
        if (name.at(prefix.size()) == QLatin1Char('0'))
            ++zeroLed;
    }
    QVERIFY(zeroLed > 0);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}

void TestHelpers::logMessagesCarryNoSourceLocation()
{
    QObject root;
    root.setObjectName(QStringLiteral("main"));
    auto *title = new QTimer(&root);
    title->setObjectName(QStringLiteral("title"));
    new QObject(title);

    MessageCapture capture;
    velkaron::addLog(QStringLiteral("say \"hi\"\n") + QChar(0x2028));
    dumpStructure(&root, 0);

    const QList<CapturedMessage> messages = capture.messages();
    QCOMPARE(messages.size(), 4);
    const QList<QPair<QtMsgType, QString>> expected {
        {QtInfoMsg, QStringLiteral("\"say \\\"hi\\\"\\n\\u2028\"")},
        {QtDebugMsg, QStringLiteral("\"QObject : main\"")},
        {QtDebugMsg, QStringLiteral("\"    QTimer : title\"")},
        {QtDebugMsg, QStringLiteral("\"        QObject : \"")},
    };
    for (int i = 0; i < messages.size(); ++i) {
        const CapturedMessage &message = messages.at(i);
        QCOMPARE(message.type, expected.at(i).first);
        QCOMPARE(message.text, expected.at(i).second);
        QCOMPARE(message.category, QStringLiteral("default"));
        QCOMPARE(message.file, QString());
        QCOMPARE(message.line, 0);
        QCOMPARE(message.function, QString());
    }
}

VELKARON_TEST_MAIN(TestHelpers)
#include "tst_helpers.moc"

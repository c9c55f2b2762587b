/*
 * Checks how Action splits a text such as "keyword:argument" into a validity flag, a numeric type,
 * a data map and the raw text. parse_data holds one row per input with the expected validity, type
 * number, data map and whether a warning is logged. parse builds the Action under a temporary
 * message handler, compares the captured messages, then each accessor and the kind of each stored
 * value. loadStartsAfresh and copiesAreIndependent check that load discards earlier state and that
 * copied or assigned actions keep their own.
 */
#include "action.h"

#include <QtTest>

using Data = QVariantMap;

class TestAction : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void loadStartsAfresh();
    void copiesAreIndependent();
};

// Builds a QStringList from UTF-8 literals, so that expected lists holding Cyrillic items compare
// equal to what the parser yields.
static QStringList list(std::initializer_list<const char *> items)
{
    QStringList result;
    for (const char *item : items)
        result.append(QString::fromUtf8(item));
    return result;
}

void TestAction::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("type");
    QTest::addColumn<Data>("data");
    // Whether constructing the action must log exactly one unknown-action warning; every row with
    // false must log nothing at all.
    QTest::addColumn<bool>("warns");

    // The cut at the first colon; nothing is trimmed but the whole text.
    QTest::newRow("empty") << "" << false << 0 << Data {} << false;
    // Whitespace-only text behaves like empty text: invalid, type 0, no data and no warning.
    QTest::newRow("blank") << " \t\n" << false << 0 << Data {} << false;
    // Only the ends of the whole text are trimmed, so the spaces and newline go and "5" is left as
    // the time.
    QTest::newRow("trimmed whole") << "  sleep:5 \n" << true << 3 << Data {{"time", "5"}} << false;
    // Only the first colon splits, so the rest, "5:x", is kept unparsed as the time text.
    QTest::newRow("later colons stay")
        << "sleep:5:x" << true << 3 << Data {{"time", "5:x"}} << false;
    // A blank before the colon becomes part of the keyword, "sleep ", which matches nothing and is
    // warned about.
    QTest::newRow("blanks around colon") << "sleep : 5" << false << 0 << Data {} << true;
    QTest::newRow("blank after colon") << "sleep: 5" << true << 3 << Data {{"time", " 5"}} << false;
    // Keywords are matched case-sensitively, so "Sleep" is unknown.
    QTest::newRow("capital keyword") << "Sleep:5" << false << 0 << Data {} << true;
    QTest::newRow("colon alone") << ":" << false << 0 << Data {} << true;
    QTest::newRow("unknown") << "jump:1" << false << 0 << Data {} << true;
    // A known keyword with an empty argument keeps its type but is invalid, with empty data and no
    // warning.
    QTest::newRow("empty argument") << "teleop:" << false << 1 << Data {} << false;
    // With nothing before the colon, the word after it is taken as the keyword: ":script" is a
    // valid script with no name, while ":sleep" is known but invalid for lack of an argument.
    QTest::newRow("keyword after colon") << ":script" << true << 7 << Data {} << false;
    QTest::newRow("argument-less keyword after colon")
        << ":sleep" << false << 3 << Data {} << false;

    QTest::newRow("teleop") << "teleop:forward" << true << 1 << Data {{"args", "forward"}} << false;
    QTest::newRow("navigation") << "navigation:12" << true << 2 << Data {{"id", "12"}} << false;
    QTest::newRow("interview") << "interview:a&b" << true << 11 << Data {{"args", "a&b"}} << false;
    // Sleep needs an argument; without one the type is still set but the action is invalid.
    QTest::newRow("sleep without argument") << "sleep" << false << 3 << Data {} << false;

    // The mute duration is stored as an unsigned number; non-numeric text, a negative value and
    // 4294967296, one past the 32-bit range, all give 0 while the action stays valid.
    QTest::newRow("mute") << "mute:15" << true << 4 << Data {{"duration", 15u}} << false;
    QTest::newRow("mute not a number")
        << "mute:abc" << true << 4 << Data {{"duration", 0u}} << false;
    QTest::newRow("mute negative") << "mute:-3" << true << 4 << Data {{"duration", 0u}} << false;
    QTest::newRow("mute past 32 bits")
        << "mute:4294967296" << true << 4 << Data {{"duration", 0u}} << false;

    QTest::newRow("play") << "play:a.wav" << true << 5 << Data {{"filename", "a.wav"}} << false;
    // Only a file name followed by exactly "&nowait" sets detach; another option, or anything
    // after nowait, leaves just the filename.
    QTest::newRow("play nowait") << "play:a.wav&nowait" << true << 5
                                 << Data {{"filename", "a.wav"}, {"detach", true}} << false;
    QTest::newRow("play nowait and more")
        << "play:a.wav&nowait&x" << true << 5 << Data {{"filename", "a.wav"}} << false;
    QTest::newRow("play other option")
        << "play:a.wav&wait" << true << 5 << Data {{"filename", "a.wav"}} << false;

    // The question-mark form.
    QTest::newRow("question") << "question:Ready?Yes|No" << true << 6
                              << Data {{"question", "Ready"}, {"answers", list({"Yes", "No"})},
                                     {"args", QStringList()}}
                              << false;
    // In the question-mark form, text before the mark is the question; after it, "&"-separated
    // args come first and the last segment holds the "|"-separated answers.
    QTest::newRow("question with args")
        << "question:Ready?10&Yes|No" << true << 6
        << Data {{"question", "Ready"}, {"answers", list({"Yes", "No"})}, {"args", list({"10"})}}
        << false;
    // The split is at the last question mark, so "Really? Sure" is the question, and empty pieces
    // from "&&", "||" and the trailing "|" are dropped.
    QTest::newRow("question last mark")
        << "question:Really? Sure?a&&b&Yes||No|" << true << 6
        << Data {{"question", "Really? Sure"}, {"answers", list({"Yes", "No"})},
               {"args", list({"a", "b"})}}
        << false;
    // A full-width question mark separates just as an ASCII one does.
    QTest::newRow("question full-width mark")
        << "question:Готов？Да|Нет" << true << 6
        << Data {{"question", "Готов"}, {"answers", list({"Да", "Нет"})}, {"args", QStringList()}}
        << false;
    // Without any mark the whole argument is the answers and the question is empty.
    QTest::newRow("question without mark")
        << "question:Yes|No" << true << 6
        << Data {{"question", ""}, {"answers", list({"Yes", "No"})}, {"args", QStringList()}}
        << false;
    // The named form.
    QTest::newRow("question named")
        << "question:Ready&answers:Yes|No&10" << true << 6
        << Data {{"question", "Ready"}, {"answers", list({"Yes", "No"})}, {"args", list({"10"})}}
        << false;
    // In the named form the first segment is the question verbatim, keeping its "?"; each
    // "answers:" segment replaces the answers, so "B|C" beats "A", and other segments become args.
    QTest::newRow("question named, later answers win")
        << "question:Ready?&answers:A&x&answers:B|C" << true << 6
        << Data {{"question", "Ready?"}, {"answers", list({"B", "C"})}, {"args", list({"x"})}}
        << false;
    // An empty first segment does not start the named form: "answers:Yes|No" becomes the question
    // itself, "x" an arg, and there is no answers entry.
    QTest::newRow("question named, leading answers")
        << "question:&answers:Yes|No&x" << true << 6
        << Data {{"question", "answers:Yes|No"}, {"args", list({"x"})}} << false;
    // "Answers:" in capitals is not recognised, so the question-mark form applies and the whole
    // segment is taken as one answer.
    QTest::newRow("question named, wrong case")
        << "question:Ready?&Answers:Yes" << true << 6
        << Data {{"question", "Ready"}, {"answers", list({"Answers:Yes"})}, {"args", QStringList()}}
        << false;

    QTest::newRow("script") << "script:wave" << true << 7 << Data {{"name", "wave"}} << false;
    QTest::newRow("script bare") << "script" << true << 7 << Data {} << false;
    // "&&" yields no empty item, and blanks on either side of "&" stay inside the items.
    QTest::newRow("browser") << "browser:a&&b & c" << true << 8
                             << Data {{"args", list({"a", "b ", " c"})}} << false;
    QTest::newRow("browser bare") << "browser" << true << 8 << Data {} << false;
    QTest::newRow("interaction") << "interaction:off" << true << 13
                                 << Data {{"args", list({"off"})}} << false;

    // For app and game, the part before the next colon is the name; known aliases, matched
    // case-sensitively, map to fixed package names, and the rest is split on "&" into args.
    QTest::newRow("app alias") << "app:Photo:a&&b" << true << 9
                               << Data {{"name", "org.velkaron.photo"}, {"args", list({"a", "b"})}}
                               << false;
    QTest::newRow("app plain") << "app:SomeApp" << true << 9
                               << Data {{"name", "SomeApp"}, {"args", QStringList()}} << false;
    QTest::newRow("game") << "game:SurpriseMe:x" << true << 9
                          << Data {{"name", "org.velkaron.surpriseme"}, {"args", list({"x"})}}
                          << false;
    QTest::newRow("app alias is case-sensitive")
        << "app:photo" << true << 9 << Data {{"name", "photo"}, {"args", QStringList()}} << false;
    // A bare app keyword keeps type 9 but is invalid, having no name.
    QTest::newRow("app bare") << "app" << false << 9 << Data {} << false;

    // "cancel" gives a reset; any other name sets a case, with "replace" as the mode when no
    // second colon follows.
    QTest::newRow("case cancel") << "quarnelCase:cancel" << true << 10 << Data {{"type", "reset"}}
                                 << false;
    QTest::newRow("case default mode")
        << "quarnelCase:news" << true << 10
        << Data {{"type", "set"}, {"name", "news"}, {"args", list({"replace"})}} << false;
    QTest::newRow("case mode") << "quarnelCase:news:extend&x" << true << 10
                               << Data {{"type", "set"}, {"name", "news"},
                                      {"args", list({"extend", "x"})}}
                               << false;
    QTest::newRow("case bare") << "quarnelCase" << false << 10 << Data {} << false;

    // A lone lower-case kind is valid; with "&", the row is valid only when "text" appears in the
    // argument, and the text is everything after the first "&", so "greeting&x" is rejected.
    QTest::newRow("replica kind") << "replica:promo" << true << 12 << Data {{"type", "promo"}}
                                  << false;
    QTest::newRow("replica text") << "replica:text&Hello there" << true << 12
                                  << Data {{"type", "text"}, {"text", "Hello there"}} << false;
    QTest::newRow("replica text elsewhere")
        << "replica:x&atext&b" << true << 12 << Data {{"type", "x"}, {"text", "atext&b"}} << false;
    QTest::newRow("replica capital") << "replica:Promo" << false << 12 << Data {} << false;
    QTest::newRow("replica kind with more")
        << "replica:greeting&x" << false << 12 << Data {} << false;

    // userLock accepts only lower-case "lock" and "unlock", stored as a bool state.
    QTest::newRow("lock") << "userLock:lock" << true << 14 << Data {{"state", true}} << false;
    QTest::newRow("unlock") << "userLock:unlock" << true << 14 << Data {{"state", false}} << false;
    QTest::newRow("lock capital") << "userLock:Lock" << false << 14 << Data {} << false;

    // These keywords map to type 9 with a fixed package name; args appear only for a non-empty
    // argument, so "dataCollect:" adds none.
    QTest::newRow("meeting") << "meeting" << true << 9
                             << Data {{"name", "org.velkaron.acquaintance"}} << false;
    QTest::newRow("recognize") << "recognize:a&b" << true << 9
                               << Data {{"name", "org.velkaron.facerecognize"},
                                      {"args", list({"a", "b"})}}
                               << false;
    QTest::newRow("dataCollect") << "dataCollect:" << true << 9
                                 << Data {{"name", "org.velkaron.loyalty"}} << false;

    // Type 1000 keeps everything after the first colon as one args string, empty when bare.
    QTest::newRow("user") << "user" << true << 1000 << Data {{"args", ""}} << false;
    QTest::newRow("user with argument")
        << "user:x:y" << true << 1000 << Data {{"args", "x:y"}} << false;
}

void TestAction::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, type);
    QFETCH(Data, data);
    QFETCH(bool, warns);

    // The handler is a capture-less lambda, so the list it fills must be static; clearing it keeps
    // rows from seeing each other's messages.
    static QStringList messages;
    messages.clear();
    // Messages are captured only while the Action is built; the previous handler is restored
    // straight after, so failures of the checks below still print normally.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            messages.append(QStringLiteral("%1 %2 %3").arg(type).arg(context.category, message));
        });
    const Action action(text);
    qInstallMessageHandler(previous);
    // Only an unknown keyword is warned about, in the default category, quoted as Qt quotes.
    const QStringList expected {
        QStringLiteral("%1 default unknown action: \"%2\"").arg(QtWarningMsg).arg(text.trimmed())};
    QCOMPARE(messages, warns ? expected : QStringList());

    QCOMPARE(action.isValid(), valid);
    QCOMPARE(int(action.type()), type);
    QCOMPARE(action.data(), data);
    // raw holds the trimmed text even when the action is invalid.
    QCOMPARE(action.raw(), text.trimmed());
    // The value kinds matter to consumers, not only the texts.
    for (auto it = data.constBegin(); it != data.constEnd(); ++it)
        QCOMPARE(action.data().value(it.key()).userType(), it.value().userType());
}

// load replaces type, data and raw text together, so nothing of the earlier play action, such as
// its detach flag, survives, and an invalid text still sets its own type.
void TestAction::loadStartsAfresh()
{
    Action action(QStringLiteral("play:a.wav&nowait"));
    action.load(QStringLiteral("userLock:Lock"));
    QVERIFY(!action.isValid());
    QCOMPARE(action.type(), Action::UserLockAction);
    QVERIFY(action.data().isEmpty());
    QCOMPARE(action.raw(), QStringLiteral("userLock:Lock"));

    // An empty text resets the type to NoAction and clears raw.
    action.load(QString());
    QCOMPARE(action.type(), Action::NoAction);
    QVERIFY(action.raw().isEmpty());
}

// Reloading the source after copying and assigning must leave both copies with the old sleep data,
// so no state may be shared between Action values.
void TestAction::copiesAreIndependent()
{
    Action source(QStringLiteral("sleep:3"));
    Action copy(source);
    Action assigned;
    assigned = source;
    source.load(QStringLiteral("play:a.wav"));
    for (const Action &action : {copy, assigned}) {
        QVERIFY(action.isValid());
        QCOMPARE(action.type(), Action::SleepAction);
        QCOMPARE(action.data(), Data({{"time", "3"}}));
    }
}

// Parsing needs no GUI, so the test runs under a core application.
QTEST_GUILESS_MAIN(TestAction)
#include "tst_action.moc"

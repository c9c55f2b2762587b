/*
 * Checks Replica, Answer and Question through Qt Test: their defaults, how Replica parses action
 * and address texts, how copies share or separate state, and how the debug texts escape outside
 * text. Each slot builds fresh values, so no state passes between slots. Each _data slot adds rows
 * that its partner slot fetches, one row per run. Several tests set an earlier value before the
 * one under test, so replacement is checked and not only first assignment.
 */
#include "answer.h"
#include "question.h"
#include "replica.h"

#include <QtTest>

// Qt Test runs these private slots in declaration order, and each _data slot feeds the slot of the
// same name without the suffix.
class TestUtterances : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void setActions_data();
    void setActions();
    void setUrl_data();
    void setUrl();
    void replicaCopiesAreDeep();
    void answerCopiesShareTheReplica();
    void answerWithoutReplica();
    void debugTextKeepsOutsideTextOnItsLine_data();
    void debugTextKeepsOutsideTextOnItsLine();
};

// Reduces actions to their raw texts so a whole list can be compared with QCOMPARE against a
// QStringList; an empty list gives an empty result.
static QStringList raws(const QList<Action> &actions)
{
    QStringList result;
    for (const Action &action : actions)
        result.append(action.raw());
    return result;
}

// A default Replica has null id parts and an invalid, empty URL, while a default Answer already
// holds a non-null replica, so replica() can be dereferenced before one is set.
void TestUtterances::defaults()
{
    const Replica replica;
    QVERIFY(replica.id().isNull());
    QVERIFY(replica.category().isNull());
    QVERIFY(replica.anchor().isNull());
    QVERIFY(replica.text().isEmpty());
    QVERIFY(replica.screenText().isEmpty());
    QVERIFY(replica.url().isEmpty());
    QVERIFY(!replica.url().isValid());
    QVERIFY(replica.actions().isEmpty());
    QCOMPARE(replica.animation(), Animation::NoAnimation);
    QCOMPARE(replica.type(), Replica::DefaultType);

    const Answer answer;
    QVERIFY(answer.id().isNull());
    QVERIFY(answer.idPattern().isNull());
    QCOMPARE(int(answer.source()), 8);
    QVERIFY(answer.pattern().isEmpty());
    QVERIFY(answer.question().isEmpty());
    QVERIFY(answer.replica());
    QVERIFY(answer.replica()->text().isEmpty());
    // Every answer gets a replica of its own.
    QVERIFY(Answer().replica() != answer.replica());

    const Question question;
    QVERIFY(question.question().isEmpty());
    QVERIFY(question.info().isEmpty());
}

// Each row gives the input, the raw texts of the actions kept, and the exact number of
// unknown-action warnings; the rows show invalid actions dropped without a warning and unknown
// ones dropped with one.
void TestUtterances::setActions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("warnings");

    const QStringList two {QStringLiteral("sleep:3"), QStringLiteral("play:a.wav")};
    QTest::newRow("bracketed") << "[sleep:3][play:a.wav]" << two << 0;
    QTest::newRow("bracketed with comma") << "[sleep:3],[play:a.wav]" << two << 0;
    QTest::newRow("blanks inside brackets") << " [ sleep:3 ],[play:a.wav] " << two << 0;
    QTest::newRow("bare action") << "sleep:3" << QStringList {"sleep:3"} << 0;
    QTest::newRow("empty") << "" << QStringList() << 0;
    QTest::newRow("blank") << " \n " << QStringList() << 0;
    QTest::newRow("empty brackets") << "[]" << QStringList() << 0;
    QTest::newRow("two empty brackets") << "[][]" << QStringList() << 0;
    // jump is dropped with one warning while sleep:3 stays.
    QTest::newRow("unknown dropped") << "[sleep:3][jump:1]" << QStringList {"sleep:3"} << 1;
    QTest::newRow("invalid dropped silently") << "[sleep][sleep:3]" << QStringList {"sleep:3"} << 0;
    // With no closing bracket nothing is kept and one warning is printed.
    QTest::newRow("unclosed bracket") << "[sleep:3" << QStringList() << 1;
    // Kept as stored content expects: blanks between brackets join two actions into one.
    QTest::newRow("blank between brackets")
        << "[sleep:3] [play:a.wav]" << QStringList {"sleep:3] [play:a.wav"} << 0;
    // Without brackets a comma does not split, so the whole text stays one action.
    QTest::newRow("comma list without brackets")
        << "sleep:3,play:a.wav" << QStringList {"sleep:3,play:a.wav"} << 0;
}

void TestUtterances::setActions()
{
    QFETCH(QString, text);
    QFETCH(QStringList, actions);
    QFETCH(int, warnings);

    // Each call absorbs one matching warning and fails the row if that warning never arrives, so
    // the count in the row must be exact.
    for (int i = 0; i < warnings; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^unknown action: ")));

    // A new list replaces the old one, also when it yields nothing.
    Replica replica;
    // The earlier known action makes the rows that parse to nothing prove the list was cleared;
    // for example, the empty row must end with zero actions, not with navigation:4.
    replica.setActions(QStringLiteral("[navigation:4]"));
    replica.setActions(text);
    QCOMPARE(raws(replica.actions()), actions);
    // Only valid actions may be kept, whatever the row.
    for (const Action &action : replica.actions())
        QVERIFY(action.isValid());
}

// The rows show control characters removed anywhere, backslash-slash pairs turned into slashes,
// outer blanks trimmed and tolerant parsing, so a space becomes %20; blank input gives the default
// QUrl.
void TestUtterances::setUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QUrl>("url");

    QTest::newRow("escaped slashes and line feed") << "media\\/promo\\/a.mp4\n"
                                                   << QUrl(QStringLiteral("media/promo/a.mp4"));
    // The tab and the CR LF are removed, not replaced, so the pieces join back into example.org
    // and vid.
    QTest::newRow("controls anywhere") << " https:\\/\\/exa\tmple.org\\/v\r\nid?x=1 "
                                       << QUrl(QStringLiteral("https://example.org/vid?x=1"));
    QTest::newRow("tolerant parsing")
        << "http://example.org/a b" << QUrl(QStringLiteral("http://example.org/a%20b"));
    QTest::newRow("blank clears") << " \t\n" << QUrl();
    QTest::newRow("empty clears") << "" << QUrl();
    QTest::newRow("slash only") << "\\/" << QUrl(QStringLiteral("/"));
}

void TestUtterances::setUrl()
{
    QFETCH(QString, text);
    QFETCH(QUrl, url);
    Replica replica;
    // An earlier address makes the blank rows show that setUrl clears the old value instead of
    // keeping it.
    replica.setUrl(QStringLiteral("http://previous.example/"));
    replica.setUrl(text);
    QCOMPARE(replica.url(), url);
    QCOMPARE(replica.url().isEmpty(), url.isEmpty());

    // An address that does not parse stays invalid, without a message.
    replica.setUrl(QStringLiteral("http://[::1"));
    QVERIFY(!replica.url().isValid());
}

// Changing a copy-constructed and an assigned Replica must leave the source's actions, text and id
// as they were, while both copies keep its animation and type.
void TestUtterances::replicaCopiesAreDeep()
{
    Replica source;
    source.setId(ID(3, QUuid::createUuid()));
    source.setText(QStringLiteral("hello"));
    source.setActions(QStringLiteral("[sleep:3][play:a.wav]"));
    source.setType(Replica::Promo);
    source.setAnimation(Animation(42));

    Replica copy(source);
    Replica assigned;
    assigned = source;
    // The same changes go through both copies, so the copy constructor and the assignment operator
    // are checked by one loop.
    for (Replica *changed : {&copy, &assigned}) {
        changed->setActions(QStringLiteral("mute:1"));
        changed->setText(QStringLiteral("bye"));
        changed->setId(ID(4));
    }
    QCOMPARE(raws(source.actions()), (QStringList {"sleep:3", "play:a.wav"}));
    QCOMPARE(source.text(), QStringLiteral("hello"));
    QCOMPARE(source.id().id(), 3u);
    QCOMPARE(int(assigned.animation()), 42);
    QCOMPARE(assigned.type(), Replica::Promo);

    // The list handed out is a copy too.
    QList<Action> actions = source.actions();
    // load rewrites the action in the returned list; the source still reports sleep:3 first.
    actions.first().load(QStringLiteral("mute:9"));
    QCOMPARE(source.actions().first().raw(), QStringLiteral("sleep:3"));
}

// Answer copies hold the same ReplicaPtr, so a change through one is seen through all, while each
// Answer keeps its own question text.
void TestUtterances::answerCopiesShareTheReplica()
{
    Answer source;
    source.setQuestion(QStringLiteral("how are you"));
    Answer copy(source);
    Answer assigned;
    assigned = source;
    copy.setQuestion(QStringLiteral("changed"));
    QCOMPARE(source.question(), QStringLiteral("how are you"));

    copy.replica()->setText(QStringLiteral("fine"));
    QCOMPARE(source.replica()->text(), QStringLiteral("fine"));
    QCOMPARE(assigned.replica()->text(), QStringLiteral("fine"));

    // Storing a replica value makes a private copy, which the earlier copies do not see.
    Replica value;
    value.setText(QStringLiteral("own"));
    source.setReplica(value);
    value.setText(QStringLiteral("changed later"));
    QCOMPARE(source.replica()->text(), QStringLiteral("own"));
    // copy still shows fine because setReplica changed only the pointer held by source.
    QCOMPARE(copy.replica()->text(), QStringLiteral("fine"));

    // Storing a pointer shares it with the caller.
    const auto shared = ReplicaPtr::create();
    source.setReplica(shared);
    shared->setText(QStringLiteral("shared"));
    QCOMPARE(source.replica()->text(), QStringLiteral("shared"));
}

// A null replica is accepted: copying keeps it null, and the debug text ends with an empty replica
// field.
void TestUtterances::answerWithoutReplica()
{
    Answer answer;
    answer.setReplica(ReplicaPtr());
    QVERIFY(!answer.replica());
    const Answer copy = answer;
    QVERIFY(!copy.replica());
    QString text;
    QDebug(&text) << copy;
    QVERIFY2(text.trimmed().endsWith(QStringLiteral("replica:")), qPrintable(text));
}

// Each row pairs a text with its logged form: line breaks, tabs, other control characters, DEL,
// line and paragraph separators, a direction override and a lone surrogate become escapes, a
// backslash is doubled, and other non-ASCII text stays as it is.
void TestUtterances::debugTextKeepsOutsideTextOnItsLine_data()
{
    QTest::addColumn<QString>("text");
    // How the text appears in its field's line.
    QTest::addColumn<QString>("logged");

    // Text shaped like a log entry; after an unescaped line feed it would start a line of its own.
    const QString forged = QStringLiteral("[kandril][CRITICAL] 2024-05-15 09:30:00,000: stolen");
    const auto around
        = [](QChar character) { return QStringLiteral("a") + character + QStringLiteral("b"); };
    QTest::newRow("plain text as it is") << "Привет, мир! 😀"
                                         << "Привет, мир! 😀";
    QTest::newRow("a line feed before a forged entry")
        << QStringLiteral("Привет\n") + forged << QStringLiteral("Привет\\n") + forged;
    QTest::newRow("a carriage return and a tab") << "a\rb\tc"
                                                 << "a\\rb\\tc";
    QTest::newRow("NUL") << around(QChar(0)) << "a\\u0000b";
    QTest::newRow("an escape sequence") << around(QChar(0x1b)) << "a\\u001bb";
    QTest::newRow("delete") << around(QChar(0x7f)) << "a\\u007fb";
    QTest::newRow("next line") << around(QChar(0x85)) << "a\\u0085b";
    QTest::newRow("line separator") << around(QChar(0x2028)) << "a\\u2028b";
    QTest::newRow("paragraph separator") << around(QChar(0x2029)) << "a\\u2029b";
    QTest::newRow("a direction override") << around(QChar(0x202e)) << "a\\u202eb";
    QTest::newRow("a lone surrogate") << around(QChar(0xd800)) << "a\\ud800b";
    // Else it could not be told from an escape.
    QTest::newRow("a backslash doubled")
        << QStringLiteral("C:\\new") << QStringLiteral("C:\\\\new");
}

// The debug texts are log lines of the dialogue engine, and their texts may come from a page
// or from speech: each field stays on its own line, the replica's nine and the answer's six
// before its replica's.
void TestUtterances::debugTextKeepsOutsideTextOnItsLine()
{
    QFETCH(QString, text);
    QFETCH(QString, logged);
    // Writes a value through its QDebug operator, splits at line feeds and trims indentation, so
    // each field is one element.
    const auto lines = [](const auto &value) {
        QString written;
        QDebug(&written) << value;
        QStringList result = written.split(QLatin1Char('\n'));
        for (QString &line : result)
            line = line.trimmed();
        return result;
    };

    const auto replica = ReplicaPtr::create();
    replica->setText(text);
    replica->setScreenText(text);
    // The URL and the action get the same text, so their escaping is covered by the line count and
    // the bracket check.
    replica->setUrl(QStringLiteral("media/") + text);
    replica->setActions(QStringLiteral("[replica:text&") + text + QStringLiteral("]"));
    const QStringList replicaLines = lines(*replica);
    QCOMPARE(replicaLines.size(), 9);
    QCOMPARE(replicaLines.at(3), QStringLiteral("text: ") + logged);
    QCOMPARE(replicaLines.at(4), QStringLiteral("screenText: ") + logged);
    // The action line is only checked for its leading type; its text part is covered by the count
    // and bracket checks.
    QVERIFY2(replicaLines.at(6).startsWith(QStringLiteral("action: (type: 12")),
        qPrintable(replicaLines.at(6)));

    Answer answer;
    answer.setPattern(text);
    answer.setQuestion(text);
    answer.setReplica(replica);
    const QStringList answerLines = lines(answer);
    QCOMPARE(answerLines.size(), 15);
    QCOMPARE(answerLines.at(3), QStringLiteral("pattern: ") + logged);
    QCOMPARE(answerLines.at(4), QStringLiteral("question: ") + logged);
    // mid(6) drops the answer's own lines, so the nested replica must print exactly as it does
    // alone.
    QCOMPARE(answerLines.mid(6), replicaLines);

    // Nothing else in them reads as an entry of its own.
    for (const QString &line : replicaLines + answerLines)
        QVERIFY2(!line.startsWith(QLatin1Char('[')), qPrintable(line));
}

// Runs on a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestUtterances)
#include "tst_utterances.moc"

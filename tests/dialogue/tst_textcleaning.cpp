/*
 * Tests the static VelkaronDialogModule::cleanText, which edits a text in place against a
 * word-pattern list read from a file path. Each row writes its list bytes to a fresh numbered file
 * in one temporary directory, calls cleanText, and compares the text. In the rows shown, a plain
 * pattern removes only identical words; a '~' at the start, end or both makes a case-insensitive
 * ends-with, begins-with or contains match. Blanks in the result collapse to single spaces with
 * none at the ends.
 */
#include "velkarondialogmodule.h"
#include "warningfreetest.h"

#include <QTemporaryDir>
#include <QtTest>

/*
 * Recognised text filtered against the word-pattern list: the list file as written bytes,
 * the text before and after.
 */
class tst_TextCleaning : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void filtersAgainstTheList_data();
    void filtersAgainstTheList();
    void readsTheListAtEveryCall();
    void withoutAListOnlySpacesChange_data();
    void withoutAListOnlySpacesChange();

private:
    QString writeList(const QByteArray &content);

    // One directory for the whole test object, removed with it by QTemporaryDir's default
    // auto-remove.
    QTemporaryDir m_dir;
    int m_lists = 0;
};

// Returns an empty path if the file can't be opened or is written short, which each caller checks;
// m_lists names the files mat1, mat2 and so on.
QString tst_TextCleaning::writeList(const QByteArray &content)
{
    const QString path = m_dir.filePath(QStringLiteral("mat%1").arg(++m_lists));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

void tst_TextCleaning::filtersAgainstTheList_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");

    // 'xaby', 'ABc', 'cab' and 'Ab' each contain ab in some case and go; only 'b' stays.
    QTest::newRow("contains, any case") << QByteArray("~ab~\n") << "xaby ABc cab Ab b"
                                        << "b";
    QTest::newRow("begins with") << QByteArray("ab~\n") << "abc cab ABX"
                                 << "cab";
    QTest::newRow("ends with") << QByteArray("~ab\n") << "abc cab XAB"
                               << "abc";
    // Only exact 'word' goes; 'Word', 'words' and 'word,' stay, because punctuation is part of the
    // word.
    QTest::newRow("plain: identical word only")
        << QByteArray("word\n") << "word Word words word, word"
        << "Word words word,";
    QTest::newRow("punctuation belongs to the word") << QByteArray("word~\n") << "word, Words sword"
                                                     << "sword";
    QTest::newRow("every word filtered") << QByteArray("~a~\nb\n") << "  a  b   ba "
                                         << "";
    QTest::newRow("lines in file order, all matches of each")
        << QByteArray("x\n~y~\n") << "x y x yy z"
        << "z";
    QTest::newRow("Cyrillic, tilde ignores case")
        << QByteArray("~блин~\nчерт\n") << "БЛИНЫ Блинчик черт Черт"
        << "Черт";
    QTest::newRow("CR LF line ends") << QByteArray("foo\r\nbar\r\n") << "foo bar baz"
                                     << "baz";
    QTest::newRow("blanks around a pattern") << QByteArray("  foo \t\n") << "foo bar"
                                             << "bar";
    // The length 12 keeps the NUL in the bytes; the rest of that line is dropped, so the patterns
    // are foo and baz.
    QTest::newRow("NUL ends the line") << QByteArray("foo\0bar\nbaz\n", 12) << "foo bar foobar baz"
                                       << "bar foobar";
    // None of these lines is a pattern, so the words '~' and '~~' stay.
    QTest::newRow("empty and tilde-only lines match nothing")
        << QByteArray("\n\n~\n~~\n   \n \t~ \n") << "a ~ ~~ b"
        << "a ~ ~~ b";
    // The invalid bytes decode to U+FFFD, and the text's words built with that character are
    // removed while 'ab' and 'cd' stay.
    QTest::newRow("bad UTF-8 decodes to replacement characters")
        << QByteArray("\xff"
                      "ab\nc\xfe~\n")
        << QStringLiteral("\uFFFDab ab c\uFFFDd cd") << "ab cd";
    QTest::newRow("a line of any length") << QByteArray(100000, 'a') + "\n"
                                          << QString(100000, QLatin1Char('a')) + " b"
                                          << "b";
    QTest::newRow("no end of line at the end") << QByteArray("a\nb") << "a b c"
                                               << "c";
}

void tst_TextCleaning::filtersAgainstTheList()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    const QString path = writeList(list);
    QVERIFY(!path.isEmpty());
    VelkaronDialogModule::cleanText(text, path);
    QCOMPARE(text, cleaned);
}

// Rewriting the same path between calls changes the result, so no list is kept from an earlier
// call.
void tst_TextCleaning::readsTheListAtEveryCall()
{
    const QString path = writeList("one\n");
    QVERIFY(!path.isEmpty());
    QString text = QStringLiteral("one two");
    VelkaronDialogModule::cleanText(text, path);
    QCOMPARE(text, QStringLiteral("two"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("two\n");
    file.close();
    text = QStringLiteral("one two");
    VelkaronDialogModule::cleanText(text, path);
    QCOMPARE(text, QStringLiteral("one"));
}

void tst_TextCleaning::withoutAListOnlySpacesChange_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("missing"));
    QTest::newRow("a folder") << m_dir.path();
    QTest::newRow("empty path") << QString();
}

// A missing file, a directory or an empty path filters nothing; the blanks are still trimmed and
// collapsed.
void tst_TextCleaning::withoutAListOnlySpacesChange()
{
    QFETCH(QString, path);
    QString text = QStringLiteral("  one   two three ");
    VelkaronDialogModule::cleanText(text, path);
    QCOMPARE(text, QStringLiteral("one two three"));
}

// QTEST_GUILESS_MAIN builds a QCoreApplication, since these tests need neither GUI nor widgets.
QTEST_GUILESS_MAIN(tst_TextCleaning)

#include "tst_textcleaning.moc"

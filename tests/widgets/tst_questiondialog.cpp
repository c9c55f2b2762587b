/*
 * Qt Test suite for Dialog, a modal question dialog that offers yes/no buttons, a list of answer
 * buttons, or ticked answers sent with a reply button. Each test builds a Dialog over the 1000x800
 * window that init shows, opens it, and presses buttons found either by object name (btn_yes,
 * btn_no, btn_close) or by their visible text. Outcome's spies then check the answer carried by
 * signalFinished, the result code and the finished/accepted/rejected counts. Answers and yes give
 * result 1, no gives 0, and close or Escape give 2 with the answer "question:reject". Later tests
 * cover answering from inside the signal, sizing against the parent or the screen, button
 * visibility, widgets added by the caller, and retranslation.
 */
#include "dialog.h"
#include "imageprobe.h"
#include "toolkitsheet.h"
#include "visiblebutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

namespace {

// The visible push button of the dialog with the given text (answer, reply, yes or no).
QPushButton *button(const Dialog &dialog, const QString &text)
{
    // Finds the button by its shown text, which may contain an inserted line break; the tests
    // treat a null result as proof that no such visible button exists.
    return velkaron::test::visibleButton(dialog, text);
}

QPushButton *namedButton(const Dialog &dialog, const QString &name)
{
    // findChild also returns hidden children, so the fixed buttons can be fetched even while
    // hidden and checked with isHidden.
    return dialog.findChild<QPushButton *>(name);
}

// Collects the texts of the caller-facing buttons, skipping the fixed btn_ ones, in findChildren
// order; tests compare this order against lists such as {"one", "two"}.
QStringList visibleAnswerTexts(const Dialog &dialog)
{
    QStringList texts;
    for (QAbstractButton *candidate : dialog.findChildren<QAbstractButton *>()) {
        // Tests isHidden rather than isVisible, so a button counts as shown by its own state even
        // while the dialog itself is closed.
        if (!candidate->isHidden() && !candidate->objectName().startsWith(QLatin1String("btn_")))
            texts << candidate->text();
    }
    return texts;
}

void deleteDiscardedWidgets()
{
    // Runs pending deleteLater deletions without an event loop, so a test can prove that discarded
    // controls are really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Everything a question's end can report.
struct Outcome
{
    // The spies connect when the Outcome is built, so only emissions after that count;
    // secondDialogClosesFirst builds its second Outcome late for this reason.
    explicit Outcome(Dialog &dialog)
        : answers(&dialog, &Dialog::signalFinished)
        , finished(&dialog, &QDialog::finished)
        , accepted(&dialog, &QDialog::accepted)
        , rejected(&dialog, &QDialog::rejected)
    { }

    // The second argument of the index-th signalFinished emission; the first argument is the
    // question's id, read as a QUuid in idsAreNew.
    QString answer(int index = 0) const { return answers.at(index).at(1).toString(); }

    QSignalSpy answers;
    QSignalSpy finished;
    QSignalSpy accepted;
    QSignalSpy rejected;
};

// Translates only the context "Dialog" and three known source strings; an empty result for
// anything else leaves the source text in place.
class Translator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "Dialog") != 0)
            return QString();
        const QString source = QString::fromUtf8(sourceText);
        if (source == QStringLiteral("Да"))
            return QStringLiteral("Yes");
        if (source == QStringLiteral("Нет"))
            return QStringLiteral("No");
        if (source == QStringLiteral("Ответить"))
            return QStringLiteral("Reply");
        return QString();
    }
    // QTreanslator's own isEmpty would report true with no file loaded; forcing false makes the
    // translator count as holding translations.
    bool isEmpty() const override { return false; }
};

} // namespace

class TestQuestionDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void toolkitSheetColoursYesButton();
    void answers_data();
    void answers();
    void escapeDismisses();
    void idsAreNew();
    void longAnswers_data();
    void longAnswers();
    void multipleChoice_data();
    void multipleChoice();

    void nextQuestionFromTheSlot_data();
    void nextQuestionFromTheSlot();
    void cancelFromTheSlot();
    void oneAnswerPerQuestion();
    void secondDialogClosesFirst();
    void openWhileVisibleOnlyRefits();

    void geometryOnParent_data();
    void geometryOnParent();
    void parentlessCentresOnScreen();

    void buttonsVisibility();
    void callersWidgets();
    void languageChange();

private:
    // The parent for each test's dialog; it is rebuilt in init and destroyed in cleanup, so no
    // state carries from one test to the next.
    std::unique_ptr<QWidget> m_window;
};

void TestQuestionDialog::init()
{
    m_window = std::make_unique<QWidget>();
    // This size sets the area geometryOnParent measures against: for 1000x800, 45% of the width is
    // 450 and 90% of the height is 720.
    m_window->setGeometry(100, 50, 1000, 800);
    m_window->show();
    // Waits until the window is exposed, so modality, mapToGlobal and centring checks see a real
    // on-screen window.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestQuestionDialog::cleanup()
{
    // The window and its children go first; then deletions posted during the test or by that
    // teardown are flushed.
    m_window.reset();
    deleteDiscardedWidgets();
}

void TestQuestionDialog::toolkitSheetColoursYesButton()
{
    Dialog dialog(m_window.get());
    // An empty sheet would make the following equality prove nothing.
    QVERIFY(!velkaron::test::toolkitStyleSheet().isEmpty());
    QCOMPARE(dialog.styleSheet(), velkaron::test::toolkitStyleSheet());

    dialog.setText(QStringLiteral("Question?"));
    dialog.open();
    QPushButton *yes = namedButton(dialog, QStringLiteral("btn_yes"));
    QPushButton *no = namedButton(dialog, QStringLiteral("btn_no"));
    QVERIFY(yes && no);
    // The rule "Dialog QPushButton#btn_yes" reaches the button only while the dialog's class
    // is named Dialog.
    QCOMPARE(yes->palette().color(QPalette::Button), QColor("#095c88"));
    QCOMPARE(yes->palette().color(QPalette::ButtonText), QColor(Qt::white));
    QVERIFY(no->palette().color(QPalette::Button) != QColor("#095c88"));

    // How the colours are drawn is the host style's matter; the pressed rule must darken
    // the button towards rgb(49, 68, 71).
    const auto face = [yes] {
        const QImage image = yes->grab().toImage();
        return velkaron::test::dominantColour(image, image.rect().adjusted(4, 4, -4, -4));
    };
    // Manhattan distance over RGB; the asserts compare relative nearness rather than exact colours
    // because the host style shapes the pixels.
    const auto distance = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
    };
    const QColor normal = face();
    // setDown only shows the pressed state; no click happens, so no answer is sent.
    yes->setDown(true);
    const QColor pressed = face();
    QVERIFY2(distance(normal, QColor("#095c88")) < distance(normal, QColor(49, 68, 71)),
        qPrintable(normal.name()));
    QVERIFY2(distance(pressed, QColor(49, 68, 71)) < distance(pressed, QColor("#095c88")),
        qPrintable(pressed.name()));
}

void TestQuestionDialog::answers_data()
{
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("pressed"); // a button's object name or text
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("accepted");
    QTest::addColumn<int>("rejected");

    // Columns: the buttons offered (empty means yes/no), what to press, the expected answer, the
    // result code, and how many accepted and rejected signals fire. Closing gives result 2 and
    // fires neither accepted nor rejected.
    QTest::newRow("yes") << QStringList() << "btn_yes"
                         << "Да" << 1 << 1 << 0;
    QTest::newRow("no") << QStringList() << "btn_no"
                        << "Нет" << 0 << 0 << 1;
    QTest::newRow("close") << QStringList() << "btn_close"
                           << "question:reject" << 2 << 0 << 0;
    QTest::newRow("answer") << QStringList {"red", "green"} << "green"
                            << "green" << 1 << 1 << 0;
    QTest::newRow("close with answers offered") << QStringList {"red", "green"} << "btn_close"
                                                << "question:reject" << 2 << 0 << 0;
}

void TestQuestionDialog::answers()
{
    QFETCH(QStringList, offered);
    QFETCH(QString, pressed);
    QFETCH(QString, answer);
    QFETCH(int, result);
    QFETCH(int, accepted);
    QFETCH(int, rejected);

    Dialog dialog(m_window.get());
    Outcome outcome(dialog);
    dialog.setText(QStringLiteral("Which colour?"));
    dialog.setButtons(offered, false);
    dialog.open();
    QVERIFY(dialog.isVisible());
    QCOMPARE(QApplication::activeModalWidget(), &dialog);

    // pressed is tried as an object name first (btn_yes); failing that, it is taken as an answer
    // text (green).
    QPushButton *target = namedButton(dialog, pressed);
    if (!target)
        target = button(dialog, pressed);
    QVERIFY(target);
    QVERIFY(target->isVisible());
    // A real mouse click rather than click(), so the press goes through event delivery to the
    // visible button.
    QTest::mouseClick(target, Qt::LeftButton);

    QCOMPARE(outcome.answers.count(), 1);
    QCOMPARE(outcome.answer(), answer);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
    QCOMPARE(outcome.finished.count(), 1);
    // finished carries the same code that result() reports.
    QCOMPARE(outcome.finished.at(0).at(0).toInt(), result);
    QCOMPARE(outcome.accepted.count(), accepted);
    QCOMPARE(outcome.rejected.count(), rejected);
}

void TestQuestionDialog::escapeDismisses()
{
    Dialog dialog(m_window.get());
    Outcome outcome(dialog);
    dialog.setButtons({QStringLiteral("a"), QStringLiteral("b")});
    dialog.open();
    // Escape takes the same path as btn_close: answer "question:reject", result 2 and no rejected
    // signal, unlike a plain QDialog::reject.
    QTest::keyClick(&dialog, Qt::Key_Escape);

    QCOMPARE(outcome.answers.count(), 1);
    QCOMPARE(outcome.answer(), QStringLiteral("question:reject"));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), 2);
    QCOMPARE(outcome.rejected.count(), 0);
}

void TestQuestionDialog::idsAreNew()
{
    Dialog dialog(m_window.get());
    QSignalSpy answers(&dialog, &Dialog::signalFinished);
    // Alternates close (i even) and yes (i odd): close, yes, close, yes, close. Every open is a
    // new question, so all five ids must be non-null and distinct.
    for (int i = 0; i < 5; ++i) {
        dialog.setButtons({});
        dialog.open();
        namedButton(dialog, i % 2 ? QStringLiteral("btn_yes") : QStringLiteral("btn_close"))
            ->click();
    }
    QSet<QUuid> ids;
    for (const QList<QVariant> &emission : answers) {
        QVERIFY(!emission.at(0).toUuid().isNull());
        ids << emission.at(0).toUuid();
    }
    QCOMPARE(answers.count(), 5);
    QCOMPARE(ids.size(), 5);
}

void TestQuestionDialog::longAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("shown");

    // 81 characters; the first space at or after position 40 is at 45.
    const QString withSpace
        = QString(45, QLatin1Char('a')) + QLatin1Char(' ') + QString(35, QLatin1Char('b'));
    QString broken = withSpace;
    broken[45] = QLatin1Char('\n');
    QTest::newRow("81 characters") << withSpace << broken;

    const QString eighty
        = QString(40, QLatin1Char('a')) + QLatin1Char(' ') + QString(39, QLatin1Char('b'));
    QTest::newRow("80 characters") << eighty << eighty;

    // 91 characters whose only space is at index 10, before position 40, so no break is inserted
    // and the text shows as offered.
    const QString spaceOnlyInFirstHalf
        = QString(10, QLatin1Char('a')) + QLatin1Char(' ') + QString(80, QLatin1Char('b'));
    QTest::newRow("no space in the second half") << spaceOnlyInFirstHalf << spaceOnlyInFirstHalf;

    QTest::newRow("short") << "Yes, please"
                           << "Yes, please";
}

void TestQuestionDialog::longAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QString, shown);

    Dialog dialog(m_window.get());
    Outcome outcome(dialog);
    dialog.setButtons({answer, QStringLiteral("other")});
    dialog.open();
    // Finding the button by the broken text proves that the display, not the answer, was changed.
    QPushButton *target = button(dialog, shown);
    QVERIFY(target);
    target->click();
    // The line break is for the screen only: the answer comes back as it was offered.
    QCOMPARE(outcome.answer(), answer);
}

void TestQuestionDialog::multipleChoice_data()
{
    QTest::addColumn<QList<bool>>("ticks");
    QTest::addColumn<QString>("answer");

    // The answer joins the ticked texts with "|" in offer order; ticking none still answers, with
    // an empty string.
    QTest::newRow("first and third") << QList<bool> {true, false, true} << "tea|milk";
    QTest::newRow("none") << QList<bool> {false, false, false} << "";
    QTest::newRow("all") << QList<bool> {true, true, true} << "tea|coffee|milk";
}

void TestQuestionDialog::multipleChoice()
{
    QFETCH(QList<bool>, ticks);
    QFETCH(QString, answer);

    Dialog dialog(m_window.get());
    Outcome outcome(dialog);
    dialog.setButtons(
        {QStringLiteral("tea"), QStringLiteral("coffee"), QStringLiteral("milk")}, true);
    dialog.open();
    // In multiple-choice mode the yes button is hidden and the reply button stands in for it.
    QVERIFY(namedButton(dialog, QStringLiteral("btn_yes"))->isHidden());

    const QList<QCheckBox *> boxes = dialog.findChildren<QCheckBox *>();
    QCOMPARE(boxes.size(), 3);
    // Ticks are applied in findChildren order, which the rows assume matches tea, coffee, milk.
    for (int i = 0; i < boxes.size(); ++i) {
        QCOMPARE(boxes.at(i)->objectName(), QStringLiteral("dialog"));
        boxes.at(i)->setChecked(ticks.at(i));
    }
    QPushButton *reply = button(dialog, QStringLiteral("Ответить"));
    QVERIFY(reply);
    QTest::mouseClick(reply, Qt::LeftButton);

    QCOMPARE(outcome.answers.count(), 1);
    QCOMPARE(outcome.answer(), answer);
    QCOMPARE(dialog.result(), 1);
    QVERIFY(!dialog.isVisible());
    // The checkboxes and reply button are removed by deferred deletion, so the queue is flushed
    // before checking they are gone.
    deleteDiscardedWidgets();
    QVERIFY(dialog.findChildren<QCheckBox *>().isEmpty());
    QVERIFY(!button(dialog, QStringLiteral("Ответить")));
}

void TestQuestionDialog::nextQuestionFromTheSlot_data()
{
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<bool>("reopen");

    // In every row a new question is set from within the slot; the last row does not even call
    // open, yet the dialog must stay visible.
    QTest::newRow("yes, then open") << QStringList() << false << "Да" << true;
    QTest::newRow("answer, then open") << QStringList {"a", "b"} << false << "b" << true;
    QTest::newRow("reply, then open") << QStringList {"a", "b"} << true << "Ответить" << true;
    QTest::newRow("answer, new buttons only") << QStringList {"a", "b"} << false << "a" << false;
}

void TestQuestionDialog::nextQuestionFromTheSlot()
{
    QFETCH(QStringList, offered);
    QFETCH(bool, multi);
    QFETCH(QString, pressed);
    QFETCH(bool, reopen);

    // The dialogue engine handles an answer at once and may ask the next question from
    // within the signal: the end of the first question must not close the second, and the
    // controls of the first go away from within their own clicks.
    Dialog dialog(m_window.get());
    Outcome outcome(dialog);
    connect(&dialog, &Dialog::signalFinished, &dialog, [&](const QUuid &, const QString &answer) {
        // Outcome's spy was connected before this lambda, so during the first emission the count
        // already reads 1; the second answer is ignored here.
        if (outcome.answers.count() != 1)
            return;
        dialog.setText(QStringLiteral("And now?"));
        dialog.setButtons({QStringLiteral("one"), QStringLiteral("two")}, false);
        if (reopen)
            dialog.open();
        Q_UNUSED(answer);
    });
    dialog.setText(QStringLiteral("First?"));
    dialog.setButtons(offered, multi);
    dialog.open();
    QPushButton *first = button(dialog, pressed);
    QVERIFY(first);
    QTest::mouseClick(first, Qt::LeftButton);
    // The first question's controls were scheduled for deletion inside their own click; flushing
    // makes the checks below see the final state.
    deleteDiscardedWidgets();

    QCOMPARE(outcome.answers.count(), 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.text(), QStringLiteral("And now?"));
    // No finished or accepted signal: ending the first question must not close the dialog when the
    // slot has already asked a new one.
    QCOMPARE(outcome.finished.count(), 0);
    QCOMPARE(outcome.accepted.count(), 0);
    QCOMPARE(visibleAnswerTexts(dialog), (QStringList {"one", "two"}));
    QVERIFY(dialog.findChildren<QCheckBox *>().isEmpty());

    // The second answer ends the dialog normally, with result 1 and a single finished signal for
    // both questions.
    QTest::mouseClick(button(dialog, QStringLiteral("two")), Qt::LeftButton);
    QCOMPARE(outcome.answers.count(), 2);
    QCOMPARE(outcome.answer(1), QStringLiteral("two"));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(outcome.finished.count(), 1);
}

void TestQuestionDialog::cancelFromTheSlot()
{
    // The receiver may close the question itself (the engine's cancel): the answer's own
    // accept must not follow and overwrite the result.
    Dialog dialog(m_window.get());
    Outcome outcome(dialog);
    // Closing inside the slot with code 2; the answer's own accept must not overwrite it, so
    // accepted stays at 0.
    connect(&dialog, &Dialog::signalFinished, &dialog, [&dialog] { dialog.done(2); });
    dialog.setButtons({});
    dialog.open();
    namedButton(dialog, QStringLiteral("btn_yes"))->click();

    QCOMPARE(outcome.answers.count(), 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), 2);
    QCOMPARE(outcome.finished.count(), 1);
    QCOMPARE(outcome.accepted.count(), 0);
}

void TestQuestionDialog::oneAnswerPerQuestion()
{
    // A second action while the first answer is still being handled (say, the receiver runs
    // an event loop and the visitor taps again) does not answer the same question twice.
    Dialog dialog(m_window.get());
    Outcome outcome(dialog);
    // btn_no exists from construction, before any setButtons or open call.
    QPushButton *no = namedButton(dialog, QStringLiteral("btn_no"));
    // Clicking no from inside the yes answer's signal must be ignored: one answer, "Да", and
    // result 1.
    connect(&dialog, &Dialog::signalFinished, &dialog, [no] { no->click(); });
    dialog.setButtons({});
    dialog.open();
    namedButton(dialog, QStringLiteral("btn_yes"))->click();

    QCOMPARE(outcome.answers.count(), 1);
    QCOMPARE(outcome.answer(), QStringLiteral("Да"));
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(outcome.finished.count(), 1);

    // The next showing is a new question.
    dialog.open();
    // Reopening starts a new question, so Escape is accepted and yields a second answer.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(outcome.answers.count(), 2);
}

void TestQuestionDialog::secondDialogClosesFirst()
{
    Dialog first(m_window.get());
    Dialog second(m_window.get());
    Outcome firstOutcome(first);
    first.open();
    QCOMPARE(QApplication::activeModalWidget(), &first);

    // Opening a second Dialog ends the open first one with code 2 and a finished signal, but
    // without an answer.
    second.open();
    QVERIFY(!first.isVisible());
    QCOMPARE(first.result(), 2);
    QCOMPARE(firstOutcome.finished.count(), 1);
    QCOMPARE(firstOutcome.answers.count(), 0);
    QVERIFY(second.isVisible());
    QCOMPARE(QApplication::activeModalWidget(), &second);

    // exec() does the same, and returns the result of its own question.
    Outcome secondOutcome(second);
    // Runs inside first.exec()'s event loop, after the reopened first dialog has closed the second
    // and become the active modal.
    QTimer::singleShot(0, &first, [&] {
        QVERIFY(!second.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), &first);
        namedButton(first, QStringLiteral("btn_no"))->click();
    });
    // exec returns the 0 from the no click on its own question, while the second dialog keeps the
    // 2 it was closed with.
    QCOMPARE(first.exec(), 0);
    QCOMPARE(second.result(), 2);
    QCOMPARE(secondOutcome.answers.count(), 0);
    QCOMPARE(firstOutcome.answers.count(), 1);
    QCOMPARE(firstOutcome.answer(), QStringLiteral("Нет"));
}

void TestQuestionDialog::openWhileVisibleOnlyRefits()
{
    Dialog dialog(m_window.get());
    Outcome outcome(dialog);
    dialog.setText(QStringLiteral("Short"));
    dialog.open();
    const QSize before = dialog.size();

    // Each of 400 x's becomes "word ", giving 2000 characters that need far more height than
    // "Short".
    dialog.setText(
        QString(400, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("word ")));
    // A second open while visible only refits the size: the question is not ended, so finished
    // stays at 0.
    dialog.open();
    QVERIFY(dialog.isVisible());
    QCOMPARE(outcome.finished.count(), 0);
    QVERIFY(dialog.height() > before.height());
}

void TestQuestionDialog::geometryOnParent_data()
{
    QTest::addColumn<int>("answerCount");
    QTest::addColumn<int>("words");
    QTest::addColumn<bool>("childParent");

    QTest::newRow("short question") << 0 << 2 << false;
    QTest::newRow("long question") << 0 << 300 << false;
    QTest::newRow("very long question") << 0 << 3000 << false;
    QTest::newRow("parent inside a window") << 3 << 20 << true;
}

void TestQuestionDialog::geometryOnParent()
{
    QFETCH(int, answerCount);
    QFETCH(int, words);
    QFETCH(bool, childParent);

    QWidget *parent = m_window.get();
    if (childParent) {
        // A child widget at (200,100), 700x600, inside the window; it is deleted with the window
        // in cleanup.
        parent = new QWidget(m_window.get());
        parent->setGeometry(200, 100, 700, 600);
        parent->show();
    }
    QStringList answers;
    for (int i = 0; i < answerCount; ++i)
        answers << QStringLiteral("Answer number %1").arg(i);

    Dialog dialog(parent);
    // words copies of "word" joined by single spaces.
    dialog.setText(QStringList(QVector<QString>(words, QStringLiteral("word")).toList()).join(' '));
    dialog.setButtons(answers);
    dialog.open();

    const QSize area = parent->size();
    // The width must stay between 45% and 90% and the height within 90% of the parent; for
    // 1000x800 that is 450 to 900 wide and at most 720 high.
    QVERIFY2(
        dialog.width() >= area.width() * 45 / 100, qPrintable(QString::number(dialog.width())));
    QVERIFY2(
        dialog.width() <= area.width() * 90 / 100, qPrintable(QString::number(dialog.width())));
    QVERIFY2(
        dialog.height() <= area.height() * 90 / 100, qPrintable(QString::number(dialog.height())));
    const QPoint parentCentre = QRect(parent->mapToGlobal(QPoint(0, 0)), area).center();
    // Centred on the parent's global rectangle, so a parent inside a window is measured by its
    // mapToGlobal origin.
    QCOMPARE(dialog.geometry().center(), parentCentre);
    // 3000 words must hit the height cap exactly (720 for 1000x800), while 2 words must settle at
    // the minimum width (450).
    if (words == 3000)
        QCOMPARE(dialog.height(), area.height() * 90 / 100);
    if (words == 2)
        QCOMPARE(dialog.width(), area.width() * 45 / 100);
}

void TestQuestionDialog::parentlessCentresOnScreen()
{
    Dialog dialog;
    Outcome outcome(dialog);
    dialog.setText(QStringLiteral("Is anybody there?"));
    dialog.open();
    QVERIFY(dialog.isVisible());
    // With no parent, the available geometry of the dialog's screen takes the parent's place for
    // centring and the 45% width.
    const QRect screen = dialog.screen()->availableGeometry();
    QCOMPARE(dialog.geometry().center(), screen.center());
    QCOMPARE(dialog.width(), screen.width() * 45 / 100);
    // Answering closes the stack-allocated dialog before it is destroyed.
    namedButton(dialog, QStringLiteral("btn_yes"))->click();
    QCOMPARE(outcome.answers.count(), 1);
}

void TestQuestionDialog::buttonsVisibility()
{
    Dialog dialog(m_window.get());
    dialog.open();
    QPushButton *yes = namedButton(dialog, QStringLiteral("btn_yes"));
    QPushButton *no = namedButton(dialog, QStringLiteral("btn_no"));
    dialog.setButtonsVisible(false);
    QVERIFY(yes->isHidden() && no->isHidden());
    dialog.setButtonsVisible(true);
    QVERIFY(yes->isVisible() && no->isVisible());

    // Multiple-choice mode hides yes and no whatever setButtonsVisible said before.
    dialog.setButtons({QStringLiteral("a"), QStringLiteral("b")}, true);
    QVERIFY(yes->isHidden() && no->isHidden());
    const int shownHeight = dialog.height();
    // Twice hidden: hidden controls must still count as the answer controls.
    dialog.setButtonsVisible(false);
    dialog.setButtonsVisible(false);
    QVERIFY(visibleAnswerTexts(dialog).isEmpty());
    QVERIFY(yes->isHidden());
    QVERIFY(dialog.height() < shownHeight);
    dialog.setButtonsVisible(true);
    // Showing again restores the answers and the reply button, but yes stays hidden because
    // multiple-choice mode is still on.
    QCOMPARE(visibleAnswerTexts(dialog), (QStringList {"a", "b", "Ответить"}));
    QVERIFY(yes->isHidden());

    // An empty list returns to yes/no and schedules the checkboxes for deletion.
    dialog.setButtons({});
    QVERIFY(yes->isVisible() && no->isVisible());
    deleteDiscardedWidgets();
    QVERIFY(dialog.findChildren<QCheckBox *>().isEmpty());
}

void TestQuestionDialog::callersWidgets()
{
    Dialog dialog(m_window.get());
    dialog.open();

    QLabel label(QStringLiteral("A picture of the visitor"));
    // addWidget reparents the label into the dialog and shows it; takeWidgets hands it back
    // unparented and hidden, so the caller still owns it.
    dialog.addWidget(&label, Qt::AlignHCenter);
    QCOMPARE(label.parentWidget(), &dialog);
    QVERIFY(label.isVisible());
    dialog.takeWidgets();
    QCOMPARE(label.parentWidget(), nullptr);
    QVERIFY(label.isHidden());

    // A caller's button may remove the caller's widgets from its own click.
    QPointer<QPushButton> own = new QPushButton(QStringLiteral("Retake"));
    QPointer<QLabel> note = new QLabel(QStringLiteral("note"));
    dialog.addWidget(own);
    dialog.addWidget(note);
    connect(own, &QPushButton::clicked, &dialog, [&dialog] { dialog.removeWidgets(); });
    QTest::mouseClick(own, Qt::LeftButton);
    QVERIFY(own.isNull() || own->isHidden());
    deleteDiscardedWidgets();
    QVERIFY(own.isNull());
    QVERIFY(note.isNull());
    QVERIFY(dialog.isVisible());
}

void TestQuestionDialog::languageChange()
{
    Dialog dialog(m_window.get());
    Outcome outcome(dialog);
    dialog.setButtons({QStringLiteral("a")}, true);
    dialog.setButtons({});
    Translator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // Delivers the LanguageChange event posted when the translator was installed, so the yes/no
    // texts are retranslated now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(namedButton(dialog, QStringLiteral("btn_yes"))->text(), QStringLiteral("Yes"));
    QCOMPARE(namedButton(dialog, QStringLiteral("btn_no"))->text(), QStringLiteral("No"));

    dialog.open();
    namedButton(dialog, QStringLiteral("btn_yes"))->click();
    // The yes answer is the text yes now shows, so it follows the translation.
    QCOMPARE(outcome.answer(), QStringLiteral("Yes"));

    // Answers and the reply button keep their texts; new ones are made in the new language.
    dialog.setButtons({QStringLiteral("a")}, true);
    QVERIFY(button(dialog, QStringLiteral("Reply")));
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QVERIFY(button(dialog, QStringLiteral("Reply")));
    // The reply button made under the translator keeps "Reply", while yes goes back to its source
    // text.
    QCOMPARE(namedButton(dialog, QStringLiteral("btn_yes"))->text(), QStringLiteral("Да"));
}

QTEST_MAIN(TestQuestionDialog)
#include "toolkitsheet.h"
#include "tst_questiondialog.moc"
#include "visiblebutton.h"

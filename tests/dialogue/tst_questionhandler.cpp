/*
 * Exercises DialogQuestionHandler on its real Dialog widget. It checks what hasAnswer carries for
 * a tapped choice, a checked set, the yes button and the close button, and that cancel sends
 * nothing. It also checks which parent the dialog gets and how the handler behaves once its dialog
 * has been deleted. The last test finds the handler inside a DialogueBench and checks that a tap
 * during an interaction becomes a module query and closes the question. Deleting a handler leaves
 * its dialog for a deferred delete, so cleanup flushes DeferredDelete events after every test.
 */
#include "dialogquestionhandler.h"
#include "dialogquestionhandler_p.h"
#include "dialoguebench.h"
#include "messagecapture.h"
#include "visiblebutton.h"
#include "warningfreetest.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

using velkaron::test::DialogueBench;

namespace {

// The handler with its dialog open to the test.
class InspectableHandler : public DialogQuestionHandler
{
public:
    using DialogQuestionHandler::DialogQuestionHandler;

    // Reads the dialog pointer from the handler's private data, so tests can find its buttons and
    // check its visibility.
    Dialog *dialog() const { return d_ptr->dialog; }
};

// Returns null when no visible button has that label, which the replacement test relies on.
QPushButton *button(const Dialog &dialog, const QString &text)
{
    return velkaron::test::visibleButton(dialog, text);
}

QCheckBox *box(const Dialog &dialog, const QString &text)
{
    // Only check boxes that are not explicitly hidden and whose text matches exactly are taken;
    // the first such box is returned, or null when there is none.
    for (QCheckBox *candidate : dialog.findChildren<QCheckBox *>()) {
        if (!candidate->isHidden() && candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

void deleteDiscarded()
{
    // Delivers every pending DeferredDelete event at once, so deleteLater deletions happen without
    // an event-loop turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

/*
 * The question handler on the toolkit's real dialog (offscreen): what a tap, the close button
 * and cancel give, where the dialog lives, and a tap taken by the dialogue module as a query.
 */
class tst_QuestionHandler : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void cleanup();

    void tapAnswersOnceAndStaysInWork();
    void cancelAnswersNothingCloseButtonRejects();
    void secondQuestionReplacesTheFirst();
    void severalAnswersJoinInDialogOrder();
    void noAnswersGiveYesAndNo();
    void dialogParent_data();
    void dialogParent();
    void dialogGoneFirst();
    void tapBecomesAQuery_data();
    void tapBecomesAQuery();
};

// Flushing before the base cleanup deletes any dialog a test left for later.
void tst_QuestionHandler::cleanup()
{
    deleteDiscarded();
    WarningFreeTest::cleanup();
}

void tst_QuestionHandler::tapAnswersOnceAndStaysInWork()
{
    QWidget window;
    InspectableHandler handler(&window);
    QSignalSpy answers(&handler, &QuestionHandler::hasAnswer);
    QVERIFY(!handler.inWork());

    handler.setQuestion(
        QStringLiteral("Как дела?"), {QStringLiteral("Хорошо"), QStringLiteral("Плохо")}, false);
    // setQuestion puts the handler in work and shows the dialog with the question as its text.
    QVERIFY(handler.inWork());
    QVERIFY(handler.dialog()->isVisible());
    QCOMPARE(handler.dialog()->text(), QStringLiteral("Как дела?"));
    QCOMPARE(handler.dialog()->textAlignment(), Qt::AlignHCenter);

    QPushButton *good = button(*handler.dialog(), QStringLiteral("Хорошо"));
    QVERIFY(good);
    good->click();
    QCOMPARE(answers.count(), 1);
    // Each answer carries a non-null uuid as its first argument and the choice's text as its
    // second.
    QVERIFY(!answers.first().value(0).toUuid().isNull());
    QCOMPARE(answers.first().value(1).toString(), QStringLiteral("Хорошо"));
    QVERIFY(handler.inWork());

    // cancel ends the work without sending a further answer.
    handler.cancel();
    QVERIFY(!handler.inWork());
    QCOMPARE(answers.count(), 1);
}

void tst_QuestionHandler::cancelAnswersNothingCloseButtonRejects()
{
    QWidget window;
    InspectableHandler handler(&window);
    QSignalSpy answers(&handler, &QuestionHandler::hasAnswer);

    // An empty choice list still opens the dialog, with its own buttons.
    handler.setQuestion(QStringLiteral("Продолжим?"), {}, false);
    handler.cancel();
    QVERIFY(!handler.dialog()->isVisible());
    QVERIFY(!handler.inWork());
    QCOMPARE(answers.count(), 0);
    // On a closed dialog it only clears the flag.
    handler.cancel();
    QCOMPARE(answers.count(), 0);

    handler.setQuestion(QStringLiteral("Продолжим?"), {}, false);
    auto *close = handler.dialog()->findChild<QPushButton *>(QStringLiteral("btn_close"));
    QVERIFY(close);
    close->click();
    QCOMPARE(answers.count(), 1);
    // The close button answers with the fixed text "question:reject" and hides the dialog.
    QCOMPARE(answers.first().value(1).toString(), QStringLiteral("question:reject"));
    QVERIFY(!handler.dialog()->isVisible());
    // Unlike cancel, closing through the button leaves the handler in work.
    QVERIFY(handler.inWork());
}

void tst_QuestionHandler::secondQuestionReplacesTheFirst()
{
    QWidget window;
    InspectableHandler handler(&window);
    QSignalSpy answers(&handler, &QuestionHandler::hasAnswer);

    handler.setQuestion(QStringLiteral("Первый?"), {QStringLiteral("Один")}, false);
    // Asking again while the first question is open reuses the dialog with the new text and
    // choices.
    handler.setQuestion(QStringLiteral("Второй?"), {QStringLiteral("Два")}, false);
    QVERIFY(handler.dialog()->isVisible());
    QCOMPARE(handler.dialog()->text(), QStringLiteral("Второй?"));
    // The first question's choice is no longer among the visible buttons.
    QVERIFY(!button(*handler.dialog(), QStringLiteral("Один")));
    button(*handler.dialog(), QStringLiteral("Два"))->click();
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.first().value(1).toString(), QStringLiteral("Два"));
}

void tst_QuestionHandler::severalAnswersJoinInDialogOrder()
{
    QWidget window;
    InspectableHandler handler(&window);
    QSignalSpy answers(&handler, &QuestionHandler::hasAnswer);

    // The final true argument gives check boxes instead of one button per choice.
    handler.setQuestion(QStringLiteral("Что вам нравится?"),
        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, true);
    box(*handler.dialog(), QStringLiteral("C"))->setChecked(true);
    box(*handler.dialog(), QStringLiteral("A"))->setChecked(true);
    // The button with this label sends the checked set as one answer.
    button(*handler.dialog(), QStringLiteral("Ответить"))->click();
    QCOMPARE(answers.count(), 1);
    // C was checked before A, yet the answer lists A first, so choices are joined with "|" in the
    // dialog's order, not the order they were checked.
    QCOMPARE(answers.first().value(1).toString(), QStringLiteral("A|C"));
}

void tst_QuestionHandler::noAnswersGiveYesAndNo()
{
    QWidget window;
    InspectableHandler handler(&window);
    QSignalSpy answers(&handler, &QuestionHandler::hasAnswer);

    handler.setQuestion(QStringLiteral("Вы здесь впервые?"), {}, false);
    // With no choices the dialog shows btn_yes, and its answer is the button's own text, whatever
    // the label is.
    auto *yes = handler.dialog()->findChild<QPushButton *>(QStringLiteral("btn_yes"));
    QVERIFY(yes && yes->isVisible());
    yes->click();
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.first().value(1).toString(), yes->text());
}

void tst_QuestionHandler::dialogParent_data()
{
    // 0 gives a widget parent, 1 a plain QObject and 2 no parent.
    QTest::addColumn<int>("parentKind");
    QTest::newRow("widget: the dialog's parent") << 0;
    QTest::newRow("other object: top-level dialog") << 1;
    QTest::newRow("none: top-level dialog") << 2;
}

void tst_QuestionHandler::dialogParent()
{
    QFETCH(int, parentKind);
    QWidget window;
    QObject owner;
    QObject *parent = parentKind == 0 ? static_cast<QObject *>(&window)
        : parentKind == 1             ? &owner
                                      : nullptr;
    // Allocated on the heap because the test deletes it before the locals go out of scope.
    auto *handler = new InspectableHandler(parent);
    QPointer<Dialog> dialog = handler->dialog();
    // Only a widget parent becomes the dialog's parent widget; a plain QObject or null leaves the
    // dialog without one.
    QCOMPARE(dialog->parentWidget(), parentKind == 0 ? &window : nullptr);
    handler->setQuestion(QStringLiteral("Где вы?"), {}, false);
    QVERIFY(dialog->isVisible());
    // The dialog is a window in all three rows, with or without a parent widget.
    QCOMPARE(dialog->isWindow(), true);

    // The dialog goes later, so that a handler may be deleted from inside its own answer.
    delete handler;
    // The QPointer still holds the dialog right after the handler is gone and is cleared only by
    // the flush.
    QVERIFY(dialog);
    deleteDiscarded();
    QVERIFY(!dialog);
}

void tst_QuestionHandler::dialogGoneFirst()
{
    // A parent widget deletes the handler and the dialog together.
    auto *window = new QWidget;
    // The window owns the handler, so deleting the window and then flushing deferred deletes must
    // end without a crash.
    new InspectableHandler(window);
    delete window;
    deleteDiscarded();

    InspectableHandler handler;
    QSignalSpy answers(&handler, &QuestionHandler::hasAnswer);
    // Deleting the dialog under a handler that lives on shows how setQuestion copes with no
    // dialog.
    delete handler.dialog();
    {
        // MessageCapture collects the messages logged within this scope: exactly one warning, and
        // the handler does not enter work.
        velkaron::test::MessageCapture messages;
        handler.setQuestion(QStringLiteral("Вы здесь?"), {}, false);
        QCOMPARE(messages.messages().size(), 1);
        QCOMPARE(messages.messages().first().type, QtWarningMsg);
    }
    QVERIFY(!handler.inWork());
    // cancel on the dialog-less handler also sends nothing.
    handler.cancel();
    QCOMPARE(answers.count(), 0);
}

void tst_QuestionHandler::tapBecomesAQuery_data()
{
    QTest::addColumn<bool>("interaction");
    QTest::newRow("in an interaction: a query, the question closed") << true;
    QTest::newRow("outside: no query, the question stays") << false;
}

void tst_QuestionHandler::tapBecomesAQuery()
{
    QFETCH(bool, interaction);
    QWidget window;
    // The bench is built on the window, which is why findChild finds the module's handler and
    // dialog below.
    DialogueBench bench(&window);
    bench.module->start();
    bench.module->setInteraction(interaction);

    auto *handler = window.findChild<DialogQuestionHandler *>();
    QVERIFY(handler);
    handler->setQuestion(QStringLiteral("Вам понравилось?"), {}, false);
    auto *dialog = window.findChild<Dialog *>();
    QVERIFY(dialog && dialog->isVisible());
    // Tapping yes while the module is or is not in an interaction.
    dialog->findChild<QPushButton *>(QStringLiteral("btn_yes"))->click();

    // Inside an interaction the yes answer reaches the module as a single query; outside it
    // reaches no query.
    QCOMPARE(bench.queries(), interaction ? QStringList {QStringLiteral("Да")} : QStringList());
    // The question is closed only when the tap became a query.
    QCOMPARE(handler->inWork(), !interaction);
}

QTEST_MAIN(tst_QuestionHandler)

#include "tst_questionhandler.moc"

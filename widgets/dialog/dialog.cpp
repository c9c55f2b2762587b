/*
 * A modal, frameless question panel showing a text and the caller's widgets, with yes/no buttons,
 * one button per answer, or answer check boxes with a reply button. Every answer is emitted as
 * signalFinished with a fresh uuid and the answer text, and then closes the dialog with its result
 * code. A question counter and an answered flag in DialogPrivate tie this together: setButtons,
 * open, exec and each finish start a new question, and only one answer is taken per question. A
 * receiver that asks the next question from inside signalFinished keeps the dialog open. Opening a
 * Dialog closes any other Dialog that is the active modal one, with result 2.
 */
#include "dialog.h"
#include "dialog_p.h"
#include "drawwidget.h"
#include "pushbutton.h"
#include "toolkitstylesheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The answer text sent when the close button or Escape dismisses the question.
const QString rejectAnswer = QStringLiteral("question:reject");
// A result code distinct from QDialog::Rejected (0) and Accepted (1), so done() reports a
// dismissal, or a takeover by another dialog, as its own result.
constexpr int closedFromOutside = 2;

// Answers longer than this are shown on two lines.
constexpr int longAnswerLength = 80;

// The text of an answer's button: a long answer breaks at its first space in the second half.
QString buttonText(const QString &answer)
{
    // For example, a 90-character answer is searched for a space from index 45 on, and that space
    // becomes a line break. Without a space there, the text stays on one line.
    QString text = answer;
    if (text.length() > longAnswerLength) {
        const int space = text.indexOf(QLatin1Char(' '), text.length() / 2, Qt::CaseSensitive);
        if (space >= 0)
            text[space] = QLatin1Char('\n');
    }
    return text;
}

// Answer controls and callers' widgets may go away from within their own signals (an answer
// button's click leads the receiver to ask the next question): they are hidden at once and
// deleted when control returns to the event loop.
void discard(QWidget *widget)
{
    widget->hide();
    widget->deleteLater();
}

} // namespace

// Empties the layout from its front. Each widget goes to takeWidget, which decides whether it is
// kept or deleted, while spacers and other widgetless items are simply deleted with their item.
template<typename TakeWidget>
void DialogPrivate::takeItems(QLayout *layout, TakeWidget takeWidget)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            takeWidget(widget);
        delete item;
    }
}

void DialogPrivate::build()
{
    Q_Q(Dialog);

    closeButton = new QPushButton(q);
    closeButton->setObjectName(QStringLiteral("btn_close"));

    textLabel = new QLabel(q);
    textLabel->setWordWrap(true);

    yesButton = new PushButton(q);
    yesButton->setObjectName(QStringLiteral("btn_yes"));
    noButton = new PushButton(q);
    noButton->setObjectName(QStringLiteral("btn_no"));
    // The yes/no texts are set here and again at each language change.
    retranslate();

    widgetsLayout = new QVBoxLayout;
    widgetsLayout->setContentsMargins(0, 0, 0, 0);
    widgetsLayout->setSpacing(20);
    answersLayout = new QVBoxLayout;

    auto *yesNoRow = new QHBoxLayout;
    yesNoRow->setContentsMargins(0, 20, 0, 0);
    yesNoRow->setSpacing(20);
    yesNoRow->addStretch();
    yesNoRow->addWidget(noButton);
    yesNoRow->addWidget(yesButton);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(30, 50, 30, 30);
    content->setSpacing(10);
    content->addWidget(textLabel);
    content->addLayout(widgetsLayout);
    content->addLayout(yesNoRow);
    content->addLayout(answersLayout);

    // The close button floats over the top right corner of the content.
    auto *grid = new QGridLayout(q);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The button and the content share cell (0,0); the alignment keeps the button at its own size
    // in the corner.
    grid->addWidget(closeButton, 0, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addLayout(content, 0, 0);

    // Yes accepts and No rejects, each sending the button's current translated text. The close
    // button sends rejectAnswer with result 2.
    QObject::connect(yesButton, &QPushButton::clicked, q,
                     [this] { answer(yesButton->text(), QDialog::Accepted); });
    QObject::connect(noButton, &QPushButton::clicked, q,
                     [this] { answer(noButton->text(), QDialog::Rejected); });
    QObject::connect(closeButton, &QPushButton::clicked, q,
                     [this] { answer(rejectAnswer, closedFromOutside); });
    // Every close, whatever its result, starts a new question, so the next showing takes an answer
    // again.
    QObject::connect(q, &QDialog::finished, q, [this] { startQuestion(); });
}

void DialogPrivate::retranslate()
{
    yesButton->setText(Dialog::tr("Да"));
    noButton->setText(Dialog::tr("Нет"));
}

void DialogPrivate::update()
{
    Q_Q(Dialog);
    // A hidden dialog is refitted in showEvent instead.
    if (q->isVisible())
        velkaron::fitAndCentrePanel(q);
}

void DialogPrivate::startQuestion()
{
    // Any answer still in flight for the old question sees the counter change and leaves the
    // dialog alone.
    ++question;
    answered = false;
}

void DialogPrivate::answer(const QString &text, int resultCode)
{
    Q_Q(Dialog);
    // Only one answer is taken per question: a second click, or Escape after a click, is dropped
    // until a new question starts.
    if (answered)
        return;
    answered = true;
    // If a receiver of signalFinished starts the next question through setButtons, open or exec,
    // the counter moves on. This answer must then not close the dialog that is now asking.
    const quint64 asked = question;
    emit q->signalFinished(QUuid::createUuid(), text);
    if (question != asked)
        return;
    // Accepted and Rejected go through accept() and reject(); closedFromOutside reaches done(2)
    // directly.
    switch (resultCode) {
    case QDialog::Accepted:
        q->accept();
        break;
    case QDialog::Rejected:
        q->reject();
        break;
    default:
        q->done(resultCode);
        break;
    }
}

Dialog::Dialog(QWidget *parent)
    : Dialog(*new DialogPrivate, parent)
{
}

Dialog::Dialog(DialogPrivate &dd, QWidget *parent)
    : QDialog(parent)
    , d_ptr(&dd)
{
    Q_D(Dialog);
    d->q_ptr = this;
    // Frameless and translucent, so the panel drawn in paintEvent is the only visible body.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_TranslucentBackground);
    velkaron::applyToolkitStyleSheet(this);
    d->build();
    setFocus(Qt::OtherFocusReason);
}

Dialog::~Dialog() = default;

QString Dialog::text() const
{
    return d_func()->textLabel->text();
}

void Dialog::setText(const QString &text)
{
    Q_D(Dialog);
    d->textLabel->setText(text);
    // The label is resized before the refit, so the panel's size counts the new text.
    d->textLabel->adjustSize();
    d->update();
}

Qt::Alignment Dialog::textAlignment() const
{
    return d_func()->textLabel->alignment();
}

void Dialog::setTextAlignment(const Qt::Alignment &alignment)
{
    d_func()->textLabel->setAlignment(alignment);
}

void Dialog::setButtons(const QStringList &answers, const bool &multi)
{
    Q_D(Dialog);
    // Started first, so an answer whose signal led here will not close the dialog.
    d->startQuestion();
    // Old answer controls, possibly including the one being clicked, are hidden now and deleted
    // later.
    DialogPrivate::takeItems(d->answersLayout, discard);

    // An empty list means the yes/no pair is shown; any answers hide it.
    const bool yesNo = answers.isEmpty();
    d->yesButton->setVisible(yesNo);
    d->noButton->setVisible(yesNo);

    // The new controls are shown at once, so that the refit below already counts them when
    // the next question arrives in a dialog that is open.
    for (const QString &answer : answers) {
        if (multi) {
            auto *box = new QCheckBox(answer, this);
            box->setObjectName(QStringLiteral("dialog"));
            d->answersLayout->addWidget(box);
            box->show();
        } else {
            auto *button = new QPushButton(buttonText(answer), this);
            d->answersLayout->addWidget(button);
            button->show();
            // Each button captures its own answer text, not its shown text, which may have had a
            // line break put in.
            connect(button, &QPushButton::clicked, this,
                    [d, answer] { d->answer(answer, QDialog::Accepted); });
        }
    }

    if (multi && !yesNo) {
        d->answersLayout->addSpacing(10);
        auto *reply = new QPushButton(tr("Ответить"), this);
        d->answersLayout->addWidget(reply);
        reply->show();
        // Ticking "A" and "C" sends "A|C", and ticking nothing sends an empty string. All answer
        // items, the reply button included, are removed before the answer goes out.
        connect(reply, &QPushButton::clicked, this, [d] {
            QStringList ticked;
            DialogPrivate::takeItems(d->answersLayout, [&ticked](QWidget *widget) {
                const auto *box = qobject_cast<QCheckBox *>(widget);
                if (box && box->isChecked())
                    ticked << box->text();
                discard(widget);
            });
            d->answer(ticked.join(QLatin1Char('|')), QDialog::Accepted);
        });
    }
    d->update();
}

void Dialog::setButtonsVisible(const bool &visible)
{
    Q_D(Dialog);
    // Without answer controls, the yes/no pair is toggled. Otherwise each answer widget is
    // toggled, and the bottom margin of 20 goes with them.
    if (d->answersLayout->count() == 0) {
        d->yesButton->setVisible(visible);
        d->noButton->setVisible(visible);
    } else {
        for (int i = 0; i < d->answersLayout->count(); ++i) {
            if (QWidget *widget = d->answersLayout->itemAt(i)->widget())
                widget->setVisible(visible);
        }
        d->answersLayout->setContentsMargins(0, 0, 0, visible ? 20 : 0);
    }
    d->update();
}

void Dialog::addWidget(QWidget *widget, const Qt::Alignment &alignment)
{
    Q_D(Dialog);
    // A stretch of 1 lets caller widgets take the spare height.
    d->widgetsLayout->addWidget(widget, 1, alignment);
    // Reparenting makes the dialog own the widget until takeWidgets or removeWidgets.
    if (widget->parentWidget() != this)
        widget->setParent(this);
    widget->show();
    d->update();
}

void Dialog::takeWidgets()
{
    Q_D(Dialog);
    DialogPrivate::takeItems(d->widgetsLayout, [](QWidget *widget) {
        // Ownership returns to the caller, so these widgets survive the dialog's deletion.
        widget->setParent(nullptr);
        widget->hide();
    });
    d->update();
}

void Dialog::removeWidgets()
{
    Q_D(Dialog);
    // Unlike takeWidgets, this deletes the caller's widgets.
    DialogPrivate::takeItems(d->widgetsLayout, discard);
    d->update();
}

int Dialog::exec()
{
    Q_D(Dialog);
    // Only one Dialog is modal at a time: another that is active gets result 2 before this one
    // starts its loop.
    if (auto *modal = qobject_cast<Dialog *>(QApplication::activeModalWidget()))
        modal->done(closedFromOutside);
    d->startQuestion();
    return QDialog::exec();
}

void Dialog::open()
{
    Q_D(Dialog);
    d->startQuestion();
    // When already shown, the dialog is refitted for the new question and the takeover is skipped,
    // since the active modal widget may be this dialog itself.
    if (isVisible()) {
        d->update();
        QDialog::open();
        return;
    }
    if (auto *modal = qobject_cast<Dialog *>(QApplication::activeModalWidget()))
        modal->done(closedFromOutside);
    QDialog::open();
}

void Dialog::paintEvent(QPaintEvent *event)
{
    velkaron::paintToolkitPanel(this);
    QDialog::paintEvent(event);
}

void Dialog::showEvent(QShowEvent *event)
{
    Q_D(Dialog);
    // Takes the parent's locale on each show.
    if (const QWidget *parent = parentWidget())
        setLocale(parent->locale());

    // For example, an area of 1920×1080 gives a minimum width of 864 and a maximum size of
    // 1728×972.
    const QSize area = velkaron::panelPlacementArea(this).size();
    setMinimumWidth(area.width() * 45 / 100);
    setMaximumSize(area.width() * 90 / 100, area.height() * 90 / 100);

    d->update();
    d->textLabel->updateGeometry();
    // The close button was created before the content widgets, so it is lifted above them to stay
    // clickable in the shared cell.
    d->closeButton->raise();
    QDialog::showEvent(event);
}

void Dialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        d_func()->retranslate();
    QDialog::changeEvent(event);
}

void Dialog::keyPressEvent(QKeyEvent *event)
{
    // Escape dismisses the question like the close button, so that its asker hears of it.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        d_func()->answer(rejectAnswer, closedFromOutside);
        return;
    }
    QDialog::keyPressEvent(event);
}

/*
 * Shows questions on a Dialog the handler creates itself. The constructor forwards the dialog's
 * signalFinished to hasAnswer through finished. setQuestion fills and opens the dialog, and cancel
 * closes it. in_work is set by setQuestion and cleared only by cancel. The QPointer lets each
 * method notice when the dialog is already gone.
 */
#include "dialogquestionhandler.h"
#include "dialogquestionhandler_p.h"

#include <qtvelkaron/escapedforlog.h>

#include <QDebug>

DialogQuestionHandler::DialogQuestionHandler(QObject *parent)
    : DialogQuestionHandler(*new DialogQuestionHandlerPrivate, parent)
{ }

DialogQuestionHandler::DialogQuestionHandler(DialogQuestionHandlerPrivate &dd, QObject *parent)
    : QuestionHandler(parent)
    , d_ptr(&dd)
{
    Q_D(DialogQuestionHandler);
    d->q_ptr = this;
    // The cast is sound because isWidgetType was checked; any other parent leaves the dialog
    // top-level.
    QWidget *widgetParent
        = parent && parent->isWidgetType() ? static_cast<QWidget *>(parent) : nullptr;
    d->dialog = new Dialog(widgetParent);
    d->dialog->setTextAlignment(Qt::AlignHCenter);
    // The handler is the context object, so this connection ends when the handler is destroyed.
    connect(d->dialog.data(), &Dialog::signalFinished, this, &DialogQuestionHandler::finished);
}

DialogQuestionHandler::~DialogQuestionHandler()
{
    Q_D(DialogQuestionHandler);
    if (d->dialog)
        d->dialog->deleteLater();
}

void DialogQuestionHandler::setQuestion(const QString &text, const QStringList &answers, bool few)
{
    Q_D(DialogQuestionHandler);
    // A refused question leaves in_work as it was.
    if (!d->dialog) {
        qWarning().noquote()
            << "DialogQuestionHandler: the question dialog is gone, question not asked:"
            << velkaron::debugFormForLog(text);
        return;
    }
    d->in_work = true;
    d->dialog->setText(text);
    d->dialog->setButtons(answers, few);
    d->dialog->open();
}

void DialogQuestionHandler::cancel()
{
    Q_D(DialogQuestionHandler);
    // Cleared even when the dialog is gone, so the handler always leaves the in-work state.
    d->in_work = false;
    if (d->dialog)
        d->dialog->done(2);
}

bool DialogQuestionHandler::inWork()
{
    Q_D(DialogQuestionHandler);
    return d->in_work;
}

void DialogQuestionHandler::finished(QUuid id, QString text)
{
    // in_work stays set; the dialogue module ends it through cancel.
    emit hasAnswer(id, text);
}

#pragma once

#include "dialogmodule_export.h"
#include "questionhandler.h"

#include <memory>

class DialogQuestionHandlerPrivate;

/*
 * Asks on the toolkit's question dialog. The dialog belongs to the handler; it gets the
 * handler's parent as its parent only when that is a widget, and is a top-level window
 * otherwise. Answers are the pressed button's text, the ticked answers joined with "|", or
 * "question:reject" for the dialog's close button; each comes with a fresh id.
 *
 * When the dialog is gone before the handler (a widget parent deleted it), questions are
 * refused with a warning and nothing else touches it.
 */
class DIALOGMODULE_EXPORT DialogQuestionHandler : public QuestionHandler
{
    Q_OBJECT

public:
    explicit DialogQuestionHandler(QObject *parent = nullptr);
    // The dialog goes with deleteLater, so that a handler may be deleted from the dialog's
    // own signal.
    ~DialogQuestionHandler() override;

    void setQuestion(const QString &text, const QStringList &answers, bool few) override;
    void cancel() override;
    bool inWork() override;

protected:
    DialogQuestionHandler(DialogQuestionHandlerPrivate &dd, QObject *parent);

    std::unique_ptr<DialogQuestionHandlerPrivate> d_ptr;

private slots:
    void finished(QUuid id, QString text);

private:
    Q_DECLARE_PRIVATE(DialogQuestionHandler)
};

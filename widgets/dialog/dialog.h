#pragma once

#include "velkaronwidgets_export.h"

#include <QDialog>
#include <QUuid>

#include <memory>

class DialogPrivate;

/*
 * The robot's on-screen question: a floating white card with the question text, a close
 * button and one set of answer controls: the yes and no buttons, one button per offered
 * answer, or one check box per answer with a reply button. Callers may add widgets of their
 * own above the controls.
 *
 * Every question ends with exactly one signalFinished, emitted before the dialog closes:
 * the chosen answer (result 1), "Нет" (result 0), or "question:reject" for the close button
 * and the Escape key (result 2). A receiver may ask the next question from its slot (new
 * text, new buttons, open()); the dialog then stays open with it. Closing the dialog from
 * outside with done(2), as opening another Dialog does, emits nothing.
 */
class VELKARONWIDGETS_EXPORT Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget *parent = nullptr);
    ~Dialog() override;

    QString text() const;
    void setText(const QString &text);

    Qt::Alignment textAlignment() const;
    void setTextAlignment(const Qt::Alignment &alignment);

    // Replaces the answer controls of the previous question. No answers: the yes and no
    // buttons. Otherwise one button per answer, or with `multi` one check box per answer and
    // a reply button whose answer is the ticked texts joined with "|". Answers come back as
    // given; long ones are only broken into two lines on their buttons.
    void setButtons(const QStringList &answers, const bool &multi = false);

    // Shows or hides the answer controls (the yes and no buttons when there are none).
    void setButtonsVisible(const bool &visible);

    // Adds a widget of the caller's above the answer controls; the dialog becomes its parent.
    void addWidget(QWidget *widget, const Qt::Alignment &alignment = Qt::Alignment());
    // Gives the added widgets back: hidden and without a parent, for the caller to keep.
    void takeWidgets();
    // Removes the added widgets and deletes them (when control returns to the event loop).
    void removeWidgets();

public slots:
    // Both first close another question dialog that is modal at the moment (done(2)).
    int exec() override;
    void open() override;

signals:
    // `id` is new at every emission.
    void signalFinished(const QUuid &id, const QString &answer);

protected:
    Dialog(DialogPrivate &dd, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    std::unique_ptr<DialogPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(Dialog)
};

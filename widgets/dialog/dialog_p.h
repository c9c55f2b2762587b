#pragma once

// Private implementation of Dialog; not part of the library's API.

#include "dialog.h"

class PushButton;
class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;

class DialogPrivate
{
public:
    virtual ~DialogPrivate() = default;

    QPushButton *closeButton = nullptr;
    QLabel *textLabel = nullptr;
    PushButton *yesButton = nullptr;
    PushButton *noButton = nullptr;
    QVBoxLayout *widgetsLayout = nullptr;
    QVBoxLayout *answersLayout = nullptr;
    Dialog *q_ptr = nullptr;

    // Counts questions: a new one starts with setButtons, open or exec, and whenever the
    // dialog finishes. An answer closes the dialog only if no new question began while its
    // signal was being handled.
    quint64 question = 0;
    bool answered = false;

    void build();
    void retranslate();

    // Refits the dialog to its contents and centres it; only while it is visible.
    void update();

    void startQuestion();
    // Emits the answer once per question, then closes with the result code (1 accept,
    // 0 reject, otherwise done(code)) unless the receiver began a new question meanwhile.
    void answer(const QString &text, int resultCode);

    // Takes every item out of the layout; their widgets are handed to `takeWidget`.
    template<typename TakeWidget>
    static void takeItems(QLayout *layout, TakeWidget takeWidget);

    Q_DECLARE_PUBLIC(Dialog)
};

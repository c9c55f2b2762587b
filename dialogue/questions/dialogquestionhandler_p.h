#pragma once

// Private implementation of DialogQuestionHandler; not part of the library's API.

#include "dialogquestionhandler.h"
#include <qtvelkaronwidgets/dialog.h>

#include <QPointer>

class DialogQuestionHandlerPrivate
{
public:
    virtual ~DialogQuestionHandlerPrivate() = default;

    bool in_work = false;
    // Owned by the handler, but a widget parent may delete it first.
    QPointer<Dialog> dialog;
    DialogQuestionHandler *q_ptr = nullptr;

    Q_DECLARE_PUBLIC(DialogQuestionHandler)
};

#pragma once

// Private implementation of ToolButton; not part of the library's API.

#include "texticonbuttonstate.h"
#include "toolbutton.h"

class ToolButtonPrivate : public TextIconButtonState
{
public:
    ToolButton *q_ptr = nullptr;

    Q_DECLARE_PUBLIC(ToolButton)
};

#pragma once

// Private implementation of PushButton; not part of the library's API.

#include "pushbutton.h"
#include "texticonbuttonstate.h"

class PushButtonPrivate : public TextIconButtonState
{
public:
    PushButton *q_ptr = nullptr;

    Q_DECLARE_PUBLIC(PushButton)
};

#pragma once

// Private implementation of ComboBox; not part of the library's API.

#include "combobox.h"

class ComboBoxPrivate
{
public:
    virtual ~ComboBoxPrivate() = default;

    Qt::TextElideMode elideMode = Qt::ElideNone;
    ComboBox *q_ptr = nullptr;

    Q_DECLARE_PUBLIC(ComboBox)
};

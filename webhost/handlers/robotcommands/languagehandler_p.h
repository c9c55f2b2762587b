#pragma once

// Not part of the library's interface: the private part of LanguageHandler.

#include "languagehandler.h"
#include <qtappframe/plugininterface.h>

#include <QPointer>

namespace kandril {

class LanguageHandlerPrivate
{
    Q_DECLARE_PUBLIC(LanguageHandler)

public:
    virtual ~LanguageHandlerPrivate() = default;

    QPointer<PluginInterface> plugin;

    LanguageHandler *q_ptr = nullptr;
};

} // namespace kandril

#pragma once

// Not part of the library's interface: the private part of SIPControlHandler.

#include "sipcontrolhandler.h"
#include <qtappframe/plugininterface.h>

#include <QPointer>
#include <QStringList>
#include <QVariantMap>

namespace kandril {

class SIPControlHandlerPrivate
{
    Q_DECLARE_PUBLIC(SIPControlHandler)

public:
    virtual ~SIPControlHandlerPrivate() = default;

    // Whether the message holds the command and none of its console parameters (attribute
    // names) holds a control character; a refusal is logged.
    static bool accepts(const QVariantMap &attributes, const char *command,
        const QStringList &consoleParameters = {});
    // The page's sound file as an absolute path in the robot's home, a relative name taken in
    // the music folder's "sip" folder as the console client takes it; empty when the home-file
    // guard refuses it (logged).
    static QString soundFile(const QString &name, const char *command);

    QPointer<PluginInterface> plugin;

    SIPControlHandler *q_ptr = nullptr;
};

} // namespace kandril

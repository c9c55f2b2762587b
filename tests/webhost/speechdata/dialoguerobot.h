#pragma once

// The robot behind a page's dialogue and data requests, for the topic handlers' tests: the
// stand-in dialogue host with the real dialogue module and the running application's plugin,
// both asking it (they share its speech service, answer base, macros replacer and users
// database), the replica context, and a broker that records the page-bound replies.

#include "applicationmanager.h"
#include "plugininterface.h"
#include "recordingbroker.h"
#include "repliccontext.h"
#include "standindialoguehost.h"
#include "velkarondialogmodule.h"

#include <QSharedPointer>

#include <memory>

namespace velkaron::test {

class DialogueRobot
{
public:
    DialogueRobot()
    {
        host.installServices(*manager);
        plugin.init(QStringLiteral("sample"), manager);
        host.attachPlugin(&plugin);
        host.attach(&module);
        module.start();
        module.setInteraction(true);
    }

    // The module's end, as the host deletes it; `module` is not used afterwards.
    void endModule() { ownModule.reset(); }

    StandinDialogueHost host;
    QSharedPointer<ApplicationManager> manager = QSharedPointer<ApplicationManager>::create();
    PluginInterface plugin;
    std::unique_ptr<VelkaronDialogModule> ownModule = std::make_unique<VelkaronDialogModule>();
    VelkaronDialogModule &module = *ownModule;
    kandril::ReplicContext context {&plugin};
    RecordingBroker broker;
};

} // namespace velkaron::test

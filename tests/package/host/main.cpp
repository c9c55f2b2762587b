// A host program whose own headers share names with the libraries' headers. Both ways of
// including the libraries' headers work: qualified, and by bare name as older hosts do.

#include "action.h"
#include "application.h"
#include "device.h"
#include "dialog.h"
#include "id.h"
#include "label.h"
#include "logger.h"

#include <plugininterface.h>
#include <qtappframe/iapplicationmanager.h>
#include <qtvelkaronwidgets/preview.h>

#include <cstdio>

int main()
{
    const HostDevice device;
    const HostAction action;
    const HostApplication application;
    const HostDialog dialog;
    const HostId id;
    const HostLabel label;
    const HostLogger logger;
    std::printf("host device: %s %d\n", device.kind,
        int(Device::PhotoPrinter) + action.value + application.value + dialog.value + id.value
            + label.value + logger.value);
    std::printf("libraries: %s, %s\n", PluginInterface::staticMetaObject.className(),
        Preview::staticMetaObject.className());
    return 0;
}

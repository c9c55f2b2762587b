// The default handler set of the host widget.

#include "kandril.h"
#include "kandril_p.h"

#include "kandrildebug.h"
#include "kandrilmessagehandler.h"
#include "kandrilquestionhandler.h"
#include <qtvelkarondialogmodule/velkarondialogmodule.h>

namespace kandril {

void Kandril::defaultHandlers(PluginInterface *plugin, VelkaronDialogModule *dialogModule)
{
    Q_D(Kandril);
    if (!plugin || !dialogModule) {
        qCWarning(kandril_debug) << "defaultHandlers needs a plugin and a dialogue module;"
                                 << "the handler set stays as it was";
        return;
    }
    if (!d->context)
        d->context = std::make_unique<ReplicContext>(plugin);
    else if (!d->context->plugin())
        d->context->setPlugin(plugin);

    // During a dispatch the broker deletes the cleared handlers once it has ended.
    d->brocker->clear();
    d->context->clear();
    // The one this replaces stays, without answers or connections, until the widget goes.
    dialogModule->setQuestionHandler(new KandrilQuestionHandler(d->brocker.get(), this));
    d->createTopicHandlers(plugin, dialogModule);
    new KandrilMessageHandler(d->proxy);
}

void Kandril::setStatisticPeriodicity(const QString &periodicity)
{
    Q_D(Kandril);
    d->statisticPeriodicity = periodicity;
}

} // namespace kandril

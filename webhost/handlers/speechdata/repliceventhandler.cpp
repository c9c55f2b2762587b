#include "repliceventhandler.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "pageactions.h"
#include "pageforms.h"
#include "pagevalues.h"
#include "replicaselection.h"
#include "repliccontext.h"
#include <qtappframe/plugininterface.h>
#include <qtvelkaron/escapedforlog.h>
#include <qtvelkarondialogmodule/velkarondialogmodule.h>

namespace kandril {

ReplicEventHandler::ReplicEventHandler(
    ReplicContext *context, PluginInterface *plugin, VelkaronDialogModule *dialogModule)
    : m_dialogModule(dialogModule)
    , m_plugin(plugin)
    , m_context(context)
{ }

ReplicEventHandler::~ReplicEventHandler() = default;

QString ReplicEventHandler::topic() const
{
    return constants::SAY;
}

void ReplicEventHandler::handle(Message message)
{
    qCDebug(kandril_debug).noquote() << handlerLogLine("ReplicEventHandler", message);
    const QVariantMap attributes = message.attributes();
    const bool terminate = attributes.value(QStringLiteral("terminate"), true).toBool();

    // The macros are set also without a text: they may be meant for the step's replica.
    const QVariantMap macros = attributes.value(QStringLiteral("macroses")).toMap();
    for (auto macro = macros.constBegin(); macro != macros.constEnd(); ++macro)
        m_context->putMacrosValue(macro.key(), macro->toString());
    const QString text = attributes.value(QStringLiteral("text")).toString();
    if (!text.isEmpty())
        emit m_plugin->signalTTSStart(
            text, terminate, true, ID(0, QUuid()), Replica::DefaultType, false);

    const auto step = attributes.constFind(QStringLiteral("step"));
    if (step != attributes.constEnd()) {
        const QString name = step->toString();
        const ReplicaSelection selection = ReplicaSelection::read(attributes);
        const ReplicaPtr replica = m_context->getAppReplic(
            name, selection.category, selection.useGeneral, selection.useBiometry, selection.face);
        if (replica) {
            m_dialogModule->processReplica(replica, terminate);
            emit m_plugin->signalAnswersAnchor(replica->anchor());
        } else {
            qCDebug(kandril_debug).noquote()
                << "Replic" << velkaron::debugFormForLog(name) << "is empty";
        }
    }

    const auto given = attributes.constFind(QStringLiteral("replica"));
    if (given != attributes.constEnd()) {
        const QJsonObject form = jsonObject(*given);
        qDebug().noquote() << "attributes[\"replica\"]" << velkaron::debugFormForLog(*given);
        qDebug().noquote() << "replic_map" << velkaron::debugFormForLog(form);
        const ReplicaPtr replica = pageforms::replicaFrom(form);
        dropRefusedPageActions(*replica);
        m_dialogModule->processReplica(replica, terminate);
        emit m_plugin->signalAnswersAnchor(replica->anchor());
    }

    const auto answer = attributes.constFind(QStringLiteral("answer"));
    if (answer != attributes.constEnd()) {
        const QJsonObject form = jsonObject(*answer);
        qDebug().noquote() << "answer_map" << velkaron::debugFormForLog(form);
        const AnswerPtr result = pageforms::answerFrom(form);
        if (const ReplicaPtr replica = result->replica())
            dropRefusedPageActions(*replica);
        m_dialogModule->setAnswerResult(result, true);
    }
}

} // namespace kandril

#pragma once

// The robot as the stand-in host builds it, for the web-application host's tests: an
// application manager with the stand-in macros replacer, a plugin initialised with it whose
// replica requests a stand-in answer base answers, and a real dialogue module on the robot's
// side of the dialogue stand-ins.

#include "applicationmanager.h"
#include "plugininterface.h"
#include "standinanswerbase.h"
#include "standindialoguehost.h"
#include "standinmacrosreplacer.h"
#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include <QSharedPointer>

#include <memory>

namespace velkaron::test {

// The running application's plugin, initialised with a manager of its own.
class PluginBench
{
public:
    explicit PluginBench(bool withReplacer = true)
        : manager(QSharedPointer<ApplicationManager>::create())
        , plugin(std::make_unique<PluginInterface>())
    {
        if (withReplacer)
            manager->installMacrosReplacer(macros);
        plugin->init(QStringLiteral("sample"), manager);
        QObject::connect(plugin.get(), &PluginInterface::signalGetReplica, &answers,
            &StandinAnswerBase::replica, Qt::DirectConnection);
        QObject::connect(plugin.get(), &PluginInterface::signalGetAppReplica, &answers,
            &StandinAnswerBase::appReplica, Qt::DirectConnection);
    }

    // What the replacer was asked, in order: "putMacrosValue k v", "removeMacrosValue k".
    QStringList replacerCalls() const
    {
        QStringList calls;
        for (const StandinCalls::Call &call : macros->calls().all()) {
            QStringList words {call.operation};
            for (const QVariant &argument : call.arguments)
                words << argument.toString();
            calls << words.join(QLatin1Char(' '));
        }
        return calls;
    }

    QSharedPointer<StandinMacrosReplacer> macros = QSharedPointer<StandinMacrosReplacer>::create();
    StandinAnswerBase answers;
    QSharedPointer<ApplicationManager> manager;
    std::unique_ptr<PluginInterface> plugin;
};

// The dialogue module with its private state open to the test.
class InspectableModule : public VelkaronDialogModule
{
public:
    using VelkaronDialogModule::VelkaronDialogModule;

    VelkaronDialogModulePrivate &state() { return *d_ptr; }
    QuestionHandler *questionHandler() { return state().question_handler; }
};

// The dialogue module started in an interaction, on the robot's side of the stand-ins: a
// final result (a page answer too) becomes a query at once, which the answer base never
// answers.
class ModuleBench
{
public:
    explicit ModuleBench(QObject *parent = nullptr)
        : module(std::make_unique<InspectableModule>(parent))
    {
        host.answers().setTiming(StandinAnswerBase::Timing::Never);
        host.attach(module.get());
        module->start();
        module->setInteraction(true);
    }

    QStringList queries() const
    {
        QStringList texts;
        for (const QVariantList &arguments :
            host.emissions().every(QStringLiteral("signalAnswersQuery")))
            texts << arguments.value(0).value<Question>().question();
        return texts;
    }

    StandinDialogueHost host;
    std::unique_ptr<InspectableModule> module;
};

} // namespace velkaron::test

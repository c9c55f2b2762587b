/*
 * Sets up a DialogueBench, which attaches a VelkaronDialogModule subclass to a StandinDialogueHost
 * with the answer wait and the interrupt wait set to shortWaitSeconds. It also has helpers that
 * feed speech into the module and read back what the host recorded. InspectableModule re-exports
 * protected members and the private state, so tests can call and inspect them directly. A test
 * builds the bench and drives the module through say or the re-exported calls. It then reads
 * queries, spoken, speechRequests, count or requests, each of which reads the host's recorded
 * emissions.
 */
#pragma once

// The dialogue module under test on the stand-in host, with the answer wait and the interrupt
// wait shortened (a test that needs the defaults removes the settings).

#include "../appframe/testapplications.h"
#include "applicationmanager.h"
#include "standindialoguehost.h"
#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include <QTimer>
#include <QtTest>

#include <memory>

namespace velkaron::test {

// Written as both wait settings, in seconds.
constexpr double shortWaitSeconds = 0.05;

// The module with its private state open to the test.
class InspectableModule : public VelkaronDialogModule
{
public:
    using VelkaronDialogModule::checkAction;
    using VelkaronDialogModule::getNames;
    using VelkaronDialogModule::processActions;
    using VelkaronDialogModule::startActionMicMute;
    using VelkaronDialogModule::startActionPlayAudio;
    using VelkaronDialogModule::startActionScript;
    using VelkaronDialogModule::VelkaronDialogModule;

    // Dereferences d_ptr without a check; the reference is valid only while the module exists.
    VelkaronDialogModulePrivate &state() { return *d_ptr; }
};

class DialogueBench
{
public:
    explicit DialogueBench(QObject *parent = nullptr)
        : module(std::make_unique<InspectableModule>(parent))
    {
        host.setSetting(QStringLiteral("/dialog/asrTimeoutFinal"), shortWaitSeconds);
        host.setSetting(QStringLiteral("/dialog/timeoutAsrInterruptVariant"), shortWaitSeconds);
        // The settings are written before attach, so they are present from the moment the module
        // is attached.
        host.attach(module.get());
    }

    VelkaronDialogModulePrivate &state() const { return module->state(); }
    QTimer *timer(const char *name) const
    {
        // Finds a timer among the module's children by object name and returns null when none has
        // that name.
        return module->findChild<QTimer *>(QLatin1String(name));
    }

    // A partial result, then the final one of the same utterance.
    QUuid say(const QString &text)
    {
        // One new uuid ties the partial variant and the final result to the same utterance; it is
        // returned so the test can refer to that utterance.
        const QUuid utterance = QUuid::createUuid();
        module->setVariant(utterance, text, false, 0.0);
        module->slotASRResult(utterance, text);
        return utterance;
    }

    QStringList queries() const
    {
        QStringList texts;
        for (const QVariantList &arguments :
            host.emissions().every(QStringLiteral("signalAnswersQuery")))
            texts << arguments.value(0).value<Question>().question();
        return texts;
    }

    // The arguments of every speech request: text, terminate, publish, id, type, ignore_saving.
    QList<QVariantList> speechRequests() const
    {
        return host.emissions().every(QStringLiteral("signalTTSStart"));
    }

    QStringList spoken() const
    {
        QStringList texts;
        for (const QVariantList &arguments : speechRequests())
            texts << arguments.value(0).toString();
        return texts;
    }

    int count(const char *signal) const { return host.emissions().count(QLatin1String(signal)); }

    // The emissions of these signals in order, each as "name(arguments)": numbers, texts,
    // lists joined by "|", identities by number, actions by their text.
    QStringList requests(const QStringList &signalNames) const
    {
        QStringList result;
        // Walks the emissions in recorded order and keeps only the named signals; for example,
        // signalTTSStart carrying hello and true becomes signalTTSStart(hello, true).
        for (const StandinCalls::Call &call : host.emissions().all()) {
            if (!signalNames.contains(call.operation))
                continue;
            QStringList arguments;
            for (const QVariant &argument : call.arguments)
                arguments << text(argument);
            result << call.operation + QLatin1Char('(') + arguments.join(QStringLiteral(", "))
                    + QLatin1Char(')');
        }
        return result;
    }

    static QString text(const QVariant &value)
    {
        // The specific types are checked before canConvert<QString> so that they print as numbers
        // or raw text; an argument that converts to nothing prints its type name instead.
        if (value.userType() == qMetaTypeId<ID>())
            return QString::number(value.value<ID>().id());
        if (value.userType() == qMetaTypeId<CaseType>())
            return QString::number(int(value.value<CaseType>()));
        if (value.userType() == qMetaTypeId<Animation>())
            return QString::number(int(value.value<Animation>()));
        if (value.userType() == qMetaTypeId<Action>())
            return value.value<Action>().raw();
        if (value.userType() == QMetaType::QStringList)
            return value.toStringList().join(QLatin1Char('|'));
        if (value.userType() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        if (value.canConvert<QString>())
            return value.toString();
        return QString::fromLatin1(value.typeName());
    }

    static AnswerPtr answer(const QString &text, int source, const QString &question = {})
    {
        // Builds an AnswerPtr whose replica holds only text; source is cast to Answer::Source
        // without a range check.
        const AnswerPtr result = AnswerPtr::create();
        Replica replica;
        replica.setText(text);
        result->setReplica(replica);
        result->setSource(Answer::Source(source));
        result->setQuestion(question);
        return result;
    }

    static ReplicaPtr replica(const QString &text, const QString &actions = QString())
    {
        const ReplicaPtr result = ReplicaPtr::create();
        result->setText(text);
        // An empty action text is never passed to setActions, so the replica keeps its default
        // empty list.
        if (!actions.isEmpty())
            result->setActions(actions);
        return result;
    }

    // An application manager with these applications installed.
    static QSharedPointer<ApplicationManager> applications(const QStringList &systemNames)
    {
        auto manager = QSharedPointer<ApplicationManager>::create();
        // Each name goes through installedApplication and is appended in the given order.
        for (const QString &name : systemNames)
            manager->appendApplication(installedApplication(name));
        return manager;
    }

    // host is declared before module, so it is built first and destroyed after the module.
    StandinDialogueHost host;
    std::unique_ptr<InspectableModule> module;
};

} // namespace velkaron::test

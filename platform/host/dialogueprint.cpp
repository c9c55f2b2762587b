#include "dialogueprint.h"

#include "applicationconfigmodel.h"
#include "dialog.h"
#include "plugininterface.h"
#include "standindialoguehost.h"
#include "velkarondialogmodule.h"

#include <QMetaMethod>
#include <QPushButton>
#include <QSet>

namespace host {

namespace {

// The specific types are checked first, and QString before the generic canConvert, so strings come
// out quoted and bools as words. A value that converts to no string is shown by its type name. For
// example, true gives true, "hi" gives "hi" in quotes, and a list of two users gives ["A", "B"].
QString describe(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<Led>()) {
        const Led led = value.value<Led>();
        return QStringLiteral("led type %1, time %2, rgb %3 %4 %5")
            .arg(int(led.type()))
            .arg(led.time())
            .arg(led.r())
            .arg(led.g())
            .arg(led.b());
    }
    if (value.userType() == qMetaTypeId<ID>()) {
        const ID id = value.value<ID>();
        return QStringLiteral("%1 %2").arg(id.id()).arg(id.uuid().toString());
    }
    if (value.userType() == QMetaType::QString)
        return quoted(value.toString());
    if (value.userType() == qMetaTypeId<Animation>())
        return QString::number(int(value.value<Animation>()));
    if (value.userType() == qMetaTypeId<Action>())
        return quoted(value.value<Action>().raw());
    if (value.userType() == qMetaTypeId<UserData>())
        return quoted(value.value<UserData>().name());
    if (value.userType() == qMetaTypeId<QVector<UserData>>()) {
        QStringList names;
        for (const UserData &person : value.value<QVector<UserData>>())
            names << quoted(person.name());
        return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.userType() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.typeName());
}

} // namespace

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString describe(const QString &signal, const QVariantList &arguments)
{
    // QVariantList::value returns an empty QVariant past the end, so a call recorded without
    // arguments still prints, with an empty question or text. Any other signal prints as its name
    // with each argument described, as in signalX("a", 3).
    if (signal == QLatin1String("signalAnswersQuery"))
        return QStringLiteral("query: ") + quoted(arguments.value(0).value<Question>().question());
    if (signal == QLatin1String("signalTTSStart"))
        return QStringLiteral("speech: ") + quoted(arguments.value(0).toString());
    QStringList texts;
    for (const QVariant &argument : arguments)
        texts << describe(argument);
    return QStringLiteral("%1(%2)").arg(signal, texts.join(QStringLiteral(", ")));
}

namespace {

// Prints each call of a signal of the class, as it is recorded, one a line after the prefix.
void printSignals(StandinCalls &calls, const QMetaObject &sender, QSet<QString> skipped,
    const QString &prefix, QTextStream &out)
{
    // Starting at methodOffset covers only the signals the class itself declares, not those of its
    // base classes.
    for (int index = sender.methodOffset(); index < sender.methodCount(); ++index) {
        const QMetaMethod method = sender.method(index);
        const QString name = QString::fromLatin1(method.name());
        // skipped is a copy taken per call. Overloads share a name but appear as separate methods,
        // so adding the name after the first one registers a single reaction per name rather than
        // one per overload.
        if (method.methodType() != QMetaMethod::Signal || skipped.contains(name))
            continue;
        skipped.insert(name);
        // The lambda keeps the stream by reference, so the stream must outlive the recording, or
        // its reactions must be cleared first.
        calls.onCall(name, [&out, name, prefix](const QVariantList &arguments) {
            out << prefix << host::describe(name, arguments) << Qt::endl;
        });
    }
}

} // namespace

void printEmissions(StandinDialogueHost &dialogueHost, QTextStream &out)
{
    // Settings reads are left out here; the dialogue step summarises them once at the end from the
    // recorded calls.
    printSignals(dialogueHost.emissions(), VelkaronDialogModule::staticMetaObject,
        {QStringLiteral("signalSysParameter")}, QStringLiteral("    "), out);
}

void printRequests(StandinDialogueHost &dialogueHost, QTextStream &out)
{
    printSignals(dialogueHost.requests(), PluginInterface::staticMetaObject, {},
        QStringLiteral("  robot request: "), out);
}

FaceInfoPtr face(qint64 track, qint64 id, FaceInfo::Type type, Gender gender)
{
    auto result = FaceInfoPtr::create();
    result->setIdTrack(track);
    result->setId(id);
    result->setType(type);
    result->setGender(gender);
    result->setTracking(true);
    return result;
}

ReplicaPtr replica(
    const QString &text, const QString &actions, Replica::Type type, const QString &url)
{
    auto result = ReplicaPtr::create();
    result->setText(text);
    result->setActions(actions);
    result->setType(type);
    result->setUrl(url);
    return result;
}

QPushButton *answerButton(Dialog &dialog, const QString &text)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        // Only a visible button counts, and when several share the text, the first one in
        // findChildren order wins.
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

QMap<QString, QVariant> answerFromRobotParameters(StandinDialogueHost &dialogueHost)
{
    ApplicationConfigModel system;
    system.load(QStringLiteral("system"));
    const QMap<QString, QVariant> stored = system.defaultValues();
    // Each stored key is passed to the host one by one. The same map is returned, so a caller can
    // tell which settings came from it and which did not.
    for (auto setting = stored.constBegin(); setting != stored.constEnd(); ++setting)
        dialogueHost.setSetting(setting.key(), setting.value());
    return stored;
}

} // namespace host

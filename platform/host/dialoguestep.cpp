#include "dialoguestep.h"

#include "applicationconfigmodel.h"
#include "dialog.h"
#include "dialogquestionhandler.h"
#include "locations.h"
#include "standindialoguehost.h"
#include "velkarondialogmodule.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaMethod>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace host {

namespace {

constexpr int speechMilliseconds = 200;
constexpr int exchangeTimeout = 10000;

bool waitUntil(const std::function<bool()> &done, int timeoutMs = exchangeTimeout)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(timeoutMs))
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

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
    if (value.userType() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.typeName());
}

QString describe(const QString &signal, const QVariantList &arguments)
{
    if (signal == QLatin1String("signalAnswersQuery"))
        return QStringLiteral("query: ") + quoted(arguments.value(0).value<Question>().question());
    if (signal == QLatin1String("signalTTSStart"))
        return QStringLiteral("speech: ") + quoted(arguments.value(0).toString());
    QStringList texts;
    for (const QVariant &argument : arguments)
        texts << describe(argument);
    return QStringLiteral("%1(%2)").arg(signal, texts.join(QStringLiteral(", ")));
}

// Every emission of the module is printed as it happens; settings reads only in the summary.
void printEmissions(StandinDialogueHost &dialogueHost, QTextStream &out)
{
    const QMetaObject &module = VelkaronDialogModule::staticMetaObject;
    QSet<QString> names;
    for (int index = module.methodOffset(); index < module.methodCount(); ++index) {
        const QMetaMethod method = module.method(index);
        if (method.methodType() == QMetaMethod::Signal)
            names.insert(QString::fromLatin1(method.name()));
    }
    names.remove(QStringLiteral("signalSysParameter"));
    for (const QString &name : qAsConst(names)) {
        dialogueHost.emissions().onCall(name, [&out, name](const QVariantList &arguments) {
            out << "    " << describe(name, arguments) << Qt::endl;
        });
    }
}

void printSettings(
    StandinDialogueHost &dialogueHost, const QMap<QString, QVariant> &stored, QTextStream &out)
{
    QStringList read;
    QStringList texts;
    for (const QVariantList &arguments :
        dialogueHost.emissions().every(QStringLiteral("signalSysParameter"))) {
        const QString key = arguments.value(0).toString();
        if (read.contains(key))
            continue;
        read << key;
        const bool fromDatabase = stored.contains(key);
        const QVariant value = fromDatabase ? stored.value(key) : arguments.value(1);
        texts << QStringLiteral("%1 = %2 (%3)")
                     .arg(key,
                         value.userType() == QMetaType::QStringList
                             ? value.toStringList().join(QLatin1Char('/'))
                             : value.toString(),
                         fromDatabase ? QStringLiteral("robot database")
                                      : QStringLiteral("default"));
    }
    out << "  settings read: " << texts.join(QStringLiteral(", ")) << Qt::endl;
}

QPushButton *answerButton(Dialog &dialog, const QString &text)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

} // namespace

bool runDialogueStep(
    QTextStream &out, const std::function<bool(VelkaronDialogModule &module)> &next)
{
    out << "dialogue module:" << Qt::endl;
    ApplicationConfigModel system;
    system.load(QStringLiteral("system"));
    const QMap<QString, QVariant> stored = system.defaultValues();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Dialogue"));
    window.resize(800, 480);
    window.show();
    VelkaronDialogModule module(&window);
    StandinDialogueHost dialogueHost;
    for (auto setting = stored.constBegin(); setting != stored.constEnd(); ++setting)
        dialogueHost.setSetting(setting.key(), setting.value());
    dialogueHost.speech().setSpeechDuration(speechMilliseconds);
    dialogueHost.answers().addRule(QStringLiteral("\\bhello\\b"),
        QStringLiteral("Hello! I am Velka, the guide. How can I help you?"), Answer::Source(1));
    dialogueHost.answers().addRule(QStringLiteral("^yes$"),
        QStringLiteral("Glad to hear it. Enjoy your visit!"), Answer::Source(1));
    dialogueHost.attach(&module);
    printEmissions(dialogueHost, out);
    dialogueHost.answers().calls().onCall(
        QStringLiteral("answer"), [&out](const QVariantList &answer) {
            out << "    answer: " << quoted(answer.value(0).toString()) << " (source "
                << answer.value(1).toInt() << ')' << Qt::endl;
        });
    QObject::connect(&dialogueHost.speech(),
        qOverload<const QUuid &, const bool &>(&ITTSService::process), &window,
        [&out](const QUuid &, const bool &started) {
            out << "    speaking " << (started ? "started" : "ended") << Qt::endl;
        });
    const auto spokenAndSilent = [&](int jobs) {
        return [&dialogueHost, &module, jobs] {
            return dialogueHost.speech().calls().count(QStringLiteral("start")) >= jobs
                && dialogueHost.speech().currentJob().isNull() && !module.isSpeaking();
        };
    };

    out << "  start" << Qt::endl;
    module.start();

    out << "  interaction" << Qt::endl;
    module.setInteraction(true);
    const QUuid utterance = QUuid::createUuid();
    out << "    heard (partial): \"hello\"" << Qt::endl;
    module.setVariant(utterance, QStringLiteral("hello"), false, 0.0);
    out << "    heard: \"hello robot\"" << Qt::endl;
    module.slotASRResult(utterance, QStringLiteral("hello robot"));
    bool exchanged = waitUntil(spokenAndSilent(1));

    auto *handler = window.findChild<DialogQuestionHandler *>();
    auto *dialog = window.findChild<Dialog *>();
    if (!handler || !dialog) {
        qCritical() << "the dialogue module made no question handler with a dialog";
        return false;
    }
    handler->setQuestion(QStringLiteral("Did you find what you were looking for?"),
        {QStringLiteral("Yes"), QStringLiteral("No")}, false);
    waitUntil([dialog] { return dialog->isVisible(); });
    const QString picture
        = Locations::path(Locations::Home) + QStringLiteral("/dialogue-question.png");
    const bool saved = dialog->grab().save(picture, "PNG");
    out << "  question on screen: " << (saved ? picture : QStringLiteral("(not saved)"))
        << Qt::endl;
    QPushButton *yes = answerButton(*dialog, QStringLiteral("Yes"));
    if (yes) {
        out << "    tapped: \"Yes\"" << Qt::endl;
        yes->click();
        exchanged = waitUntil(spokenAndSilent(2)) && exchanged;
    }

    module.setInteraction(false);
    out << "  stop" << Qt::endl;
    module.stop();
    printSettings(dialogueHost, stored, out);
    dialogueHost.emissions().clearReactions();
    dialogueHost.answers().calls().clearReactions();
    return exchanged && saved && yes && (!next || next(module));
}

} // namespace host

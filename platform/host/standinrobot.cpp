/*
 * Assembles an application manager with two languages, a device object under each listed Device
 * key, the installed applications and the shared services, then runs a plugin against it and
 * prints what happened. The constructor fills the manager before anything else can use it. run
 * looks the application up, initialises the plugin with the manager, wires the plugin's proxies to
 * the manager's devices and to this object's speech, recognition and interaction members, starts
 * the plugin's widget, prints its answers, then stops it and keeps its return data. print lists
 * the registry and each application's parameter model.
 */
#include "standinrobot.h"
#include "installedapplications.h"
#include "plugininterface.h"
#include "proxywiring.h"
#include "standindispenser.h"
#include "standinjoystick.h"
#include "standinkeyboard.h"
#include "standinmacrosreplacer.h"
#include "standinpaymentterminal.h"
#include "standinprinter.h"
#include "standinscanner.h"
#include "standinusersdatabase.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

namespace host {

namespace {

// The languages whose tab titles are printed, in this order.
const QStringList printedLanguages {QStringLiteral("en_US"), QStringLiteral("ru_RU")};

// QJsonDocument holds only an object or an array, so the value is wrapped in a one-element array
// and the brackets are cut off. For example, the string x becomes ["x"], and mid(1, size - 2)
// leaves "x" with its quotes.
QString compactJson(const QJsonValue &value)
{
    const QByteArray text = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

// Tabs come from parametres(); a tab with no group title in a language prints an empty title for
// it.
void printModel(QTextStream &out, const IApplicationConfigModel &model)
{
    const auto *loaded = qobject_cast<const ApplicationConfigModel *>(&model);
    const QMap<QString, QStringList> tabs = model.parametres();
    if (tabs.isEmpty())
        out << "    no parameters" << Qt::endl;
    for (auto tab = tabs.constBegin(); tab != tabs.constEnd(); ++tab) {
        QStringList titles;
        for (const QString &language : printedLanguages)
            titles << QStringLiteral("%1 \"%2\"")
                          .arg(language, model.groups(language).value(tab.key()));
        out << "    tab " << tab.key() << ": " << titles.join(QStringLiteral(", ")) << Qt::endl;
        // Raw parameter entries are available only through the concrete ApplicationConfigModel;
        // for any other model each tab prints its titles without parameter lines.
        const QJsonArray parameters = loaded
            ? loaded->raw(tab.key()).value(QLatin1String("parametres")).toArray()
            : QJsonArray();
        for (const QJsonValue &value : parameters) {
            const QJsonObject parameter = value.toObject();
            // One line per parameter: name (type, translate) = default, with the JSON values
            // printed compact.
            out << "      " << parameter.value(QLatin1String("name")).toString() << " ("
                << parameter.value(QLatin1String("type")).toString() << ", "
                << compactJson(parameter.value(QLatin1String("translate"))) << ") = "
                << (parameter.contains(QLatin1String("default"))
                           ? compactJson(parameter.value(QLatin1String("default")))
                           : QStringLiteral("(no default)"))
                << Qt::endl;
        }
    }
}

} // namespace

StandinRobot::StandinRobot(
    const QString &applicationsFolder, const QSharedPointer<IInterviewService> &interviews)
    : m_manager(QSharedPointer<ApplicationManager>::create())
{
    m_manager->setLanguages({{QStringLiteral("ru_RU"), QStringLiteral("Русский")},
        {QStringLiteral("en_US"), QStringLiteral("English")}});

    // The two printer keys, and likewise the two scanner keys, each get their own instance.
    m_manager->appendDevice(Device::Keyboard, QSharedPointer<StandinKeyboard>::create());
    m_manager->appendDevice(Device::Joystick, QSharedPointer<StandinJoystick>::create());
    m_manager->appendDevice(Device::PhotoPrinter, QSharedPointer<StandinPrinter>::create());
    m_manager->appendDevice(Device::ReceiptPrinter, QSharedPointer<StandinPrinter>::create());
    m_manager->appendDevice(
        Device::PaymentTerminal, QSharedPointer<StandinPaymentTerminal>::create());
    m_manager->appendDevice(Device::Dispenser, QSharedPointer<StandinDispenser>::create());
    m_manager->appendDevice(Device::PassportScanner, QSharedPointer<StandinScanner>::create());
    m_manager->appendDevice(Device::DocumentScanner, QSharedPointer<StandinScanner>::create());

    for (const QSharedPointer<Application> &application : installedApplications(applicationsFolder))
        m_manager->appendApplication(application);

    m_manager->installMacrosReplacer(QSharedPointer<StandinMacrosReplacer>::create());
    m_manager->installUsersDatabase(QSharedPointer<StandinUsersDatabase>::create());
    m_manager->installInterviewService(interviews);

    // Built last, once the manager holds its devices, applications and services; the unique_ptr
    // keeps it alive for as long as the robot exists.
    m_parameters = std::make_unique<ParameterAnswers>(m_manager.data());
}

StandinRobot::~StandinRobot() = default;

void StandinRobot::connectProxies(PluginInterface &plugin)
{
    // For each registered key, the plugin's proxy for that key is wired to the manager's device;
    // keys for which the plugin returns no proxy are skipped.
    const QMap<Device, QSharedPointer<IDevice>> devices = m_manager->devices();
    for (auto device = devices.constBegin(); device != devices.constEnd(); ++device) {
        if (const QSharedPointer<IDevice> proxy = plugin.device(device.key()))
            standins::wireDeviceProxy(proxy.data(), device.value().data());
    }
    standins::wireProxy(qobject_cast<TTSServiceProxy *>(plugin.TTSService().data()), &m_speech);
    standins::wireProxy(
        qobject_cast<ASRServiceProxy *>(plugin.ASRService().data()), &m_recognition);
    standins::wireProxy(qobject_cast<InteractionServiceProxy *>(plugin.interactionService().data()),
        &m_interaction);
}

bool StandinRobot::run(PluginInterface &plugin, const QString &systemName, QTextStream &out)
{
    // An unknown system name stops here, before the plugin is touched.
    const QSharedPointer<IApplication> application = m_manager->application(systemName);
    if (!application) {
        qCritical() << "application not installed:" << systemName;
        return false;
    }
    // The plugin is initialised before its proxies are requested and wired.
    plugin.init(systemName, m_manager);
    connectProxies(plugin);

    // The window lives on this stack frame, so the plugin's widget is destroyed when run returns.
    QWidget window;
    window.setWindowTitle(application->info()->name(QStringLiteral("en_US")));
    window.resize(800, 480);
    plugin.createWidget(&window);
    window.show();
    plugin.start();
    // Handles the events that are pending after show and start before the screen's visibility is
    // read.
    QApplication::processEvents();

    out << "running " << systemName << " on the " << QApplication::platformName() << " display"
        << Qt::endl;
    QWidget *screen = plugin.centralWidget();
    out << "  started: " << (plugin.isStarted() ? "yes" : "no")
        << ", screen shown: " << (screen && screen->isVisible() ? "yes" : "no") << Qt::endl;
    // Every recorded "start" call on the speech service; its first argument is the text that was
    // spoken.
    for (const QVariantList &spoken : m_speech.calls().every(QStringLiteral("start")))
        out << "  spoke: " << spoken.value(0).toString() << Qt::endl;

    out << "  answers: /dialog/asrMaxFinalCount = "
        << plugin.sysParameter(QStringLiteral("/dialog/asrMaxFinalCount"), 0).toString()
        << ", section general = "
        << QStringList(plugin.appParameterGroup(QStringLiteral("general")).keys())
               .join(QStringLiteral(" "))
        << Qt::endl;
    QStringList mail;
    const QVariantMap server = plugin.emailParameters();
    // The password is replaced by (set) or (none); every other key prints its value.
    for (auto value = server.constBegin(); value != server.constEnd(); ++value) {
        // The password is never shown, only whether there is one.
        const QString text = value.key() != QLatin1String("password") ? value->toString()
            : value->toString().isEmpty()                             ? QStringLiteral("(none)")
                                                                      : QStringLiteral("(set)");
        mail << QStringLiteral("%1=%2").arg(value.key(), text);
    }
    out << "  e-mail server: " << mail.join(QStringLiteral(", ")) << Qt::endl;

    // The return data is stored only when the application is the concrete Application type; the
    // manager records it as the last application in every case.
    const RetData result = plugin.stop();
    if (auto *installed = qobject_cast<Application *>(application.data()))
        installed->setReturnData(result);
    m_manager->setLastApplication(systemName);
    out << "  stopped: status " << result.status << ", returned " << result.data.toString()
        << Qt::endl;
    return true;
}

void StandinRobot::print(QTextStream &out) const
{
    const QMap<QString, QString> languages = m_manager->languages();
    out << "languages: " << QStringList(languages.keys()).join(QStringLiteral(", ")) << Qt::endl;
    QStringList devices;
    const QMap<Device, QSharedPointer<IDevice>> registered = m_manager->devices();
    // Keys print as hexadecimal: a key whose value is 10 prints as 0xa.
    for (auto device = registered.constBegin(); device != registered.constEnd(); ++device)
        devices << QStringLiteral("0x%1 %2")
                       .arg(int(device.key()), 0, 16)
                       .arg(QString::fromLatin1(device.value()->metaObject()->className()));
    out << "devices: " << devices.join(QStringLiteral(", ")) << Qt::endl;
    QStringList services;
    // Fixed order: macros replacer, users database, interview service; a service that is not
    // installed prints as none.
    const QList<QObject *> installed {m_manager->macrosReplacer().data(),
        m_manager->databaseUsers().data(), m_manager->interviewService().data()};
    for (const QObject *service : installed)
        services << (service ? QString::fromLatin1(service->metaObject()->className())
                             : QStringLiteral("none"));
    out << "services: " << services.join(QStringLiteral(", ")) << Qt::endl;

    const QList<QSharedPointer<IApplication>> applications = m_manager->applications();
    out << "applications: " << applications.size() << Qt::endl;
    for (const QSharedPointer<IApplication> &application : applications) {
        const IApplicationInfoPtr info = application->info();
        out << "  " << info->systemName() << ": \"" << info->name(QStringLiteral("en_US"))
            << "\" / \"" << info->name(QStringLiteral("ru_RU")) << "\", version " << info->version()
            << ", type " << info->type() << ", requirements " << info->requirements() << ", icon "
            << (info->icon().availableSizes().isEmpty() ? "missing" : "present") << Qt::endl;
        printModel(out, *application->model());
    }
}

} // namespace host

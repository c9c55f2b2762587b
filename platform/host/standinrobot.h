#pragma once

#include "applicationmanager.h"
#include "parameteranswers.h"
#include "standinasrservice.h"
#include "standininteractionservice.h"
#include "standinttsservice.h"

#include <QSharedPointer>
#include <QTextStream>

#include <memory>

class PluginInterface;

namespace host {

/*
 * What the stand-in host puts together after the database records (start-up step 1):
 *
 * Step 2 (the constructor): one ApplicationManager with the languages, a stand-in device
 * under every Device key, the applications installed in the applications folder, and the
 * shared services (stand-ins for the macros replacer and the users database, the library's
 * interview store made in step 1); the manager's parameter requests are answered from the
 * robot database.
 *
 * Step 3 (run): the running application's plugin is initialised with the manager, its
 * proxies are connected to the stand-in devices and services, and it gets its screen in a
 * window (offscreen without a display), is started and stopped.
 */
class StandinRobot
{
public:
    StandinRobot(
        const QString &applicationsFolder, const QSharedPointer<IInterviewService> &interviews);
    ~StandinRobot();

    QSharedPointer<ApplicationManager> manager() const { return m_manager; }

    // Runs the plugin as the application with that system name and prints what it did;
    // false when the application is not installed.
    bool run(PluginInterface &plugin, const QString &systemName, QTextStream &out);

    // The manager's registry and every application's parameter model.
    void print(QTextStream &out) const;

private:
    void connectProxies(PluginInterface &plugin);

    QSharedPointer<ApplicationManager> m_manager;
    StandinTTSService m_speech;
    StandinASRService m_recognition;
    StandinInteractionService m_interaction;
    std::unique_ptr<ParameterAnswers> m_parameters;
};

} // namespace host

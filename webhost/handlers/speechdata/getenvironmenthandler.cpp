/*
 * Answers each environment request by reading the robot's identity record and the host name afresh
 * and publishing them in one message. The handler keeps no state besides the broker.
 */
#include "getenvironmenthandler.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include <qtvelkaron/robotinfo.h>

#include <QSysInfo>

namespace kandril {

GetEnvironmentHandler::GetEnvironmentHandler(MessageQueueBrocker *brocker)
    : m_brocker(brocker)
{ }

GetEnvironmentHandler::~GetEnvironmentHandler() = default;

QString GetEnvironmentHandler::topic() const
{
    return constants::GET_ENVIRONMENT;
}

void GetEnvironmentHandler::handle(Message message)
{
    qCDebug(kandril_debug).noquote() << handlerLogLine("GetEnvironmentHandler", message);
    // An invalid date, meaning unknown, becomes an empty string rather than the text of an invalid
    // QDateTime.
    const QDateTime created = RobotInfo::dateOfCreation();
    const QVariantMap environment {
        {QStringLiteral("uuid_robot"), RobotInfo::uuidRobot()},
        {QStringLiteral("uuid_owner"), RobotInfo::uuidOwner()},
        {QStringLiteral("name"), RobotInfo::name()},
        // What "uname -n" prints, without a process per request.
        {QStringLiteral("id"), QSysInfo::machineHostName()},
        {QStringLiteral("date_of_creation"),
            created.isValid() ? created.toString(Qt::ISODate) : QString()},
    };
    // The request's attributes are never read, so every request gets the same reply built from the
    // current values.
    m_brocker->publish(
        Message(constants::LOAD_ENVIRONMENT, {{QStringLiteral("environment"), environment}}));
}

} // namespace kandril

/*
 * Records, in one ordered list, three kinds of events around the page in the Kandril widget: each
 * request topic the page sends, each reply the bridge passes on, and each operation the plugin
 * calls on the robot's side, read from a shared call log. Robot calls are pulled in lazily, just
 * before each new event and before printing, so they keep their place between requests and
 * replies. print then decides, for each topic in the table, whether it was sent and whether
 * anything matching it followed.
 */
#include "topicsummary.h"

#include "standinsignalrecorder.h"

#include <kandril/kandril.h>
#include <kandril/kandrilconstants.h>
#include <kandril/kandrilproxy.h>
#include <kandril/message.h>
#include <qtappframe/plugininterface.h>

namespace constants = kandril::constants;

namespace {

// A request topic and what answers it: beginnings of the reply topics and of the plugin's
// request names; for the topics that do neither, what they do instead.
struct TopicAnswer
{
    QString topic;
    // Prefixes compared with startsWith against reply types and robot operation names.
    QStringList follows;
    // Non-empty for topics that need no reply; the text is printed in place of a reply.
    QString quietly;
};

// Built once, on the first call; its order is the order in which print reports.
const QList<TopicAnswer> &topicAnswers()
{
    static const QList<TopicAnswer> table {
        {constants::SAY, {"signalTTSStart", "signalAnswersAnchor"}, {}},
        {constants::GET_REPLICA, {constants::LOAD_REPLICA}, {}},
        {constants::PRINT_STATE, {"printer."}, {}},
        {constants::PRINT, {"printer."}, {}},
        {constants::LOG, {}, QStringLiteral("a line of the page in the log")},
        {constants::STATISTIC, {}, QStringLiteral("records in the statistics folder")},
        {constants::ABORT_ROBOT_REPLIC, {"signalTTSCancel"}, {}},
        {constants::INTERACTION_CONTROL, {constants::INTERACTION_STATE}, {}},
        {constants::GET_ENVIRONMENT, {constants::LOAD_ENVIRONMENT}, {}},
        {constants::SETTINGS_GET, {constants::SETTINGS_LOAD}, {}},
        {constants::DRIVE_CONTROL, {"signalDrive"}, {}},
        {constants::SCRIPTS_CONTROL, {constants::SCRIPTS_START_RESULT, "signalScriptCancel"}, {}},
        {constants::SOUND_PROPERTIES, {constants::SOUND_LOAD}, {}},
        {constants::SET_LANGUAGE, {"signalLanguage"}, {}},
        {constants::PLAY_EXTERNAL, {constants::PLAY_STATUS}, {}},
        {constants::FACE_RECOGNIZE_CONTROL,
            {"signalFace", "signalHeadEnable", "signalGetGeneralFaceFrame"}, {}},
        {constants::GENERAL_TOUCH, {constants::GENERAL_SETTED, "signalFaceTracking"}, {}},
        {constants::DATABASE_USER_REQUEST, {constants::DATABASE_USER_RESPONSE}, {}},
        {constants::DISPENSE, {"dispenser."}, {}},
        {constants::SIP_CONTROL, {"signalSip"}, {}},
        {constants::SCANNER_PASSPORT_REQUEST, {"scanner.passport."}, {}},
        {constants::SCANNER_DOCUMENT_REQUEST, {"scanner.document."}, {}},
        {constants::PAYMENT_TERMINAL_REQUEST, {"payment.terminal."}, {}},
        {constants::RECORD_AUDIO_REQUEST, {constants::RECORD_AUDIO_RESPONSE}, {}},
        {constants::MAIL_SENDER_REQUEST, {constants::MAIL_SENDER_RESPONSE}, {}},
        {constants::OPERATOR_CALL_REQUEST, {"signalOperatorCall"}, {}},
        {constants::KEYBOARD_CONTROL_REQUEST, {constants::KEYBOARD_CONTROL_RESPONSE}, {}},
        {constants::CAMERA_CONTROL_REQUEST, {"camera.control."}, {}},
        {constants::FILESYSTEM_CONTROL_REQUEST, {constants::FILESYSTEM_CONTROL_RESPONSE}, {}},
    };
    return table;
}

// An empty list never matches.
bool startsWithAny(const QString &name, const QStringList &beginnings)
{
    for (const QString &beginning : beginnings) {
        if (name.startsWith(beginning))
            return true;
    }
    return false;
}

} // namespace

namespace host {

TopicSummary::TopicSummary(kandril::Kandril &widget, PluginInterface &plugin)
    : m_recorder(new StandinSignalRecorder(&plugin, &m_calls))
{
    for (const TopicAnswer &answer : topicAnswers()) {
        const QString topic = answer.topic;
        // Each handler holds its own copy of the topic, so every request is recorded under the
        // topic it was registered for.
        widget.registerEventHandler(
            topic, [this, topic](kandril::Message) { take(Event::Request, topic); });
    }
    // The bridge is found by type among the widget's children; using the recorder as the context
    // ties the connection's life to the recorder's.
    auto *bridge = widget.findChild<kandril::KandrilProxy *>();
    QObject::connect(bridge, &kandril::KandrilProxy::message, m_recorder,
        [this](const QJsonObject &json) { take(Event::Reply, json.value("type").toString()); });
}

TopicSummary::~TopicSummary()
{
    delete m_recorder;
}

// m_callsTaken is the index of the first call not yet copied, and all() returns the whole log, so
// only the tail is appended. With 5 calls logged and 3 taken, calls 3 and 4 are added.
void TopicSummary::takeRobotRequests()
{
    const QList<StandinCalls::Call> calls = m_calls.all();
    for (; m_callsTaken < calls.size(); ++m_callsTaken)
        m_events.append({Event::Robot, calls.at(m_callsTaken).operation});
}

void TopicSummary::take(Event::Kind kind, const QString &name)
{
    // Robot calls made so far go in first, so that they come before this event.
    takeRobotRequests();
    m_events.append({kind, name});
}

bool TopicSummary::print(QTextStream &out)
{
    takeRobotRequests();
    out << "topics of the default set:" << Qt::endl;
    bool complete = true;
    for (const TopicAnswer &answer : topicAnswers()) {
        // A topic's handler runs before the listener notes its request: what it did at once
        // stands between the request before and this one.
        int from = 0;
        // Finds the first request for this topic and sets from just past the last other request
        // before it. For the events [request A, reply x, robot y, request B, reply z] and topic B,
        // request is 3 and from is 1, so x, y and z are all scanned.
        int request = -1;
        for (int i = 0; i < m_events.size() && request < 0; ++i) {
            if (m_events.at(i).kind != Event::Request)
                continue;
            if (m_events.at(i).name == answer.topic)
                request = i;
            else
                from = i + 1;
        }
        QString seen;
        if (request >= 0 && !answer.quietly.isEmpty())
            seen = QStringLiteral("no reply: ") + answer.quietly;
        // The first reply or robot call after from whose name matches a prefix wins; topics that
        // need no reply skip the scan.
        for (int i = from; request >= 0 && seen.isEmpty() && i < m_events.size(); ++i) {
            const Event &event = m_events.at(i);
            if (event.kind != Event::Request && startsWithAny(event.name, answer.follows))
                seen = (event.kind == Event::Reply ? QStringLiteral("reply ")
                                                   : QStringLiteral("robot request "))
                    + event.name;
        }
        if (request < 0)
            seen = QStringLiteral("not sent");
        else if (seen.isEmpty())
            seen = QStringLiteral("sent, nothing followed");
        // A single topic that was not sent, or was sent with nothing after it, makes the whole
        // result false.
        complete = complete && request >= 0 && !seen.startsWith(QLatin1String("sent"));
        out << "  " << answer.topic << ": " << seen << Qt::endl;
    }
    return complete;
}

} // namespace host

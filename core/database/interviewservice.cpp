#include "interviewservice.h"
#include "interviewservice_p.h"

#include "boundedopen.h"
#include "connectionbounds.h"
#include "connectoptions.h"
#include "databasedefaults.h"
#include "querytostring.h"
#include "robotinfo.h"
#include "storabletext.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

Q_LOGGING_CATEGORY(interviewservice, "interviewservice")

namespace {

const char connectionName[] = "InterviewService";

const char visitorSignature[] = "QUuid InterviewServicePrivate::visitor(const qint64&)";
const char replicaSignature[] = "ReplicaPtr InterviewServicePrivate::replica(const QUuid&)";
const char insertAnswerSignature[]
    = "virtual bool InterviewService::insertAnswer(const InterviewItemPtr&)";
const char getPreviousSignature[]
    = "virtual QVector<QSharedPointer<InterviewItem> > InterviewService::getPrevious(const "
      "UserData&, const QDateTime&, const QDateTime&, const bool&)";

using Binding = InterviewServicePrivate::Binding;

QMap<QString, QVariant> valuesByName(std::initializer_list<Binding> bindings)
{
    QMap<QString, QVariant> values;
    for (const Binding &binding : bindings)
        values.insert(QLatin1String(binding.placeholder), binding.value);
    return values;
}

// The column "extradata" holds bytes. Text would be parsed as the server's escaped byte
// notation, where a backslash fails the whole insert, so every value goes in as its bytes.
QVariant extraDataBytes(const QVariant &extraData)
{
    if (extraData.isNull())
        return QVariant(QVariant::ByteArray);
    return extraData.toByteArray();
}

// The answer as the database can keep it; a change is said once.
QString storableAnswer(const InterviewItem &item)
{
    const velkaron::database::StorableText answer = velkaron::database::storableText(item.answer());
    if (answer.changed())
        qCWarning(interviewservice).nospace()
            << insertAnswerSignature << " the answer to the question "
            << qPrintable(item.question()->id().uuid().toString()) << " is stored with "
            << answer.removedNuls << " NUL character(s) taken out and " << answer.replacedUnits
            << " broken UTF-16 unit(s) replaced by U+FFFD";
    return answer.text;
}

} // namespace

InterviewServicePrivate::InterviewServicePrivate()
    : db(QSqlDatabase::cloneDatabase(QSqlDatabase::database(), QLatin1String(connectionName)))
    , robot(RobotInfo::uuidRobot())
    , owner(RobotInfo::uuidOwner())
    , defaultVisitor(DatabaseDefaults::visitor())
{
    // The host's own options (sslmode, time-outs) stay in force, after the bounds it does not
    // set itself; the server is also told which part of the program the connection is.
    db.setConnectOptions(velkaron::database::appendConnectOptions(
        velkaron::database::boundedConnectOptions(db.connectOptions()),
        QStringLiteral("application_name=interview")));
    // The first connection is set up within the bound of a call.
    if (!velkaron::database::openWithLookUpBound(db,
            std::chrono::steady_clock::now()
                + std::chrono::milliseconds(velkaron::database::firstLookUpDeadlineMs),
            &openFailure))
        qCWarning(interviewservice).nospace()
            << "cannot open the database connection \"" << connectionName
            << "\"; every statement will fail: " << openFailure;
}

InterviewServicePrivate::~InterviewServicePrivate()
{
    // A later store's clone takes the name over and leaves this handle without one.
    const bool registered = db.connectionName() == QLatin1String(connectionName);
    db = QSqlDatabase();
    if (registered)
        QSqlDatabase::removeDatabase(QLatin1String(connectionName));
}

void InterviewServicePrivate::beginOperation()
{
    operationStart = std::chrono::steady_clock::now();
    mayReopen = true;
}

bool InterviewServicePrivate::execute(QSqlQuery *query, const char *signature,
    const QString &statement, std::initializer_list<Binding> bindings)
{
    QString reason;
    bool done = false;
    for (int attempt = 0; attempt < 2 && !done; ++attempt) {
        if (!db.isOpen()) {
            // Its prepared statement belongs to the lost connection.
            *query = QSqlQuery();
            QString failure;
            if (!reopen(reason, &failure)) {
                reason = reason.isEmpty()
                    ? failure
                    : reason + QStringLiteral("; opening the connection again failed: ") + failure;
                break;
            }
        } else if (attempt > 0) {
            break; // the statement itself failed, on a working connection
        }
        done = run(query, statement, bindings, &reason);
    }
    const QString rendered = velkaron::database::queryToString(statement, valuesByName(bindings));
    if (!done)
        qCWarning(interviewservice) << signature << rendered << reason;
    else
        qCDebug(interviewservice) << signature << "executed query:" << rendered;
    return done;
}

bool InterviewServicePrivate::run(QSqlQuery *query, const QString &statement,
    std::initializer_list<Binding> bindings, QString *reason)
{
    // Until the connection is opened again the operation leaves room for doing so (the name
    // look-up, then at most the connect time-out) and for a rerun, within callDeadlineMs in all.
    const int boundMs
        = mayReopen ? velkaron::database::statementDeadlineMs : velkaron::database::callDeadlineMs;
    const auto due = operationStart + std::chrono::milliseconds(boundMs);
    if (std::chrono::steady_clock::now() >= due) {
        *reason = QStringLiteral("not run: more than %1 ms have passed since the call began")
                      .arg(boundMs);
        return false;
    }
    *query = QSqlQuery(db);
    deadline.start(db, due);
    bool done = query->prepare(statement);
    for (const Binding &binding : bindings)
        query->bindValue(QLatin1String(binding.placeholder), binding.value);
    done = done && query->exec();
    const bool cut = deadline.finish();
    if (!done)
        *reason = cut ? QStringLiteral("no answer from the server within %1 ms of the call's "
                                       "start: connection cut")
                            .arg(boundMs)
                      : query->lastError().text();
    return done;
}

bool InterviewServicePrivate::reopen(const QString &lost, QString *failure)
{
    if (mayReopen) {
        mayReopen = false;
        db.close();
        if (velkaron::database::openWithLookUpBound(db,
                operationStart
                    + std::chrono::milliseconds(velkaron::database::firstLookUpDeadlineMs),
                &openFailure)) {
            if (lost.isEmpty())
                qCInfo(interviewservice).nospace()
                    << "the database connection \"" << connectionName << "\" was opened again";
            else
                qCInfo(interviewservice).nospace() << "the database connection \"" << connectionName
                                                   << "\" was opened again after: " << lost;
            return true;
        }
    }
    *failure = openFailure;
    if (failure->isEmpty())
        *failure = QStringLiteral("no connection to the database");
    return false;
}

QUuid InterviewServicePrivate::visitor(const qint64 &faceId)
{
    QUuid found;
    QSqlQuery query;
    if (execute(&query, visitorSignature,
            QStringLiteral("select primarykey from visitors where ( type=2 or type=3 ) and "
                           "id=:id and robot=:robot"),
            {{":id", faceId}, {":robot", robot}})
        && query.next())
        found = query.value(QStringLiteral("primarykey")).toUuid();
    return found.isNull() ? defaultVisitor : found;
}

ReplicaPtr InterviewServicePrivate::replica(const QUuid &key)
{
    auto question = ReplicaPtr::create();
    question->setId(ID(0, key));
    question->setType(Replica::Interview);
    QSqlQuery query;
    if (execute(&query, replicaSignature,
            QStringLiteral("select * from replica where primarykey=:primarykey and "
                           "typereplica=:type and relevance=true and robot=:robot"),
            {{":primarykey", key}, {":type", int(Replica::Interview)}, {":robot", robot}})
        && query.next()) {
        const QSqlRecord row = query.record();
        question->setCategory(ID(0, row.value(QStringLiteral("category")).toUuid()));
        question->setAnchor(ID(0, row.value(QStringLiteral("anchor")).toUuid()));
        question->setText(row.value(QStringLiteral("text")).toString());
        question->setUrl(row.value(QStringLiteral("link")).toString());
        question->setActions(row.value(QStringLiteral("action")).toString());
        question->setAnimation(Animation(row.value(QStringLiteral("emotion")).toInt()));
    }
    return question;
}

InterviewService::InterviewService(QObject *parent)
    : InterviewService(*new InterviewServicePrivate, parent)
{ }

InterviewService::InterviewService(InterviewServicePrivate &dd, QObject *parent)
    : IInterviewService(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

InterviewService::~InterviewService() = default;

bool InterviewService::insertAnswer(const InterviewItemPtr &item)
{
    Q_D(InterviewService);
    const ReplicaPtr question = item ? item->question() : ReplicaPtr();
    if (!question || question->type() != Replica::Interview)
        return false;

    d->beginOperation();
    const QUuid key = QUuid::createUuid();
    const QUuid visitor = d->visitor(item->user().info().id());
    // Only the freshly made key goes into this command's text.
    const QString command = QStringLiteral("insert into velkaron_db_server.questionary (select * "
                                           "from questionary where primarykey='%1');")
                                .arg(key.toString(QUuid::WithoutBraces));
    // One statement stores the answer and its replication row, both or neither. The key is
    // new to this call, so a row that has it already was stored by this statement, run before
    // a lost connection took its reply: the rerun then stores nothing and the answer is kept,
    // its replication row with it.
    QSqlQuery query;
    if (!d->execute(&query, insertAnswerSignature,
            QStringLiteral("with answer as (insert into questionary (primarykey, visitor, "
                           "question, text, createtime, extradata) values (:primarykey, "
                           ":visitor, :question, :text, :createtime, :extradata) on conflict "
                           "(primarykey) do nothing returning primarykey) insert into "
                           "dbreplication (commandsql, replication, creator, createtime) select "
                           ":command, false, :creator, :queued from answer"),
            {{":primarykey", key}, {":visitor", visitor}, {":question", question->id().uuid()},
                {":text", storableAnswer(*item)}, {":createtime", item->dateTime()},
                {":extradata", extraDataBytes(item->extraData())}, {":command", command},
                {":creator", d->owner}, {":queued", QDateTime::currentDateTime()}}))
        return false;
    if (query.numRowsAffected() == 0)
        qCInfo(interviewservice).nospace()
            << "the answer " << qPrintable(key.toString())
            << " had been stored, with its replication row, before its reply was lost";
    return true;
}

QVector<InterviewItemPtr> InterviewService::getPrevious(
    const UserData &user, const QDateTime &from, const QDateTime &to, const bool &distinct)
{
    Q_D(InterviewService);
    QVector<InterviewItemPtr> items;
    const FaceInfo face = user.info();
    if (face.type() != FaceInfo::GeneralBase && face.type() != FaceInfo::TemporaryBase)
        return items;
    d->beginOperation();
    const QUuid visitor = d->visitor(face.id());
    if (visitor == d->defaultVisitor)
        return items;

    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime start = from < now ? from : now;
    const QDateTime end = start < to ? to : QDateTime::currentDateTime();
    QList<QSqlRecord> rows;
    {
        QSqlQuery query;
        if (!d->execute(&query, getPreviousSignature,
                distinct ? QStringLiteral("select distinct on (question) * from questionary "
                                          "where visitor=:visitor and createtime>=:from and "
                                          "createtime<=:to order by question, createtime desc")
                         : QStringLiteral("select * from questionary where visitor=:visitor and "
                                          "createtime>=:from and createtime<=:to order by "
                                          "createtime desc"),
                {{":visitor", visitor}, {":from", start}, {":to", end}}))
            return items;
        while (query.next())
            rows.append(query.record());
    }

    // The questions are read after the listing is done with: should the connection be opened
    // again for one of them, no statement of the old connection is left to free on the new.
    for (const QSqlRecord &row : rows) {
        auto item = InterviewItemPtr::create();
        item->setUser(user);
        item->setQuestion(d->replica(row.value(QStringLiteral("question")).toUuid()));
        item->setAnswer(row.value(QStringLiteral("text")).toString());
        item->setDateTime(row.value(QStringLiteral("createtime")).toDateTime());
        item->setExtraData(row.value(QStringLiteral("extradata")).toByteArray());
        items.append(item);
    }
    return items;
}

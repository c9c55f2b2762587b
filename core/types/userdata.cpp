/*
 * Holds one visitor record behind a private object that the public class owns and deep-copies on
 * copy and assignment, so each copy gets its own private object. Every setter goes through the
 * private set helper, which also clears the empty flag; clear resets four fields through those
 * setters and only then raises the flag again. toJson and load convert the record to and from the
 * JSON form. load reads the face id through faceIdFromJson and then looks up a photo on disk from
 * the parsed acquaintance date and that id.
 */
#include "userdata.h"
#include "userdata_p.h"

#include "escapedforlog.h"
#include "locations.h"

#include <QDir>
#include <QJsonValue>

#include <cmath>

namespace {

// Used both for writing and for parsing the two dates, so toJson output reads back through load;
// milliseconds are not kept.
const QString dateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The face id of the JSON form: a whole number in the 64-bit range (exact up to 2^53, as
// JSON numbers are doubles); 0 for anything else.
qint64 faceIdFromJson(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    // When the value's variant form is a 64-bit integer, it is returned as is, with no trip
    // through double.
    const QVariant number = value.toVariant();
    if (number.type() == QVariant::LongLong)
        return number.toLongLong();
    const double d = value.toDouble();
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return 0;
    return static_cast<qint64>(d);
}

} // namespace

UserData::UserData()
    : UserData(*new UserDataPrivate)
{
}

UserData::UserData(UserDataPrivate &dd)
    : d_ptr(&dd)
{
    // The private object needs the back pointer for Q_Q, and it is set here on every construction
    // path, copies included.
    d_ptr->q_ptr = this;
}

UserData::UserData(const UserData &other)
    : UserData(*other.d_func()->clone())
{
}

UserData &UserData::operator=(const UserData &other)
{
    if (this != &other) {
        d_ptr.reset(other.d_func()->clone());
        // The clone copied the other record's back pointer, so it must be pointed at this record
        // again.
        d_ptr->q_ptr = this;
    }
    return *this;
}

UserData::~UserData() = default;

bool UserData::isEmpty() const
{
    return d_func()->empty;
}

FaceInfo UserData::info() const
{
    return d_func()->info;
}

void UserData::setInfo(const FaceInfo &info)
{
    Q_D(UserData);
    d->set(d->info, info);
}

void UserData::setInfo(const FaceInfoPtr &info)
{
    if (info)
        setInfo(*info);
}

QString UserData::name() const
{
    return d_func()->name;
}

void UserData::setName(const QString &name)
{
    Q_D(UserData);
    // Stored upper-cased, so "anna" is kept and written to JSON as "ANNA".
    d->set(d->name, name.toUpper());
}

QUuid UserData::primaryKey() const
{
    return d_func()->primaryKey;
}

void UserData::setPrimaryKey(const QUuid &primaryKey)
{
    Q_D(UserData);
    d->set(d->primaryKey, primaryKey);
}

QDate UserData::birthday() const
{
    return d_func()->birthday;
}

void UserData::setBirthday(const QDate &birthday)
{
    Q_D(UserData);
    d->set(d->birthday, birthday);
}

QString UserData::phone() const
{
    return d_func()->phone;
}

void UserData::setPhone(const QString &phone)
{
    Q_D(UserData);
    d->set(d->phone, phone);
}

QString UserData::email() const
{
    return d_func()->email;
}

void UserData::setEmail(const QString &email)
{
    Q_D(UserData);
    d->set(d->email, email);
}

QDateTime UserData::acquaintanceDate() const
{
    return d_func()->acquaintanceDate;
}

void UserData::setAcquaintanceDate(const QDateTime &acquaintanceDate)
{
    Q_D(UserData);
    d->set(d->acquaintanceDate, acquaintanceDate);
}

QDateTime UserData::lastVisit() const
{
    return d_func()->lastVisit;
}

void UserData::setLastVisit(const QDateTime &lastVisit)
{
    Q_D(UserData);
    d->set(d->lastVisit, lastVisit);
}

QVariant UserData::extraData() const
{
    return d_func()->extraData;
}

void UserData::setExtraData(const QVariant &extraData)
{
    Q_D(UserData);
    d->set(d->extraData, extraData);
}

bool UserData::untouch() const
{
    return d_func()->untouch;
}

void UserData::setUntouch(const bool &untouch)
{
    Q_D(UserData);
    d->set(d->untouch, untouch);
}

QPixmap UserData::photo() const
{
    return d_func()->photo;
}

void UserData::setPhoto(const QPixmap &photo)
{
    Q_D(UserData);
    d->set(d->photo, photo);
}

UserData::Action UserData::action() const
{
    return d_func()->action;
}

void UserData::setAction(const UserData::Action &action)
{
    Q_D(UserData);
    d->set(d->action, action);
}

bool UserData::speaking() const
{
    return d_func()->speaking;
}

void UserData::setSpeaking(const bool &speaking)
{
    Q_D(UserData);
    d->set(d->speaking, speaking);
}

void UserData::clear()
{
    // Each setter below clears the empty flag, so the flag can only be raised after they have all
    // run.
    setInfo(FaceInfo());
    setName(QString());
    setAcquaintanceDate(QDateTime());
    setLastVisit(QDateTime());
    d_func()->empty = true;
}

QJsonObject UserData::toJson() const
{
    Q_D(const UserData);
    QJsonObject json;
    // The face's id, age and gender are flattened into top-level keys; the face type and the
    // primary key are not written.
    json.insert(QStringLiteral("id"), d->info.id());
    json.insert(QStringLiteral("age"), d->info.age());
    json.insert(QStringLiteral("gender"), int(d->info.gender()));
    json.insert(QStringLiteral("name"), d->name);
    // An invalid date-time gives an empty text.
    json.insert(QStringLiteral("meet_date"), d->acquaintanceDate.toString(dateTimeFormat));
    json.insert(QStringLiteral("last_visit"), d->lastVisit.toString(dateTimeFormat));
    json.insert(QStringLiteral("untouch"), d->untouch);
    json.insert(QStringLiteral("action"), int(d->action));
    // A QVariant with no text form gives an empty string here.
    json.insert(QStringLiteral("extra_data"), d->extraData.toString());
    return json;
}

void UserData::load(const QJsonObject &json)
{
    FaceInfo face;
    // Every loaded face becomes a general-base face, whatever the JSON came from.
    face.setType(FaceInfo::GeneralBase);
    face.setId(faceIdFromJson(json.value(QStringLiteral("id"))));
    // Missing or non-numeric keys fall back to 0 for age and gender, and through faceIdFromJson
    // also for the id.
    face.setAge(json.value(QStringLiteral("age")).toDouble(0.0));
    face.setGender(Gender(json.value(QStringLiteral("gender")).toInt(0)));
    setInfo(face);

    setName(json.value(QStringLiteral("name")).toString());
    // An empty or malformed date text parses to an invalid QDateTime, which turns the date part of
    // the folder path below into an empty text.
    setAcquaintanceDate(
        QDateTime::fromString(json.value(QStringLiteral("meet_date")).toString(), dateTimeFormat));
    setLastVisit(
        QDateTime::fromString(json.value(QStringLiteral("last_visit")).toString(), dateTimeFormat));
    // speaking is not part of the JSON form and is always reset on load.
    setSpeaking(false);
    setUntouch(json.value(QStringLiteral("untouch")).toBool(false));

    // The folder is built from the parsed date and the numeric id, never from the raw JSON
    // texts, so a page cannot point the look-up elsewhere.
    const QDir folder(QStringLiteral("%1/train/%2/%3")
                          .arg(Locations::path(Locations::Faces),
                              acquaintanceDate().toString(QStringLiteral("yyyy-MM-dd")),
                              QString::number(face.id())));
    // Only plain files count, sorted by name, so with "a.png" and "b.png" the first is used; a
    // missing folder gives an empty list.
    const QStringList files = folder.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    if (!files.isEmpty())
        setPhoto(QPixmap(folder.absolutePath() + QDir::separator() + files.first()));
}

// The state saver restores the stream's quoting after noquote, so the caller's stream settings
// survive.
QDebug operator<<(QDebug debug, const UserData &user)
{
    // One field a line: the texts, which pages write too, are escaped to stay on theirs.
    const QDebugStateSaver saver(debug);
    debug.noquote() << "info:"
                    << "\n====\n"
                    << user.info() << "\n====\n"
                    << "name:" << velkaron::debugFormForLog(user.name()) << "\n"
                    << "birthday:" << user.birthday() << "\n"
                    << "phone:" << velkaron::debugFormForLog(user.phone()) << "\n"
                    << "email:" << velkaron::debugFormForLog(user.email()) << "\n"
                    << "acquaintanceDate:" << user.acquaintanceDate() << "\n"
                    << "lastVisit:" << user.lastVisit() << "\n"
                    << "extraData:" << velkaron::debugFormForLog(user.extraData()) << "\n"
                    << "untouch:" << user.untouch() << "\n"
                    << "action:" << int(user.action());
    return debug;
}

/*
 * Reads the dialogue settings through a reader function and turns each answer into the type its
 * key declares. Each key has an entry naming its setting path and type, stored in key order so the
 * key can index the table. value asks the reader with the key's default, converts the answer, and
 * falls back to the default with a warning when there is no reader, no valid answer or an answer
 * that does not convert or is out of range. The typed getters assert that the key's type fits them
 * and read value.
 */
#include "dialogsettings.h"
#include <qtvelkaron/velkaronhelpers.h>

#include <QCoreApplication>
#include <QDebug>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// WholeSeconds are whole numbers of at least 0; Seconds are finite numbers of at least 0,
// fractions allowed.
enum class Type { Boolean, Integer, WholeSeconds, Seconds, Text, TextList };

struct Entry
{
    DialogSettings::Key key;
    const char *name;
    Type type;
};

// In the order of DialogSettings::Key.
const Entry entries[] = {
    {DialogSettings::ProcessFrontObstacle, "/dialog/processFrontObstacle", Type::Boolean},
    {DialogSettings::FrequencyNameSaid, "/system/frequencyNameSaid", Type::Integer},
    {DialogSettings::UseResetAnchor, "/dialog/useResetAnchor", Type::Boolean},
    {DialogSettings::TimeoutResetAnchor, "/dialog/timeoutResetAnchor", Type::WholeSeconds},
    {DialogSettings::InterruptWords, "/dialog/interruptWords", Type::TextList},
    {DialogSettings::ContinueWords, "/dialog/continueWords", Type::TextList},
    {DialogSettings::AsrMaxFinalCount, "/dialog/asrMaxFinalCount", Type::Integer},
    {DialogSettings::AsrTimeoutFinal, "/dialog/asrTimeoutFinal", Type::Seconds},
    {DialogSettings::TimeoutAsrInterruptVariant, "/dialog/timeoutAsrInterruptVariant",
        Type::Seconds},
    {DialogSettings::TimeoutGeneralUnlock, "/dialog/timeoutGeneralUnlock", Type::WholeSeconds},
    {DialogSettings::UseSigns, "/dialog/useSigns", Type::Boolean},
    {DialogSettings::MaleSign, "/dialog/maleSign", Type::Text},
    {DialogSettings::FemaleSign, "/dialog/femaleSign", Type::Text},
    {DialogSettings::FriendsSign, "/dialog/friendsSign", Type::Text},
    {DialogSettings::UnknownSign, "/dialog/unknownSign", Type::Text},
    {DialogSettings::ResetHeadTimeout, "/dialog/resetHeadTimeout", Type::Seconds},
    {DialogSettings::TimeoutFakeFaces, "/dialog/timeoutFakeFaces", Type::Seconds},
    {DialogSettings::SpeakWithAll, "/dialog/speakWithAll", Type::Boolean},
    {DialogSettings::AsrBlockGreeting, "/dialog/asrBlockGreeting", Type::Boolean},
};

const Entry &entry(DialogSettings::Key key)
{
    // The table is indexed by key, so its order must follow the enum; the assertion catches a
    // misplaced entry in debug builds.
    Q_ASSERT(entries[key].key == key);
    return entries[key];
}

QString translated(const char *text)
{
    return QCoreApplication::translate("VelkaronDialogModule", text);
}

bool isText(const QVariant &value)
{
    return value.userType() == QMetaType::QString || value.userType() == QMetaType::QByteArray;
}

std::optional<bool> toBoolean(const QVariant &value)
{
    // Accepts a bool, any number (nonzero is true), or text that reads true, false, 1 or 0 after
    // trimming and lowering; text such as "yes" gives nothing.
    if (value.userType() == QMetaType::Bool)
        return value.toBool();
    if (velkaron::isNumber(value))
        return value.toDouble() != 0;
    if (isText(value)) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
    }
    return std::nullopt;
}

std::optional<double> toNumber(const QVariant &value)
{
    bool ok = false;
    double number = 0;
    // Numbers convert directly and text is parsed after trimming, so " 2.5 " gives 2.5 while "2s"
    // gives nothing.
    if (velkaron::isNumber(value))
        number = value.toDouble(&ok);
    else if (isText(value))
        number = value.toString().trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

// Whole numbers only, within int.
std::optional<int> toInteger(const QVariant &value)
{
    const std::optional<double> number = toNumber(value);
    // Example: 3.0 gives 3, while 3.5 and 3e10 give nothing; NaN fails the truncation check too.
    if (!number || std::trunc(*number) != *number || *number < std::numeric_limits<int>::min()
        || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*number);
}

std::optional<QStringList> toTextList(const QVariant &value)
{
    // A single text becomes a one-item list; in a variant list, a single non-text item rejects the
    // whole list.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList();
    if (isText(value))
        return QStringList {value.toString()};
    if (value.userType() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList list;
    for (const QVariant &item : value.toList()) {
        if (!isText(item))
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

// The answer as the key's type; nothing when it does not convert or is out of range.
std::optional<QVariant> convert(const QVariant &answer, Type type)
{
    switch (type) {
    case Type::Boolean:
        if (const auto value = toBoolean(answer))
            return QVariant(*value);
        break;
    case Type::Integer:
        if (const auto value = toInteger(answer))
            return QVariant(*value);
        break;
    case Type::WholeSeconds:
        if (const auto value = toInteger(answer); value && *value >= 0)
            return QVariant(*value);
        break;
    case Type::Seconds:
        if (const auto value = toNumber(answer); value && std::isfinite(*value) && *value >= 0)
            return QVariant(*value);
        break;
    case Type::Text:
        // Numbers and booleans are kept in their text form.
        if (isText(answer) || velkaron::isNumber(answer) || answer.userType() == QMetaType::Bool)
            return QVariant(answer.toString());
        break;
    case Type::TextList:
        if (const auto value = toTextList(answer))
            return QVariant(*value);
        break;
    }
    return std::nullopt;
}

} // namespace

void DialogSettings::setReader(Reader reader)
{
    m_reader = std::move(reader);
}

QString DialogSettings::name(Key key)
{
    return QString::fromLatin1(entry(key).name);
}

QVariant DialogSettings::defaultValue(Key key)
{
    // Each typed getter falls back to these when the reader is missing or its answer cannot be
    // used.
    switch (key) {
    case ProcessFrontObstacle:
    case UseSigns:
    case SpeakWithAll:
        return true;
    case UseResetAnchor:
    case AsrBlockGreeting:
        return false;
    case FrequencyNameSaid:
        return 3;
    case TimeoutResetAnchor:
        return 10;
    case AsrMaxFinalCount:
        return 2;
    case TimeoutGeneralUnlock:
        return 60;
    case AsrTimeoutFinal:
        return 0.3;
    case TimeoutAsrInterruptVariant:
        return 1.0;
    case ResetHeadTimeout:
        return 3.0;
    case TimeoutFakeFaces:
        return 2.0;
    case InterruptWords:
        return QStringList {QStringLiteral("стой"), QStringLiteral("стоп"),
            QStringLiteral("хватит"), QStringLiteral("довольно"), QStringLiteral("заткнись"),
            QStringLiteral("stop")};
    case ContinueWords:
        return QStringList {QStringLiteral("ничего"), QStringLiteral("ниче"),
            QStringLiteral("продолжай"), QStringLiteral("проехали"), QStringLiteral("молчал"),
            QStringLiteral("молчала"), QStringLiteral("nothing"), QStringLiteral("forget"),
            QStringLiteral("go on"), QStringLiteral("go ahead"), QStringLiteral("whatever"),
            QStringLiteral("continue"), QStringLiteral("not important"), QStringLiteral("fine"),
            QStringLiteral("speak"), QStringLiteral("anyway"), QStringLiteral("never mind"),
            QStringLiteral("proceed"), QStringLiteral("carry on"), QStringLiteral("follow up")};
    case MaleSign:
        return translated(QT_TRANSLATE_NOOP("VelkaronDialogModule", "красавчик"));
    case FemaleSign:
        return translated(QT_TRANSLATE_NOOP("VelkaronDialogModule", "красавица"));
    case FriendsSign:
        return translated(QT_TRANSLATE_NOOP("VelkaronDialogModule", "друзья"));
    case UnknownSign:
        return translated(QT_TRANSLATE_NOOP("VelkaronDialogModule", "человек"));
    }
    return {};
}

QVariant DialogSettings::value(Key key) const
{
    const QVariant fallback = defaultValue(key);
    // The reader gets the name and default so it can answer with the default for a missing
    // setting.
    const QVariant answer = m_reader ? m_reader(name(key), fallback) : QVariant();
    if (!answer.isValid()) {
        qWarning().noquote()
            << QStringLiteral("Setting %1 has no answer; using the default").arg(name(key))
            << fallback;
        return fallback;
    }
    // Example: a text answer "0.5" for AsrTimeoutFinal becomes the number 0.5, while "-1" is
    // rejected and 0.3 is used.
    const std::optional<QVariant> value = convert(answer, entry(key).type);
    if (!value) {
        qWarning().noquote() << QStringLiteral("Setting %1 cannot be used as given:").arg(name(key))
                             << answer << QStringLiteral("; using the default") << fallback;
        return fallback;
    }
    return *value;
}

bool DialogSettings::boolean(Key key) const
{
    Q_ASSERT(entry(key).type == Type::Boolean);
    return value(key).toBool();
}

int DialogSettings::integer(Key key) const
{
    // Whole seconds may be read as an integer or, below, as seconds.
    Q_ASSERT(entry(key).type == Type::Integer || entry(key).type == Type::WholeSeconds);
    return value(key).toInt();
}

double DialogSettings::seconds(Key key) const
{
    Q_ASSERT(entry(key).type == Type::Seconds || entry(key).type == Type::WholeSeconds);
    return value(key).toDouble();
}

QString DialogSettings::text(Key key) const
{
    Q_ASSERT(entry(key).type == Type::Text);
    return value(key).toString();
}

QStringList DialogSettings::textList(Key key) const
{
    Q_ASSERT(entry(key).type == Type::TextList);
    return value(key).toStringList();
}

// Converts seconds to a timer interval and clamps it: zero, negative and NaN give 0, so 0.3 gives
// 300 and 0.0004 gives 0 after truncation; values past the int range give the int maximum.
int DialogSettings::milliseconds(double seconds)
{
    const double milliseconds = seconds * 1000;
    if (!(milliseconds > 0))
        return 0;
    if (milliseconds >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(milliseconds);
}

/*
 * Reads an application's description JSON into the private fields, and the getters return what the
 * last load stored. load converts each key on its own, and values of the wrong type become empty
 * text or 0. The helpers below handle the type number and the requirement words. name adds a
 * fallback order over the stored language names.
 */
#include "applicationinfo.h"
#include "applicationinfo_p.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// The description's integral number, or 0; fractions and numbers outside int are not types.
int integralNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // For example 3 gives 3, while 2.5, 3e10 (beyond int) or the text "3" give 0.
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

int requirementFlags(const QJsonValue &value)
{
    // Words are matched by exact text; unknown words and non-strings add 0 and repeats change
    // nothing, so ["EMAIL", "email", "EMAIL"] gives just Email.
    static const QMap<QString, int> flags {
        {QStringLiteral("PHOTO_PRINTER"), IApplicationInfo::PhotoPrinter},
        {QStringLiteral("RECEIPT_PRINTER"), IApplicationInfo::ReceiptPrinter},
        {QStringLiteral("EMAIL"), IApplicationInfo::Email},
        {QStringLiteral("IGNORE_INTERACTIONS"), IApplicationInfo::IgnoreInteractions},
    };
    int result = 0;
    const QJsonArray words = value.toArray();
    for (const QJsonValue &word : words)
        result |= flags.value(word.toString(), 0);
    return result;
}

} // namespace

ApplicationInfo::ApplicationInfo(QObject *parent)
    : ApplicationInfo(*new ApplicationInfoPrivate, parent)
{ }

ApplicationInfo::ApplicationInfo(ApplicationInfoPrivate &dd, QObject *parent)
    : IApplicationInfo(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

ApplicationInfo::~ApplicationInfo() = default;

void ApplicationInfo::load(const QString &folder, const QJsonObject &description)
{
    Q_D(ApplicationInfo);
    d->author = description.value(QLatin1String("author")).toString();
    d->email = description.value(QLatin1String("email")).toString();
    d->version = description.value(QLatin1String("version")).toString();
    d->systemName = description.value(QLatin1String("sys_name")).toString();

    const QJsonObject names = description.value(QLatin1String("app_name")).toObject();
    for (auto name = names.constBegin(); name != names.constEnd(); ++name)
        d->names.insert(name.key(), name.value().toString());

    // The path is joined with the platform's native separator.
    d->icon = QIcon(folder + QDir::separator() + QStringLiteral("icon.ico"));
    d->type = integralNumber(description.value(QLatin1String("type")));
    d->requirements = requirementFlags(description.value(QLatin1String("requirements")));
}

QString ApplicationInfo::author() const
{
    return d_func()->author;
}

QString ApplicationInfo::email() const
{
    return d_func()->email;
}

QString ApplicationInfo::version() const
{
    return d_func()->version;
}

QString ApplicationInfo::systemName() const
{
    return d_func()->systemName;
}

QString ApplicationInfo::name(const QString &language) const
{
    Q_D(const ApplicationInfo);
    // Candidates are tried in order, so asking for "de_DE" when only en_US and ru_RU names exist
    // returns the en_US name; asking for "en_US" just checks it twice.
    for (const QString &candidate : {language, QStringLiteral("en_US"), QStringLiteral("ru_RU")}) {
        const auto found = d->names.constFind(candidate);
        if (found != d->names.constEnd())
            return *found;
    }
    return d->systemName;
}

QIcon ApplicationInfo::icon() const
{
    return d_func()->icon;
}

int ApplicationInfo::type() const
{
    return d_func()->type;
}

int ApplicationInfo::requirements() const
{
    return d_func()->requirements;
}

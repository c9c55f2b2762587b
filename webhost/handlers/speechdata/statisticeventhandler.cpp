#include "statisticeventhandler.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include <qtvelkaron/escapedforlog.h>
#include <qtvelkaron/velkaronhelpers.h>
#include <qtvelkaron/writeall.h>
#include <qtvelkaron/writesignalguard.h>

#include <QDir>
#include <QFile>

#include <cerrno>

#include <unistd.h>

namespace kandril {

namespace {

const QString dayFormat = QStringLiteral("dd.MM.yyyy");

// A topic names a file directly inside the period folder.
bool acceptedTopic(const QString &topic)
{
    return !topic.isEmpty() && !topic.contains(QLatin1Char('/'))
        && !topic.contains(QDir::separator()) && !topic.contains(QStringLiteral(".."))
        && !velkaron::hasControlCharacter(topic);
}

} // namespace

StatisticEventHandler::StatisticEventHandler(const QString &directory)
    : m_directory(directory)
{ }

StatisticEventHandler::~StatisticEventHandler() = default;

QString StatisticEventHandler::topic() const
{
    return constants::STATISTIC;
}

void StatisticEventHandler::setPeriodicity(const QString &period)
{
    m_periodicity = period;
}

QString StatisticEventHandler::periodFolder(const QString &period, const QDate &date)
{
    if (period == QLatin1String("year"))
        return date.toString(QStringLiteral("yyyy"));
    if (period == QLatin1String("month"))
        return date.toString(QStringLiteral("MM.yyyy"));
    if (period == QLatin1String("week")) {
        const int day = date.dayOfWeek();
        return QStringLiteral("%1-%2").arg(
            date.addDays(1 - day).toString(dayFormat), date.addDays(7 - day).toString(dayFormat));
    }
    return date.toString(dayFormat);
}

void StatisticEventHandler::handle(Message message)
{
    const QVariantMap attributes = message.attributes();
    const QString name = attributes.value(QStringLiteral("topic")).toString();
    if (!acceptedTopic(name)) {
        qCWarning(kandril_debug).noquote()
            << "StatisticEventHandler: statistic topic" << velkaron::debugFormForLog(name)
            << "refused: it must name a file of the period folder";
        return;
    }
    const QString folder = QDir::toNativeSeparators(m_directory) + QDir::separator()
        + periodFolder(m_periodicity, QDate::currentDate());
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        qCWarning(kandril_debug) << "StatisticEventHandler: cannot make the folder" << folder;
        return;
    }
    QFile file(folder + QDir::separator() + name + QStringLiteral(".csv"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        qCWarning(kandril_debug) << "StatisticEventHandler: cannot open" << file.fileName()
                                 << file.errorString();
        return;
    }
    const QStringList records = attributes.value(QStringLiteral("data")).toStringList();
    QByteArray bytes;
    for (const QString &record : records)
        bytes += record.toUtf8();
    // A message is appended whole or not at all: the next one must not be glued to half a
    // record.
    const qint64 before = file.size();
    // Beyond the file-size limit the write fails rather than ending the process.
    const velkaron::WriteSignalGuard signalGuard;
    const int error = velkaron::writeAll(file.handle(), bytes.constData(), bytes.size());
    if (error == 0)
        return;
    if (::ftruncate(file.handle(), before) == 0)
        qCWarning(kandril_debug) << "StatisticEventHandler: not fully written to" << file.fileName()
                                 << qt_error_string(error) << "- cut back to the" << before
                                 << "bytes it had before the message";
    else
        qCWarning(kandril_debug) << "StatisticEventHandler: not fully written to" << file.fileName()
                                 << qt_error_string(error)
                                 << "- and not cut back:" << qt_error_string(errno);
}

} // namespace kandril

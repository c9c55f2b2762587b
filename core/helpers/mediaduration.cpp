/*
 * Works out how long a media item plays, in seconds. Web links on the configured host query the
 * video data API; files under Movies or Music are described by ffmpeg and the printed duration is
 * parsed. Pictures count as 0 and anything else as -1. Settings are read from environment
 * variables on each call, and mediaPath() keeps every name inside its location's folder.
 */
#include "mediaduration.h"
#include "locations.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

QString setting(const char *name, const QString &fallback)
{
    // A variable that is set but empty still wins over the fallback.
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : fallback;
}

QString videoHost()
{
    return setting("VELKARON_VIDEO_HOST", QStringLiteral("youtube.com"));
}

QString dataEndpoint()
{
    return setting("VELKARON_VIDEO_API_ENDPOINT",
        QStringLiteral("https://www.googleapis.com/youtube/v3/videos"));
}

QString apiKey()
{
    // There is no fallback: without the variable the key is empty and getYouTubeDuration() returns
    // -1.
    return qEnvironmentVariable("VELKARON_VIDEO_API_KEY");
}

bool existsIn(Locations::VelkaronLocations key, const QString &name, QString *path)
{
    *path = velkaron::mediaPath(key, name);
    // path is written even when the lookup fails; an empty path, from a name escaping the folder,
    // counts as absent.
    return !path->isEmpty() && QFileInfo::exists(*path);
}

// The decimal number a text begins with (digits, optionally a fraction); 0 when none.
double leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d*)?"));
    const QRegularExpressionMatch match = number.match(text);
    // Examples: "13.20" gives 13.2, "04" gives 4, and "" or "N/A" give 0.
    return match.hasMatch() ? match.captured().toDouble() : 0.0;
}

// ffmpeg describes its input with a line "  Duration: hh:mm:ss.cc, start: ...".
double durationFromDescription(const QString &description)
{
    int matched = 0;
    double seconds = 0.0;
    for (const QString &line : description.split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("Duration")))
            continue;
        ++matched;
        // Splitting "  Duration: 00:04:13.20, start: 0" on spaces leaves two empty fields first,
        // so field 3 is the stamp with its trailing comma.
        QString stamp = line.split(QLatin1Char(' ')).value(3);
        const int comma = stamp.indexOf(QLatin1Char(','));
        if (comma >= 0)
            stamp.remove(comma, 1);
        const QStringList parts = stamp.split(QLatin1Char(':'));
        // Example: "00", "04" and "13.20" give 0 + 240 + 13.2 = 253.2 seconds.
        seconds = 3600 * leadingNumber(parts.value(0)) + 60 * leadingNumber(parts.value(1))
            + leadingNumber(parts.value(2));
    }
    // No such line, or more than one, gives 0.
    return matched == 1 ? seconds : 0.0;
}

double measure(const QString &path)
{
    QProcess ffmpeg;
    // ffmpeg prints the input's description on its error output, so both channels are read
    // together.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    // No shell: the path is one argument whatever characters it holds.
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-y"), QStringLiteral("-i"), path});
    ffmpeg.closeWriteChannel();
    if (!ffmpeg.waitForFinished(5000)) {
        ffmpeg.kill();
        // Reaps the killed process before it is destroyed; a file that takes over five seconds to
        // describe yields 0.
        ffmpeg.waitForFinished(5000);
        return 0.0;
    }
    return durationFromDescription(QString::fromLocal8Bit(ffmpeg.readAll()));
}

// An ISO 8601 duration as the data API writes it ("PT4M13S").
double isoDurationSeconds(const QString &duration)
{
    static const QRegularExpression pattern(
        QStringLiteral("P(\\d+Y)?(\\d+M)?(\\d+D)?T(\\d+H)?(\\d+M)?(\\d+S|\\d+\\.\\d+S)?"));
    static const QRegularExpression unitCharacters(QStringLiteral("[a-zA-Z\\s+]"));
    // Seconds per unit, in the pattern's capture order: year, month, day, hour, minute, second.
    static const double factors[] = {31556926, 2629743.83, 86400, 3600, 60, 1};
    const QRegularExpressionMatch match = pattern.match(duration);
    if (!match.hasMatch())
        return 0.0;
    double seconds = 0.0;
    for (int capture = 1; capture <= 6; ++capture) {
        // An absent part captures an empty text, which converts to 0. Example: "PT4M13S" captures
        // "4M" as minutes and "13S" as seconds, so 240 + 13 = 253.
        const double value = match.captured(capture).remove(unitCharacters).toDouble();
        seconds += value * factors[capture - 1];
    }
    return seconds;
}

QString videoId(const QUrl &url)
{
    const QString fromQuery
        = QUrlQuery(url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    if (!fromQuery.isEmpty())
        return fromQuery;
    // A short link: host/id.
    const QString text = url.toString(QUrl::RemoveQuery);
    return text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

namespace velkaron {

QString mediaPath(Locations::VelkaronLocations folder, const QString &name)
{
    const QString root = QDir::cleanPath(Locations::path(folder));
    if (root.isEmpty())
        return QString();
    const QString path = QDir::cleanPath(root + QDir::separator() + name);
    // Rejects names that climb out of the folder: with root /media/movies, "../x" cleans to
    // /media/x and yields an empty path.
    if (path != root && !path.startsWith(root + QLatin1Char('/')))
        return QString();
    return path;
}

double getDuration(const QUrl &url)
{
    const QString name = url.toString();
    // A web link off the configured host, or any web link when the host setting is empty, gives 0.
    if (name.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        const QString host = videoHost();
        if (!host.isEmpty() && name.contains(host))
            return getYouTubeDuration(url);
        return 0.0;
    }

    QString path;
    // Locations are tried in this order, so a name found among pictures gives 0 even when a movie
    // has that name.
    if (existsIn(Locations::Pictures, name, &path))
        return 0.0;
    if (existsIn(Locations::Movies, name, &path))
        return measure(path);
    if (existsIn(Locations::Music, name, &path))
        return measure(path);
    return -1.0;
}

double getYouTubeDuration(const QUrl &url)
{
    const QString id = videoId(url);
    const QString key = apiKey();
    if (id.isEmpty() || key.isEmpty())
        return -1.0;

    QUrl requestUrl(dataEndpoint());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), id);
    query.addQueryItem(QStringLiteral("key"), key);
    query.addQueryItem(QStringLiteral("part"), QStringLiteral("contentDetails"));
    requestUrl.setQuery(query);

    QNetworkRequest request(requestUrl);
    request.setHeader(QNetworkRequest::UserAgentHeader,
        QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, "
                       "like Gecko) Chrome/49.0.2623.110 Safari/537.36"));

    QNetworkAccessManager manager;
    // Deleting a reply that is still running abandons it.
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(1000);
    // The wait lasts at most one second; a reply that has already finished skips the loop.
    if (!reply->isFinished())
        loop.exec();

    if (reply->error() != QNetworkReply::NoError)
        return -1.0;
    const QJsonDocument answer = QJsonDocument::fromJson(reply->readAll());
    // Any missing step in items[0].contentDetails.duration yields an empty text, which
    // isoDurationSeconds() turns into 0.
    const QString duration = answer.object()
                                 .value(QLatin1String("items"))
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(QLatin1String("contentDetails"))
                                 .toObject()
                                 .value(QLatin1String("duration"))
                                 .toString();
    return isoDurationSeconds(duration);
}

} // namespace velkaron

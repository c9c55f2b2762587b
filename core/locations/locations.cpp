#include "locations.h"

#include <QDir>
#include <QStandardPaths>

#include <ros/package.h>

QAtomicPointer<Locations> Locations::instance;

namespace {

QString firstStandardLocation(QStandardPaths::StandardLocation type)
{
    // The platform may know no folder of a kind at all.
    return QStandardPaths::standardLocations(type).value(0);
}

QString firstPrefixPath()
{
    const QByteArray value = qgetenv("CMAKE_PREFIX_PATH");
    return QString::fromLocal8Bit(value.split(':').value(0));
}

QString scriptsPackagePath()
{
    // getPath answers an empty string for a missing package; rospack itself may throw.
    try {
        return QString::fromStdString(ros::package::getPath("velkaron_scripts"));
    } catch (...) {
        return QString();
    }
}

} // namespace

Locations::Locations()
{
    // Every base folder first, then the folders derived from them.
    m_paths[Home] = QDir::homePath();
    m_paths[Temp] = QDir::tempPath();
    m_paths[Plugin] = firstPrefixPath() + QStringLiteral("/plugin");
    m_paths[Scripts] = scriptsPackagePath() + QStringLiteral("/scripts");
    m_paths[Music] = firstStandardLocation(QStandardPaths::MusicLocation);
    m_paths[Pictures] = firstStandardLocation(QStandardPaths::PicturesLocation);
    m_paths[Movies] = firstStandardLocation(QStandardPaths::MoviesLocation);
    m_paths[Documents] = firstStandardLocation(QStandardPaths::DocumentsLocation);

    m_paths[AppHome] = m_paths[Home] + QStringLiteral("/.velkaron");
    m_paths[Resources] = m_paths[AppHome] + QStringLiteral("/resources");
    m_paths[Log] = m_paths[AppHome] + QStringLiteral("/log");
    m_paths[Faces] = m_paths[AppHome] + QStringLiteral("/faces");
    m_paths[Photo] = m_paths[Pictures] + QStringLiteral("/Photo");
    m_paths[Borders] = m_paths[Photo] + QStringLiteral("/borders");
    m_paths[Recorder] = m_paths[Movies] + QStringLiteral("/Recorder");
    m_paths[PeopleInfo] = m_paths[Documents] + QStringLiteral("/PeopleInfo");
    m_paths[Answers] = m_paths[Resources] + QStringLiteral("/answers");
    m_paths[PromoText] = m_paths[Resources] + QStringLiteral("/promo_text");
    m_paths[Hello] = m_paths[Resources] + QStringLiteral("/hello");

    // Folders that cannot be created stay missing; their paths are still served.
    for (const QString &folder : qAsConst(m_paths)) {
        if (!folder.isEmpty())
            QDir().mkpath(folder);
    }
}

Locations::~Locations() = default;

QString Locations::path(Locations::VelkaronLocations key)
{
    return getInstance()->m_paths.value(key);
}

Locations *Locations::getInstance()
{
    Locations *published = instance.loadAcquire();
    if (published)
        return published;

    auto *built = new Locations;
    if (instance.testAndSetOrdered(nullptr, built))
        return built;
    // Another thread published its table first; only the first one is ever used.
    delete built;
    return instance.loadAcquire();
}

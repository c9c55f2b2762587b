#pragma once

#include "velkaron_export.h"

#include <QAtomicPointer>
#include <QMap>
#include <QString>

/*
 * The process-wide table of the system's well-known folders. Every library asks it for
 * folders instead of building paths itself. The table is built once, on first use, from the
 * home folder, the platform's standard folders, CMAKE_PREFIX_PATH and the ROS package
 * "velkaron_scripts"; every folder in it is created then. Later changes of the environment
 * have no effect, and the table is never destroyed.
 *
 * When CMAKE_PREFIX_PATH is unset the plugin folder is "/plugin" at the file-system root; the
 * host is expected to set the variable.
 */
class VELKARON_EXPORT Locations
{
public:
    enum VelkaronLocations : int {
        Home = 0,
        Temp = 1,
        AppHome = 2,
        Resources = 3,
        Log = 4,
        Plugin = 5,
        Scripts = 6,
        Faces = 7,
        Music = 8,
        Pictures = 9,
        Photo = 10,
        Movies = 11,
        Borders = 12,
        Recorder = 13,
        PeopleInfo = 14,
        Documents = 15,
        Answers = 16,
        PromoText = 17,
        Hello = 18,
    };

    Locations();
    virtual ~Locations();

    // The folder of a key; an empty string for a number that is not a key.
    static QString path(Locations::VelkaronLocations key);

    // The published table, built on first use.
    static Locations *getInstance();

private:
    Q_DISABLE_COPY(Locations)

    static QAtomicPointer<Locations> instance;
    QMap<VelkaronLocations, QString> m_paths;
};

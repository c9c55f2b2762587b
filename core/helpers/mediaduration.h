#pragma once

#include "locations.h"
#include "velkaron_export.h"

#include <QString>
#include <QUrl>

/*
 * How long a medium lasts, in seconds, before the robot plays it. A result above 0.0 is a
 * duration; 0.0 means no fixed duration (a picture, an ordinary web page, a file that cannot
 * be measured, no answer in time) and -1.0 a name that was not found.
 *
 * Settings, read from the environment at every call:
 *   VELKARON_VIDEO_HOST          text that marks a URL as a video of the video site
 *                                (default "youtube.com"; empty: no URL is a video)
 *   VELKARON_VIDEO_API_ENDPOINT  the site's data API for videos (default
 *                                "https://www.googleapis.com/youtube/v3/videos")
 *   VELKARON_VIDEO_API_KEY       the key sent with every request; without it no request is
 *                                made. The key is never logged.
 */
namespace velkaron {

// An http(s) URL is a video of the video site (asked through getYouTubeDuration) or a page
// (0.0). Anything else is a name relative to the pictures (0.0), movies or music folder,
// measured with ffmpeg; a name that leaves its folder is not found. Blocks up to 5000 ms.
VELKARON_EXPORT double getDuration(const QUrl &url);

// The name joined to the media folder and cleaned; an empty text when that path lies outside
// the folder (".." steps out of it) or the folder is not known. Names from replicas and pages
// are looked up only through this. Nothing is checked on disk.
VELKARON_EXPORT QString mediaPath(Locations::VelkaronLocations folder, const QString &name);

// The duration of a video of the video site from its data API; -1.0 when the URL names no
// video, no key is set or the request fails, 0.0 when no usable answer arrives within
// 1000 ms. Runs a local event loop meanwhile.
VELKARON_EXPORT double getYouTubeDuration(const QUrl &url);

} // namespace velkaron

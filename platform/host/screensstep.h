#pragma once

#include <QList>
#include <QSharedPointer>
#include <QTextStream>

class IApplication;

namespace host {

/*
 * After start-up step 3, the robot's own screens in a 1280 x 800 window: the slideshow of the
 * robot home's "slideshow.json", the application menu of the installed applications (large:
 * "sample" and "kiosk", small: "guide" and "survey"), and a Camera on the area
 * "ImageSharedMemory" that the camera process writes. Prints the slides' and the camera's
 * states, saves pictures of the slideshow, the camera and the open menu into
 * <home>/screens/, and stops them again. False when a screen showed nothing.
 */
bool showScreens(const QList<QSharedPointer<IApplication>> &applications, QTextStream &out);

} // namespace host

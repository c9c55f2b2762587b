#pragma once

#include <QList>
#include <QSharedPointer>
#include <QTextStream>

class IApplication;

namespace host {

/*
 * Start-up step 6: the main screen over the whole of a 1280 x 800 window, with the installed
 * applications (large: "sample" and "kiosk", small: "guide" and "survey") and a stand-in speech
 * service. It prints the screen's four signals as they come (a cancel also cancels the speech)
 * and drives the screen through its slots in a short tour: a notification, listening,
 * searching, speech, a script, a face on the camera of "ImageSharedMemory", the menu opened by
 * a swipe, a promo picture, the media volume and a restart, with what a visitor does in
 * between (tapping cancel, the face and an application). Each state is saved as a picture in
 * <home>/screens/. On a display the window then stays until it is closed. False when a state
 * did not come about.
 */
bool showMainScreen(const QList<QSharedPointer<IApplication>> &applications, QTextStream &out);

} // namespace host

import QtQuick 2.1
import QtMultimedia 5.8

// The video viewer's scene: the viewer sets "source" and "volume", calls play() and stop(),
// and watches "status" for the end of the medium.
Video {
    id: video
    width: 800
    height: 600
}

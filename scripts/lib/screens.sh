# What the stand-in host's screens show: sample media with a "slideshow.json" in the robot
# home, and the stand-in camera process writing the area "ImageSharedMemory".
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

_velkaron_ffmpeg() {
    ffmpeg -hide_banner -loglevel error -nostdin -y "$@"
}

# velkaron_screen_samples HOME: pictures, an animation and a video in HOME's pictures and
# movies folders, the slideshow that names them, and the clip the camera process plays
# (HOME/camera/camera.ogv). Media made once are kept; the slideshow is written every time.
velkaron_screen_samples() {
    local home=$1
    local pictures=$home/Pictures movies=$home/Videos resources=$home/.velkaron/resources
    mkdir -p "$pictures" "$movies" "$resources" "$home/camera"
    [ -s "$pictures/welcome.png" ] || _velkaron_ffmpeg -f lavfi \
        -i "testsrc2=size=1280x720" -frames:v 1 "$pictures/welcome.png"
    [ -s "$pictures/pattern.gif" ] || _velkaron_ffmpeg -f lavfi \
        -i "testsrc=size=480x270:rate=10:duration=2" "$pictures/pattern.gif"
    [ -s "$pictures/mandelbrot.png" ] || _velkaron_ffmpeg -f lavfi \
        -i "mandelbrot=size=1280x720" -frames:v 1 "$pictures/mandelbrot.png"
    [ -s "$movies/promo.ogv" ] || _velkaron_ffmpeg -f lavfi \
        -i "testsrc2=size=640x360:rate=25:duration=3" -f lavfi -i "sine=frequency=440:duration=3" \
        -c:v libtheora -c:a libvorbis -shortest "$movies/promo.ogv"
    [ -s "$home/camera/camera.ogv" ] || _velkaron_ffmpeg -f lavfi \
        -i "life=size=320x180:rate=25:mold=10:life_color=#2bb3a8:death_color=#1f3447" \
        -t 4 -c:v libtheora -q:v 7 "$home/camera/camera.ogv"
    # The show begins with the second item.
    cat >"$resources/slideshow.json" <<'JSON'
{
    "slideshows": {
        "0": [
            {"filename": "welcome.png", "time": 2},
            {"filename": "pattern.gif", "time": 2},
            {"filename": "promo.ogv"},
            {"filename": "mandelbrot.png", "time": 2}
        ]
    }
}
JSON
}

# velkaron_start_camera_writer PROGRAM CLIP LOG: the camera process on "ImageSharedMemory",
# 1280x720 at 25 frames a second from CLIP, once its area is ready; its pid in
# VELKARON_CAMERA_WRITER_PID.
velkaron_start_camera_writer() {
    local program=$1 clip=$2 log=$3
    "$program" --name ImageSharedMemory --size 1280x720 --rate 25 --video "$clip" >"$log" 2>&1 &
    VELKARON_CAMERA_WRITER_PID=$!
    velkaron_wait_until_ready "$VELKARON_CAMERA_WRITER_PID" "the camera writer" "$log" \
        grep -q '^ready ' "$log"
}

# Ends the camera process started above; it removes its area.
velkaron_stop_camera_writer() {
    velkaron_stop_process VELKARON_CAMERA_WRITER_PID
}

#pragma once

// Sound files for tests of what waits for a sound: ones that lie, and a long one that does not.

#include <QByteArray>
#include <QString>

namespace velkaron::test {

// The length the header of lyingFlac() claims, in seconds: 2^36 - 1 samples at 8000 Hz.
constexpr double lyingFlacSeconds = 68719476735.0 / 8000;

// A FLAC file of 42 bytes: the stream header alone, claiming lyingFlacSeconds (about 2386
// hours) of 8000 Hz mono sound, and not one frame. It decodes to nothing.
QByteArray lyingFlac();

// An ffmpeg concat list whose only entry is the list itself, saved under `name`: ffmpeg
// measuring it opens it again and again, until it is killed or has no file descriptor left.
// A mebibyte of comment lines, read again at every level, makes that seconds whatever the
// limit of open files. No player decodes it.
QByteArray selfConcat(const QString &name);

// A FLAC file of that many seconds of 8000 Hz mono silence, every sample in it: frames of
// 7.2 s, each a constant, so that a whole day takes 174 KB and plays as long.
QByteArray silentFlac(int seconds);

} // namespace velkaron::test

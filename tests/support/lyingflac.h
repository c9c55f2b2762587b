#pragma once

// A sound file that lies about its length, for tests of what waits for a sound.

#include <QByteArray>

namespace velkaron::test {

// The length the header of lyingFlac() claims, in seconds: 2^36 - 1 samples at 8000 Hz.
constexpr double lyingFlacSeconds = 68719476735.0 / 8000;

// A FLAC file of 42 bytes: the stream header alone, claiming lyingFlacSeconds (about 2386
// hours) of 8000 Hz mono sound, and not one frame. It decodes to nothing.
QByteArray lyingFlac();

} // namespace velkaron::test

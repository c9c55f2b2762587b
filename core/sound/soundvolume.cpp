/*
 * Each public function forwards to one of three helpers by Side. Each helper opens a short-lived
 * Pulseaudio connection, picks the device with chooseDevice, and swallows every exception so
 * callers see -1 or no change.
 */
#include "soundvolume.h"
#include "pulseaudio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const char *const clientName = "pamixer";

enum class Side { Sink, Source };

// The device named by the side's variable when it exists, else the server's default.
AudioDevice chooseDevice(Pulseaudio &pulse, Side side)
{
    const char *named
        = std::getenv(side == Side::Sink ? "VELKARON_SINK_DEFAULT" : "VELKARON_SOURCE_DEFAULT");
    if (named && *named) {
        // A failed lookup by name is caught here so the default is tried; failures of the default
        // lookup itself reach the helper's catch.
        try {
            return side == Side::Sink ? pulse.get_sink(std::string(named))
                                      : pulse.get_source(std::string(named));
        } catch (const char *) { }
    }
    return side == Side::Sink ? pulse.get_default_sink() : pulse.get_default_source();
}

int getVolume(Side side)
{
    try {
        Pulseaudio pulse(clientName, velkaron::soundServerTimeLimitMs);
        // The percent was computed when the record was read, so it is the rounded average over all
        // channels.
        return chooseDevice(pulse, side).volumePercent;
    } catch (...) {
        return -1;
    }
}

void setVolume(Side side, int percent)
{
    // In floating point first: huge percentages must not overflow on the way to 32 bits.
    const double volume = std::min(
        std::round(std::max(percent, 0) * double(PA_VOLUME_NORM) / 100.0), double(PA_VOLUME_MAX));
    try {
        Pulseaudio pulse(clientName, velkaron::soundServerTimeLimitMs);
        AudioDevice device = chooseDevice(pulse, side);
        // Example: 50 percent gives round(50 × 65536 / 100) = 32768; -5 gives 0, and any larger
        // value stops at PA_VOLUME_MAX.
        pulse.set_volume(device, static_cast<unsigned int>(volume));
    } catch (...) { }
}

void setMute(Side side, bool mute)
{
    try {
        Pulseaudio pulse(clientName, velkaron::soundServerTimeLimitMs);
        AudioDevice device = chooseDevice(pulse, side);
        pulse.set_mute(device, mute);
    } catch (...) { }
}

} // namespace

namespace velkaron {

int getSoundVolume()
{
    return getVolume(Side::Sink);
}

void setSoundVolume(const int &percent)
{
    setVolume(Side::Sink, percent);
}

void setSoundMute(const bool &mute)
{
    setMute(Side::Sink, mute);
}

int getMicVolume()
{
    return getVolume(Side::Source);
}

void setMicVolume(const int &percent)
{
    setVolume(Side::Source, percent);
}

void setMicMute(const bool &mute)
{
    setMute(Side::Source, mute);
}

} // namespace velkaron

#pragma once

#include "velkaron_export.h"

#include <pulse/introspect.h>
#include <pulse/volume.h>

#include <cstdint>
#include <string>

/*
 * One sink (loudspeaker side) or source (microphone side) of the sound server as it was when
 * read. A plain record: changing the server through Pulseaudio does not update it.
 */
class VELKARON_EXPORT AudioDevice
{
public:
    explicit AudioDevice(const pa_sink_info *info);
    explicit AudioDevice(const pa_source_info *info);

    // Takes the channel volumes and derives their average and the average in percent of
    // the server's normal volume (65536 is 100), rounded to the nearest, halves upwards.
    void setVolume(const pa_cvolume *volume);

    uint32_t index = 0;
    int type = 0; // 0 source, 1 sink
    std::string name;
    std::string description;
    pa_cvolume volume {};
    uint32_t volumeAverage = 0;
    int volumePercent = 0;
    bool mute = false;
};

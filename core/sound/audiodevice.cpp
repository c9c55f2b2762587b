/*
 * Copies a sink's or source's info into a snapshot record, turning null strings into empty ones
 * and deriving the volume figures through setVolume.
 */
#include "audiodevice.h"

namespace {

std::string text(const char *value)
{
    return value ? std::string(value) : std::string();
}

} // namespace

AudioDevice::AudioDevice(const pa_sink_info *info)
    : index(info->index)
    , type(1)
    , name(text(info->name))
    , description(text(info->description))
    , mute(info->mute == 1)
{
    setVolume(&info->volume);
}

AudioDevice::AudioDevice(const pa_source_info *info)
    : index(info->index)
    , type(0)
    , name(text(info->name))
    , description(text(info->description))
    , mute(info->mute == 1)
{
    setVolume(&info->volume);
}

void AudioDevice::setVolume(const pa_cvolume *value)
{
    volume = *value;
    volumeAverage = pa_cvolume_avg(value);
    // For an average of 32768: (3276800 + 32768) / 65536 = 50; the 64-bit product cannot overflow.
    volumePercent = int((uint64_t(volumeAverage) * 100 + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM);
}

/*
 * Runs a private main loop so that asynchronous sound-server calls become blocking ones. The
 * constructor iterates until state_cb reports the context ready or ended. Each request starts an
 * operation whose callback fills a local of the calling method, while finish spins iterate until
 * the operation stops. One deadline timer armed at construction sets expired, after which iterate
 * cancels any running operation and finish throws, so every later request fails too. release frees
 * timer, context and loop in that order.
 */
#include "pulseaudio.h"
#include "serverinfo.h"

#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>

namespace {

const char *const connectionError = "Connection error\n";
const char *const mainloopError = "Mainloop error\n";
const char *const noSink = "The sink doesn't exit\n";
const char *const noSource = "The source doesn't exit\n";
const char *const timeout = "Timeout\n";

// Feeds the state field polled by the constructor: ready gives 1, failed or terminated gives 2,
// and connecting states leave it at 0.
void state_cb(pa_context *context, void *userdata)
{
    auto *pulse = static_cast<Pulseaudio *>(userdata);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        pulse->state = 1;
        break;
    // A context that ends while connecting will never become ready either.
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        pulse->state = 2;
        break;
    default:
        break;
    }
}

// The server calls this once per device and a final time with endOfList set; only real entries
// land in the list, so a lookup with no match leaves it empty.
void sink_list_cb(pa_context *, const pa_sink_info *info, int endOfList, void *userdata)
{
    if (endOfList == 0 && info)
        static_cast<std::list<AudioDevice> *>(userdata)->emplace_back(info);
}

void source_list_cb(pa_context *, const pa_source_info *info, int endOfList, void *userdata)
{
    if (endOfList == 0 && info)
        static_cast<std::list<AudioDevice> *>(userdata)->emplace_back(info);
}

void server_info_cb(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *server = static_cast<ServerInfo *>(userdata);
    // A null reply leaves both names empty, and the by-name lookup that follows then throws for
    // lack of a device.
    if (!info)
        return;
    server->defaultSinkName = info->default_sink_name ? info->default_sink_name : "";
    server->defaultSourceName = info->default_source_name ? info->default_source_name : "";
}

void success_cb(pa_context *, int, void *)
{ }

// userdata is the object's expired flag, which the connect loop and iterate read between loop
// iterations.
void deadline_cb(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *userdata)
{
    *static_cast<bool *>(userdata) = true;
}

// Waits for an operation the server accepted and releases it. A null operation (the
// server refused to start it) is left alone. Past the time limit it throws.
void finish(Pulseaudio &pulse, pa_operation *operation)
{
    if (operation) {
        pulse.iterate(operation);
        pa_operation_unref(operation);
    }
    if (pulse.timedOut())
        throw timeout;
}

AudioDevice first(const std::list<AudioDevice> &devices, const char *missing)
{
    if (devices.empty())
        throw missing;
    return devices.front();
}

} // namespace

Pulseaudio::Pulseaudio(std::string clientName, int timeLimitMs)
{
    mainLoop = pa_mainloop_new();
    mainLoopApi = pa_mainloop_get_api(mainLoop);
    context = pa_context_new(mainLoopApi, clientName.c_str());
    if (!context) {
        release();
        throw connectionError;
    }
    pa_context_set_state_callback(context, &state_cb, this);
    state = 0;
    // A limit of zero or less arms no timer, so expired never becomes true.
    if (timeLimitMs > 0) {
        // Absolute time on the library's realtime clock: a 2000 ms limit means now plus 2,000,000
        // microseconds.
        deadline = pa_context_rttime_new(context,
            pa_rtclock_now() + pa_usec_t(timeLimitMs) * PA_USEC_PER_MSEC, &deadline_cb, &expired);
    }

    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        release();
        throw connectionError;
    }
    // Each iteration blocks until an event arrives, and the deadline timer firing is such an
    // event, so a silent server still ends the wait.
    while (state == 0) {
        if (pa_mainloop_iterate(mainLoop, 1, nullptr) < 0) {
            release();
            throw mainloopError;
        }
        if (state == 0 && expired)
            state = 2;
    }
    if (state == 2) {
        release();
        throw connectionError;
    }
}

Pulseaudio::~Pulseaudio()
{
    release();
}

void Pulseaudio::release()
{
    // Freed through mainLoopApi, which belongs to the loop freed below, so this must come first.
    if (deadline) {
        mainLoopApi->time_free(deadline);
        deadline = nullptr;
    }
    if (context) {
        // No callback may reach this object once it is gone.
        pa_context_set_state_callback(context, nullptr, nullptr);
        // Only a ready context is disconnected; release also runs from constructor failures where
        // state is 0 or 2.
        if (state == 1)
            pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
    if (mainLoop) {
        pa_mainloop_free(mainLoop);
        mainLoop = nullptr;
        mainLoopApi = nullptr;
    }
}

pa_operation_state_t Pulseaudio::iterate(pa_operation *operation)
{
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        // expired is tested before blocking, so once the deadline has passed no further iteration
        // runs.
        if (expired || pa_mainloop_iterate(mainLoop, 1, nullptr) < 0) {
            // Past the time limit, or with a loop that cannot run any more: the callbacks
            // must not fire later into data that belongs to the caller.
            pa_operation_cancel(operation);
            break;
        }
    }
    return pa_operation_get_state(operation);
}

std::list<AudioDevice> Pulseaudio::get_sinks()
{
    std::list<AudioDevice> devices;
    finish(*this, pa_context_get_sink_info_list(context, &sink_list_cb, &devices));
    return devices;
}

std::list<AudioDevice> Pulseaudio::get_sources()
{
    std::list<AudioDevice> devices;
    finish(*this, pa_context_get_source_info_list(context, &source_list_cb, &devices));
    return devices;
}

AudioDevice Pulseaudio::get_sink(uint32_t index)
{
    std::list<AudioDevice> devices;
    finish(*this, pa_context_get_sink_info_by_index(context, index, &sink_list_cb, &devices));
    return first(devices, noSink);
}

AudioDevice Pulseaudio::get_sink(std::string name)
{
    std::list<AudioDevice> devices;
    // An empty name sends no request, so first throws; this is how a server without a default sink
    // ends up throwing.
    if (!name.empty()) {
        finish(*this,
            pa_context_get_sink_info_by_name(context, name.c_str(), &sink_list_cb, &devices));
    }
    return first(devices, noSink);
}

AudioDevice Pulseaudio::get_source(uint32_t index)
{
    std::list<AudioDevice> devices;
    finish(*this, pa_context_get_source_info_by_index(context, index, &source_list_cb, &devices));
    return first(devices, noSource);
}

AudioDevice Pulseaudio::get_source(std::string name)
{
    std::list<AudioDevice> devices;
    if (!name.empty()) {
        finish(*this,
            pa_context_get_source_info_by_name(context, name.c_str(), &source_list_cb, &devices));
    }
    return first(devices, noSource);
}

AudioDevice Pulseaudio::get_default_sink()
{
    ServerInfo info;
    finish(*this, pa_context_get_server_info(context, &server_info_cb, &info));
    // Two round trips within the same time limit: server info for the default name, then the
    // device by that name.
    return get_sink(info.defaultSinkName);
}

AudioDevice Pulseaudio::get_default_source()
{
    ServerInfo info;
    finish(*this, pa_context_get_server_info(context, &server_info_cb, &info));
    return get_source(info.defaultSourceName);
}

void Pulseaudio::set_volume(AudioDevice &device, unsigned int volume)
{
    // A default-constructed record has zero channels and is not sent.
    if (!pa_channels_valid(device.volume.channels))
        return;
    // The record itself changes before the request, so it holds the new levels even when the
    // server refuses or the time runs out.
    pa_cvolume_set(
        &device.volume, device.volume.channels, volume > PA_VOLUME_MAX ? PA_VOLUME_MAX : volume);
    if (device.type == 1) {
        finish(*this,
            pa_context_set_sink_volume_by_index(
                context, device.index, &device.volume, &success_cb, nullptr));
    } else {
        finish(*this,
            pa_context_set_source_volume_by_index(
                context, device.index, &device.volume, &success_cb, nullptr));
    }
}

void Pulseaudio::set_mute(AudioDevice &device, bool mute)
{
    if (device.type == 1) {
        finish(*this,
            pa_context_set_sink_mute_by_index(context, device.index, mute, &success_cb, nullptr));
    } else {
        finish(*this,
            pa_context_set_source_mute_by_index(context, device.index, mute, &success_cb, nullptr));
    }
}

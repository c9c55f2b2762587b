#pragma once

#include "audiodevice.h"
#include "velkaron_export.h"

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <cstdint>
#include <list>
#include <string>

/*
 * One synchronous connection to the sound server, with a main loop of its own. Every call
 * waits for the server's answer on the calling thread, running no other events.
 *
 * Failures are thrown as C strings (const char *) ending in a line feed:
 * "Connection error\n", "Mainloop error\n", "The sink doesn't exit\n",
 * "The source doesn't exit\n", "Timeout\n".
 */
class VELKARON_EXPORT Pulseaudio
{
public:
    /*
     * Connects to the default server under the client name; returns only when connected.
     * With a time limit (in milliseconds, from construction) the connection and every request
     * on it must be done within it, instead of within the client library's own 30 seconds:
     * a connection not ready in time throws "Connection error\n", a request not answered in
     * time is cancelled and throws "Timeout\n", and so does every later one.
     */
    explicit Pulseaudio(std::string clientName, int timeLimitMs = 0);
    ~Pulseaudio();

    // Every sink or source in the order the server reports them.
    std::list<AudioDevice> get_sinks();
    std::list<AudioDevice> get_sources();

    // The one device with that index or name; throws when there is none.
    AudioDevice get_sink(uint32_t index);
    AudioDevice get_sink(std::string name);
    AudioDevice get_source(uint32_t index);
    AudioDevice get_source(std::string name);

    AudioDevice get_default_sink();
    AudioDevice get_default_source();

    // Sets every channel to the volume (at most the server's maximum); the balance between
    // channels is lost. The outcome is not reported, and the record is not updated.
    void set_volume(AudioDevice &device, unsigned int volume);
    void set_mute(AudioDevice &device, bool mute);

    // Runs the main loop until the operation is no longer running, or cancels it once the
    // time limit has passed; its final state.
    pa_operation_state_t iterate(pa_operation *operation);
    // The time limit has passed.
    bool timedOut() const { return expired; }

    pa_mainloop *mainLoop = nullptr;
    pa_mainloop_api *mainLoopApi = nullptr;
    pa_context *context = nullptr;
    int state = 0; // 0 connecting, 1 connected, 2 failed

private:
    Pulseaudio(const Pulseaudio &) = delete;
    Pulseaudio &operator=(const Pulseaudio &) = delete;

    void release();

    pa_time_event *deadline = nullptr;
    bool expired = false;
};

#pragma once
// Owners of libpulse's threaded main loop and context, shared by everything
// that talks to the sound server directly. Header only: the MIDI library
// uses it without linking the platform layer.

#include <pulse/pulseaudio.h>

#include <memory>

namespace platform::pulse {

struct MainloopDeleter {
    void operator()(pa_threaded_mainloop* m) const {
        pa_threaded_mainloop_stop(m);
        pa_threaded_mainloop_free(m);
    }
};

// Drops the state callback first: disconnecting calls it, and what it would
// touch may be gone.
struct ContextDeleter {
    void operator()(pa_context* c) const {
        pa_context_set_state_callback(c, nullptr, nullptr);
        pa_context_disconnect(c);
        pa_context_unref(c);
    }
};

using Mainloop = std::unique_ptr<pa_threaded_mainloop, MainloopDeleter>;
using Context = std::unique_ptr<pa_context, ContextDeleter>;

}  // namespace platform::pulse

// When the synthesizer's stream buffers shallowly, deeply, or stops.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/mxmidi32/stream_pace.h"

using mxmidi::SoundSource;
using mxmidi::StreamPace;
using Mode = StreamPace::Mode;

namespace {

// With 1000 frames per second, a 10-frame block lasts 10 ms.
constexpr int kRate = 1000;  // frames per second, so blocks read as milliseconds

// One stretch of constant peak and voice state for a number of milliseconds; 0 ms marks an event.
struct Step {
    float peak;
    bool voices;
    int milliseconds;
};

// The mode after each step of 10 ms blocks; an empty step is an event.
Mode run(const std::vector<Step>& steps) {
    // Starts Shallow; an event resets the result to Shallow because event() returns no mode, then
    // each 10 ms block feeds after() and its mode is kept.
    StreamPace pace(kRate);
    Mode mode = Mode::Shallow;
    for (const Step& s : steps) {
        if (s.milliseconds == 0) {
            pace.event();
            mode = Mode::Shallow;
        }
        for (int t = 0; t < s.milliseconds; t += 10) mode = pace.after(SoundSource::Block{s.peak, s.voices}, 10);
    }
    return mode;
}

}  // namespace

TEST(StreamPace, ShallowWhileLoudDeepWhileOnlyQuietStopOnlyOnceSilent) {
    // A 0 ms step runs no blocks, so it only triggers the event.
    const Step event{0, false, 0};
    struct Case {
        std::string what;
        std::vector<Step> steps;
        Mode mode;
    };
    // The second case's 990 ms gives 99 blocks, one short of the 100 a second needs; 0.00002 lies
    // below 1/32768 ≈ 0.0000305, and 0.0001 lies above it.
    const std::vector<Case> cases = {
        {"a loud note, however long", {{0.3f, true, 60000}}, Mode::Shallow},
        {"a quiet tail for less than a second", {{0.3f, true, 500}, {0.005f, true, 990}}, Mode::Shallow},
        {"a quiet tail for a second", {{0.3f, true, 500}, {0.005f, true, 1000}}, Mode::Deep},
        {"a faint tail is never stopped, however long", {{0.0001f, true, 600000}}, Mode::Deep},
        {"a tail below one 16-bit step for a second", {{0.3f, true, 100}, {0.00002f, true, 1000}}, Mode::Stop},
        {"voices ended, not yet a second", {{0.3f, true, 100}, {0, false, 990}}, Mode::Shallow},
        {"voices ended a second ago", {{0.3f, true, 100}, {0, false, 1000}}, Mode::Stop},
        {"an event in a quiet tail", {{0.005f, true, 1500}, event, {0.005f, true, 500}}, Mode::Shallow},
        {"an event in the silence before stopping", {{0, false, 900}, event, {0, false, 900}}, Mode::Shallow},
        {"a loud block in a quiet tail starts the count again", {{0.005f, true, 900}, {0.2f, true, 10},
                                                                  {0.005f, true, 900}}, Mode::Shallow},
    };
    // run() builds a new StreamPace per case, so no state carries between cases.
    for (const Case& c : cases) EXPECT_EQ(run(c.steps), c.mode) << c.what;
}

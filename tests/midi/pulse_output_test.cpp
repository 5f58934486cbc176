// The synthesizer's PulseAudio stream with a scripted source in place of
// FluidSynth, played through a PulseAudio server the test starts itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "midi/mxmidi32/pulse_output.h"
#include "pulse_server.h"

using midi_test::PulseServer;
using midi_test::SinkRecorder;

namespace {

constexpr int kRate = 48000;  // the stream's rate and the test sink's

// A note in three parts, then nothing: loud, quiet for long enough to buffer
// deeply, and a faint last part (above one 16-bit step), each a sine of its
// own frequency and level.
class ScriptedTail final : public mxmidi::SoundSource {
public:
    static constexpr double kLoudSeconds = 0.2, kQuietSeconds = 1.5, kFaintSeconds = 0.3;
    static constexpr float kLoud = 0.3f, kQuiet = 0.005f, kFaint = 0.0005f;

    Block render(float* out, int frames) override {
        Block block;
        for (int i = 0; i < frames; ++i, ++frame_) {
            const double t = double(frame_) / kRate;
            float level = 0.0f;
            double hz = 0.0;
            if (t < kLoudSeconds) level = kLoud, hz = 220.0;
            else if (t < kLoudSeconds + kQuietSeconds) level = kQuiet, hz = 440.0;
            else if (t < kLoudSeconds + kQuietSeconds + kFaintSeconds) level = kFaint, hz = 1000.0;
            const float v = level * float(std::sin(2.0 * std::numbers::pi * hz * t));
            out[2 * i] = out[2 * i + 1] = v;
            block.peak = std::max(block.peak, std::fabs(v));
            block.voices = block.voices || level > 0.0f;
        }
        return block;
    }

private:
    long frame_ = 0;  // on the stream's thread only
};

}  // namespace

// Silence stops the stream a second after it began, but a deep buffer still
// holds more than that second when it does: the faint end of the note before
// the silence is played out, not dropped with the stream.
TEST(PulseOutputStop, ADeepQueuePlaysOutBeforeTheStreamGoes) {
    if (!midi_test::havePulseAudio()) GTEST_SKIP() << "no PulseAudio here";
    PulseServer server;
    ASSERT_TRUE(server.ready());
    ScriptedTail source;
    const std::unique_ptr<mxmidi::PulseOutput> output = mxmidi::PulseOutput::open(source);
    ASSERT_TRUE(output);

    // Recording keeps the null sink playing in real time, as a sound card does.
    SinkRecorder recorder(kRate);
    recorder.read(kRate / 5);
    output->eventApplied(true);
    std::vector<float> heard;
    for (int tenth = 0; tenth < 80; ++tenth) {  // the note and silence take 3 s; the queue at most 2 more
        const std::vector<float> part = recorder.read(kRate / 10);
        heard.insert(heard.end(), part.begin(), part.end());
        if (tenth >= 30 && server.playbackStreams() == 0) break;
    }
    EXPECT_EQ(server.playbackStreams(), 0) << "still streaming silence";

    // The faint part, by its level: the quiet part is ten times louder.
    const auto last = std::find_if(heard.rbegin(), heard.rend(), [](float v) { return std::fabs(v) > 1e-6f; });
    ASSERT_NE(last, heard.rend()) << "nothing was heard";
    const long end = long(heard.rend() - last);
    const long from = std::max(0L, end - long(ScriptedTail::kFaintSeconds / 2 * kRate));
    float peak = 0.0f;
    for (long i = from; i < end; ++i) peak = std::max(peak, std::fabs(heard[std::size_t(i)]));
    EXPECT_NEAR(peak, ScriptedTail::kFaint, ScriptedTail::kFaint * 0.05) << "the last sound heard is not the note's end";
}

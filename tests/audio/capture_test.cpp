// The real capture path: ALSA's default PCM through a private PulseAudio
// server, recorder and analyser wired as the main window wires them.

#include "audio/captura_afinador.h"
#include "audio/fft.h"
#include "audio/recorder.h"
#include "audio/retomada_captura.h"
#include "audio_test_support.h"
#include "platform/core/exceptions.h"
#include "tests/support/pulse_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using audiotest::Call;
using audiotest::Probe;
using audiotest::runUntil;

TEST(Capture, ToneFromTheDefaultInputPeaksAtItsBin) {
    ::unsetenv("QUINDRAL_WAVEIN");
    test_support::PulseServer pulse;
    ASSERT_TRUE(pulse.running()) << pulse.error();
    const unsigned tone = 441;
    ASSERT_TRUE(pulse.playTone(tone));
    audiotest::app();

    TRecorder recorder;
    TFFT fft;
    captura_afinador::configurar(recorder, fft);
    std::vector<Call> log;
    Probe spectra("spectra", log);
    fft.AddListener(spectra.listener());

    recorder.Start();
    // Five spectra: the history then holds the newest four blocks whole.
    const bool enough = runUntil([&] { return audiotest::whoGot(log, aeData).size() >= 5; }, 30000);
    ASSERT_TRUE(enough) << "spectra: " << audiotest::whoGot(log, aeData).size() << "\n" << pulse.log();
    ASSERT_EQ(fft.BufSize(), 16384);
    EXPECT_EQ(fft.SamplingRate(), 11025u);

    int peak = 1;
    for (int i = 2; i < fft.BandCount(); ++i)
        if (fft.Magnitude(i) > fft.Magnitude(peak)) peak = i;
    const double expected = tone * 16384.0 / 11025.0;  // 655.4
    EXPECT_LE(std::abs(peak - expected), 1.0) << "peak bin " << peak;
    // A real line, well above the noise between 100 and 300 Hz.
    double noise = 0;
    for (int i = 149; i < 446; ++i) noise = std::max(noise, fft.Magnitude(i));
    EXPECT_GT(fft.Magnitude(peak), 10 * noise);

    recorder.Stop();
    recorder.Close();
}

TEST(Capture, NoSoundServerFailsToOpenWithACode) {
    ::unsetenv("QUINDRAL_WAVEIN");
    test_support::NoPulseServer none;
    audiotest::app();
    TRecorder recorder;
    recorder.SetAutoStart(false);
    try {
        recorder.Start();
        ADD_FAILURE() << "opened without a sound server";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, 2) << "no such device";
        const std::string& m = e.message();
        EXPECT_TRUE(m.rfind("waveInOpenQuery: ", 0) == 0 || m.rfind("waveInOpen: ", 0) == 0) << m;
        EXPECT_LT(m.find(": ") + 2, m.size()) << "no error text: " << m;
    }
    recorder.Stop();
}

// The sound server killed while the tuner's recorder captures: told once
// with "no such device", no block while it is away, retries spaced wider,
// and capture back by itself once the server is.
TEST(Capture, AKilledServerIsReportedOnceAndCaptureResumesWhenItIsBack) {
    ::unsetenv("QUINDRAL_WAVEIN");
    test_support::PulseServer pulse;
    ASSERT_TRUE(pulse.running()) << pulse.error();
    ASSERT_TRUE(pulse.playTone(441));
    audiotest::app();

    TRecorder recorder;
    TFFT fft;
    captura_afinador::configurar(recorder, fft);
    recorder.SetBufSize(512);  // quicker blocks; the wiring is the same
    int blocks = 0, blocksAtLoss = -1, blocksAtResume = -1;
    std::vector<int> codes;
    recorder.OnSample = [&](TRecorder*) { ++blocks; };
    RetomadaCaptura resumption(recorder, {[&](int code) { codes.push_back(code); },
                                          [&] { blocksAtLoss = blocks; },
                                          [&] { blocksAtResume = blocks; }});
    resumption.iniciar();
    ASSERT_TRUE(runUntil([&] { return blocks >= 2; }, 30000)) << pulse.log();

    pulse.kill();
    ASSERT_TRUE(runUntil([&] { return !codes.empty(); }, 30000)) << "the loss went unnoticed";
    EXPECT_EQ(codes, std::vector<int>{2});
    EXPECT_GE(blocksAtLoss, 2);
    runUntil([] { return false; }, 2000);
    EXPECT_EQ(codes.size(), 1u);
    EXPECT_GE(resumption.proximaPausa().count(), 2000);

    ASSERT_TRUE(pulse.restart()) << pulse.error();
    ASSERT_TRUE(pulse.playTone(441));
    ASSERT_TRUE(runUntil([&] { return blocksAtResume >= 0 && blocks >= blocksAtResume + 2; }, 40000))
        << "capture did not come back";
    EXPECT_EQ(blocksAtResume, blocksAtLoss) << "blocks while the input was away";
    EXPECT_FALSE(resumption.emFalta());
    EXPECT_EQ(codes.size(), 1u);
    resumption.parar();
}

}  // namespace

// The tuner's capture (recorder, analyser and RetomadaCaptura, wired as the
// windows wire them) against real sound servers the test starts itself,
// PulseAudio and PipeWire alike: a server that starts after the program, and
// one that hangs.

#include "audio/captura_afinador.h"
#include "audio/fft.h"
#include "audio/recorder.h"
#include "audio/retomada_captura.h"
#include "audio_test_support.h"
#include "platform/core/exceptions.h"
#include "tests/support/pipewire_server.h"
#include "tests/support/process.h"
#include "tests/support/pulse_server.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using audiotest::runUntil;

int threads() {
    int n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// The two servers behind one face.
class Server {
public:
    virtual ~Server() = default;
    virtual bool start() = 0;
    virtual void kill() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual bool playTone(unsigned hertz) = 0;
    virtual std::string log() const = 0;
};

class Pulse final : public Server {
public:
    explicit Pulse(bool startNow) : s_(std::chrono::seconds(15), startNow) {}
    bool start() override { return s_.restart(); }
    void kill() override { s_.kill(); }
    void pause() override { s_.pause(); }
    void resume() override { s_.resume(); }
    bool playTone(unsigned hertz) override { return s_.playTone(hertz); }
    std::string log() const override { return s_.log(); }

private:
    test_support::PulseServer s_;
};

class PipeWire final : public Server {
public:
    explicit PipeWire(bool startNow) : s_(startNow) {}
    bool start() override { return s_.start(); }
    void kill() override { s_.kill(); }
    void pause() override { s_.pause(); }
    void resume() override { s_.resume(); }
    bool playTone(unsigned hertz) override { return s_.playTone(hertz); }
    std::string log() const override { return s_.log() + s_.error(); }

private:
    test_support::PipeWireServer s_;
};

// The parameter: PipeWire when true, else PulseAudio.
class SoundServers : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ::unsetenv("QUINDRAL_WAVEIN");
        if (GetParam() && !test_support::PipeWireServer::available()) GTEST_SKIP() << "PipeWire is not installed";
        audiotest::app();
        captura_afinador::configurar(recorder, fft);
        recorder.SetBufSize(512);  // quicker blocks; the wiring is the same
        recorder.OnSample = [this](TRecorder*) { ++blocks; };
    }
    std::unique_ptr<Server> server(bool startNow) {
        if (GetParam()) return std::make_unique<PipeWire>(startNow);
        return std::make_unique<Pulse>(startNow);
    }
    double peakHertz() const {
        int best = 1;
        for (int i = 2; i < fft.BandCount(); ++i)
            if (fft.Magnitude(i) > fft.Magnitude(best)) best = i;
        return best * 11025.0 / fft.BufSize();
    }

    TRecorder recorder;
    TFFT fft;
    int blocks = 0;
    std::vector<int> codes;  // told by RetomadaCaptura
    int losses = 0, resumptions = 0;
    RetomadaCaptura::Avisos avisos{[this](int code) { codes.push_back(code); }, [this] { ++losses; },
                                   [this] { ++resumptions; }};
};

// Known to the windows' message table: each one shows a message.
bool hasMessage(int code) { return code == 2 || code == 4 || code == 6 || code == 7 || code == 32; }

// No server when capture starts: a code that has a message, and capture
// comes by itself once the server does (no restart, no assistant).
TEST_P(SoundServers, AServerStartedAfterTheProgramBringsCaptureByItself) {
    const std::unique_ptr<Server> s = server(false);
    RetomadaCaptura resumption(recorder, avisos);
    int first = -1;
    try {
        resumption.iniciar();
        ADD_FAILURE() << "capture started without a server";
    } catch (const EInOutError& e) {
        first = e.ErrorCode;
    }
    EXPECT_TRUE(hasMessage(first)) << first;
    EXPECT_TRUE(resumption.emFalta());
    runUntil([] { return false; }, 1000);  // a retry or two fail quietly
    EXPECT_TRUE(codes.empty()) << "the owner told the first failure; nobody else does";

    ASSERT_TRUE(s->start()) << s->log();
    ASSERT_TRUE(s->playTone(441));
    ASSERT_TRUE(runUntil([&] { return blocks >= 8; }, 60000)) << "capture did not come\n" << s->log();
    EXPECT_EQ(resumptions, 1);
    EXPECT_FALSE(resumption.emFalta());
    EXPECT_NEAR(peakHertz(), 441, 2.0);
    resumption.parar();
}

// A server that hangs (stopped, not dead) while capture runs: the loss is
// told once; each retry waits for the server off the main thread, so the
// event loop keeps turning meanwhile, and ends with its attempt, leaving no
// thread behind; once the server wakes, capture is back by itself.
TEST_P(SoundServers, AHungServerNeverHoldsTheLoopAndLeavesNoThread) {
    const std::unique_ptr<Server> s = server(true);
    ASSERT_TRUE(s->playTone(441)) << s->log();
    const int before = threads();
    RetomadaCaptura resumption(recorder, avisos);
    resumption.iniciar();
    ASSERT_TRUE(runUntil([&] { return blocks >= 2; }, 60000)) << s->log();

    s->pause();
    ASSERT_TRUE(runUntil([&] { return !codes.empty(); }, 60000)) << "the hang went unnoticed";
    EXPECT_EQ(codes, std::vector<int>{2});
    // A retry waits for the hung server: the loop turns all the while.
    int turns = 0;
    EXPECT_TRUE(runUntil(
        [&] {
            if (resumption.sondando()) ++turns;
            return turns >= 50;
        },
        60000))
        << "never saw the loop turn during a retry";
    // Between retries, no thread is left of them.
    EXPECT_TRUE(runUntil([&] { return !resumption.sondando() && threads() <= before; }, 60000))
        << threads() << " threads, " << before << " before capture";

    s->resume();
    const int blocksAtResume = blocks;
    ASSERT_TRUE(runUntil([&] { return resumptions >= 1 && blocks >= blocksAtResume + 4; }, 60000))
        << "capture did not come back\n" << s->log();
    EXPECT_EQ(codes.size(), 1u);
    EXPECT_NEAR(peakHertz(), 441, 2.0);
    resumption.parar();
}

// quindral-peak outlives its server as the program does: it says once that
// the input is gone and prints the tone again once the server is back.
TEST_P(SoundServers, PeakToolGoesOnAfterTheServerComesBack) {
    const std::unique_ptr<Server> s = server(true);
    ASSERT_TRUE(s->playTone(441)) << s->log();
    const test_support::TempDir dir{"quindral-peak"};
    const std::string log = (dir.path() / "peak.log").string();
    const pid_t peak = test_support::spawnProcess({QUINDRAL_PEAK}, {{"ASAN_OPTIONS", "detect_leaks=0"}}, log);
    ASSERT_GT(peak, 0);
    auto lines = [&](const std::string& what) {
        const std::string text = test_support::readFile(log);
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    auto waitFor = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 600; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    EXPECT_TRUE(waitFor([&] { return lines("441.") + lines("440.") >= 2; })) << test_support::readFile(log);
    s->kill();
    EXPECT_TRUE(waitFor([&] { return lines("quindral-peak: no sound input") == 1; })) << test_support::readFile(log);
    ASSERT_TRUE(s->start()) << s->log();
    ASSERT_TRUE(s->playTone(441));
    EXPECT_TRUE(waitFor([&] { return lines("quindral-peak: sound input back") == 1; })) << test_support::readFile(log);
    const int before = lines(" Hz");
    EXPECT_TRUE(waitFor([&] { return lines(" Hz") >= before + 2; })) << test_support::readFile(log);
    EXPECT_EQ(lines("quindral-peak: no sound input"), 1) << "told more than once";
    test_support::stopProcess(peak);
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundServers, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PipeWire" : "PulseAudio"; });

}  // namespace

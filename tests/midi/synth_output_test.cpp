// The real MIDI library: its FluidSynth mapper rendered offline, and played
// through a PulseAudio server the test starts itself.

#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "midi/saida_midi.h"
#include "tunings/afinacao.h"
#include "tunings/alvos_afinacao.h"
#include "pitch.h"
#include "pulse_server.h"
#include "tests/support/pipewire_server.h"

namespace fs = std::filesystem;
using midi_test::endOfSound;
using midi_test::estimateFundamental;
using midi_test::peak;
using midi_test::refineFundamental;
using midi_test::PulseServer;
using midi_test::SinkRecorder;

namespace {

const fs::path kLibrary = MIDI_LIBRARY;

double noteHz(int n) { return 440.0 * std::pow(2.0, (n - 69) / 12.0); }

// The library's own offline hooks, reached through a second reference to
// the library SaidaMIDI loaded.
class Mapper {
public:
    Mapper() : handle_(dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) throw std::runtime_error(dlerror());
        render_ = reinterpret_cast<decltype(render_)>(dlsym(handle_, "MxMidiRender"));
        program_ = reinterpret_cast<decltype(program_)>(dlsym(handle_, "MxMidiMapperProgram"));
        settings_ = reinterpret_cast<decltype(settings_)>(dlsym(handle_, "MxMidiMapperSettings"));
    }
    ~Mapper() { dlclose(handle_); }

    int sampleRate() const {
        int rate = 0;
        settings_(&rate, nullptr, nullptr, nullptr, 0);
        return rate;
    }
    // Mono mix of the next `seconds` of sound.
    std::vector<float> render(double seconds) const {
        const int frames = static_cast<int>(seconds * sampleRate());
        std::vector<float> left(frames), right(frames);
        if (render_(left.data(), right.data(), frames) != frames) return {};
        for (int i = 0; i < frames; ++i) left[i] = 0.5f * (left[i] + right[i]);
        return left;
    }
    struct Program {
        int bank = -1, program = -1;
        std::string name;
    };
    Program program(int channel) const {
        Program p;
        char name[64] = {};
        if (program_(channel, &p.bank, &p.program, name, sizeof name)) p.name = name;
        return p;
    }

private:
    void* handle_;
    int (*render_)(float*, float*, int) = nullptr;
    int (*program_)(int, int*, int*, char*, int) = nullptr;
    int (*settings_)(int*, int*, int*, char*, int) = nullptr;
};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The sound from 0.1 s to 0.6 s after the note-on, past the attack.
std::vector<float> steadyPart(const std::vector<float>& sound, int rate) {
    return std::vector<float>(sound.begin() + rate / 10, sound.begin() + rate * 6 / 10);
}

class OfflineMapper : public testing::Test {
protected:
    void SetUp() override { setenv("MXMIDI_OFFLINE", "1", 1); }
};

}  // namespace

TEST_F(OfflineMapper, StartUpSelectsNylonGuitarAndLowEPlaysInTune) {
    SaidaMIDI saida(kLibrary);
    Mapper mapper;
    ASSERT_TRUE(saida.estaAberta());
    EXPECT_EQ(saida.obterDispositivo(), -1);
    EXPECT_EQ(mapper.program(0).program, 27);  // the constructor's clean electric guitar

    saida.selecionarInstrumento(0, 24);
    const Mapper::Program p = mapper.program(0);
    EXPECT_EQ(p.bank, 0);
    EXPECT_EQ(p.program, 24);
    EXPECT_NE(lower(p.name).find("nylon"), std::string::npos) << p.name;
    EXPECT_EQ(peak(mapper.render(0.05)), 0.0) << "sound before any note";

    saida.silenciar();
    saida.enviarMensagem(0x90, 40, 127);
    const int rate = mapper.sampleRate();
    const std::vector<float> sound = mapper.render(0.6);
    ASSERT_EQ(sound.size(), size_t(rate * 6 / 10));
    EXPECT_GT(peak(sound), 0.02);
    const double f = estimateFundamental(steadyPart(sound, rate), rate, 40, 1000);
    EXPECT_NEAR(f, 82.41, 82.41 * 0.005);
}

TEST_F(OfflineMapper, ResetCutsTheNoteAtOnceAndTheNextNoteKeepsTheInstrument) {
    SaidaMIDI saida(kLibrary);
    Mapper mapper;
    const int rate = mapper.sampleRate();
    saida.selecionarInstrumento(0, 24);
    saida.silenciar();
    saida.enviarMensagem(0x90, 40, 127);
    ASSERT_GT(peak(mapper.render(0.3)), 0.02);

    // A second click right after the first: the reset comes before the note.
    saida.silenciar();
    const std::vector<float> after = mapper.render(0.1);
    EXPECT_LT(endOfSound(after, 1e-4f), size_t(rate * 3 / 1000)) << "still sounding 3 ms after the reset";

    saida.enviarMensagem(0x90, 45, 127);
    EXPECT_EQ(mapper.program(0).program, 24);
    const std::vector<float> sound = mapper.render(0.6);
    EXPECT_NEAR(estimateFundamental(steadyPart(sound, rate), rate, 40, 1000), noteHz(45), noteHz(45) * 0.005);
}

// The reference tone follows the concert pitch: the bend before the note
// moves the rendered A3 by 1200 log2(pitch / 440) cents (FluidSynth alone
// would cut 7.85 to 7), and back to 440 the centre again gives the tone at 440.
TEST_F(OfflineMapper, PitchBendMovesTheReferenceToneToTheConcertPitch) {
    SaidaMIDI saida(kLibrary);
    Mapper mapper;
    const int rate = mapper.sampleRate();
    saida.selecionarInstrumento(0, 24);
    auto tom = [&](double diapasao) {
        saida.silenciar();
        saida.desviarAfinacao(0, 1200.0 * std::log2(diapasao / 440.0));
        saida.enviarMensagem(0x90, 57, 127);
        const std::vector<float> sound = mapper.render(1.6);
        const std::vector<float> steady(sound.begin() + rate / 5, sound.end());
        return midi_test::refineFundamental(steady, rate, 220.0 * diapasao / 440.0);
    };
    const double a440 = tom(440.0);
    EXPECT_NEAR(a440, 220.0, 220.0 * 0.005);
    const struct {
        double diapasao, cents;
    } casos[] = {{442.0, 7.85}, {415.0, -101.3}, {440.0, 0.0}};
    for (const auto& c : casos)
        EXPECT_NEAR(1200.0 * std::log2(tom(c.diapasao) / a440), c.cents, 0.5) << "A4 = " << c.diapasao;
}

// A sweetened string's reference tone: the bend its target gives it
// (AlvosAfinacao::centsDaNota, as the main window sends it) moves the
// rendered note by the string's offset, on top of the concert pitch.
TEST_F(OfflineMapper, AStringsOffsetBendsItsReferenceToneByItsCents) {
    SaidaMIDI saida(kLibrary);
    Mapper mapper;
    const int rate = mapper.sampleRate();
    saida.selecionarInstrumento(0, 24);
    const Afinacao afinacao = Afinacao::criar("", "", {57, 57}, {0.0, 10.0});
    for (const double hertz : {440.0, 442.0}) {
        const AlvosAfinacao alvos(afinacao, *Diapasao::deHertz(hertz));
        auto tom = [&](int corda) {
            saida.silenciar();
            saida.desviarAfinacao(0, alvos.centsDaNota(corda));
            saida.enviarMensagem(0x90, static_cast<uint8_t>(afinacao.obterNotaMIDI(corda)), 127);
            const std::vector<float> sound = mapper.render(1.6);
            const std::vector<float> steady(sound.begin() + rate / 5, sound.end());
            return midi_test::refineFundamental(steady, rate, alvos.frequencia(corda));
        };
        const double temperada = tom(0);
        const double doce = tom(1);
        // Against the same note unbent by the offset, since the sound font's
        // own sample of it may sit a few cents off.
        EXPECT_NEAR(1200.0 * std::log2(doce / temperada), 10.0, 0.5) << "A4 = " << hertz;
    }
}

// Levels over 50 ms windows, 10 ms apart: a gap longer than 50 ms shows as
// a window far below the tone's usual level.
std::vector<double> levels50ms(const std::vector<float>& sound, int rate) {
    std::vector<double> r;
    const size_t window = size_t(rate) / 20, hop = size_t(rate) / 100;
    for (size_t i = 0; i + window <= sound.size(); i += hop) {
        double e = 0;
        for (size_t j = i; j < i + window; ++j) e += double(sound[j]) * sound[j];
        r.push_back(std::sqrt(e / double(window)));
    }
    return r;
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The largest step between neighbouring samples: a click is a step the
// tone itself never takes.
float largestStep(const std::vector<float>& sound, size_t from, size_t to) {
    float r = 0;
    for (size_t i = std::max<size_t>(from, 1); i < std::min(to, sound.size()); ++i)
        r = std::max(r, std::fabs(sound[i] - sound[i - 1]));
    return r;
}

// The held reference note as the main window plays it (reed organ on
// channel 1, note-off then note-on from one string to the next): it keeps
// its level for as long as it is held, with no 50 ms gap and no click
// when it starts, changes string or ends; with each sound font there is.
TEST_F(OfflineMapper, AHeldNoteKeepsSoundingWithoutGapOrClick) {
    int fonts = 0;
    for (const char* font : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
        if (!fs::exists(font)) continue;
        ++fonts;
        SCOPED_TRACE(font);
        setenv("MXMIDI_SOUNDFONT", font, 1);
        SaidaMIDI saida(kLibrary);
        Mapper mapper;
        const int rate = mapper.sampleRate();
        saida.selecionarInstrumento(0, 24);
        saida.selecionarInstrumento(1, 20);
        saida.enviarMensagem(0x91, 40, 127);  // E2
        std::vector<float> sound = mapper.render(12.0);
        const size_t change = sound.size();
        saida.enviarMensagem(0x81, 40, 0);
        saida.enviarMensagem(0x91, 45, 127);  // A2 takes over
        std::vector<float> rest = mapper.render(2.0);
        sound.insert(sound.end(), rest.begin(), rest.end());
        const size_t end = sound.size();
        saida.enviarMensagem(0x81, 45, 0);
        rest = mapper.render(1.0);
        sound.insert(sound.end(), rest.begin(), rest.end());

        // Held: from the attack to the last note-off, never a gap.
        const std::vector<float> held(sound.begin() + rate / 10, sound.begin() + long(end));
        const std::vector<double> levels = levels50ms(held, rate);
        const double usual = median(levels);
        ASSERT_GT(usual, 0.005);
        const auto quietest = std::min_element(levels.begin(), levels.end());
        EXPECT_GT(*quietest, 0.25 * usual) << "a gap " << double(quietest - levels.begin()) / 100.0 + 0.1 << " s in";
        // Still as loud after 12 s as in its first second.
        const double first = median(std::vector<double>(levels.begin(), levels.begin() + 100));
        const double last = median(std::vector<double>(levels.begin() + 1000, levels.begin() + 1100));
        EXPECT_GT(last, 0.7 * first);
        EXPECT_LT(last, 1.4 * first);
        EXPECT_NEAR(refineFundamental(std::vector<float>(sound.begin() + rate * 10, sound.begin() + rate * 12), rate,
                                      noteHz(40)),
                    noteHz(40), noteHz(40) * 0.005);

        // No click: the start, the change of string and the end step no
        // further between samples than the steady tones do.
        const float steady = std::max(largestStep(sound, size_t(rate), change - size_t(rate) / 10),
                                      largestStep(sound, change + size_t(rate) / 2, end));
        std::printf("%s: quietest 50 ms %.2f of the usual level, after 10 s %.2f of the first second; "
                    "largest step at the start %.2f, the change %.2f, the end %.2f of the steady tone's\n",
                    font, *quietest / usual, last / first, largestStep(sound, 0, size_t(rate) / 10) / steady,
                    largestStep(sound, change - size_t(rate) / 20, change + size_t(rate) / 20) / steady,
                    largestStep(sound, end, sound.size()) / steady);
        EXPECT_LE(largestStep(sound, 0, size_t(rate) / 10), 1.5f * steady) << "at the start";
        EXPECT_LE(largestStep(sound, change - size_t(rate) / 20, change + size_t(rate) / 20), 1.5f * steady)
            << "at the change";
        EXPECT_LE(largestStep(sound, end, sound.size()), 1.5f * steady) << "at the end";
        EXPECT_LT(peak(sound, end + size_t(rate) / 2), 1e-3) << "the note ends once let go";
    }
    unsetenv("MXMIDI_SOUNDFONT");
    if (fonts == 0) GTEST_SKIP() << "no General MIDI sound font";
}

// No audio output at all (yet): the mapper opens, waiting for a sound
// server to start, and the notes meanwhile go nowhere, harmlessly.
TEST(RealMapper, WithoutAnyAudioOutputTheProgramRunsSilently) {
    if (fs::exists("/dev/snd")) GTEST_SKIP() << "this machine has sound hardware";
    unsetenv("MXMIDI_OFFLINE");
    setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);
    SaidaMIDI saida(kLibrary);
    EXPECT_TRUE(saida.estaAberta());
    saida.selecionarInstrumento(0, 24);
    saida.silenciar();
    saida.enviarMensagem(0x90, 40, 127);
}

// A sound font that is not one (a broken download, a wrong path chosen by
// the user): no output opens and every request is silently dropped.
TEST_F(OfflineMapper, AnUnreadableSoundFontLeavesTheProgramSilent) {
    const fs::path font = fs::temp_directory_path() / ("not-a-font-" + std::to_string(getpid()) + ".sf2");
    std::FILE* f = std::fopen(font.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("RIFF\x10\0\0\0sfbkLIST garbage", f);
    std::fclose(f);
    setenv("MXMIDI_SOUNDFONT", font.c_str(), 1);
    {
        SaidaMIDI saida(kLibrary);
        EXPECT_FALSE(saida.estaAberta());
        saida.selecionarInstrumento(0, 24);
        saida.silenciar();
        saida.enviarMensagem(0x90, 40, 127);
    }
    unsetenv("MXMIDI_SOUNDFONT");
    fs::remove(font);
}

TEST(RealMapper, PlaysThroughPulseAudio) {
    if (!midi_test::havePulseAudio()) GTEST_SKIP() << "no PulseAudio here";
    unsetenv("MXMIDI_OFFLINE");
    PulseServer server;
    ASSERT_TRUE(server.ready());

    SaidaMIDI saida(kLibrary);
    ASSERT_TRUE(saida.estaAberta());
    EXPECT_EQ(saida.obterDispositivo(), -1);
    saida.selecionarInstrumento(0, 24);

    const int rate = 48000;
    SinkRecorder recorder(rate);
    const std::vector<float> before = recorder.read(rate / 5);  // the stream runs
    ASSERT_EQ(before.size(), size_t(rate / 5));
    saida.silenciar();
    saida.enviarMensagem(0x90, 40, 127);
    const std::vector<float> sound = recorder.read(rate * 3 / 2);
    ASSERT_EQ(sound.size(), size_t(rate * 3 / 2));

    const size_t start = midi_test::startOfSound(sound, 1e-3f);
    ASSERT_LT(start + rate * 6 / 10, sound.size()) << "no note reached the sink";
    const std::vector<float> steady(sound.begin() + start + rate / 10, sound.begin() + start + rate * 6 / 10);
    EXPECT_NEAR(estimateFundamental(steady, rate, 40, 1000), 82.41, 82.41 * 0.005);
}

// The held note through a real sound server, as the user hears it: it
// reaches the sink and keeps sounding for the six seconds recorded. Whether
// a 50 ms stretch ever drops out depends on how much of the machine the
// synthesizer's thread gets (a sanitizer build on a busy machine may starve
// it), so the quietest stretch is printed, not asserted; the rendered
// sound above is where gaps and clicks are held to.
TEST(RealMapper, AHeldNoteKeepsSoundingThroughTheSoundServer) {
    if (!midi_test::havePulseAudio()) GTEST_SKIP() << "no PulseAudio here";
    unsetenv("MXMIDI_OFFLINE");
    PulseServer server;
    ASSERT_TRUE(server.ready());
    SaidaMIDI saida(kLibrary);
    ASSERT_TRUE(saida.estaAberta());
    saida.selecionarInstrumento(1, 20);

    const int rate = 48000;
    SinkRecorder recorder(rate);
    ASSERT_EQ(recorder.read(rate / 5).size(), size_t(rate / 5));  // the stream runs
    saida.enviarMensagem(0x91, 40, 127);
    const std::vector<float> sound = recorder.read(size_t(rate) * 7);
    ASSERT_EQ(sound.size(), size_t(rate) * 7);
    saida.enviarMensagem(0x81, 40, 0);

    const size_t start = midi_test::startOfSound(sound, 1e-3f);
    ASSERT_LT(start, size_t(rate)) << "no note reached the sink";
    const std::vector<float> held(sound.begin() + long(start) + rate / 5, sound.begin() + long(start) + rate * 6);
    const std::vector<double> levels = levels50ms(held, rate);
    const double usual = median(levels);
    const auto quietest = std::min_element(levels.begin(), levels.end());
    std::printf("through the sound server: quietest 50 ms %.2f of the usual level, %.1f s in\n", *quietest / usual,
                double(quietest - levels.begin()) / 100.0);
    EXPECT_GT(usual, 0.005);
    // Sounding to the end: the stream does not take the held note for a tail.
    const double last = median(std::vector<double>(levels.end() - 50, levels.end()));
    EXPECT_GT(last, 0.7 * usual);
}

TEST_F(OfflineMapper, LibraryRefusesMalformedEventsAndStaleHandles) {
    Mapper mapper;  // the hooks' reference keeps the library loaded
    void* lib = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto open = reinterpret_cast<decltype(&OpenMidiOut)>(dlsym(lib, "OpenMidiOut"));
    auto put = reinterpret_cast<decltype(&PutMidiOut)>(dlsym(lib, "PutMidiOut"));
    auto reset = reinterpret_cast<decltype(&ResetMidiOut)>(dlsym(lib, "ResetMidiOut"));
    auto close = reinterpret_cast<decltype(&CloseMidiOut)>(dlsym(lib, "CloseMidiOut"));
    auto count = reinterpret_cast<decltype(&GetNumOutDevices)>(dlsym(lib, "GetNumOutDevices"));

    EXPECT_LE(open(nullptr, uint16_t(count()), 0, 78624), MXMIDI_FAILED_HANDLE_MAX) << "a device past the last";
    const MxMidiHandle h = open(nullptr, MXMIDI_MAPPER, 0, 78624);
    ASSERT_GT(h, MXMIDI_FAILED_HANDLE_MAX);

    struct Case {
        MidiEvent event;
        int result;
    };
    const Case cases[] = {
        {{0, 0x90, 40, 127, 0}, MXMIDI_OK},
        {{0, 0x80, 41, 0, 0}, MXMIDI_OK},          // note-off of a silent key
        {{0, 0xE0, 0, 64, 0}, MXMIDI_OK},          // pitch bend centre
        {{0, 0xF8, 0, 0, 0}, MXMIDI_OK},           // clock: accepted, no effect
        {{0, 0x40, 40, 127, 0}, MXMIDI_BAD_EVENT}, // running status is no message
        {{0, 0x90, 200, 127, 0}, MXMIDI_BAD_EVENT},
        {{0, 0xB0, 7, 128, 0}, MXMIDI_BAD_EVENT},
        {{0, 0xF0, 0x7E, 0, 0}, MXMIDI_BAD_EVENT}, // system exclusive
    };
    for (const Case& c : cases)
        EXPECT_EQ(put(h, &c.event), c.result) << std::hex << int(c.event.status) << " " << int(c.event.data1);
    EXPECT_EQ(put(h, nullptr), MXMIDI_BAD_EVENT);

    EXPECT_EQ(close(h), MXMIDI_OK);
    const MidiEvent note{0, 0x90, 40, 127, 0};
    EXPECT_EQ(put(h, &note), MXMIDI_BAD_HANDLE);
    EXPECT_EQ(reset(h), MXMIDI_BAD_HANDLE);
    EXPECT_EQ(close(h), MXMIDI_BAD_HANDLE);
    EXPECT_EQ(mapper.render(0.01).size(), 0u) << "rendering with no mapper open";
    dlclose(lib);
}

// General MIDI: a channel that never had a program change plays its default
// (bank 128 on the drum channel), which is only loaded when first needed.
TEST_F(OfflineMapper, AChannelWithoutAProgramChangePlaysItsDefaultOnceUsed) {
    SaidaMIDI saida(kLibrary);
    Mapper mapper;
    struct Case {
        int channel, note, bank;
    };
    for (const Case c : {Case{1, 60, 0}, Case{9, 38, 128}}) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(mapper.program(c.channel).program, -1) << "a preset loaded before any use";
        saida.silenciar();
        saida.enviarMensagem(uint8_t(0x90 + c.channel), uint8_t(c.note), 127);
        EXPECT_EQ(mapper.program(c.channel).bank, c.bank);
        EXPECT_EQ(mapper.program(c.channel).program, 0);
        EXPECT_GT(peak(mapper.render(0.2)), 0.02);
    }
}

// Another channel's first program makes the library load that instrument's
// tables while a note rings: the note must go on exactly as if nothing had
// happened, and the new instrument must sound.
TEST_F(OfflineMapper, ANewInstrumentLoadsWithoutTouchingTheRingingNote) {
    auto play = [](bool addViolin) {
        SaidaMIDI saida(kLibrary);
        Mapper mapper;
        saida.selecionarInstrumento(0, 24);
        saida.silenciar();
        saida.enviarMensagem(0x90, 40, 127);
        std::vector<float> sound = mapper.render(0.3);
        if (addViolin) {
            saida.selecionarInstrumento(1, 40);
            EXPECT_EQ(mapper.program(1).program, 40);
            EXPECT_NE(lower(mapper.program(1).name).find("violin"), std::string::npos) << mapper.program(1).name;
        }
        const std::vector<float> rest = mapper.render(0.7);
        sound.insert(sound.end(), rest.begin(), rest.end());
        if (addViolin) {
            saida.enviarMensagem(0x91, 69, 127);
            const std::vector<float> violin = mapper.render(0.6);
            EXPECT_GT(peak(violin), 0.02);
        }
        return sound;
    };
    const std::vector<float> alone = play(false);
    ASSERT_GT(peak(alone), 0.02);
    EXPECT_TRUE(play(true) == alone);
}

// ---- The stream, on demand ---------------------------------------------------

namespace {

constexpr int kRate = 48000;

// The real mapper, set up as the main window sets it up.
std::unique_ptr<SaidaMIDI> realSaida() {
    unsetenv("MXMIDI_OFFLINE");
    auto saida = std::make_unique<SaidaMIDI>(kLibrary);
    saida->selecionarInstrumento(0, 24);
    return saida;
}

// The real mapper, and an offline twin that gets the same messages: what the
// sink plays must be exactly what the twin renders.
class TwinMappers {
public:
    TwinMappers() : real_(realSaida()) {
        setenv("MXMIDI_OFFLINE", "1", 1);
        twin_ = std::make_unique<SaidaMIDI>(kLibrary);  // the hooks render this one
        unsetenv("MXMIDI_OFFLINE");
        twin_->selecionarInstrumento(0, 24);
    }
    bool open() const { return real_->estaAberta() && twin_->estaAberta(); }
    void note(int n, int velocity) {
        for (SaidaMIDI* s : {real_.get(), twin_.get()}) {
            s->silenciar();
            s->enviarMensagem(0x90, uint8_t(n), uint8_t(velocity));
        }
    }
    // The twin plays out the cut, as the real one does, so that its next
    // rendering begins with the next note.
    void cut() {
        for (SaidaMIDI* s : {real_.get(), twin_.get()}) s->silenciar();
        mapper_.render(0.1);
    }
    std::vector<float> rendered(double seconds) const { return mapper_.render(seconds); }

private:
    std::unique_ptr<SaidaMIDI> real_, twin_;
    Mapper mapper_;
};

// Whether the recording, from the sound's start, is the rendering's first
// `frames` frames: every sample in order within 1e-4. The one thing allowed
// is what the server does when a busy machine makes the stream late (an
// underrun): silence, after which the sound goes on within a few periods of
// where it was. A click, a cut or a jump is a mismatch.
testing::AssertionResult playedAsRendered(const std::vector<float>& recorded, const std::vector<float>& rendered,
                                          size_t frames) {
    constexpr size_t kSlack = 512, kCheck = 32;
    auto same = [&](size_t i, size_t j) {
        if (i + kCheck > recorded.size() || j + kCheck > rendered.size()) return false;
        for (size_t k = 0; k < kCheck; ++k)
            if (std::fabs(recorded[i + k] - rendered[j + k]) > 1e-4f) return false;
        return true;
    };
    // The same threshold finds the same first sample in both.
    size_t i = midi_test::startOfSound(recorded, 1e-3f);
    const size_t o0 = midi_test::startOfSound(rendered, 1e-3f);
    if (i >= recorded.size() || o0 + frames > rendered.size()) return testing::AssertionFailure() << "no sound";
    for (size_t j = o0; j < o0 + frames; ++i, ++j) {
        if (i >= recorded.size()) return testing::AssertionFailure() << "recording ends " << j - o0 << " frames in";
        if (std::fabs(recorded[i] - rendered[j]) <= 1e-4f) continue;
        size_t zeros = 0;
        while (i + zeros < recorded.size() && recorded[i + zeros] == 0.0f) ++zeros;
        // Nearest first: a periodic note also matches a period away.
        const size_t from = i + zeros;
        size_t k = j;
        for (size_t d = 1; zeros > 0 && !same(from, k) && d <= kSlack; ++d)
            if (!same(from, k = j + d) && j >= d) k = j - d;
        if (zeros == 0 || !same(from, k))
            return testing::AssertionFailure() << "frame " << j - o0 << " of the note: " << recorded[i]
                                               << " played, " << rendered[j] << " rendered";
        i = from - 1;
        j = k - 1;
    }
    return testing::AssertionSuccess();
}

std::vector<float> steady(const std::vector<float>& sound) {
    const size_t start = midi_test::startOfSound(sound, 1e-3f);
    if (start + kRate * 6 / 10 > sound.size()) return {};
    return std::vector<float>(sound.begin() + start + kRate / 10, sound.begin() + start + kRate * 6 / 10);
}

// A busy machine may make a stream late, and the server then plays silence
// until it catches up: a fault of the stream shows every time, lateness
// only now and then. Up to three tries.
template <typename Try>
testing::AssertionResult inOneOfThreeTries(Try attempt) {
    std::string failures;
    for (int i = 0; i < 3; ++i) {
        const testing::AssertionResult result = attempt();
        if (result) return result;
        failures += std::string(i ? "; " : "") + result.message();
    }
    return testing::AssertionFailure() << failures;
}

// Waits up to five seconds for the server to have no playback stream.
bool streamGone(const PulseServer& server) {
    for (int i = 0; i < 50; ++i) {
        if (server.playbackStreams() == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace

// Nothing streams before a note or once all has been silent for a while;
// the note that starts the stream is heard from its first sample exactly as
// rendered for its first 100 ms (no click, nothing missing), at its pitch.
TEST(RealStream, ANoteWakesTheStreamAndSoundsWhole) {
    if (!midi_test::havePulseAudio()) GTEST_SKIP() << "no PulseAudio here";
    PulseServer server;
    ASSERT_TRUE(server.ready());
    TwinMappers mappers;
    ASSERT_TRUE(mappers.open());
    EXPECT_EQ(server.playbackStreams(), 0) << "streaming with nothing to play";

    std::vector<float> recorded;
    EXPECT_TRUE(inOneOfThreeTries([&] {
        mappers.cut();
        if (!streamGone(server)) return testing::AssertionFailure() << "still streaming silence";
        SinkRecorder recorder(kRate);
        recorder.read(kRate / 5);
        mappers.note(40, 127);
        recorded = recorder.read(kRate * 3 / 2);
        return playedAsRendered(recorded, mappers.rendered(1.0), kRate / 10);
    }));
    EXPECT_NEAR(estimateFundamental(steady(recorded), kRate, 40, 1000), 82.41, 82.41 * 0.005);
}

// Without PulseAudio's client library in between (here ALSA's default PCM
// still leads to the test's server): the note sounds at its pitch, and the
// stream goes once all is silent.
TEST(RealStreamAlsa, ANoteSoundsAndSilenceStopsTheStream) {
    if (!midi_test::havePulseAudio()) GTEST_SKIP() << "no PulseAudio here";
    PulseServer server;
    ASSERT_TRUE(server.ready());
    setenv("MXMIDI_AUDIO_DRIVER", "alsa", 1);
    const std::unique_ptr<SaidaMIDI> real = realSaida();
    unsetenv("MXMIDI_AUDIO_DRIVER");
    SaidaMIDI& saida = *real;
    ASSERT_TRUE(saida.estaAberta());
    EXPECT_EQ(server.playbackStreams(), 0) << "streaming with nothing to play";

    SinkRecorder recorder(kRate);
    recorder.read(kRate / 5);
    saida.silenciar();
    saida.enviarMensagem(0x90, 40, 127);
    EXPECT_NEAR(estimateFundamental(steady(recorder.read(kRate * 3 / 2)), kRate, 40, 1000), 82.41, 82.41 * 0.005);
    saida.silenciar();
    EXPECT_TRUE(streamGone(server)) << "still streaming silence";
}

// A note that only rings on quietly moves the stream to a deep buffer (the
// server then holds a good part of half a second); the next note brings it
// back to a shallow one and is heard at its pitch; once all is silent the
// stream goes.
TEST(RealStreamDeep, AQuietTailBuffersDeeplyTheNextNoteShallowlyAndSilenceStopsTheStream) {
    if (!midi_test::havePulseAudio()) GTEST_SKIP() << "no PulseAudio here";
    PulseServer server;
    ASSERT_TRUE(server.ready());
    const std::unique_ptr<SaidaMIDI> real = realSaida();
    SaidaMIDI& saida = *real;
    ASSERT_TRUE(saida.estaAberta());
    auto click = [&](int note, int velocity) {
        saida.silenciar();
        saida.enviarMensagem(0x90, uint8_t(note), uint8_t(velocity));
    };
    // Recording keeps the null sink playing in real time, as a sound card
    // does; idle, it runs seconds ahead.
    SinkRecorder recorder(kRate);
    recorder.read(kRate / 5);

    click(64, 15);  // between -40 and -90 dBFS for seconds
    recorder.read(kRate * 3 / 10);
    EXPECT_LT(server.bufferedMs(), 30.0) << "deep before a second of quiet";
    recorder.read(kRate * 3 / 2);
    EXPECT_GT(server.bufferedMs(), 100.0) << "still shallow after a second of quiet";

    click(45, 127);
    EXPECT_NEAR(estimateFundamental(steady(recorder.read(kRate)), kRate, 40, 1000), noteHz(45), noteHz(45) * 0.005);
    EXPECT_LT(server.bufferedMs(), 30.0) << "still deep after a loud note";

    saida.silenciar();
    EXPECT_TRUE(streamGone(server)) << "still streaming silence";
}

// A2 played once the server runs is heard at its pitch from the default
// sink, in one of three tries (the stream may take a moment to open).
testing::AssertionResult notaOuvidaNoServidor(SaidaMIDI& saida) {
    SinkRecorder recorder(kRate);
    if (recorder.read(kRate / 5).size() != size_t(kRate / 5)) return testing::AssertionFailure() << "no sink to record";
    return inOneOfThreeTries([&] {
        saida.silenciar();
        saida.enviarMensagem(0x90, 45, 127);
        const std::vector<float> heard = steady(recorder.read(kRate * 3 / 2));
        const double hz = estimateFundamental(heard, kRate, 40, 1000);
        if (std::fabs(hz - noteHz(45)) <= noteHz(45) * 0.005) return testing::AssertionSuccess();
        return testing::AssertionFailure() << hz << " Hz heard";
    });
}

// No sound server when the mapper opens (a desktop whose server starts
// after the program): it opens all the same, the notes before the server
// are silent and harmless, and the first note once it runs sounds.
TEST(RealStreamServerLater, NotesSoundOnceAServerStartsAfterTheMapperOpened) {
    if (!midi_test::havePulseAudio()) GTEST_SKIP() << "no PulseAudio here";
    PulseServer server;
    server.stop();
    const std::unique_ptr<SaidaMIDI> real = realSaida();
    SaidaMIDI& saida = *real;
    ASSERT_TRUE(saida.estaAberta());
    saida.silenciar();
    saida.enviarMensagem(0x90, 45, 127);  // nowhere to go yet

    server.start();
    ASSERT_TRUE(server.ready());
    EXPECT_TRUE(notaOuvidaNoServidor(saida));
}

// The same with PipeWire (through its PulseAudio service) starting after
// the mapper opened.
TEST(RealStreamServerLater, NotesSoundOnceAPipeWireServerStartsAfterTheMapperOpened) {
    if (!test_support::PipeWireServer::available()) GTEST_SKIP() << "PipeWire is not installed";
    test_support::PipeWireServer server(false);
    const std::unique_ptr<SaidaMIDI> real = realSaida();
    SaidaMIDI& saida = *real;
    ASSERT_TRUE(saida.estaAberta());
    saida.silenciar();
    saida.enviarMensagem(0x90, 45, 127);  // nowhere to go yet

    ASSERT_TRUE(server.start()) << server.error();
    EXPECT_TRUE(notaOuvidaNoServidor(saida));
}

// A server that goes away, while the stream stopped or ran, leaves the next
// note silent and the caller unharmed; once it is back, notes sound again.
TEST(RealStreamServerGone, NotesSoundAgainOnceTheServerIsBack) {
    if (!midi_test::havePulseAudio()) GTEST_SKIP() << "no PulseAudio here";
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "stream running" : "stream stopped");
        PulseServer server;
        ASSERT_TRUE(server.ready());
        const std::unique_ptr<SaidaMIDI> real = realSaida();
        SaidaMIDI& saida = *real;
        ASSERT_TRUE(saida.estaAberta());
        if (running) {
            saida.enviarMensagem(0x90, 40, 127);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        server.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        saida.silenciar();
        saida.enviarMensagem(0x90, 45, 127);  // nowhere to go: nothing happens

        server.start();
        ASSERT_TRUE(server.ready());
        SinkRecorder recorder(kRate);
        ASSERT_EQ(recorder.read(kRate / 5).size(), size_t(kRate / 5));
        saida.silenciar();
        saida.enviarMensagem(0x90, 45, 127);
        EXPECT_NEAR(estimateFundamental(steady(recorder.read(kRate * 3 / 2)), kRate, 40, 1000), noteHz(45),
                    noteHz(45) * 0.005);
    }
}

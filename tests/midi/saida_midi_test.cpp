// SaidaMIDI against a recording stand-in of the MIDI library.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <string>
#include <vector>

#include "midi/saida_midi.h"
#include "platform/files/files.h"

namespace fs = std::filesystem;

namespace {

// Folder holding the library builds these tests load, taken from the build's MIDI_STANDIN_DIR.
const fs::path kStandIns = MIDI_STANDIN_DIR;

// Holds the stand-in loaded for the test, so its journal outlives the
// SaidaMIDI under test (the same file loads as the same library).
class StandIn {
public:
    // `devices` is the device count the library reports, and `opens` lists the ids whose open
    // succeeds, with -1 for the mapper, as the opening cases show.
    explicit StandIn(int devices, std::vector<int> opens) {
        // With RTLD_NOW a missing symbol fails here at once; a failed load throws with dlerror's
        // text.
        handle_ = dlopen((kStandIns / "standin/libMxMidi32.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) throw std::runtime_error(dlerror());
        auto configure = reinterpret_cast<void (*)(int, const int*, int)>(dlsym(handle_, "StandInConfigure"));
        configure(devices, opens.data(), static_cast<int>(opens.size()));
    }
    // Closes only this handle; the library stays loaded while a SaidaMIDI still holds it.
    ~StandIn() { dlclose(handle_); }
    std::string journal() const {
        // The library's journal copied into a std::string, one line per call it received.
        return reinterpret_cast<const char* (*)()>(dlsym(handle_, "StandInJournal"))();
    }

private:
    void* handle_ = nullptr;
};

const fs::path kStandInDir = kStandIns / "standin";

}  // namespace

TEST(SaidaMIDI, SendsInstrumentThenResetAndNoteOnPerStringAndClosesCleanly) {
    StandIn standIn(0, {-1});
    {
        SaidaMIDI saida(kStandInDir);
        EXPECT_TRUE(saida.estaAberta());
        // -1 because opens holds {-1}: the mapper accepted the first open.
        EXPECT_EQ(saida.obterDispositivo(), -1);
        saida.selecionarInstrumento(0, 24);
        saida.selecionarInstrumento(16, 24);  // would read as a program change on channel 0
        // Program 128 is out of range and, like channel 16, leaves no program change in the
        // journal: only one c0 18 (24) follows.
        saida.selecionarInstrumento(0, 128);
        for (uint8_t nota : {40, 45, 45}) {  // two clicks on one string restart it
            // Each silenciar appears as a reset before the next note-on.
            saida.silenciar();
            saida.enviarMensagem(0x90, nota, 127);
        }
    }
    // Destruction adds flush, reset and close, in that order.
    EXPECT_EQ(standIn.journal(),
              "count\n"
              "open 65535 buffer 78624\n"
              "put c0 1b 00 time 0 spare 0\n"
              "put b0 00 00 time 0 spare 0\n"
              "put c0 18 00 time 0 spare 0\n"
              "reset\n"
              "put 90 28 7f time 0 spare 0\n"
              "reset\n"
              "put 90 2d 7f time 0 spare 0\n"
              "reset\n"
              "put 90 2d 7f time 0 spare 0\n"
              "flush\n"
              "reset\n"
              "close\n");
}

// The reference tone at another concert pitch: bend range and bend before
// the note; nothing for a channel never bent, the centre again on the way back.
TEST(SaidaMIDI, BendsTheChannelOnlyAwayFromAndBackToTheCentre) {
    StandIn standIn(0, {-1});
    std::string inicio;
    {
        SaidaMIDI saida(kStandInDir);
        // Captures what construction wrote, so the expectation below covers only the bends.
        inicio = standIn.journal();
        // A return to centre on a channel never bent sends nothing.
        saida.desviarAfinacao(0, 0.0);
        // With the 2-semitone range, 8192 + 7.85 x 8192 / 200 is about 8514 = 66 x 128 + 66, sent
        // low 7 bits first as 42 42.
        saida.desviarAfinacao(0, 1200.0 * std::log2(442.0 / 440.0));  // 7.85 c: 8514
        saida.desviarAfinacao(0, 0.0);
        // Already at centre, so this second 0 sends nothing.
        saida.desviarAfinacao(0, 0.0);
        // 8192 - 101.27 x 40.96 = 4044 = 31 x 128 + 76, sent as 4c 1f.
        saida.desviarAfinacao(3, -101.27);  // 4044
        // Below the range, so clamped to 0 and sent as 00 00.
        saida.desviarAfinacao(3, -900.0);   // held at the range's end
        saida.desviarAfinacao(16, 50.0);    // no such channel
    }
    // Controllers 101 and 100 at 0 select the bend-range parameter, 6 and 38 set 2 semitones and 0
    // cents, then 101 and 100 at 127 deselect it; the sequence is sent again before each bend.
    const std::string faixa0 =
        "put b0 65 00 time 0 spare 0\nput b0 64 00 time 0 spare 0\nput b0 06 02 time 0 spare 0\n"
        "put b0 26 00 time 0 spare 0\nput b0 65 7f time 0 spare 0\nput b0 64 7f time 0 spare 0\n";
    const std::string faixa3 =
        "put b3 65 00 time 0 spare 0\nput b3 64 00 time 0 spare 0\nput b3 06 02 time 0 spare 0\n"
        "put b3 26 00 time 0 spare 0\nput b3 65 7f time 0 spare 0\nput b3 64 7f time 0 spare 0\n";
    // The centre, 8192 = 64 x 128, goes out as 00 40.
    EXPECT_EQ(standIn.journal(), inicio + faixa0 + "put e0 42 42 time 0 spare 0\n" +  //
                                     faixa0 + "put e0 00 40 time 0 spare 0\n" +   //
                                     faixa3 + "put e3 4c 1f time 0 spare 0\n" +   //
                                     faixa3 + "put e3 00 00 time 0 spare 0\n" +   //
                                     "flush\nreset\nclose\n");
}

struct OpeningCase {
    const char* name;
    int devices;
    std::vector<int> opens;
    int expectedDevice;
    const char* expectedJournal;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

class SaidaMIDIOpening : public testing::TestWithParam<OpeningCase> {};

TEST_P(SaidaMIDIOpening, TriesMapperThenDevicesInOrderAndStaysSilentWhenNoneOpens) {
    const OpeningCase& c = GetParam();
    StandIn standIn(c.devices, c.opens);
    {
        SaidaMIDI saida(kStandInDir);
        EXPECT_EQ(saida.obterDispositivo(), c.expectedDevice);
        saida.selecionarInstrumento(0, 24);
        saida.silenciar();
        saida.enviarMensagem(0x90, 40, 127);
    }
    EXPECT_EQ(standIn.journal(), c.expectedJournal);
}

// In MapperRefusesSecondDeviceOpens the mapper and device 0 fail and device 1 opens. In AllRefuse
// three opens fail, nothing more is written, and the device reads 1, the last one tried.
INSTANTIATE_TEST_SUITE_P(
    Devices, SaidaMIDIOpening,
    testing::Values(
        OpeningCase{"MapperRefusesSecondDeviceOpens", 3, {1}, 1,
                    "count\nopen 65535 buffer 78624\nopen 0 buffer 78624\nopen 1 buffer 78624\n"
                    "put c0 1b 00 time 0 spare 0\nput b0 00 00 time 0 spare 0\nput c0 18 00 time 0 spare 0\n"
                    "reset\nput 90 28 7f time 0 spare 0\nflush\nreset\nclose\n"},
        OpeningCase{"MapperPreferredOverDevices", 2, {-1, 0, 1}, -1,
                    "count\nopen 65535 buffer 78624\n"
                    "put c0 1b 00 time 0 spare 0\nput b0 00 00 time 0 spare 0\nput c0 18 00 time 0 spare 0\n"
                    "reset\nput 90 28 7f time 0 spare 0\nflush\nreset\nclose\n"},
        OpeningCase{"AllRefuse", 2, {}, 1,
                    "count\nopen 65535 buffer 78624\nopen 0 buffer 78624\nopen 1 buffer 78624\n"},
        OpeningCase{"NoDevicesAndNoMapper", 0, {}, -1, "count\nopen 65535 buffer 78624\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LoadFailure {
    const char* name;
    fs::path location;
    const char* message;
};

void PrintTo(const LoadFailure& c, std::ostream* os) { *os << c.name; }

class SaidaMIDILoading : public testing::TestWithParam<LoadFailure> {};

TEST_P(SaidaMIDILoading, RaisesWithExactTextAndReleasesTheLibrary) {
    const LoadFailure& c = GetParam();
    // Construction must throw; reaching FAIL means it did not.
    try {
        SaidaMIDI saida(c.location);
        FAIL() << "no exception";
    } catch (const EMaxMidiException& e) {
        EXPECT_STREQ(e.className(), "EMaxMidiException");
        EXPECT_EQ(e.message(), c.message);
    }
    const fs::path file = TMaxMidi::libraryPath(c.location);
    // RTLD_NOLOAD only finds a library that is already loaded, so null means the failed
    // construction released it.
    EXPECT_EQ(dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "library still loaded";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SaidaMIDILoading,
    testing::Values(LoadFailure{"MissingFile", kStandIns / "no_such_folder", "Load of MxMidi32.dll failed"},
                    LoadFailure{"NotALibrary", kStandIns / "standin_corrupt", "Load of MxMidi32.dll failed"},
                    LoadFailure{"FirstEntryPointMissing", kStandIns / "standin_no_version",
                                "Failed to loadproc:GetMaxMidiVersion"},
                    LoadFailure{"LaterEntryPointMissing", kStandIns / "standin_no_flush",
                                "Failed to loadproc:FlushMidiOut"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaidaMIDI, LoadsTheLibraryFromTheApplicationFolderByDefault) {
    StandIn standIn(0, {-1});
    // Makes the executable appear to live in the library's folder, so the default constructor
    // looks there.
    platform::files::ExecutablePathOverride app(kStandInDir / "quindral");
    SaidaMIDI saida;
    EXPECT_TRUE(saida.estaAberta());
    // The journal starts with the device count, which shows this library was the one loaded.
    EXPECT_EQ(standIn.journal().substr(0, 6), "count\n");
}

#pragma once
// Wave input, shaped after the calls the recorder makes of the operating
// system's wave-input interface, with the same result codes. Behind it:
//   device -1    the default input: when the environment variable
//                QUINDRAL_WAVEIN names a sound file, that file; else, when a
//                PulseAudio-protocol sound server answers (PulseAudio or
//                PipeWire's PulseAudio service), a record stream from its
//                default source, which follows the user's choice of source
//                even while it runs (QUINDRAL_WAVEIN_NATIVE=0, read at each
//                open, skips it); else ALSA's "default" PCM;
//   device 0..n-1 the capture PCMs ALSA lists (names whose IOID is "Input" or
//                unset), listed once per process so that numbers stay put;
//   a stepped device that tests install and drive block by block
//   (stepped_device.h); while it is installed it answers for every number.
// Reports (open, close, data) are posted to the report target, a NoticeWindow
// living on the main thread, in order; every call here is made from that
// thread and never blocks on the device: a worker thread per open device
// fills the blocks, and stop, reset and close end it at once.
//
// Formats: PCM, 8-bit unsigned or 16-bit signed little-endian, 1 or 2
// channels, any rate the device accepts (ALSA or the sound server converts
// rates as needed); anything else is WAVERR_BADFORMAT.
//
// The sound server's stream: a server without any source -> MMSYSERR_BADDEVICEID;
// a server that does not answer within a few seconds -> MMSYSERR_BADDEVICEID
// (ALSA is not tried then: it would wait for the same server). The stream
// failing, the server going away, or nothing delivered for a while posts
// MM_WIM_ERROR (lParam MMSYSERR_BADDEVICEID) once; being moved to another
// source by the user is no failure, and capture goes on from the new one.
//
// ALSA open failures: device busy -> MMSYSERR_ALLOCATED; no such device
// (unknown number, "default" with no sound server and no card, a sound
// server that has gone away, or one without any input) ->
// MMSYSERR_BADDEVICEID, or MMSYSERR_NODRIVER when ALSA lists no capture PCM
// at all; out of memory -> MMSYSERR_NOMEM; format refused -> WAVERR_BADFORMAT;
// anything else -> MMSYSERR_ERROR. A sound server that hangs never holds the
// caller: an open gives up after a few seconds with MMSYSERR_BADDEVICEID, and
// close leaves the last words with the server to the device's worker. A
// device that fails during capture (an
// error from ALSA, or nothing delivered for a while: see kStallMilliseconds)
// stops filling blocks and posts MM_WIM_ERROR once.
//
// The file device (QUINDRAL_WAVEIN=<path>, or the file a program chose with
// setDefaultInputFile; any file libsndfile reads) plays the file as if it
// were a microphone, converted to the requested format
// (channels mixed down or duplicated, rate converted with libsamplerate).
// A file that cannot be read makes open and query fail with
// MMSYSERR_BADDEVICEID. Read at each open:
//   QUINDRAL_WAVEIN_PACE=0  unpaced: blocks fill as fast as they are queued
//                           and no frame is lost (default: real-time pace,
//                           frames that find no queued block are lost);
//   QUINDRAL_WAVEIN_LOOP=0  play once: at the end the device stops filling
//                           blocks (the block begun stays queued until stop or
//                           reset hands it back) and reports the end to whoever
//                           asked with waveInNotifySourceEnd (default: loop
//                           from the start).
// setFilePacing / setFileLooping override the two variables for the process.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {
class NoticeWindow;
}

namespace platform::wavein {

using MMRESULT = unsigned;

// Result codes (the interface's own numbers).
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;        // unspecified failure
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;  // no device of that number
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;    // device busy
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;     // no capture device at all
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;    // error-text call: unknown code
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;     // format not supported
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

// Report message numbers posted to the target: wParam is the device handle,
// lParam the WaveHeader* of a finished block (data report only).
constexpr unsigned MM_WIM_OPEN = 0x3BE;
constexpr unsigned MM_WIM_CLOSE = 0x3BF;
constexpr unsigned MM_WIM_DATA = 0x3C0;
// Ours, not the system's: a file played once has given out its last frame
// (wParam: the device handle). See waveInNotifySourceEnd.
constexpr unsigned MM_WIM_SOURCE_END = 0x3C1;
// Ours too: the device failed while capturing and fills no more blocks; the
// handle stays valid until closed. wParam: the device handle; lParam: the
// result code: MMSYSERR_NOMEM when memory ran out, else MMSYSERR_BADDEVICEID
// (the device or the sound server behind it went away). Posted at most once
// per handle.
constexpr unsigned MM_WIM_ERROR = 0x3C2;
// Ours as well, and only after waveInSetPartialReports(h, true): a delivery
// has left the front queued block (the oldest one queued and not yet handed
// back) partly filled. wParam: the device handle; lParam: the bytes now in
// that block, 1..bufferLength-1, whole frames. Posted in order with the data
// reports: every partial report of a block comes before its data report, with
// growing counts, and a delivery that fills blocks posts their data reports
// first. Several deliveries may pass before the main thread handles one, so
// the count handled may be behind the block's true fill, never ahead.
//
// Reading bytes [0, lParam) of that block on the main thread when the report
// arrives is safe although the device is still filling it: the device writes
// a block only forward, from its current fill on, so those bytes are final
// once reported; and a block is queued again only by its caller after
// handling its data report, which comes after this report on this same
// thread, so the block cannot have been handed back and refilled meanwhile. The header's bytesRecorded and flags are still
// the device's: read neither before the data report. The caller knows which
// block is the front one by counting data reports (blocks fill in queue
// order). A handle's value may come back from a later open: a caller that
// reopens tells the old device's pending reports apart by the MM_WIM_OPEN
// they came before.
constexpr unsigned MM_WIM_PARTIAL = 0x3C3;
// A started device that delivers nothing for this long counts as lost: a
// sound server that died can leave the stream silent rather than failing.
// The first data after a start may take seconds from a server that was idle,
// hence the longer wait for it.
constexpr int kStallMilliseconds = 3000;
constexpr int kFirstDataMilliseconds = 10000;

constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
};

// Header flags.
constexpr std::uint32_t WHDR_DONE = 0x01;      // the device has finished with the block
constexpr std::uint32_t WHDR_PREPARED = 0x02;
constexpr std::uint32_t WHDR_INQUEUE = 0x10;

struct WaveHeader {
    char* data = nullptr;
    std::uint32_t bufferLength = 0;   // bytes
    std::uint32_t bytesRecorded = 0;  // bytes the device wrote
    std::uintptr_t user = 0;
    std::uint32_t flags = 0;
    std::uint32_t loops = 0;
};

struct Device;                 // one open device
using HWAVEIN = Device*;

// Open flags.
constexpr std::uint32_t WAVE_FORMAT_QUERY = 0x1;  // format check only; no handle
constexpr std::uint32_t CALLBACK_WINDOW = 0x10000;

constexpr int WAVE_MAPPER = -1;

unsigned waveInGetNumDevs();

// With WAVE_FORMAT_QUERY: 0 when device `deviceId` accepts `format`
// (handle and target may be null). Otherwise opens the device and posts
// MM_WIM_OPEN to `target`.
MMRESULT waveInOpen(HWAVEIN* handle, int deviceId, const WaveFormat* format,
                    NoticeWindow* target, std::uint32_t flags);
// Every call taking a handle answers MMSYSERR_INVALHANDLE for one that is not
// open (never opened, or closed).
// Sets WHDR_PREPARED and clears WHDR_DONE; WAVERR_STILLPLAYING while queued.
MMRESULT waveInPrepareHeader(HWAVEIN h, WaveHeader* header);
// Clears WHDR_PREPARED; WAVERR_STILLPLAYING while queued.
MMRESULT waveInUnprepareHeader(HWAVEIN h, WaveHeader* header);
// Queues a prepared block (WAVERR_UNPREPARED otherwise): WHDR_INQUEUE set,
// WHDR_DONE and bytesRecorded cleared. Blocks fill in the order they were
// queued; a finished one has WHDR_DONE set, WHDR_INQUEUE cleared and its data
// report posted, after which the device never touches it again.
MMRESULT waveInAddBuffer(HWAVEIN h, WaveHeader* header);
MMRESULT waveInStart(HWAVEIN h);
// Stops capture; a block partly filled comes back marked done with what it
// holds (with its data report), the empty ones stay queued; start resumes.
MMRESULT waveInStop(HWAVEIN h);
// Stops capture; every queued block comes back marked done, holding what it
// had recorded so far, each with its data report.
MMRESULT waveInReset(HWAVEIN h);
// Ends the device's worker, posts MM_WIM_CLOSE (after every data report) and
// frees the device; the handle is invalid afterwards. Fails with
// WAVERR_STILLPLAYING while blocks are still queued (reset first). Reports
// still pending carry only the handle's number and the caller's header.
MMRESULT waveInClose(HWAVEIN h);
// Frames captured while started since the device was opened (including
// frames lost for want of a queued block), modulo 2^32.
MMRESULT waveInGetPosition(HWAVEIN h, std::uint32_t* samples);

// For a file device playing once: posts MM_WIM_SOURCE_END to `target` when
// the file has given out its last frame, after the data report of every block
// it filled (both on the main thread, so in that order); at once when that has
// happened already. One target per handle; it must outlive the handle.
// MMSYSERR_NOTSUPPORTED for every other device.
MMRESULT waveInNotifySourceEnd(HWAVEIN h, NoticeWindow* target);

// Switches MM_WIM_PARTIAL reports on or off (off after open), from the next
// delivery on. Costs the main thread one report per delivery (about one per
// ALSA period or sound-server delivery period, one per 10 ms chunk of the
// file device).
MMRESULT waveInSetPartialReports(HWAVEIN h, bool on);

// Asks the device to deliver about every `milliseconds` (1..1000) from now
// on; the change takes effect within a delivery or two, asynchronously (the
// call never waits for the device). Each delivery wakes the device, the sound
// server and a worker, so long periods cost least while nothing needs fresh
// samples. Only the sound server's stream can (it opens at 100 ms); every
// other device answers MMSYSERR_NOTSUPPORTED. MMSYSERR_INVALPARAM out of range.
MMRESULT waveInSetDeliveryPeriod(HWAVEIN h, unsigned milliseconds);

// Makes the default device play `file` from the next open on, whatever
// QUINDRAL_WAVEIN says; an empty path hands the choice back to the variable.
// Thread-safe.
void setDefaultInputFile(const std::filesystem::path& file);
// Override QUINDRAL_WAVEIN_PACE / QUINDRAL_WAVEIN_LOOP for later opens of the
// file device; thread-safe.
void setFilePacing(bool paced);
void setFileLooping(bool looping);

// The inputs the sound server offers, for the user to choose from: its
// sources (the monitors of its outputs left out, unless one is the
// default), the server's default first and marked. `name` is the server's
// name of the source, `description` what the user knows it by (UTF-8).
// Empty when no server answers within a few seconds: only the default
// device is there then. Blocks the caller meanwhile; any thread.
struct InputDevice {
    std::string name;
    std::string description;
    bool isDefault = false;
};
std::vector<InputDevice> waveInListInputs();
// The source the default device (-1) records from on the sound server from
// the next open on; "" (the start) records from the server's default, and
// follows it when the user changes it. Thread-safe.
void setPreferredInput(const std::string& name);
std::string preferredInput();
// True, once, after an open of the default device found the preferred
// input missing (unplugged, renamed) and recorded from the server's default
// instead; false again until that happens anew. Thread-safe.
bool takeInputFallback();

// Text of a result code into `buffer` (NUL-terminated); answers
// MMSYSERR_BADERRNUM for a code it does not know.
MMRESULT waveOutGetErrorText(MMRESULT code, char* buffer, unsigned size);

}  // namespace platform::wavein

/*
 * Drives a wave-input device through a ring of BlockCount equal blocks carved from one allocation,
 * with the device's reports arriving as messages at a notice window. OpenDevice checks the format,
 * sizes the ring and queues every block but one. Each data report goes through receive to
 * NextBlock, which takes the finished front block as the current one and requeues the block held
 * before it. After that, OnFresh, the listeners and OnSample are told. Partial reports feed
 * OnFresh from the front block between data reports. CloseDevice releases the ring, and every
 * pointer into it is dropped with it.
 */
#include "audio/recorder.h"

#include "audio/audio_message_box.h"
#include "audio/wave_error_text.h"
#include "platform/core/exceptions.h"
#include "platform/core/notice_window.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace wi = platform::wavein;

TRecorder::TRecorder(platform::Component* owner)
    : platform::Component(owner),
      device_(std::make_unique<TWaveInDeviceID>()),
      quality_(std::make_unique<TAudioLineParameters>()) {
    ensureNoticeWindow();
    // Posted rather than run, so the automatic start happens only when the message loop delivers
    // it, by which time settings made after construction apply.
    noticeWindow_->post(WM_USER, 0, 0);
}

TRecorder::~TRecorder() {
    // Stop also closes the device and releases the ring before the window that receives its
    // reports is destroyed.
    if (handle_) Stop();
    noticeWindow_.reset();
}

void TRecorder::ensureNoticeWindow() {
    if (noticeWindow_) return;
    opensPending_ = 0;  // those pending went with the old window
    noticeWindow_ = std::make_unique<platform::NoticeWindow>(
        [this](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) { receive(message, wParam, lParam); });
}

wi::WaveFormat TRecorder::formatFor(int rate, int channels, int bits) const {
    wi::WaveFormat f{};
    f.formatTag = wi::WAVE_FORMAT_PCM;
    f.channels = static_cast<std::uint16_t>(channels);
    f.samplesPerSec = static_cast<std::uint32_t>(rate);
    // With 11025 Hz, one channel and 8 bits, this gives 11025 bytes per second and a block align
    // of 1. The 64-bit product keeps rate*channels*bits from overflowing int.
    f.avgBytesPerSec = static_cast<std::uint32_t>(std::int64_t{rate} * channels * bits / 8);
    f.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    f.bitsPerSample = static_cast<std::uint16_t>(bits);
    f.extraSize = 0;
    return f;
}

void TRecorder::OpenDevice() {
    // A guard left set by a failed attempt makes every later call return here without a handle.
    if (handle_ || openGuard_) return;
    openGuard_ = true;

    const int channels = quality_->Channels();
    const int rate = quality_->Frequency();
    const int bits = quality_->BitsPerSample();
    const wi::WaveFormat format = formatFor(rate, channels, bits);

    // The query opens nothing, so an unsupported format fails here, before any memory is taken.
    wi::MMRESULT result = wi::waveInOpen(nullptr, device_->id(), &format, nullptr, wi::WAVE_FORMAT_QUERY);
    if (result != wi::MMSYSERR_NOERROR)
        throw EInOutError("waveInOpenQuery: " + WaveErrorText(result), static_cast<int>(result));

    // A block must hold something, and the ring must stay addressable by the
    // header's 32-bit length.
    const std::int64_t bytes = std::int64_t{channels} * bufSize_ * bits / 8;
    if (bytes <= 0 || bytes * BlockCount > std::numeric_limits<std::int32_t>::max())
        throw EInOutError("waveInOpen: " + WaveErrorText(wi::MMSYSERR_INVALPARAM),
                          static_cast<int>(wi::MMSYSERR_INVALPARAM));
    // For example, 4069 frames of one 8-bit channel make 4069 bytes per block and 32552 bytes in
    // the ring.
    blockBytes_ = static_cast<int>(bytes);
    blockMemory_.assign(static_cast<std::size_t>(bytes) * BlockCount, 0);

    // Close may have destroyed the window, and the new device's reports need one to arrive at.
    ensureNoticeWindow();
    wi::HWAVEIN handle = nullptr;
    result = wi::waveInOpen(&handle, device_->id(), &format, noticeWindow_.get(), wi::CALLBACK_WINDOW);
    if (result != wi::MMSYSERR_NOERROR) {
        blockMemory_.clear();
        blockMemory_.shrink_to_fit();
        throw EInOutError("waveInOpen: " + WaveErrorText(result), static_cast<int>(result));
    }
    handle_ = handle;
    // Counts the open report this opening will post, and partial reports are ignored until it has
    // arrived.
    ++opensPending_;
    openChannels_ = channels;
    openBits_ = bits;
    openFrequency_ = rate;
    // The ring starts over with every opening: block 0 is the first to come back.
    currentIndex_ = 0;
    freshFrames_ = 0;
    partialRequested_ = false;
    syncPartialReports();  // before any block can fill
    applyDeliveryPeriod();
    headers_ = {};
    // Only BlockCount - 1 blocks are queued. The last one is the slot that the first NextBlock
    // requeues as the previous block: with b = 0, p = 7.
    for (int k = 0; k < BlockCount - 1; ++k) {
        armHeader(k);
        wi::waveInPrepareHeader(handle_, &headers_[k]);
        wi::waveInAddBuffer(handle_, &headers_[k]);
    }
}

void TRecorder::armHeader(int k) {
    wi::WaveHeader& h = headers_[static_cast<std::size_t>(k)];
    // Cleared whole, so no flag from the block's previous trip through the device survives, above
    // all WHDR_DONE, which NextBlock tests.
    h = wi::WaveHeader{};
    // Block k starts k * blockBytes_ into the shared memory; for example, block 3 of 4069-byte
    // blocks starts at byte 12207.
    h.data = reinterpret_cast<char*>(blockMemory_.data()) + std::size_t(k) * std::size_t(blockBytes_);
    h.bufferLength = static_cast<std::uint32_t>(blockBytes_);
    h.flags = 0;
    h.loops = 0;
}

void TRecorder::CloseDevice() {
    openGuard_ = false;
    if (handle_) {
        // The reset hands every queued block back before closing. Their data reports then fail the
        // handle match in receive, because handle_ is null.
        wi::waveInReset(handle_);
        wi::waveInClose(handle_);
        handle_ = nullptr;
    }
    // The held block lives in the ring memory: forget it with the memory.
    blockData_ = nullptr;
    blockFrames_ = 0;
    blockBytesRecorded_ = 0;
    freshFrames_ = 0;
    partialRequested_ = false;
    headers_ = {};
    blockMemory_.clear();
    blockMemory_.shrink_to_fit();
}

void TRecorder::Start() {
    OpenDevice();
    // After a guarded (failed) opening there is no handle to start: nothing
    // happens, and nothing is reported.
    if (handle_) {
        syncPartialReports();  // OnFresh may have been set since the opening
        wi::waveInStart(handle_);
    }
}

void TRecorder::Stop() {
    if (handle_) wi::waveInStop(handle_);
    openGuard_ = false;
    CloseDevice();
}

void TRecorder::Reset() {
    if (handle_) wi::waveInReset(handle_);
    openGuard_ = false;
}

void TRecorder::Open() { OpenDevice(); }

void TRecorder::Close() {
    if (handle_) Stop();
    noticeWindow_.reset();
}

void TRecorder::NextBlock() {
    if (!handle_) return;
    // Returns without change unless the device has marked the front block done. receive notices
    // that a block was taken because currentIndex_ moves.
    if (!(headers_[std::size_t(currentIndex_)].flags & wi::WHDR_DONE)) return;
    const int b = currentIndex_;
    currentIndex_ = (b + 1) % BlockCount;
    const int p = (b + BlockCount - 1) % BlockCount;

    wi::WaveHeader& taken = headers_[std::size_t(b)];
    wi::waveInUnprepareHeader(handle_, &taken);

    // The block held until now goes back to the device only after the new one is taken, which
    // keeps seven blocks queued.
    armHeader(p);
    wi::waveInPrepareHeader(handle_, &headers_[std::size_t(p)]);
    wi::waveInAddBuffer(handle_, &headers_[std::size_t(p)]);

    blockData_ = reinterpret_cast<const std::uint8_t*>(taken.data);
    // Capped at the block length, so frame counts and reads never go past the block.
    blockBytesRecorded_ = static_cast<int>(std::min(taken.bytesRecorded, taken.bufferLength));
    blockFrames_ = framesIn(blockBytesRecorded_);
}

int TRecorder::framesIn(int bytes) const {
    const int bitsPerFrame = openChannels_ * openBits_;
    // For example, 2 channels of 16 bits make 32 bits per frame, so 4096 bytes hold 1024 frames.
    // With no format opened yet, the answer is 0.
    return bitsPerFrame > 0 ? static_cast<int>(std::int64_t{bytes} * 8 / bitsPerFrame) : 0;
}

void TRecorder::syncPartialReports() {
    const bool wanted = static_cast<bool>(OnFresh);
    // Nothing is asked while closed or when the device already has the wanted setting. A refused
    // request leaves partialRequested_ unchanged, so the next sync tries again.
    if (!handle_ || wanted == partialRequested_) return;
    if (wi::waveInSetPartialReports(handle_, wanted) == wi::MMSYSERR_NOERROR) partialRequested_ = wanted;
}

void TRecorder::applyDeliveryPeriod() {
    // A device that cannot change its period answers MMSYSERR_NOTSUPPORTED
    // and keeps its own: nothing to tell anyone.
    if (handle_ && deliveryPeriod_ > 0)
        wi::waveInSetDeliveryPeriod(handle_, static_cast<unsigned>(deliveryPeriod_));
}

void TRecorder::SetDeliveryPeriod(int milliseconds) {
    // A negative period becomes 0, which leaves the device its own.
    milliseconds = std::max(0, milliseconds);
    if (milliseconds == deliveryPeriod_) return;
    deliveryPeriod_ = milliseconds;
    applyDeliveryPeriod();
}

void TRecorder::handFresh(const std::uint8_t* block, int recordedBytes, int fromFrame, int toFrame) {
    if (!OnFresh || !block || toFrame <= fromFrame) return;
    const int count = toFrame - fromFrame;
    // Sized for a whole block at the first call, so that later ones never allocate.
    if (freshValues_.size() < std::size_t(count))
        freshValues_.resize(std::max<std::size_t>(std::size_t(count), std::size_t(framesIn(blockBytes_))));
    for (int i = 0; i < count; ++i) freshValues_[std::size_t(i)] = valueAt(block, recordedBytes, fromFrame + i);
    OnFresh(this, freshValues_.data(), count);
}

void TRecorder::freshPartial(std::intptr_t bytes) {
    if (bytes <= 0 || blockMemory_.empty()) return;
    // lParam is the number of bytes recorded so far in the front block. Frames already handed are
    // skipped, so a report that adds no whole frame does nothing.
    const int recorded = static_cast<int>(std::min<std::intptr_t>(bytes, blockBytes_));
    const int frames = framesIn(recorded);
    if (frames <= freshFrames_) return;
    // The front block: the oldest queued, the one the next data report takes.
    // Its first `recorded` bytes are final; the device writes only past them.
    const std::uint8_t* front = blockMemory_.data() + std::size_t(currentIndex_) * std::size_t(blockBytes_);
    const int from = freshFrames_;
    freshFrames_ = frames;
    handFresh(front, recorded, from, frames);
}

void TRecorder::receive(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    // The handle arrives in wParam. A report from a device closed since then does not match
    // handle_, which is null while closed, and is ignored below.
    const bool fromOpenDevice = handle_ && wParam == reinterpret_cast<std::uintptr_t>(handle_);
    switch (message) {
    case wi::MM_WIM_OPEN:
        // Kept at zero or above, since ensureNoticeWindow may already have reset the count.
        if (opensPending_ > 0) --opensPending_;
        notifyListeners(aeOpen);
        break;
    case wi::MM_WIM_CLOSE:
        // Reports of a device we already closed: nothing to tell.
        if (fromOpenDevice) notifyListeners(aeClose);
        break;
    case wi::MM_WIM_DATA: {
        // The blocks a closing device hands back lie in memory already released.
        if (!fromOpenDevice) break;
        const int front = currentIndex_;
        NextBlock();
        // The index moves only when NextBlock took a block. Otherwise OnFresh gets nothing, but
        // the listeners are still told.
        if (currentIndex_ != front) {
            // The rest of the block taken, before anyone hears of the block.
            const int from = freshFrames_;
            // Reset before the hand-off, so partial reports for the new front block start from
            // frame 0. For example, after 300 of 4069 frames were handed, frames 300 to 4068 go
            // here.
            freshFrames_ = 0;
            handFresh(blockData_, blockBytesRecorded_, from, blockFrames_);
        }
        syncPartialReports();
        notifyListeners(aeData);
        if (OnSample) OnSample(this);
        break;
    }
    case wi::MM_WIM_PARTIAL:
        // Trusted only once the open report of the device now open has come:
        // one posted before it may be a closed device's whose handle value
        // the new device reuses, and would name bytes of the new ring.
        if (fromOpenDevice && opensPending_ == 0) freshPartial(lParam);
        break;
    case wi::MM_WIM_ERROR:
        if (fromOpenDevice && OnFailure) OnFailure(this, static_cast<int>(lParam));
        break;
    case WM_USER:
        autoStart();
        break;
    default:
        break;
    }
}

void TRecorder::notifyListeners(TAudioEvent event) { listeners_.notify(this, event); }

void TRecorder::autoStart() {
    if (!autoStart_) return;
    // The call comes from the message loop with no caller to catch a failure, so failures are
    // shown instead of raised.
    try {
        Start();
    } catch (const Exception& e) {
        ShowAudioMessage(std::string(e.className()) + " " + e.message(), "EntradaAudio auto-start");
    } catch (const std::exception& e) {
        ShowAudioMessage(std::string("Exception ") + e.what(), "EntradaAudio auto-start");
    }
}

void TRecorder::AddListener(const TAudioListener& listener) {
    // A removal notice is asked for only when the listener actually took a slot.
    if (listeners_.add(listener)) FreeNotification(listener.object);
}

void TRecorder::RemoveListener(const TAudioListener& listener) { listeners_.remove(listener); }

void TRecorder::Notification(platform::Component* component, Operation operation) {
    // A listener whose component is being removed is forgotten before the base class handles the
    // notice, so no later report calls into it.
    if (operation == Operation::opRemove) listeners_.forget(component);
    platform::Component::Notification(component, operation);
}

int TRecorder::DeviceCount() { return static_cast<int>(wi::waveInGetNumDevs()); }

bool TRecorder::QualitySupported() {
    return FormatSupported(quality_->Frequency(), quality_->Channels(), quality_->BitsPerSample());
}

bool TRecorder::FormatSupported(int rate, int channels, int bits) {
    const wi::WaveFormat format = formatFor(rate, channels, bits);
    return wi::waveInOpen(nullptr, device_->id(), &format, nullptr, wi::WAVE_FORMAT_QUERY) ==
           wi::MMSYSERR_NOERROR;
}

int TRecorder::SampleValue(int i) const {
    if (!blockData_ || i < 0 || i >= blockFrames_) return 0;
    return valueAt(blockData_, blockBytesRecorded_, i);
}

int TRecorder::valueAt(const std::uint8_t* u, int recordedBytes, int i) const {
    // Reads a little-endian pair as signed 16 bits; for example, bytes 0x00 and 0x80 give -32768.
    auto s = [u](int k) { return int(std::int16_t(std::uint16_t(u[2 * k] | (u[2 * k + 1] << 8)))); };
    // Byte 128 gives 0, byte 0 gives -8192 and byte 255 gives 8128.
    if (openChannels_ == 1 && openBits_ == 8) return u[i] * 64 - 8192;
    if (openChannels_ == 1 && openBits_ == 16) return s(i);
    // Two bytes of 128 give 0, and two of 255 give 32512.
    if (openChannels_ == 2 && openBits_ == 8) return (u[2 * i] + u[2 * i + 1]) * 128 - 32768;
    if (openChannels_ == 2 && openBits_ == 16) return (s(2 * i) + s(2 * i + 1)) / 2;
    // recordedBytes bounds only this unconverted case.
    return i < recordedBytes ? u[i] : 0;
}

void TRecorder::SetDevice(std::unique_ptr<TWaveInDeviceID> device) {
    if (device) device_ = std::move(device);
}

void TRecorder::SetQuality(std::unique_ptr<TAudioLineParameters> quality) {
    if (quality) quality_ = std::move(quality);
}

void TRecorder::SetBufSize(int frames) {
    bufSize_ = frames;
    // The ring is sized at opening, so a new size forces the device closed. It opens again only
    // through Start, Open, SamplePos or Handle.
    CloseDevice();
}

unsigned TRecorder::SamplePos() {
    // This can raise EInOutError. With the guard set, it returns 0 without opening.
    OpenDevice();
    std::uint32_t samples = 0;
    if (handle_) wi::waveInGetPosition(handle_, &samples);
    return samples;
}

wi::HWAVEIN TRecorder::Handle() {
    if (!handle_) OpenDevice();
    return handle_;
}

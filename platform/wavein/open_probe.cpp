/*
 * The probe runs each query as a worker calling waveInOpen with WAVE_FORMAT_QUERY, and the worker
 * posts the result to the Receiver. receive() then runs on the probe's thread: it joins the worker
 * and either launches the one request queued in next_ or hands the result to the stored answer.
 */
#include "platform/wavein/open_probe.h"

#include "platform/core/notice_window.h"
#include "platform/wavein/backends.h"

namespace platform::wavein {

class OpenProbe::Receiver : public NoticeWindow {
public:
    using NoticeWindow::NoticeWindow;
};

OpenProbe::OpenProbe()
    : receiver_(std::make_unique<Receiver>(
          [this](unsigned, std::uintptr_t, std::intptr_t result) { receive(result); })) {}

OpenProbe::~OpenProbe() {
    // The join comes before the receiver goes, so a worker's post never reaches a freed window.
    if (worker_.joinable()) worker_.join();
    receiver_.reset();  // drops an answer still pending
}

void OpenProbe::ask(int deviceId, const WaveFormat& format, Answer answer) {
    answer_ = std::move(answer);
    waiting_ = true;
    const Request request{deviceId, format};
    if (running_) {
        // Only the newest request waits here; an earlier queued one is overwritten.
        next_ = request;
        return;
    }
    launch(request);
}

void OpenProbe::cancel() {
    waiting_ = false;
    next_.reset();
    answer_ = nullptr;
}

void OpenProbe::launch(const Request& request) {
    if (worker_.joinable()) worker_.join();  // answered already: ends at once
    running_ = true;
    Receiver* receiver = receiver_.get();
    // A device a test installs lives on the main thread only, and answers at once.
    if (detail::installedSteppedDevice()) {
        // Posted rather than answered directly, so the answer never runs inside ask().
        receiver->post(0, 0, static_cast<std::intptr_t>(
                                 waveInOpen(nullptr, request.deviceId, &request.format, nullptr, WAVE_FORMAT_QUERY)));
        return;
    }
    worker_ = std::thread([receiver, request] {
        const MMRESULT result = waveInOpen(nullptr, request.deviceId, &request.format, nullptr, WAVE_FORMAT_QUERY);
        receiver->post(0, 0, static_cast<std::intptr_t>(result));  // the thread's last act
    });
}

void OpenProbe::receive(std::intptr_t result) {
    running_ = false;
    if (worker_.joinable()) worker_.join();
    // A request queued behind the finished one wins. If A runs and B is asked, A's result is
    // dropped and B launches.
    if (next_) {
        const Request request = *next_;
        next_.reset();
        launch(request);
        return;
    }
    if (!waiting_) return;
    waiting_ = false;
    Answer answer = std::move(answer_);
    answer_ = nullptr;
    if (answer) answer(static_cast<MMRESULT>(result));
}

}  // namespace platform::wavein

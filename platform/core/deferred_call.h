#pragma once
// Runs one function once, later, on the main thread through the Qt event
// loop: a retry after a pause, or work that must not run inside the call
// that asks for it. Starting again replaces the pending run; destroying the
// object cancels it.

#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace platform {

class DeferredCall {
public:
    explicit DeferredCall(std::function<void()> action);
    ~DeferredCall();
    DeferredCall(const DeferredCall&) = delete;
    DeferredCall& operator=(const DeferredCall&) = delete;

    // Runs the action once `delay` from now (0: at the next turn of the loop).
    void start(std::chrono::milliseconds delay);
    void cancel();
    bool pending() const;

private:
    std::function<void()> action_;
    std::unique_ptr<QTimer> timer_;
};

}  // namespace platform

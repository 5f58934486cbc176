/*
 * Wraps a single-shot QTimer: start arms or restarts it, and its timeout runs the stored action.
 */
#include "platform/core/deferred_call.h"

#include <QTimer>

namespace platform {

DeferredCall::DeferredCall(std::function<void()> action)
    : action_(std::move(action)), timer_(std::make_unique<QTimer>()) {
    timer_->setSingleShot(true);
    // The lambda uses this, but the object owns timer_, so the timer and its connection die with
    // it.
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        if (action_) action_();
    });
}

DeferredCall::~DeferredCall() = default;

void DeferredCall::start(std::chrono::milliseconds delay) { timer_->start(delay); }

void DeferredCall::cancel() { timer_->stop(); }

bool DeferredCall::pending() const { return timer_->isActive(); }

}  // namespace platform

#pragma once
// Running the Qt event loop in a test until something holds. Header only:
// for the tests that already link Qt.

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

// Runs the event loop until `done` holds or `limit` passes; whether it held.
inline bool runEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace test_support

#pragma once
// A private X server (Xvfb) for tests that need to see what the window
// system sees: real X windows with their properties. The server takes the
// first free display number itself, so tests running side by side each get
// their own; it ends when the object goes, and on its own when its last
// client disconnects, so a crashed test leaves no server behind.
//
//     test_support::VirtualScreen screen;
//     ASSERT_TRUE(screen.running()) << screen.error();
//     setenv("DISPLAY", screen.display().c_str(), 1);   // before Qt starts
//     setenv("QT_QPA_PLATFORM", "xcb", 1);

#include "tests/support/temp_dir.h"

#include <chrono>
#include <string>
#include <sys/types.h>

namespace test_support {

class VirtualScreen {
public:
    // Starts a 1024 x 768 x 24 screen and waits up to `startTimeout` for it.
    // Never throws: check running() and, when false, error().
    explicit VirtualScreen(std::chrono::milliseconds startTimeout = std::chrono::seconds(15));
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    bool running() const { return !display_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& display() const { return display_; }  // ":N"

private:
    TempDir dir_{"quindral-xvfb"};
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

}  // namespace test_support

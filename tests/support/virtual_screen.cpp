/*
 * Starts Xvfb with stdin on /dev/null and its output in a log file, and learns the display number
 * Xvfb picks from a pipe placed on descriptor 3. The constructor blocks until a line arrives, the
 * pipe closes or the timeout ends. If the result is not a string of digits, the process is stopped
 * and the log becomes the error.
 */
#include "tests/support/virtual_screen.h"

#include "tests/support/process.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace test_support {
namespace {

constexpr int kDisplayFd = 3;  // where the server writes its display number

}  // namespace

VirtualScreen::VirtualScreen(std::chrono::milliseconds startTimeout) {
    const std::string log = (dir_ / "xvfb.log").string();
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child except through the dup2 onto descriptor 3,
    // whose new descriptor does not carry that flag.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd);
    const std::string fd = std::to_string(kDisplayFd);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                          "-nolisten", "tcp", "-terminate", nullptr};
    const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that, once Xvfb exits, read returns 0 instead of waiting
    // out the timeout.
    close(fds[1]);
    if (spawned != 0) {
        pid_ = -1;
        close(fds[0]);
        error_ = "could not start Xvfb (is it installed?)";
        return;
    }

    // The server writes "<number>\n" once it accepts clients, or closes the
    // pipe by ending.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int n = poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        char c;
        const ssize_t got = read(fds[0], &c, 1);
        if (got < 0 && errno == EINTR) continue;
        // One byte per read, so nothing past the newline is consumed; end of file, a read error or
        // the newline each end the wait.
        if (got <= 0 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        stopProcess(pid_);
        pid_ = -1;
        error_ = "Xvfb did not start:\n" + readFile(log);
        return;
    }
    display_ = ":" + number;
}

VirtualScreen::~VirtualScreen() { stopProcess(pid_); }

}  // namespace test_support

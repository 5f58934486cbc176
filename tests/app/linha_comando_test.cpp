// `quindral --help` and `--version` print and end at once: no window, no
// display needed, no settings written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(LinhaComando, HelpAndVersionPrintAndEndWithoutAWindow) {
    // A fresh temporary home, so the checks at the end see only what this run could have written.
    const test_support::TempDir casa{"quindral-cli"};
    // No display at all: a window would make Qt abort.
    const test_support::Environment semTela{{"DISPLAY", test_support::kUnset},
                                            {"WAYLAND_DISPLAY", test_support::kUnset},
                                            {"QT_QPA_PLATFORM", test_support::kUnset},
                                            {"HOME", casa.path().string()},
                                            {"XDG_CONFIG_HOME", (casa.path() / ".config").string()}};
    // QUINDRAL_APP_DIR comes from the build and is the folder the built program lives in.
    const std::string programa = std::string(QUINDRAL_APP_DIR) + "/quindral";
    struct Caso {
        const char* argumento;
        const char* texto;
    };
    // "-h" is checked for text from the usage listing, so the short form must print the same help
    // as "--help".
    for (const Caso& c : {Caso{"--help", "Usage: quindral"}, Caso{"-h", "--version"},
                          Caso{"--version", "Zelmora Quindral 2.0.3"}, Caso{"-v", "Zelmora Quindral 2.0.3"}}) {
        SCOPED_TRACE(c.argumento);
        // The bound turns a hang, such as waiting on a display, into timedOut instead of blocking
        // the suite.
        const auto r = test_support::runProcess({programa, c.argumento}, semTela, 60s);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.texto), std::string::npos) << r.output;
    }
    // Both places the settings could go: the config folder under the temporary home, and an ini
    // file beside the program.
    EXPECT_FALSE(fs::exists(casa.path() / ".config/quindral")) << "settings written";
    EXPECT_FALSE(fs::exists(fs::path(QUINDRAL_APP_DIR) / "quindral.ini")) << "settings written";
}

}  // namespace

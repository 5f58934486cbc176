// Starting other programs: arguments as given, failures reported, children
// reaped.

#include "platform/shell/shell.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::shell::startProgram;
using Args = std::vector<std::string>;

// A program that writes its argument count and arguments, one a line, to `out`.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        script = dir / "quindral-echo-args";
        // The script writes to out.tmp and then renames it to out, so output() never reads a
        // half-written file.
        std::ofstream(script) << "#!/bin/sh\n{ echo $#; for a in \"$@\"; do echo \"$a\"; done; } > \"" +
                                     (dir / "out.tmp").string() + "\"\nmv \"" + (dir / "out.tmp").string() +
                                     "\" \"" + (dir / "out").string() + "\"\n";
        // owner_all makes the script executable.
        fs::permissions(script, fs::perms::owner_all);
    }

    // startProgram does not wait for the child, so this polls every 10 ms for up to 10 s. It then
    // deletes out so the next call waits for fresh output. After a timeout it returns an empty
    // string.
    std::string output() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(dir / "out") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(dir / "out");
        std::stringstream s;
        s << in.rdbuf();
        fs::remove(dir / "out");
        return s.str();
    }

    test_support::TempDir dir{"quindral-shell"};
    fs::path script;
};

TEST_F(ShellTest, ProgramFoundOnPathGetsItsArgumentsUnchanged) {
    // The temporary directory is put ahead of PATH so the bare program name resolves to the
    // script.
    test_support::ScopedEnvironment path({{"PATH", dir.path().string() + ":" + std::getenv("PATH")}});
    ASSERT_TRUE(startProgram("quindral-echo-args", {}));
    EXPECT_EQ(output(), "0\n");  // no arguments at all
    ASSERT_TRUE(startProgram("quindral-echo-args", {"/tmp/ajuda com espa\xE7o/index.html", ""}));
    // The space-filled argument arrives whole, and the empty argument still counts, printed as an
    // empty line.
    EXPECT_EQ(output(), "2\n/tmp/ajuda com espa\xE7o/index.html\n\n");
}

TEST_F(ShellTest, ProgramThatCannotStartIsReportedAsNotStarted) {
    std::ofstream(dir / "not-executable") << "#!/bin/sh\n";
    // PATH holds only the temporary directory, and not-executable was written without execute
    // permission.
    test_support::ScopedEnvironment path({{"PATH", dir.path().string()}});
    EXPECT_FALSE(startProgram("quindral-no-such-program", {}));
    EXPECT_FALSE(startProgram("not-executable", {}));
    EXPECT_FALSE(startProgram((dir / "missing").string(), {}));
    EXPECT_FALSE(startProgram("", {}));
}

// Children of this process that have ended but were not reaped.
int zombieChildren() {
    const std::string self = std::to_string(getpid());
    int zombies = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // Entries that are not processes have no readable stat and are skipped.
        if (!std::getline(stat, line)) continue;
        // Fields are read after the last ')', because the command name in parentheses may itself
        // contain spaces or ')'. The state field comes first, then the parent pid.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == self && state == "Z") ++zombies;
    }
    return zombies;
}

TEST_F(ShellTest, EndedProgramsAreReaped) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(startProgram(script.string(), {"x"}));
    // Reaping may lag behind startProgram returning, so this polls every 50 ms for up to 10 s
    // before counting leftover zombies as a failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int zombies = 0;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        zombies = zombieChildren();
    } while (zombies > 0 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(zombies, 0);
}

}  // namespace

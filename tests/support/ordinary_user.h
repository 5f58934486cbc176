#pragma once
// Permission tests need an ordinary user: root may write anywhere. Runs a
// test body as one.

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace test_support {

// Runs `body` directly when this process is not root. As root it runs it in
// a child process that first gives `owned` (recursively) to the user and
// group nobody (65534) and then becomes that user; the child's failures are
// reported here as one.
inline void runAsOrdinaryUser(const std::vector<std::filesystem::path>& owned, const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    constexpr uid_t kNobody = 65534;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (const auto& root : owned) {
            std::error_code ec;
            if (::lchown(root.c_str(), kNobody, kNobody) != 0) ::_exit(3);
            if (std::filesystem::is_directory(root, ec) && !std::filesystem::is_symlink(root, ec))
                for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec))
                    if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) ::_exit(3);
        }
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the ordinary user's part crashed";
    EXPECT_NE(WEXITSTATUS(status), 3) << "could not become an ordinary user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the ordinary user's part failed (see above)";
}

}  // namespace test_support

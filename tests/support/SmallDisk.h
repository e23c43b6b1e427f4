// A small disk for the tests of a full disk: a child process gets a mount namespace of its own
// and a tmpfs of a few hundred kilobytes mounted on a folder, so the mount is never seen outside
// the child and goes with it. Mounting needs root; elsewhere the test skips.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace pbtest {

// Exit status of a child that could not mount the small disk.
inline constexpr int kCannotMount = 78;

// Runs `body` in a child process in which `folder` is a tmpfs of `bytes`. The child's test
// failures are printed as they happen and make it exit with 1. Returns the child's exit status
// (kCannotMount when the disk cannot be made here: not root, or no mount namespace).
//
//   const int status = pbtest::runOnSmallDisk(folder, 256 << 10, [&] { ... EXPECT_... });
//   if (status == pbtest::kCannotMount) GTEST_SKIP() << "...";
//   EXPECT_EQ(status, 0);
inline int runOnSmallDisk(const std::string& folder, size_t bytes,
                          const std::function<void()>& body) {
    if (::geteuid() != 0) return kCannotMount;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) ::_exit(kCannotMount);
        // Mounts made here stay in this namespace.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(kCannotMount);
        const std::string size = "size=" + std::to_string(bytes);
        if (::mount("pinbounce-small", folder.c_str(), "tmpfs", 0, size.c_str()) != 0)
            ::_exit(kCannotMount);
        body();
        std::fflush(stdout);
        ::umount(folder.c_str());
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Fills the disk that holds `folder` with a file of its own until no byte more fits; the file's
// path.
inline std::string fillDisk(const std::string& folder) {
    const std::string filler = folder + "/filler";
    std::FILE* f = std::fopen(filler.c_str(), "wb");
    if (!f) return filler;
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    // What is left is smaller than a block.
    while (std::fwrite(block.data(), 1, 1, f) == 1) {
    }
    std::fclose(f);
    return filler;
}

}  // namespace pbtest

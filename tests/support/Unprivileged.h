// File permissions that bind the tests even when they run as root: a child process drops the
// capabilities that override them (reading, writing and searching any file, acting as any
// file's owner). Root then meets the owner's bits of its own files like any user, so a folder
// made read-only with chmod stays read-only for it. The drop reaches programs the child starts.
#pragma once

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace pbtest {

// Drops the overriding capabilities from this process and from what it starts; false when
// that is not possible here.
inline bool dropFileOverrides() {
    const int caps[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
    for (int cap : caps) {
        if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) == 0) continue;
        // A user other than root holds no capabilities to give up.
        if (errno == EPERM && ::geteuid() != 0) continue;
        return false;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : caps) {
        const unsigned bit = 1u << (cap % 32);
        auto& d = data[cap / 32];
        d.effective &= ~bit;
        d.permitted &= ~bit;
        d.inheritable &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Exit status of a child that could not drop the capabilities.
inline constexpr int kCannotBind = 77;

// Runs `body` in a child process bound by file permissions. The child's test failures are
// printed as they happen and make it exit with 1. Returns the child's exit status
// (kCannotBind when the permissions cannot be made to bind here: the test then skips).
//
//   const int status = pbtest::runBoundByPermissions([&] { ... EXPECT_... });
//   if (status == pbtest::kCannotBind) GTEST_SKIP() << "...";
//   EXPECT_EQ(status, 0);
inline int runBoundByPermissions(const std::function<void()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!dropFileOverrides()) ::_exit(kCannotBind);
        // A folder the child may not write proves that the drop took.
        char probe[] = "/tmp/pinbounce-bound-XXXXXX";
        if (!::mkdtemp(probe)) ::_exit(kCannotBind);
        ::chmod(probe, 0500);
        const bool bound = ::mkdir((std::string(probe) + "/x").c_str(), 0700) != 0;
        ::chmod(probe, 0700);
        std::error_code ec;
        std::filesystem::remove_all(probe, ec);
        if (!bound) ::_exit(kCannotBind);
        body();
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace pbtest

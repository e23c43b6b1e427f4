// Runs the built pinbounce executable for the tests that check it from outside.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>
#include "Processes.h"

#include <nlohmann/json.hpp>

#include "Unprivileged.h"

namespace pbtest {

using nlohmann::json;

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

// Runs the executable with `args` and its data folder variable set to `dataDir` (a folder the
// test owns, so no run touches the user's data), reading its output until it ends; a run that
// outlives the deadline is killed and fails the test. With `boundByPermissions` the run meets
// file permissions even when the tests run as root (exit status kCannotBind where it cannot).
// `extraEnv` adds variables ("NAME=value") to the run's environment.
inline Outcome runPinbounce(const std::vector<std::string>& args, const std::string& dataDir,
                            bool boundByPermissions = false,
                            std::vector<std::string> extraEnv = {}) {
    Outcome result;
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return result;
    }
    std::vector<char*> argv{const_cast<char*>(PINBOUNCE_EXE)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::string dataVariable = "PINBOUNCE_DATA_DIR=" + dataDir;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("PINBOUNCE_DATA_DIR=")) envp.push_back(*e);
    envp.push_back(dataVariable.data());
    for (std::string& e : extraEnv) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        if (boundByPermissions && !dropFileOverrides()) ::_exit(kCannotBind);
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::execve(PINBOUNCE_EXE, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    const bool late = !pbtest::drainPipes(outPipe[0], errPipe[0], deadline, result.out, result.err);
    if (late) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_FALSE(late) << "pinbounce did not end in time";
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

inline json lastLineJson(const std::string& out) {
    const auto lines = linesOf(out);
    if (lines.empty()) return nullptr;
    return json::parse(lines.back(), nullptr, false);
}

}  // namespace pbtest

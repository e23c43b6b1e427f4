/*
 * Keeps up to a fixed number of child shells running: it forks until the slots are full, then
 * waits for one to end and refills. A map from process id to task index ties an ended child to its
 * task.
 */
#include "app/balance/JobPool.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "app/balance/ProgressBar.h"

namespace app::balance {

JobPool::JobPool(int processes) : processes_(std::max(1, processes)) {}

std::vector<std::string> JobPool::run(const std::vector<Task>& tasks, ProgressBar& progress) {
    std::vector<std::string> failed;
    std::map<pid_t, size_t> running;
    size_t next = 0;
    while (next < tasks.size() || !running.empty()) {
        while (next < tasks.size() && static_cast<int>(running.size()) < processes_) {
            const Task& task = tasks[next];
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::execl("/bin/sh", "sh", "-c", task.command.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            if (pid < 0) {
                failed.push_back(task.name);
                progress.finished(task.name, false);
            } else {
                running[pid] = next;
            }
            ++next;
        }
        // Nothing is running here when the last forks failed; waiting without a child would be an
        // error.
        if (running.empty()) continue;
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended < 0 && errno == EINTR) continue;
        if (ended < 0) break;
        const auto it = running.find(ended);
        if (it == running.end()) continue;
        // A command killed by a signal has no exit status and counts as failed.
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!ok) failed.push_back(tasks[it->second].name);
        progress.finished(tasks[it->second].name, ok);
        running.erase(it);
    }
    // Jobs end in varying order; sorting makes the list repeatable.
    std::sort(failed.begin(), failed.end());
    return failed;
}

}  // namespace app::balance

// Runs shell commands in at most N processes at once (each through /bin/sh -c), telling the
// progress bar of each one that ends.
#pragma once

#include <string>
#include <vector>

namespace app::balance {

class ProgressBar;

class JobPool {
public:
    struct Task {
        std::string name;
        std::string command;
    };

    explicit JobPool(int processes);
    // Runs every task; returns the names of those that ended with a status other than 0.
    std::vector<std::string> run(const std::vector<Task>& tasks, ProgressBar& progress);

private:
    int processes_;
};

}  // namespace app::balance

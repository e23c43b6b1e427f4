// The simulator's progress on the error stream: on a terminal a bar redrawn in place, else a
// line per finished job.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace app::balance {

class ProgressBar {
public:
    ProgressBar(std::ostream& out, size_t total, bool terminal);

    void finished(const std::string& key, bool ok);
    // Ends the bar's line.
    void done();

private:
    void draw();

    std::ostream& out_;
    size_t total_;
    size_t finished_ = 0;
    size_t failed_ = 0;
    bool terminal_;
};

}  // namespace app::balance

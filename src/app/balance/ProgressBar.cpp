/*
 * Counts finished and failed jobs and shows the totals after each one, either redrawing one line
 * or adding a new one.
 */
#include "app/balance/ProgressBar.h"

namespace app::balance {

namespace {
constexpr size_t kWidth = 40;
}

ProgressBar::ProgressBar(std::ostream& out, size_t total, bool terminal)
    : out_(out), total_(total), terminal_(terminal) {
    if (terminal_) draw();
}

void ProgressBar::draw() {
    // Multiplying first keeps the integer division useful: 3 of 8 jobs fill 3 * 40 / 8 = 15
    // places. With no jobs the bar is full.
    const size_t filled = total_ ? finished_ * kWidth / total_ : kWidth;
    out_ << "\rbalance [" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] "
         << finished_ << "/" << total_ << " jobs";
    if (failed_) out_ << ", " << failed_ << " failed";
    out_ << std::flush;
}

void ProgressBar::finished(const std::string& key, bool ok) {
    ++finished_;
    if (!ok) ++failed_;
    if (!terminal_) {
        out_ << "balance: " << finished_ << "/" << total_ << " " << key
             << (ok ? " done" : " failed") << std::endl;
        return;
    }
    draw();
}

void ProgressBar::done() {
    if (terminal_) out_ << std::endl;
}

}  // namespace app::balance

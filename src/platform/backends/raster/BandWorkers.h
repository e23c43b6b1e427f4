// A few threads that draw the bands of a frame together with the calling thread. One pool for
// the process: every renderer shares it, and a frame's bands are handed out one at a time so
// that a busy band does not hold the others back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pb {

class BandWorkers {
public:
    // Helper threads besides the caller; 0 draws everything on the caller's thread.
    explicit BandWorkers(int helpers);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    // The pool of the process, sized to the machine (at most 7 helpers); PINBOUNCE_RENDER_THREADS
    // in the environment sets the number of drawing threads, the caller included.
    static BandWorkers& shared();

    int threads() const { return static_cast<int>(threads_.size()) + 1; }

    // Runs job(i) for every i in [0, count), spread over the threads; returns when all are done.
    // Not reentrant: one run at a time.
    void run(int count, const std::function<void(int)>& job);

private:
    void work();
    void drain();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(int)>* job_ = nullptr;
    int count_ = 0;
    std::atomic<int> next_{0};
    int finished_ = 0;  // helpers done with the current run
    unsigned generation_ = 0;
    bool stop_ = false;
};

}  // namespace pb

#include "platform/backends/raster/BandWorkers.h"

#include <algorithm>
#include <cstdlib>

namespace pb {

BandWorkers::BandWorkers(int helpers) {
    for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { work(); });
}

BandWorkers::~BandWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

BandWorkers& BandWorkers::shared() {
    static BandWorkers pool([] {
#ifdef PINBOUNCE_NO_THREADS
        return 0;  // a build without threads (the web's) draws every band on the calling thread
#endif
        int total = static_cast<int>(std::thread::hardware_concurrency());
        if (const char* env = std::getenv("PINBOUNCE_RENDER_THREADS")) total = std::atoi(env);
        return std::clamp(total, 1, 8) - 1;
    }());
    return pool;
}

void BandWorkers::drain() {
    for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) (*job_)(i);
}

void BandWorkers::work() {
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
        }
        drain();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++finished_;
        }
        done_.notify_one();
    }
}

void BandWorkers::run(int count, const std::function<void(int)>& job) {
    if (count <= 0) return;
    if (threads_.empty() || count == 1) {
        for (int i = 0; i < count; ++i) job(i);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        count_ = count;
        next_.store(0);
        finished_ = 0;
        ++generation_;
    }
    wake_.notify_all();
    drain();
    // Every index is taken; wait until each helper has seen this run through, so that none
    // is still reading it when the next one starts.
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_ == static_cast<int>(threads_.size()); });
    job_ = nullptr;
}

}  // namespace pb

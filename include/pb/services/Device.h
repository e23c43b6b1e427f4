// Social SDK, in-app review and haptics: narrow interfaces of outside services with local
// implementations that record what they receive in the event log.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pb {

class EventLog;

class Social {
public:
    virtual ~Social() = default;
    virtual bool isInitialized() const = 0;
    // `done` runs on the main thread, in a later tick.
    virtual void init(std::function<void()> done) = 0;
    virtual void activateApp() = 0;
    virtual void tick() = 0;
};

// Service "social": "init", "initialized" {"ok": bool}, "activate_app". Initialisation
// completes in the next tick (always successfully unless setFailInit(true)); an init while
// one is pending completes with it, each `done` called once.
class LocalSocial final : public Social {
public:
    explicit LocalSocial(EventLog& log) : log_(log) {}
    void setFailInit(bool fail) { failInit_ = fail; }
    bool isInitialized() const override { return initialized_; }
    void init(std::function<void()> done) override;
    void activateApp() override;
    void tick() override;

private:
    EventLog& log_;
    bool initialized_ = false, failInit_ = false, initPending_ = false;
    std::function<void()> pending_;
};

struct ReviewInfo {
    int id = 0;
};

class Review {
public:
    virtual ~Review() = default;
    // Both completions run on the main thread in a later tick, with an error flag.
    virtual void requestReviewFlow(std::function<void(bool error, ReviewInfo info)> done) = 0;
    virtual void launchReviewFlow(ReviewInfo info, std::function<void(bool error)> done) = 0;
    virtual void tick() = 0;
};

// Service "review": "request", "launch" {"id": n}. Completes in the next tick; setFail makes
// the requests made after it complete with an error. Launching always completes without one.
class LocalReview final : public Review {
public:
    explicit LocalReview(EventLog& log) : log_(log) {}
    void setFail(bool fail) { fail_ = fail; }
    void requestReviewFlow(std::function<void(bool, ReviewInfo)> done) override;
    void launchReviewFlow(ReviewInfo info, std::function<void(bool)> done) override;
    void tick() override;

private:
    EventLog& log_;
    bool fail_ = false;
    int nextId_ = 1;
    std::vector<std::function<void()>> pending_;
};

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void lightImpact() = 0;
    virtual int lightImpactCount() const = 0;
};

// Counts pulses; a rumble callback (set by the window on devices with one) runs per pulse.
class LocalHaptics final : public Haptics {
public:
    void setRumble(std::function<void()> rumble) { rumble_ = std::move(rumble); }
    void lightImpact() override {
        ++count_;
        if (rumble_) rumble_();
    }
    int lightImpactCount() const override { return count_; }

private:
    int count_ = 0;
    std::function<void()> rumble_;
};

}  // namespace pb

/*
 * Gives social and review requests local answers: the call is recorded and its callback is held
 * until the next tick, so no callback runs inside the request itself.
 */
#include "pb/services/Device.h"

#include <utility>

#include "pb/services/EventLog.h"

namespace pb {

// --- social ------------------------------------------------------------------------------

void LocalSocial::init(std::function<void()> done) {
    log_.record("social", "init");
    if (!initPending_) {
        pending_ = std::move(done);
        initPending_ = true;
        return;
    }
    // A second init while the first is pending completes together with it.
    pending_ = [first = std::move(pending_), second = std::move(done)] {
        if (first) first();
        if (second) second();
    };
}

void LocalSocial::activateApp() {
    log_.record("social", "activate_app");
}

void LocalSocial::tick() {
    if (!initPending_) return;
    // Cleared before done runs, so that an init made from the callback is kept for the next tick.
    initPending_ = false;
    const auto done = std::exchange(pending_, nullptr);
    // done is called after a failed init as well; only initialized_ and the recorded event tell
    // the two apart.
    initialized_ = !failInit_;
    log_.record("social", "initialized", {{"ok", initialized_}});
    if (done) done();
}

// --- review ------------------------------------------------------------------------------

void LocalReview::requestReviewFlow(std::function<void(bool, ReviewInfo)> done) {
    log_.record("review", "request");
    // The id and the failure flag are fixed at the request, so a change to fail_ before the tick
    // does not affect it.
    pending_.push_back([error = fail_, info = ReviewInfo{nextId_++}, done = std::move(done)] {
        if (done) done(error, info);
    });
}

void LocalReview::launchReviewFlow(ReviewInfo info, std::function<void(bool)> done) {
    log_.record("review", "launch", {{"id", info.id}});
    pending_.push_back([done = std::move(done)] {
        if (done) done(false);
    });
}

void LocalReview::tick() {
    // Completions queued by these callbacks run in the next tick.
    const auto due = std::exchange(pending_, {});
    for (const auto& complete : due) complete();
}

}  // namespace pb

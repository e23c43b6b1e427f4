/*
 * Plays the part of an advertising service locally: requests are recorded in the event log, and
 * their results arrive from tick, not from the request itself. One advertisement shows at a time,
 * and a request made meanwhile is refused and answered in a later tick. Rewarded videos take their
 * mode from modes_, a list used in turn and started again at its end. With a presenter, the end of
 * a show comes from its callback; without one, a later tick ends the show by its mode.
 */
#include "pb/services/Advertising.h"

#include <utility>

#include "pb/core/Log.h"
#include "pb/services/EventLog.h"

namespace pb {

namespace {

constexpr const char* kService = "ads";

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::optional<AdMode> parseAdMode(std::string_view word) {
    if (word == "finish") return AdMode::Finish;
    if (word == "skip") return AdMode::Skip;
    if (word == "fail") return AdMode::Fail;
    if (word == "never") return AdMode::Never;
    return std::nullopt;
}

const char* resultName(RewardedResult result) {
    switch (result) {
        case RewardedResult::Failed:
            return "failed";
        case RewardedResult::Skipped:
            return "skipped";
        case RewardedResult::Finished:
            return "finished";
    }
    return "failed";
}

ImpressionData impressionFor(bool rewarded) {
    if (rewarded) return {"local", "rewarded_video", "rewarded_video", 0.012};
    return {"local", "interstitial", "interstitial", 0.004};
}

}  // namespace

// Reads a comma-separated list: "finish, skip" gives Finish and Skip. One unknown or empty item
// refuses the whole list, so "finish," gives no value.
std::optional<std::vector<AdMode>> parseAdModes(std::string_view text) {
    std::vector<AdMode> modes;
    while (true) {
        const auto comma = text.find(',');
        const auto mode = parseAdMode(trim(text.substr(0, comma)));
        if (!mode) return std::nullopt;
        modes.push_back(*mode);
        if (comma == std::string_view::npos) return modes;
        text.remove_prefix(comma + 1);
    }
}

LocalAdvertising::LocalAdvertising(EventLog& log, std::vector<AdMode> modes) : log_(log) {
    setModes(std::move(modes));
}

void LocalAdvertising::setModes(std::vector<AdMode> modes) {
    // modes_ must never be empty: currentMode indexes it and advanceMode divides by its size.
    modes_ = modes.empty() ? std::vector<AdMode>{AdMode::Finish} : std::move(modes);
    cursor_ = 0;
}

AdMode LocalAdvertising::currentMode() const {
    return modes_[cursor_];
}

void LocalAdvertising::advanceMode() {
    cursor_ = (cursor_ + 1) % modes_.size();
}

void LocalAdvertising::init(std::string_view appKey) {
    // The key is a secret: only its length is recorded.
    log_.record(kService, "init", {{"key_length", appKey.size()}});
    // Two calls before a tick give one onInitialized, and a call after initialization gives none.
    if (!initialized_) initPending_ = true;
}

void LocalAdvertising::loadBanner() {
    bannerLoaded_ = true;
    log_.record(kService, "banner_load");
}

void LocalAdvertising::showInterstitial() {
    log_.record(kService, "interstitial_show");
    if (showing_ != Showing::None) {
        log::warn(
            "ads: an interstitial was requested while an advertisement is showing; "
            "it closes without showing");
        refused_.push_back(Refused::InterstitialClosed);
        return;
    }
    startShow(AdPresenter::Kind::Interstitial, AdMode::Finish);
}

// With the modes Never, Finish the first call gives false and moves on; the second gives true and
// leaves Finish for showRewardedVideo to use.
bool LocalAdvertising::isRewardedVideoAvailable() {
    // A Never entry stands for one request that finds no video: asking uses it up.
    const bool available = currentMode() != AdMode::Never;
    if (!available) advanceMode();
    log_.record(kService, "rewarded_available", {{"available", available}});
    return available;
}

void LocalAdvertising::showRewardedVideo() {
    log_.record(kService, "rewarded_show");
    if (showing_ != Showing::None) {
        log::warn(
            "ads: a rewarded video was requested while an advertisement is showing; "
            "it fails");
        refused_.push_back(Refused::RewardedFailed);
        return;
    }
    // The entry is used up only past the check above, so a request refused during a show costs
    // none.
    const AdMode mode = currentMode();
    advanceMode();
    // No advertisement starts for these. Never ends like Fail when the caller shows a video
    // without asking first.
    if (mode == AdMode::Fail || mode == AdMode::Never) {
        refused_.push_back(Refused::RewardedFailed);
        return;
    }
    startShow(AdPresenter::Kind::Rewarded, mode);
}

void LocalAdvertising::setRewardedResultReceiver(std::function<void(RewardedResult)> receiver) {
    receiver_ = std::move(receiver);
}

bool LocalAdvertising::showingFullScreen() const {
    return showing_ != Showing::None;
}

void LocalAdvertising::startShow(AdPresenter::Kind kind, AdMode mode) {
    showing_ = kind == AdPresenter::Kind::Rewarded ? Showing::Rewarded : Showing::Interstitial;
    showingMode_ = mode;
    ++showId_;
    outcome_.reset();
    if (!presenter_) return;
    // Each show has its own outcome, shared with its callback, so a late call from an earlier show
    // cannot end the current one. It is set before present runs, in case the callback comes at
    // once.
    outcome_ = std::make_shared<PresentOutcome>();
    presenter_->present(kind, [outcome = outcome_](bool watchedToEnd) {
        if (outcome->done) return;  // a second call changes nothing
        outcome->done = true;
        outcome->watchedToEnd = watchedToEnd;
    });
}

void LocalAdvertising::tick(double realDeltaSeconds) {
    // Only what was pending when the frame began completes in it: what the handlers below
    // start completes in a later frame.
    const bool reportInit = std::exchange(initPending_, false);
    const auto refused = std::exchange(refused_, {});
    // 0 means that no show without a presenter was running when the frame began. A show that a
    // handler starts below has another id and so waits for a later frame.
    const uint64_t headlessShow = showing_ != Showing::None && !outcome_ ? showId_ : 0;

    if (reportInit) {
        initialized_ = true;
        onInitialized.emit();
    }
    for (const Refused request : refused) completeRefused(request);

    // Runs before outcome_ is read, so an end reported during this call is handled in the same
    // frame.
    if (presenter_) presenter_->tick(realDeltaSeconds);
    if (showing_ == Showing::None) return;
    const bool rewarded = showing_ == Showing::Rewarded;
    if (outcome_) {
        if (outcome_->done) {
            finishShow(rewarded, outcome_->watchedToEnd);
        } else if (!presenter_) {
            log::warn("ads: the presenter went away while showing an advertisement; ending it");
            // Counts as watched to the end, so a rewarded video still gives Finished.
            finishShow(rewarded, true);
        }
    } else if (headlessShow != 0 && showId_ == headlessShow) {
        // A rewarded video ends as Finished in the mode Finish and as Skipped in the mode Skip;
        // Fail and Never do not reach a show.
        finishShow(rewarded, showingMode_ == AdMode::Finish);
    }
}

// watchedToEnd matters only for a rewarded video. The impression goes out before the result or the
// close event, so handlers see them in that order.
void LocalAdvertising::finishShow(bool rewarded, bool watchedToEnd) {
    // Cleared before any handler runs, so that a handler may show the next advertisement.
    showing_ = Showing::None;
    outcome_.reset();

    const ImpressionData impression = impressionFor(rewarded);
    log_.record(kService, "impression",
                {{"network", impression.adNetwork},
                 {"instance", impression.instanceName},
                 {"unit", impression.adUnit},
                 {"revenue", *impression.revenue}});
    onImpressionData.emit(impression);

    if (rewarded) {
        deliverResult(watchedToEnd ? RewardedResult::Finished : RewardedResult::Skipped);
    } else {
        log_.record(kService, "interstitial_closed");
        onInterstitialClosed.emit();
    }
}

void LocalAdvertising::deliverResult(RewardedResult result) {
    log_.record(kService, "rewarded_result", {{"result", resultName(result)}});
    // A copy: the receiver may replace itself while it runs.
    const auto receiver = receiver_;
    if (receiver) {
        receiver(result);
    } else {
        log::debug(std::string("ads: rewarded result ") + resultName(result) +
                   " with no receiver set");
    }
}

// Ends refused requests without an impression, since nothing was shown, yet with a result or a
// close event, so a caller waiting for one is not left hanging.
void LocalAdvertising::completeRefused(Refused request) {
    switch (request) {
        case Refused::RewardedFailed:
            deliverResult(RewardedResult::Failed);
            break;
        case Refused::InterstitialClosed:
            log_.record(kService, "interstitial_closed");
            onInterstitialClosed.emit();
            break;
    }
}

}  // namespace pb

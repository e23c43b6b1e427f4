// The advertisement service: initialise with the application key, banner, interstitials,
// rewarded videos and impression data.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pb/services/Signal.h"

namespace pb {

class EventLog;

enum class RewardedResult { Failed = 0, Skipped = 1, Finished = 2 };

struct ImpressionData {
    std::string adNetwork;
    std::string instanceName;
    std::string adUnit;
    std::optional<double> revenue;
};

class Advertising {
public:
    virtual ~Advertising() = default;
    virtual void init(std::string_view appKey) = 0;
    virtual void loadBanner() = 0;
    virtual void showInterstitial() = 0;
    virtual bool isRewardedVideoAvailable() = 0;
    virtual void showRewardedVideo() = 0;
    // One receiver slot: each call replaces the previous receiver.
    virtual void setRewardedResultReceiver(std::function<void(RewardedResult)> receiver) = 0;
    // True while a full-screen advertisement covers the game; game time stands still then.
    virtual bool showingFullScreen() const = 0;
    // Advances the service by one frame of real time (the engine calls it once a frame, on the
    // main thread; every handler and receiver runs inside it).
    virtual void tick(double realDeltaSeconds) = 0;

    Signal<> onInitialized;
    Signal<> onInterstitialClosed;
    Signal<const ImpressionData&> onImpressionData;
};

// What the local service does with rewarded videos, one entry per rewarded request: the list
// is used in turn and starts over after its last entry. With a presenter (the window), Finish
// and Skip both show the video and the player's action decides the result.
enum class AdMode { Finish, Skip, Fail, Never };
// Parses "finish", "skip", "fail", "never" or a comma-separated list of them; nullopt when a
// part is none of these.
std::optional<std::vector<AdMode>> parseAdModes(std::string_view text);

// How a full-screen advertisement is shown. The default shows nothing and ends every
// advertisement in the next frame (headless). The window supplies one that shows a countdown
// the player can sit through or close.
class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    enum class Kind { Interstitial, Rewarded };
    // Starts showing; `done(finishedByWatching)` must be called later from tick() or an input
    // handler on the main thread.
    virtual void present(Kind kind, std::function<void(bool watchedToEnd)> done) = 0;
    virtual void tick(double realDeltaSeconds) = 0;
};

// Records under the service "ads": "init" (never with the key: only its length), "banner_load",
// "interstitial_show", "interstitial_closed", "rewarded_available" {"available": bool},
// "rewarded_show", "rewarded_result" {"result": "failed"|"skipped"|"finished"}, "impression"
// {network, instance, unit, revenue}. Initialised is reported in the first tick after init.
//
// A rewarded request whose entry is Fail or Never shows nothing and fails in the next tick. A
// request made while an advertisement is showing is refused: a rewarded one fails and an
// interstitial one closes in the next tick, neither showing anything. An empty mode list
// means every video finishes.
class LocalAdvertising final : public Advertising {
public:
    explicit LocalAdvertising(EventLog& log, std::vector<AdMode> modes = {AdMode::Finish});
    void setPresenter(AdPresenter* presenter) { presenter_ = presenter; }
    void setModes(std::vector<AdMode> modes);

    void init(std::string_view appKey) override;
    void loadBanner() override;
    void showInterstitial() override;
    bool isRewardedVideoAvailable() override;
    void showRewardedVideo() override;
    void setRewardedResultReceiver(std::function<void(RewardedResult)> receiver) override;
    bool showingFullScreen() const override;
    void tick(double realDeltaSeconds) override;

    bool initialized() const { return initialized_; }
    bool bannerLoaded() const { return bannerLoaded_; }

private:
    // The presenter's answer for the advertisement it shows; shared with the presenter's
    // `done`, which may outlive this service.
    struct PresentOutcome {
        bool done = false;
        bool watchedToEnd = false;
    };
    // Requests that show nothing and complete in the next tick.
    enum class Refused { RewardedFailed, InterstitialClosed };

    AdMode currentMode() const;
    void advanceMode();
    void startShow(AdPresenter::Kind kind, AdMode mode);
    void finishShow(bool rewarded, bool watchedToEnd);
    void deliverResult(RewardedResult result);
    void completeRefused(Refused request);

    EventLog& log_;
    AdPresenter* presenter_ = nullptr;
    std::vector<AdMode> modes_;
    size_t cursor_ = 0;
    bool initPending_ = false, initialized_ = false, bannerLoaded_ = false;
    enum class Showing { None, Interstitial, Rewarded } showing_ = Showing::None;
    uint64_t showId_ = 0;  // counts shows; tells a show started during a tick from older ones
    AdMode showingMode_ = AdMode::Finish;
    std::shared_ptr<PresentOutcome> outcome_;  // set while a presenter shows the advertisement
    std::vector<Refused> refused_;
    std::function<void(RewardedResult)> receiver_;
};

}  // namespace pb

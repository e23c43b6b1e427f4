#include "app/balance/RunRecorder.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "flow/GameManager.h"
#include "flow/ReferansHolder.h"
#include "flow/SavedKeys.h"
#include "offers/PopUpManager.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/services/Services.h"

namespace app {

namespace {

// Game times in the record are kept to the millisecond.
double rounded(double t) {
    return std::round(t * 1000.0) / 1000.0;
}

bool active(const pb::Ref<pb::GameObject>& ref) {
    const pb::GameObject* go = ref.get();
    return go && go->activeInHierarchy();
}

}  // namespace

RunRecorder::RunRecorder(pb::Engine& engine, std::string path)
    : engine_(engine), path_(std::move(path)) {}

void RunRecorder::sample(double t) {
    samples_.push_back(Sample{rounded(t), lastMoney_, lastEarned_});
}

void RunRecorder::readEvents(int& finishedVideos) {
    const pb::EventLog& log = *engine_.services().events;
    const uint64_t recorded = log.recordedCount();
    if (recorded == eventsSeen_) return;
    const std::vector<pb::ServiceEvent> events = log.events();
    const size_t fresh =
        static_cast<size_t>(std::min<uint64_t>(recorded - eventsSeen_, events.size()));
    eventsSeen_ = recorded;
    for (size_t i = events.size() - fresh; i < events.size(); ++i) {
        const pb::ServiceEvent& e = events[i];
        if (e.service != "ads") continue;
        if (e.event == "interstitial_show") {
            ++interstitials_;
        } else if (e.event == "rewarded_show") {
            videoSincePopUp_ = true;
        } else if (e.event == "rewarded_result") {
            if (e.params.value("result", std::string()) == "finished") {
                ++videosWatched_;
                ++finishedVideos;
            } else {
                ++videosUnfinished_;
            }
        }
    }
}

void RunRecorder::countPurchases(const IncrementalManager& money, double t, int& freeLeft) {
    auto count = [&](int32_t now, int32_t& seen, const char* button) {
        for (; seen < now; ++seen) {
            // A purchase in the frame a video finished is that video's reward.
            const bool paid = freeLeft == 0;
            if (!paid) --freeLeft;
            purchases_.push_back(Purchase{rounded(t), button, paid});
        }
        seen = now;
    };
    count(money.newBallLevel, ballCounter_, "ball");
    count(money.mergeBallLevel, mergeCounter_, "merge");
    count(money.newRopeLevel, ropeCounter_, "rope");
}

void RunRecorder::afterFrame() {
    if (complete_ || left_) return;
    const double t = engine_.time().time();
    pb::PreferenceStore& prefs = *engine_.services().prefs;
    if (level_ == 0) level_ = prefs.getInt(keys::kSceneSaved, 1);

    int finishedVideos = 0;
    readEvents(finishedVideos);

    if (PopUpManager* popUp = PopUpManager::instance.get()) {
        const bool open = active(popUp->popUpPanel);
        if (open && !popUpOpen_) videoSincePopUp_ = false;
        if (!open && popUpOpen_ && !videoSincePopUp_) ++offersDeclined_;
        popUpOpen_ = open;
    }

    const ReferansHolder* registry = ReferansHolder::instance.get();
    IncrementalManager* money = registry ? registry->incremenalManager.get() : nullptr;
    // Its money and counters are restored from the store at its start.
    if (money && !money->started()) money = nullptr;
    if (money && money != watched_.get() && prefs.getInt(keys::kSceneSaved, 1) != level_) {
        // A play scene of another level, reached without the stage bar filled (the debug key
        // C): the level was not completed by play, and the run ends.
        left_ = true;
        return;
    }
    if (money) {
        if (money != watched_.get()) {
            // A new play scene (the level again after a loss): its counters start from the
            // store's.
            watched_ = pb::Ref<IncrementalManager>(money);
            ballCounter_ = money->newBallLevel;
            mergeCounter_ = money->mergeBallLevel;
            ropeCounter_ = money->newRopeLevel;
        }
        countPurchases(*money, t, finishedVideos);
        lastMoney_ = money->money;
        lastEarned_ = money->totalMoney;
    }

    const GameManager* game = GameManager::instance.get();
    // The stage bar full: the money manager turns itself off and wipes the store, which then
    // holds the next level's number.
    const bool wiped = game && game->levelEnd && money && !money->gameObject()->activeSelf() &&
                       prefs.getInt(keys::kSceneSaved, 1) > level_;
    if (!wiped) {
        // The ball counts of the level as it is played; the wipe leaves the next level's.
        for (int n = 10; n > highestBall_; --n)
            if (prefs.getInt(keys::ballCount(n), n == 1 ? 1 : 0) > 0) {
                highestBall_ = n;
                break;
            }
    }
    // The samples begin once the money manager has restored the money.
    if (money && t + 1e-9 >= nextSample_) {
        sample(t);
        nextSample_ += kSampleEvery;
    }
    if (wiped) {
        complete_ = true;
        seconds_ = t;
        if (samples_.empty() || samples_.back().t != rounded(t)) sample(t);
    }
}

nlohmann::ordered_json RunRecorder::record() const {
    nlohmann::ordered_json out;
    out["level"] = level_;
    if (complete_)
        out["seconds"] = rounded(seconds_);
    else
        out["seconds"] = "stuck";
    nlohmann::ordered_json samples = nlohmann::ordered_json::array();
    for (const Sample& s : samples_)
        samples.push_back({{"t", s.t}, {"money", s.money}, {"earned", s.earned}});
    // The end of a stuck run.
    if (!complete_) {
        const double t = rounded(engine_.time().time());
        if (samples.empty() || samples.back()["t"] != t)
            samples.push_back({{"t", t}, {"money", lastMoney_}, {"earned", lastEarned_}});
    }
    out["samples"] = std::move(samples);
    nlohmann::ordered_json purchases = nlohmann::ordered_json::array();
    for (const Purchase& p : purchases_)
        purchases.push_back({{"t", p.t}, {"button", p.button}, {"paid", p.paid}});
    out["purchases"] = std::move(purchases);
    out["merges"] = std::count_if(purchases_.begin(), purchases_.end(),
                                  [](const Purchase& p) { return p.button == "merge"; });
    out["videosWatched"] = videosWatched_;
    out["videosUnfinished"] = videosUnfinished_;
    out["offersDeclined"] = offersDeclined_;
    out["interstitials"] = interstitials_;
    out["highestBall"] = highestBall_;
    return out;
}

bool RunRecorder::write() {
    std::ofstream file(path_, std::ios::trunc);
    file << record().dump() << '\n';
    file.flush();
    if (!file) {
        pb::log::error("record: cannot write " + pb::log::quote(path_));
        return false;
    }
    return true;
}

}  // namespace app

// Every analytics and attribution event the game sends, each made to happen through the
// running game and read back from what the services recorded.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "PlaySceneFixture.h"
#include "flow/GameManager.h"
#include "flow/RemoteManager.h"
#include "flow/SceneManagement.h"
#include "offers/AdManager.h"

namespace {

using gametest::kFrame;
using RT = AdManager::RewardType;

// Declared ahead because the row's functions take a Catalogue, while Catalogue itself needs the
// complete row type as its parameter.
class Catalogue;

// One event and the way to cause it. The test starts the scene at level, runs make, looks up event
// under service, and compares the number found and the first one's contents.
struct CatalogueRow {
    std::string name;
    int level = 3;                         // the level number the game starts at
    // Left empty for events that loading the scene is enough to send, such as the milestones.
    std::function<void(Catalogue&)> make;  // what the player or the game does; may be empty
    std::string service;
    std::string event;
    // Zero turns the row around: the event must not be sent.
    size_t count = 1;
    // The parameters the event must carry; empty means none.
    std::function<nlohmann::json(Catalogue&)> params;
    bool levelNumbered = false;  // the event carries the level number
    bool keepTapToPlay = false;
};

void PrintTo(const CatalogueRow& row, std::ostream* os) {
    *os << row.name;
}

// The fixture members are re-exported as public because the rows' functions are free lambdas that
// reach the scene from outside the class.
class Catalogue : public gametest::PlayScene, public ::testing::WithParamInterface<CatalogueRow> {
public:
    using gametest::PlayScene::click;
    using gametest::PlayScene::engine;
    using gametest::PlayScene::money;

    // A rewarded video of `type`, watched to the end.
    void watch(RT type) {
        AdManager* ads = AdManager::instance.get();
        // The type must be set before the request, since it decides which claim is reported once
        // the video ends. The two frames give the video time to finish.
        ads->currentRewardType = type;
        ads->RequestRewardedVideo();
        engine->frames(2);
    }

protected:
    void seed(pb::PreferenceStore& store) override {
        gametest::PlayScene::seed(store);
        store.setInt(keys::kSceneSaved, GetParam().level);
    }
    // The overlay is dismissed for most rows; a row that tests the level start needs it standing,
    // as that first touch is what sends the event.
    bool dismissTapToPlay() const override { return !GetParam().keepTapToPlay; }
};

// Leaves level at 3, count at 1 and params empty, so such an event must carry the level number and
// no parameters at all.
CatalogueRow levelRow(std::string name, std::string event, std::function<void(Catalogue&)> make,
                      bool keepTapToPlay = false) {
    CatalogueRow row;
    row.name = std::move(name);
    row.make = std::move(make);
    row.service = "level-analytics";
    row.event = std::move(event);
    row.levelNumbered = true;
    row.keepTapToPlay = keepTapToPlay;
    return row;
}

// The six ad-revenue parameters of the impression the advertisement service recorded.
nlohmann::json revenueOfRecordedImpression(Catalogue& t) {
    auto shown = t.engine->services().events->find("ads", "impression");
    // With more or fewer than one impression there is no telling which to compare against. The
    // null returned then also fails the comparison with the sent parameters.
    if (shown.size() != 1) {
        ADD_FAILURE() << shown.size() << " impressions recorded";
        return nullptr;
    }
    const nlohmann::json& i = shown[0].params;
    // The values are copied into the result, so it stays valid after the list of events goes out
    // of scope.
    return {{"ad_platform", pb::build::kAdPlatform},
            {"ad_source", i["network"]},
            {"ad_unit_name", i["instance"]},
            {"ad_format", i["unit"]},
            {"value", i["revenue"]},
            {"currency", "USD"}};
}

CatalogueRow impressionRow(std::string name, std::string event) {
    CatalogueRow row;
    row.name = std::move(name);
    row.make = [](Catalogue& t) {
        // Forgets what was recorded while the scene was loading, so that exactly one impression,
        // the one from this interstitial, is left to compare with.
        t.engine->services().events->clearMemory();
        pb::ads().showInterstitial();
        t.engine->frames(2);
    };
    row.service = "event-analytics";
    row.event = std::move(event);
    row.params = revenueOfRecordedImpression;
    return row;
}

CatalogueRow milestoneRow(int level, size_t count = 1) {
    CatalogueRow row;
    // The name follows the count, so milestoneRow(12, 0) becomes NoMilestoneAtLevel12.
    row.name = (count ? "MilestoneAtLevel" : "NoMilestoneAtLevel") + std::to_string(level);
    row.level = level;
    row.service = "attribution";
    row.event = "track";
    row.count = count;
    // Runs only when an event was found, so a row with count 0 never asks for a token. The token
    // must be six characters, each a lowercase letter or a digit.
    row.params = [level](Catalogue&) {
        const std::string token = SceneManagement::milestoneToken(level);
        EXPECT_EQ(token.size(), 6u) << token;
        for (char c : token) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << token;
        return nlohmann::json{{"token", token}};
    };
    return row;
}

// Built while the tests are being registered, before any scene exists, so whatever needs the
// running game is wrapped in a function for the test to call later.
std::vector<CatalogueRow> catalogue() {
    std::vector<CatalogueRow> rows;
    rows.push_back(levelRow(
        "LevelStarted", "level_started",
        [](Catalogue& t) {
            t.engine->input().pointerDown({540, 900});
            t.engine->frame(kFrame);
            t.engine->input().pointerUp({540, 900});
            t.engine->frame(kFrame);
        },
        true));
    rows.push_back(levelRow("LevelCompleted", "level_completed", [](Catalogue& t) {
        // Earning the whole stage goal in one go completes the level on the next frame.
        t.money()->GetMoney(static_cast<int32_t>(t.money()->stageMoney));
        t.engine->frame(kFrame);
    }));
    rows.push_back(levelRow("LevelFailed", "level_failed", [](Catalogue& t) {
        GameManager::instance.get()->FailLevel();
        t.engine->frame(kFrame);
    }));
    rows.push_back(levelRow("InterstitialShowed", "interstitial_showed", [](Catalogue& t) {
        RemoteManager::instance.get()->useFirstInter = false;
        AdManager* ads = AdManager::instance.get();
        // One past the limit, so the interstitial is due at once instead of after a long wait in
        // game time.
        ads->interstitialTimer = ads->interstitialTimeLimit + 1;
        t.engine->frames(2);
    }));
    const std::pair<RT, const char*> rewards[] = {
        {RT::highLevelBall, "highlevel_ball_claimed"},
        {RT::money, "giftbox_claimed_money"},
        {RT::extraBalls, "giftbox_claimed_ball"},
        {RT::ballClonerRope, "ball_cloner_ropes_claimed"},
        {RT::doubleIncome, "income_doubled_claimed"},
        {RT::incrementalNewRope, "newrope_rw_claimed"},
        {RT::incrementalMergeBall, "mergeballs_rw_claimed"},
        {RT::incrementelNewBall, "newball_rw_claimed"},
        {RT::infiniteLoop, "infinite_loop_rw_claimed"},
        {RT::rainbowBalls, "rainbow_balls_rw_claimed"},
    };
    // The type is captured by value because the lambda runs long after this loop and its array are
    // gone. The event name doubles as the test name.
    for (const auto& [type, event] : rewards)
        rows.push_back(levelRow(event, event, [type](Catalogue& t) { t.watch(type); }));
    // The reset of the ropes is asked for with its own button.
    rows.push_back(levelRow("reset_ropes_rw_claimed", "reset_ropes_rw_claimed", [](Catalogue& t) {
        t.click("Canvas/ResetRopesButton");
        t.engine->frame(kFrame);
    }));
    rows.push_back(impressionRow("AdImpression", "ad_impression"));
    rows.push_back(impressionRow("CustomAdImpression", "custom_ad_impression"));
    // Even levels from 2 to 10 each send a token; 12 continues the pattern but must send none.
    for (int level : {2, 4, 6, 8, 10}) rows.push_back(milestoneRow(level));
    rows.push_back(milestoneRow(12, 0));
    CatalogueRow social;
    social.name = "SocialActivation";
    social.service = "social";
    social.event = "activate_app";
    rows.push_back(social);
    return rows;
}

TEST_P(Catalogue, EachEventIsSentOnceWithItsParameters) {
    const CatalogueRow& row = GetParam();
    // Rows without an action go straight to checking what the scene's start has already sent.
    if (row.make) row.make(*this);
    const auto sent = engine->services().events->find(row.service, row.event);
    ASSERT_EQ(sent.size(), row.count);
    // Reached with nothing sent only when the row expects zero, and then there is no first event
    // to inspect.
    if (sent.empty()) return;
    if (row.levelNumbered) {
        EXPECT_EQ(sent[0].level, row.level);
    }
    // An empty object rather than a default json value, which would be null and unequal to {}. The
    // comparison is exact, so an extra parameter fails as surely as a lacking one.
    const nlohmann::json expected = row.params ? row.params(*this) : nlohmann::json::object();
    EXPECT_EQ(sent[0].params, expected);
}

INSTANTIATE_TEST_SUITE_P(EveryEvent, Catalogue, ::testing::ValuesIn(catalogue()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

// The saved ball counts in the running play scene: whatever changes the balls the player owns
// (a free purchase, a merge, a rewarded grant), the store holds the new counts by the end of
// the same frame, so a flush at any frame's end saves the change together with its counts.
#include <gtest/gtest.h>

#include <string>

#include "PlaySceneFixture.h"
#include "flow/RemoteManager.h"
#include "offers/AdManager.h"

namespace {

using gametest::kFrame;
using RT = AdManager::RewardType;

struct GrantCase {
    const char* name;
    RT type;
};

void PrintTo(const GrantCase& tested, std::ostream* out) {
    *out << tested.name;
}

class SavedCountsOfAGrant : public gametest::PlayScene,
                            public ::testing::WithParamInterface<GrantCase> {
protected:
    // Three level-1 balls, so that a merge can be granted.
    void seed(pb::PreferenceStore& store) override {
        gametest::PlayScene::seed(store);
        store.setInt(keys::ballCount(1), 3);
    }
    size_t owned() const {
        size_t n = 0;
        for (int level = 1; level <= 10; ++level) n += thrower()->group(level).size();
        return n;
    }
};

TEST_P(SavedCountsOfAGrant, AgreeWithTheOwnedBallsAtTheEndOfEveryFrame) {
    ASSERT_TRUE(AdManager::instance.get());
    const size_t before = owned();
    AdManager::instance.get()->currentRewardType = GetParam().type;
    AdManager::instance.get()->RequestRewardedVideo();
    // Long enough for the slowest grant, the extra balls that come one every 0.1 s.
    const int frames = static_cast<int>(3.0 / kFrame);
    for (int frame = 0; frame < frames; ++frame) {
        engine->frame(kFrame);
        for (int level = 1; level <= 10; ++level) {
            ASSERT_EQ(pb::prefs().getInt(keys::ballCount(level), -1),
                      static_cast<int>(thrower()->group(level).size()))
                << "level " << level << " at the end of frame " << frame;
        }
    }
    EXPECT_NE(owned(), before) << "the grant changed the balls owned";
}

INSTANTIATE_TEST_SUITE_P(Grants, SavedCountsOfAGrant,
                         ::testing::Values(GrantCase{"NewBall", RT::incrementelNewBall},
                                           GrantCase{"Merge", RT::incrementalMergeBall},
                                           GrantCase{"HighLevelBall", RT::highLevelBall},
                                           GrantCase{"ExtraBalls", RT::extraBalls}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Side offers in the running play scene: rebuilt from their flags after a restart, laid into
// the slots in creation order, their look by type, their press and their removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OfferSceneFixture.h"
#include "economy/ScreenTextManager.h"
#include "flow/SavedKeys.h"
#include "flow/SceneManagement.h"
#include "pb/render/OffscreenRenderer.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/Image.h"
#include "pb/ui/RectTransform.h"

namespace {

using gametest::kFrame;
using RT = AdManager::RewardType;

// Adds to the offer fixture a scene restart, which rebuilds the offers from the saved flags, and a
// reader for an offer's detail line.
class SideOffers : public gametest::OfferScene {
protected:
    void restart() {
        // Comparing the load counts proves that the scene was loaded again exactly once, so what
        // the tests find afterwards was rebuilt and not left over.
        const int loads = engine->sceneLoadCount();
        // Outside a frame the reload lands at once.
        engine->findObjectOfType<SceneManagement>()->RestartScene();
        ASSERT_EQ(engine->sceneLoadCount(), loads + 1);
    }
    // The offer must exist: side() gives null for a missing type, and this dereferences it
    // unchecked.
    std::string detail(RT type) const { return side(type)->detailText.get()->text(); }
};

TEST_F(SideOffers, ARestartRebuildsTheFlaggedOffersInSlotOrder) {
    pb::prefs().setInt(keys::kPopUpMoney, 1);
    pb::prefs().setInt(keys::kPopUpInfiniteLoop, 1);
    restart();
    ASSERT_TRUE(PopUpManager::instance.get());
    // The two waits bracket the delay before the offers are built: none at 0.07 s, both by 0.12 s.
    engine->runFor(0.07);
    EXPECT_TRUE(sideTypes().empty());
    engine->runFor(0.05);
    ASSERT_EQ(sideTypes(), (std::vector<RT>{RT::money, RT::infiniteLoop}));
    EXPECT_EQ(slotOf(side(RT::money)), 0);
    EXPECT_EQ(slotOf(side(RT::infiniteLoop)), 1);
    // Only those two: the other flags are absent.
    engine->runFor(1);
    // Another second passes to show that no further offer arrives late.
    EXPECT_EQ(sideTypes().size(), 2u);
}

TEST_F(SideOffers, EveryFlaggedTypeComesBackInTypeOrder) {
    // The flags are set in a mixed order on purpose for the check below: the offers return in the
    // order of their types, not in the order in which the flags were written.
    for (RT type : {RT::rainbowBalls, RT::extraBalls, RT::doubleIncome, RT::ballClonerRope})
        pb::prefs().setInt(PopUpManager::sideFlagKey(type), 1);
    restart();
    engine->runFor(0.15);
    EXPECT_EQ(sideTypes(), (std::vector<RT>{RT::extraBalls, RT::ballClonerRope, RT::doubleIncome,
                                            RT::rainbowBalls}));
    // The list position must equal the slot number, so the first offer is in slot 0 and the fourth
    // in slot 3.
    for (size_t i = 0; i < sideTypes().size(); ++i)
        EXPECT_EQ(slotOf(side(sideTypes()[i])), static_cast<int>(i));
}

TEST_F(SideOffers, ARemovedOfferLeavesItsSlotUntilTheNextLayout) {
    for (RT type : {RT::money, RT::extraBalls, RT::ballClonerRope}) popUp().CreateSideButton(type);
    ASSERT_EQ(slotOf(side(RT::ballClonerRope)), 2);
    // Deleting an offer also clears its saved flag, so that a restart would not bring it back. The
    // offer itself is looked for after a full frame.
    side(RT::money)->DeleteSidePopUp();
    engine->frame(kFrame);
    EXPECT_EQ(side(RT::money), nullptr);
    EXPECT_EQ(pb::prefs().getInt(keys::kPopUpMoney), 0);
    // The remaining offers keep slots 1 and 2, with slot 0 empty, because a removal does not lay
    // them out again.
    EXPECT_EQ(slotOf(side(RT::extraBalls)), 1);
    EXPECT_EQ(slotOf(side(RT::ballClonerRope)), 2);

    // The layout hands out slots by position in the list, so the gap closes: slot 1 becomes 0 and
    // slot 2 becomes 1.
    popUp().SetLocationForSidePopUps();
    EXPECT_EQ(slotOf(side(RT::extraBalls)), 0);
    EXPECT_EQ(slotOf(side(RT::ballClonerRope)), 1);
}

TEST_F(SideOffers, MoreOffersThanSlotsStayAtTheTemplatesPlace) {
    const size_t slots = popUp().sideLocs.size();
    // The game's own flows make one offer per type; more buttons than slots can still be made.
    for (size_t i = 0; i <= slots; ++i) popUp().CreateSideButton(RT::money);
    // Read from the manager's list, because these buttons share one type and side() could not tell
    // them apart.
    const auto& buttons = popUp().currentSidePopUps;
    ASSERT_EQ(buttons.size(), slots + 1);
    for (size_t i = 0; i < slots; ++i) EXPECT_EQ(slotOf(buttons[i].get()), static_cast<int>(i));
    // The layout has no slot for the last button, so it stays where the template stands instead of
    // reading past the slot list.
    const pb::Vec3 place = popUp().sidePopUpPref.get()->transform()->position();
    const pb::Vec3 extra = buttons.back().get()->transform()->position();
    EXPECT_NEAR(extra.x, place.x, 1e-3);
    EXPECT_NEAR(extra.y, place.y, 1e-3);
}

// One expected look per type. The colour is an index into the manager's buttonColors, and an empty
// detail means that the offer shows no line of text.
struct LookRow {
    RT type;
    int color;
    std::string picture;
    std::string detail;
};

class SideLook : public SideOffers, public ::testing::WithParamInterface<LookRow> {};

TEST_P(SideLook, EachTypeHasItsColourPictureAndLine) {
    const LookRow& row = GetParam();
    thrower()->CreateBall(1, 5);
    popUp().CreateSideButton(row.type);
    SidePopUpButtonBehaviour* button = side(row.type);
    ASSERT_TRUE(button);
    EXPECT_FLOAT_EQ(button->transform()->localScale().x, 0.86f);
    EXPECT_EQ(button->gameObject()->getComponent<pb::Image>()->color(),
              popUp().buttonColors[static_cast<size_t>(row.color)]);
    EXPECT_EQ(button->popUpImage.get()->sprite(), row.picture);
    EXPECT_EQ(detail(row.type), row.detail);
    // Creating the button is what sets the flag that a restart rebuilds from; the test has not
    // written it itself.
    EXPECT_EQ(pb::prefs().getInt(PopUpManager::sideFlagKey(row.type)), 1);
}

// The seven rows use colour indexes 0 to 6, one apiece. The detail of the money row holds for the
// level the fixture starts at; the test below shows how it changes with the level.
INSTANTIATE_TEST_SUITE_P(
    Types, SideLook,
    ::testing::Values(LookRow{RT::highLevelBall, 0, "ball_picture", "One more"},
                      LookRow{RT::money, 1, "offer_money", "1K"},
                      LookRow{RT::extraBalls, 2, "offer_extraBalls", "+15"},
                      LookRow{RT::ballClonerRope, 3, "offer_ballClonerRope", ""},
                      LookRow{RT::doubleIncome, 4, "offer_doubleIncome", ""},
                      LookRow{RT::infiniteLoop, 5, "offer_infiniteLoop", ""},
                      LookRow{RT::rainbowBalls, 6, "offer_rainbowBalls", ""}),
    [](const auto& info) { return std::string(PopUpManager::rewardTypeName(info.param.type)); });

TEST_F(SideOffers, TheMoneyOfferFollowsTheLevelEachTimeItIsShownAgain) {
    popUp().CreateSideButton(RT::money);
    EXPECT_EQ(detail(RT::money), "1K");
    EXPECT_EQ(side(RT::money)->detailText.get()->color(), (pb::Color{0, 1, 0, 1}));
    // Moves the saved level while the offer is already on screen. The amount is worked out again
    // when the side panel is shown again, so the button made at 1K reads 4K after the decline.
    pb::prefs().setInt(keys::kSceneSaved, 2);
    // A pop-up hides the side panel; its decline shows it again.
    popUp().ShowPopUp(RT::extraBalls);
    engine->runFor(2.05);
    decline();
    EXPECT_EQ(detail(RT::money), "4K");
}

TEST_F(SideOffers, APressedOfferAsksForItsVideoAndGoesWithTheReward) {
    popUp().CreateSideButton(RT::extraBalls);
    popUp().CreateSideButton(RT::ballClonerRope);
    engine->frame(kFrame);
    click(sidePath(RT::ballClonerRope));
    engine->frames(2);
    // The pressed offer is gone and its flag cleared, while the other one is untouched. The single
    // claim event shows that the reward was counted once.
    EXPECT_EQ(side(RT::ballClonerRope), nullptr);
    EXPECT_EQ(pb::prefs().getInt(keys::kPopUpBallClonerRope), 0);
    EXPECT_EQ(sideTypes(), (std::vector<RT>{RT::extraBalls}));
    EXPECT_EQ(
        engine->services().events->find("level-analytics", "ball_cloner_ropes_claimed").size(), 1u);
}

TEST_F(SideOffers, WithoutAVideoTheOfferStaysAndSaysSo) {
    // With no video available there is no reward, and it is the reward that removes an offer. The
    // button and its flag both stay, so the player can try again, even after a restart.
    engine->services().localAds()->setModes({pb::AdMode::Never});
    popUp().CreateSideButton(RT::money);
    engine->frame(kFrame);
    click(sidePath(RT::money));
    engine->frames(2);
    EXPECT_EQ(ScreenTextManager::instance.get()->myText.get()->text(), "Ad not ready!");
    EXPECT_NE(side(RT::money), nullptr);
    EXPECT_EQ(pb::prefs().getInt(keys::kPopUpMoney), 1);
}

TEST_F(SideOffers, ASkippedOfferGoesWithTheNextRewardOfAnyKind) {
    // The modes are used in turn: the first video is skipped and gives nothing, the second one
    // finishes and grants its reward.
    engine->services().localAds()->setModes({pb::AdMode::Skip, pb::AdMode::Finish});
    popUp().CreateSideButton(RT::rainbowBalls);
    engine->frame(kFrame);
    click(sidePath(RT::rainbowBalls));
    engine->frames(2);
    ASSERT_NE(side(RT::rainbowBalls), nullptr);
    // The ad manager still holds the offer pressed before the skipped video. The next reward
    // removes whatever this refers to without comparing types, which is why a shop purchase takes
    // the rainbow offer away below.
    EXPECT_TRUE(ads().currentSideButton.refersTo(side(RT::rainbowBalls)));

    // A free shop purchase is granted: the pressed offer goes with it.
    ads().currentRewardType = RT::incrementelNewBall;
    ads().RequestRewardedVideo();
    engine->frames(2);
    EXPECT_EQ(side(RT::rainbowBalls), nullptr);
    EXPECT_EQ(pb::prefs().getInt(keys::kPopUpRainbowBalls), 0);
    EXPECT_TRUE(sideTypes().empty());
}

TEST_F(SideOffers, TheSidePanelHidesWhileThePopUpIsOpen) {
    pb::GameObject* panel = engine->find("SideCanvas/SidePanel");
    popUp().CreateSideButton(RT::money);
    popUp().ShowPopUp(RT::ballClonerRope);
    EXPECT_FALSE(panel->activeSelf());
    // The button is hidden through its parent panel, hence the check of activeInHierarchy; its own
    // active state is not what changes.
    EXPECT_FALSE(side(RT::money)->gameObject()->activeInHierarchy());
    // The watch button shows it again and lays the offers out; the pop-up stays.
    engine->services().localAds()->setModes({pb::AdMode::Skip});
    watch();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(popUpOpen());
    EXPECT_EQ(slotOf(side(RT::money)), 0);
}

TEST_F(SideOffers, TheSlotsStandBesideTheBoardClearOfTheHudAndTheShop) {
    // World rectangles start at their lower edge and y grows upward, so the top of the shop is y
    // plus height.
    const float shopTop =
        engine->find("Canvas/NewBallButton")->getComponent<pb::RectTransform>()->worldRect().y +
        engine->find("Canvas/NewBallButton")->getComponent<pb::RectTransform>()->worldRect().height;
    const pb::Rect money =
        engine->find("Canvas/MoneyPanel")->getComponent<pb::RectTransform>()->worldRect();
    const pb::Rect reset =
        engine->find("Canvas/ResetRopesButton")->getComponent<pb::RectTransform>()->worldRect();
    for (const auto& ref : popUp().sideLocs) {
        const pb::Rect r = ref.get()->gameObject()->getComponent<pb::RectTransform>()->worldRect();
        // A slot's lower edge must clear the shop, and its upper edge must stay under both the
        // money panel and the reset-ropes button.
        EXPECT_GT(r.y, shopTop);
        EXPECT_LT(r.y + r.height, money.y);
        EXPECT_LT(r.y + r.height, reset.y) << "below the reset-ropes button";
        // Keeps the slots within a strip 300 units wide along the left edge.
        EXPECT_GE(r.x, 0);
        EXPECT_LT(r.x + r.width, 300);
    }
}

// Before the first touch the tap-to-play overlay dims the side offers with the rest of the
// board.
class SideOffersUnderTapToPlay : public SideOffers {
protected:
    // Keeps the overlay up, where the fixture would otherwise dismiss it before the test begins.
    bool dismissTapToPlay() const override { return false; }
};

TEST_F(SideOffersUnderTapToPlay, TheDimmingCoversTheSideOffers) {
    // Creation order is slot order, so index i means the same offer in both brightness lists and
    // in the failure message.
    const std::vector<RT> types = {RT::money,        RT::extraBalls,   RT::ballClonerRope,
                                   RT::doubleIncome, RT::infiniteLoop, RT::rainbowBalls};
    for (RT type : types) popUp().CreateSideButton(type);
    engine->frame(kFrame);
    ASSERT_TRUE(engine->find("TapToPlay"));
    pb::OffscreenRenderer out(1080, 1920);
    ASSERT_TRUE(out.valid());
    // Each offer's summed brightness over a grid, from the highest slot to the lowest.
    auto brightness = [&] {
        // Samples 16 points per offer, at 1/5 to 4/5 of its width and height, which keeps them off
        // the edges. Summing them evens out the picture on the button, where a single point could
        // be dark in both states.
        EXPECT_TRUE(out.render());
        std::vector<float> sums;
        for (RT type : types) {
            const pb::Rect r =
                side(type)->gameObject()->getComponent<pb::RectTransform>()->worldRect();
            float sum = 0;
            for (int i = 1; i < 5; ++i)
                for (int j = 1; j < 5; ++j) {
                    pb::Vec2 at = pb::canvasToScreen({r.x + r.width * static_cast<float>(i) / 5,
                                                      r.y + r.height * static_cast<float>(j) / 5});
                    // canvasToScreen counts y from the bottom and pixel() counts rows from the
                    // top, so y is flipped: 0 becomes the last row, 1919.
                    pb::Color c = out.pixel(static_cast<int>(at.x), 1919 - static_cast<int>(at.y));
                    sum += c.r + c.g + c.b;
                }
            sums.push_back(sum);
        }
        return sums;
    };
    // The dimmed state is measured first because the key press below removes the overlay for good.
    const std::vector<float> dimmed = brightness();
    engine->input().keyDown(pb::Key::Space);
    engine->frame(kFrame);
    ASSERT_FALSE(engine->find("TapToPlay"));
    const std::vector<float> lit = brightness();
    // An offer drawn above the overlay would be equally bright both times and fail. The overlay
    // has to take away more than a fifth of its brightness.
    for (size_t i = 0; i < types.size(); ++i)
        EXPECT_LT(dimmed[i], lit[i] * 0.8f)
            << "the offer in slot " << i << " shows over the dimming";
}

}  // namespace

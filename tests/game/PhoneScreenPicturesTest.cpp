// On a phone's screen (1080 x 1920) an offer that nobody answers, open over the tap-to-play
// overlay, is drawn frame after frame from the pictures already painted: a window left so ran
// at a few frames a second, painting its pictures again in every frame.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "PlaySceneFixture.h"
#include "offers/PopUpManager.h"
#include "pb/render/DrawList.h"
#include "pb/render/OffscreenRenderer.h"
#include "pb/render/Renderer.h"

namespace {

using gametest::kFrame;

class PhoneScreen : public gametest::PlayScene {
protected:
    bool dismissTapToPlay() const override { return false; }

    std::set<const pb::PixelImage*> pictures(pb::OffscreenRenderer& out) {
        std::set<const pb::PixelImage*> found;
        for (const pb::DrawCommand& c : out.renderer().record().commands())
            if (c.image) found.insert(c.image.get());
        return found;
    }
};

TEST_F(PhoneScreen, AnOpenOfferOverTheTapOverlayIsDrawnFromPicturesAlreadyPainted) {
    ASSERT_EQ(engine->screenWidth(), 1080);
    ASSERT_EQ(engine->screenHeight(), 1920);
    PopUpManager* popUp = PopUpManager::instance.get();
    ASSERT_TRUE(popUp);
    popUp->ShowPopUp(AdManager::RewardType::money);
    engine->runFor(1.0);  // the pop-up has grown to its size

    pb::OffscreenRenderer out(1080, 1920);
    ASSERT_TRUE(out.valid());
    ASSERT_TRUE(out.render());
    const std::set<const pb::PixelImage*> first = pictures(out);
    ASSERT_GT(first.size(), 10u);
    // The frame draws with more than the art's budget.
    EXPECT_GT(out.renderer().art().bytes(), out.renderer().art().byteBudget());

    // Frames in which nothing moves (no game time passes) draw with the same pictures.
    for (int frame = 0; frame < 3; ++frame) {
        engine->frame(0);
        ASSERT_TRUE(out.render());
        const std::set<const pb::PixelImage*> again = pictures(out);
        size_t painted = 0;
        for (const pb::PixelImage* p : again) painted += first.count(p) == 0;
        EXPECT_EQ(painted, 0u) << "pictures painted again in frame " << frame;
    }
}

}  // namespace

// The player's vibration setting in the running play scene: the light pulses of a handle
// dragged onto a pin and of a purchase are given with it on (and by default), and neither
// sent nor counted with it off, whether it was off from the start or switched off in play.
#include <optional>
#include <ostream>
#include <string>

#include "PlaySceneFixture.h"
#include "board/Pin.h"
#include "board/Pins.h"
#include "board/Rope.h"
#include "board/TouchManager.h"
#include "flow/Settings.h"

namespace {

using gametest::kFrame;

struct VibrationCase {
    const char* name;
    std::optional<int> stored;  // "SettingsVibration" before the game starts; none: never set
    bool switchedOffInPlay;
    int pulsesPerGesture;  // 0 or 1: the factor of the pulses each gesture gives
};
void PrintTo(const VibrationCase& c, std::ostream* os) {
    *os << c.name;
}

class VibrationSetting : public gametest::PlayScene,
                         public ::testing::WithParamInterface<VibrationCase> {
protected:
    void seed(pb::PreferenceStore& store) override {
        gametest::PlayScene::seed(store);
        if (GetParam().stored) store.setInt(keys::kVibrationOn, *GetParam().stored);
    }
    void SetUp() override {
        gametest::PlayScene::SetUp();
        if (GetParam().switchedOffInPlay) Settings::setVibrationOn(false);
    }
    int pulses() const { return pb::haptics().lightImpactCount(); }

    // The rope the thrower delivers first, once it has risen to its waiting point.
    Rope* deliveredRope() {
        engine->runFor(1.5);
        for (auto& r : thrower()->ropes)
            if (auto* go = r.get())
                if (auto* rope = go->getComponent<Rope>(); rope && rope->index == 1) return rope;
        return nullptr;
    }
    pb::Vec3 firstFreePin() const {
        for (const auto& ref : ReferansHolder::instance.get()->pins.get()->pins)
            if (pb::GameObject* pin = ref.get(); pin && !pin->getComponent<Pin>()->isFull)
                return pin->transform()->position();
        ADD_FAILURE() << "no free pin";
        return {};
    }
};

TEST_P(VibrationSetting, GatesThePulsesOfADragAndOfAPurchase) {
    const VibrationCase& c = GetParam();
    Rope* rope = deliveredRope();
    ASSERT_TRUE(rope) << "the first owed rope is delivered";
    const pb::Vec3 pin = firstFreePin();

    // Grab, reach the pin, drop on it: a pulse each.
    int before = pulses();
    engine->input().pointerDown(screenOf(rope->handles[0].get()->position()));
    engine->frame(kFrame);
    ASSERT_TRUE(ReferansHolder::instance.get()->touchManager.get()->currentHandle.get())
        << "the handle is held";
    engine->input().pointerMove(screenOf(pin));
    engine->frame(kFrame);
    engine->input().pointerUp(screenOf(pin));
    engine->frame(kFrame);
    EXPECT_TRUE(pb::nearlyEqual(rope->handles[0].get()->position(), {pin.x, pin.y, 0}, 1e-3f))
        << "the drop itself is the same either way";
    EXPECT_EQ(pulses() - before, 3 * c.pulsesPerGesture);

    // A ball bought in the shop.
    money()->money = 100000;
    const size_t balls = thrower()->group(1).size();
    before = pulses();
    click("Canvas/NewBallButton");
    EXPECT_EQ(thrower()->group(1).size(), balls + 1) << "the purchase itself is the same";
    EXPECT_EQ(pulses() - before, c.pulsesPerGesture);
}

INSTANTIATE_TEST_SUITE_P(OnOffAndDefault, VibrationSetting,
                         ::testing::Values(VibrationCase{"NeverSet", std::nullopt, false, 1},
                                           VibrationCase{"On", 1, false, 1},
                                           VibrationCase{"Off", 0, false, 0},
                                           VibrationCase{"SwitchedOffInPlay", 1, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

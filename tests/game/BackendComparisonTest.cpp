// The graphics card's backend against the processor's rasteriser: frames of the real game
// (the tutorial with its cut-out, a busy board of a thousand balls with trails, every pop-up,
// the win and lose panels, the advertisement screen) drawn by both and compared pixel by pixel,
// under a virtual display with Mesa's software OpenGL.
//
// Two pictures agree when at most kShare of their pixels differ by more than kTolerance in a
// channel. A frame with one ball, one glyph or the cut-out missing must not agree. A case that
// fails keeps the two pictures and their difference as PNGs in the build folder
// (backend-comparison/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../support/Processes.h"
#include "OfferSceneFixture.h"
#include "balls/BallBehaviour.h"
#include "economy/TextManager.h"
#include "flow/GameManager.h"
#include "pb/backends/gl/GlBackend.h"
#include "pb/backends/sdl/GlOffscreen.h"
#include "pb/physics/Rigidbody.h"
#include "pb/render/OffscreenRenderer.h"
#include "pb/render/Renderer.h"
#include "pb/render/Screenshot.h"
#include "pb/render/TrailRenderer.h"
#include "pb/services/Advertising.h"
#include "pb/ui/Mask.h"
#include "pb/ui/RectTransform.h"
#include "pb/ui/Text.h"
#include "pb/window/AdScreen.h"

namespace {

namespace fs = std::filesystem;
using gametest::kFrame;
using RT = AdManager::RewardType;

constexpr int kW = 1080, kH = 1920;
// A channel may differ by this much (of 255) ...
constexpr int kTolerance = 8;
// ... except on at most this share of the pixels (0.01 %: 207 of a 1080 x 1920 frame), which
// leaves room for edges rounded the other way and nothing of a missing glyph.
constexpr double kShare = 0.0001;

class Comparison;

struct Frame {
    std::string name;
    bool tutorial = false;  // a fresh install: the tutorial runs
    // Plays the game to the frame.
    std::function<void(Comparison&)> reach;
    // Takes something out of the frame the graphics card draws; the pictures must then differ.
    std::function<void(Comparison&)> spoil;
};
void PrintTo(const Frame& f, std::ostream* os) {
    *os << f.name;
}

// Environment variables set for the test and put back after it.
class Environment {
public:
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        setenv(name, value.c_str(), 1);
    }
    void restore() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
        saved_.clear();
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class Comparison : public gametest::OfferScene, public ::testing::WithParamInterface<Frame> {
public:
    static void SetUpTestSuite() {
        if (!pbtest::onPath("Xvfb")) return;
        display_ = pbtest::startVirtualDisplay("1280x2048x24");
        if (display_.name.empty()) return;
        env_.set("DISPLAY", display_.name);
        env_.set("SDL_VIDEODRIVER", "x11");
        env_.set("LIBGL_ALWAYS_SOFTWARE", "1");
    }
    static void TearDownTestSuite() {
        env_.restore();
        pbtest::stop(display_.pid);
        display_ = {};
    }

    using OfferScene::click;
    using OfferScene::money;
    using OfferScene::popUp;
    using OfferScene::thrower;
    pb::Engine& game() { return *engine; }
    pb::AdScreen* adScreen() { return ads_.get(); }
    // Overlays the advertisement screen on both pictures.
    void showAdvertisement() {
        ads_ = std::make_unique<pb::AdScreen>(*engine);
        ads_->present(pb::AdPresenter::Kind::Rewarded, [](bool) {});
        for (int i = 0; i < 120; ++i) ads_->tick(kFrame);
        auto overlay = [ad = ads_.get()](pb::DrawList& list, pb::TextCache& text) {
            ad->draw(list, text);
        };
        cpu_->renderer().setOverlay(overlay);
        gl_->renderer().setOverlay(overlay);
    }

protected:
    void seed(pb::PreferenceStore& store) override {
        if (!GetParam().tutorial) OfferScene::seed(store);
    }
    void SetUp() override {
        OfferScene::SetUp();
        if (display_.name.empty())
            GTEST_SKIP() << "no virtual display (Xvfb is installed by scripts/setup)";
        cpu_ = std::make_unique<pb::OffscreenRenderer>(kW, kH);
        gl_ = std::make_unique<pb::GlOffscreen>(kW, kH);
        if (!gl_->valid()) GTEST_SKIP() << "no OpenGL on the virtual display: " << gl_->why();
    }
    void TearDown() override {
        gl_.reset();
        cpu_.reset();
        ads_.reset();
        OfferScene::TearDown();
    }

    struct Difference {
        size_t pixels = 0;  // beyond the tolerance
        int largest = 0;
        pb::PixelImage map;
    };
    Difference compare(const pb::PixelImage& a, const pb::PixelImage& b) const {
        Difference d;
        d.map = pb::PixelImage(kW, kH);
        for (size_t i = 0; i < a.pixels.size(); ++i) {
            int most = 0;
            for (int shift : {0, 8, 16}) {
                int ca = static_cast<int>((a.pixels[i] >> shift) & 0xFF);
                int cb = static_cast<int>((b.pixels[i] >> shift) & 0xFF);
                most = std::max(most, std::abs(ca - cb));
            }
            d.largest = std::max(d.largest, most);
            // Beyond the tolerance in red, within it in grey scaled up.
            uint32_t shade = static_cast<uint32_t>(std::min(255, most * 16));
            d.map.pixels[i] =
                most > kTolerance ? 0xFFFF0000u : 0xFF000000u | shade << 16 | shade << 8 | shade;
            if (most > kTolerance) ++d.pixels;
        }
        return d;
    }
    pb::PixelImage cpuPicture() {
        EXPECT_TRUE(cpu_->render());
        pb::PixelImage p(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) p.row(y)[x] = cpu_->argb(x, y);
        return p;
    }
    pb::PixelImage glPicture() {
        EXPECT_TRUE(gl_->render());
        return gl_->read();
    }
    void keep(const std::string& name, const pb::PixelImage& cpu, const pb::PixelImage& gl,
              const Difference& d) const {
        const fs::path dir = fs::path(PINBOUNCE_EXE).parent_path() / "backend-comparison";
        fs::create_directories(dir);
        pb::savePicture(cpu, (dir / (name + "-cpu.png")).string());
        pb::savePicture(gl, (dir / (name + "-gl.png")).string());
        pb::savePicture(d.map, (dir / (name + "-difference.png")).string());
    }

    std::unique_ptr<pb::OffscreenRenderer> cpu_;
    std::unique_ptr<pb::GlOffscreen> gl_;
    std::unique_ptr<pb::AdScreen> ads_;
    static inline pbtest::VirtualDisplay display_;
    static inline Environment env_;
};

TEST_P(Comparison, BothBackendsDrawTheSamePicture) {
    const Frame& f = GetParam();
    f.reach(*this);
    const pb::PixelImage cpu = cpuPicture();
    if (f.spoil) f.spoil(*this);
    const pb::PixelImage gl = glPicture();
    const Difference d = compare(cpu, gl);
    const size_t allowed = static_cast<size_t>(kShare * kW * kH);
    const bool agree = d.pixels <= allowed;
    if (agree == static_cast<bool>(f.spoil)) keep(f.name, cpu, gl, d);
    if (f.spoil) {
        EXPECT_FALSE(agree) << "only " << d.pixels << " pixels differ by more than " << kTolerance
                            << "/255 though something was taken out";
    } else {
        EXPECT_TRUE(agree) << d.pixels << " pixels differ by more than " << kTolerance
                           << "/255 (at most " << allowed << " may); the largest difference is "
                           << d.largest << "/255";
    }
    RecordProperty("differingPixels", static_cast<int>(d.pixels));
    if (f.spoil) return;
    // A frame is a few batched draw calls, and its pictures are on the card after the first
    // time: the same frame again uploads nothing.
    const pb::GlBackend::Counts first = gl_->backend().counts();
    EXPECT_LE(first.drawCalls, 16u);
    glPicture();
    EXPECT_EQ(gl_->backend().counts().uploads, first.uploads) << "pictures uploaded again";
    RecordProperty("drawCalls", static_cast<int>(first.drawCalls));
}

// --- the frames ------------------------------------------------------------------------------

// A thousand balls of every level put into play over the board at once, flying long enough to
// draw their trails.
void busyBoard(Comparison& s) {
    // A thousand balls earn the level's target in moments: credits are held off, so the board
    // stays in view rather than the win panel.
    GameManager::instance.get()->levelEnd = true;
    for (int level = 1; level <= 10; ++level) s.thrower()->CreateBall(100, level);
    s.game().frame(kFrame);
    // The board plane seen from the camera: a screen point's world position on it.
    const pb::Camera* camera = pb::Camera::main();
    const pb::Vec3 o = camera->worldToScreenPoint({0, 0, 0});
    const float perX = camera->worldToScreenPoint({1, 0, 0}).x - o.x;
    const float perY = camera->worldToScreenPoint({0, 1, 0}).y - o.y;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(100, kW - 100), up(350, kH - 250), speed(-6, 6);
    auto& pool = s.thrower()->pool;
    int placed = 0;
    while (!pool.empty()) {
        pb::GameObject* ball = pool.front().get();
        pool.erase(pool.begin());
        if (!ball) continue;
        ball->setActive(true);
        ball->transform()->setPosition(
            {(across(random) - o.x) / perX, (up(random) - o.y) / perY, 0});
        if (auto* body = ball->getComponent<pb::Rigidbody>())
            body->setVelocity({speed(random), speed(random), 0});
        if (auto* trail = ball->getComponent<pb::TrailRenderer>()) trail->Clear();
        ++placed;
    }
    ASSERT_GE(placed, 1000);
    s.game().runFor(0.7);
}
void boardWithAFewBalls(Comparison& s) {
    s.thrower()->CreateBall(3, 4);
    s.game().runFor(2.5);
}
// Every ball in flight glows (added light).
void glowingBalls(Comparison& s) {
    boardWithAFewBalls(s);
    for (int level = 1; level <= 10; ++level)
        for (const auto& ref : s.thrower()->group(level))
            if (pb::GameObject* ball = ref.get(); ball && ball->activeInHierarchy())
                if (auto* behaviour = ball->getComponent<BallBehaviour>()) behaviour->GlowEffect();
    s.game().runFor(0.1);
}

// The ball nearest the middle of the screen that is in flight.
void hideOneBall(Comparison& s) {
    pb::GameObject* best = nullptr;
    float bestDistance = 1e30f;
    for (int level = 1; level <= 10; ++level) {
        for (const auto& ref : s.thrower()->group(level)) {
            pb::GameObject* ball = ref.get();
            if (!ball || !ball->activeInHierarchy()) continue;
            pb::Vec3 at = pb::Camera::main()->worldToScreenPoint(ball->transform()->position());
            float d =
                (at.x - kW / 2.0f) * (at.x - kW / 2.0f) + (at.y - kH / 2.0f) * (at.y - kH / 2.0f);
            if (d < bestDistance) {
                bestDistance = d;
                best = ball;
            }
        }
    }
    ASSERT_TRUE(best) << "no ball in flight";
    best->setActive(false);
}
void openPopUp(Comparison& s, RT type) {
    s.popUp().ShowPopUp(type);
    s.game().runFor(0.8);
}
pb::Text* levelLabel(Comparison& s) {
    TextManager* labels = s.game().findObjectOfType<TextManager>();
    return labels ? labels->levelText.get() : nullptr;
}

std::vector<Frame> frames() {
    std::vector<Frame> all = {
        {"TheTutorialWithItsCutOut", true, [](Comparison& s) { s.game().runFor(1.0); }, {}},
        {"ABoardOfAThousandBallsWithTrails", false, busyBoard, {}},
        {"ABoardWithAFewBalls", false, boardWithAFewBalls, {}},
        {"GlowingBalls", false, glowingBalls, {}},
        {"TheGiftPopUp",
         false,
         [](Comparison& s) {
             s.popUp().GiftBoxPopUp();
             s.game().runFor(0.8);
         },
         {}},
        {"TheWinPanel",
         false,
         [](Comparison& s) {
             s.game().runFor(0.5);
             s.money()->GetMoney(1'000'000);
             s.game().runFor(0.8);
         },
         {}},
        {"TheLosePanel",
         false,
         [](Comparison& s) {
             GameManager::instance.get()->FailLevel();
             s.game().runFor(0.8);
         },
         {}},
        {"TheRewardedAdvertisement",
         false,
         [](Comparison& s) {
             s.game().runFor(0.5);
             s.showAdvertisement();
         },
         {}},
        // Frames that must not agree.
        {"WithoutOneBall", false, boardWithAFewBalls, hideOneBall},
        {"WithoutOneGlyph", false, [](Comparison& s) { s.game().runFor(0.5); },
         [](Comparison& s) {
             pb::Text* label = levelLabel(s);
             ASSERT_TRUE(label) << "no level label";
             std::string text = label->text();
             label->setText(text.substr(0, text.size() - 1));
         }},
        {"WithoutTheCutOut", true, [](Comparison& s) { s.game().runFor(1.0); },
         [](Comparison& s) {
             // The darkening stays; its hole closes.
             pb::Mask* hole = s.game().findObjectOfType<pb::Mask>();
             ASSERT_TRUE(hole) << "no cut-out";
             hole->gameObject()->getComponent<pb::RectTransform>()->setSizeDelta({0, 0});
         }},
    };
    for (RT type : {RT::highLevelBall, RT::money, RT::extraBalls, RT::ballClonerRope,
                    RT::doubleIncome, RT::infiniteLoop, RT::rainbowBalls}) {
        all.push_back({std::string("ThePopUpOf_") + PopUpManager::rewardTypeName(type),
                       false,
                       [type](Comparison& s) { openPopUp(s, type); },
                       {}});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Frames, Comparison, ::testing::ValuesIn(frames()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

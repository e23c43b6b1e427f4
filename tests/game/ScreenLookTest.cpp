// What the player sees, drawn through the real renderer: the money gift's label and coins, the
// notice above an open pop-up, the win panel alone over whatever was open, and texts that read
// on their backgrounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "OfferSceneFixture.h"
#include "economy/ScreenTextManager.h"
#include "pb/render/OffscreenRenderer.h"
#include "pb/services/Advertising.h"
#include "pb/ui/Image.h"

namespace {

using gametest::kFrame;
using RT = AdManager::RewardType;

// The renderer, the row stride in Picture::at and the canvas-to-picture conversion in look() share
// this size. Changing it in one place alone would make at() read pixels from the wrong row.
constexpr int kW = 1080, kH = 1920;
// What a text needs against what lies right round its glyphs (the large-text level of the
// usual readability rule is 3; these are asked for the body-text one).
constexpr float kReadable = 4.5f;

// Undoes the sRGB curve, since contrast has to be computed on linear light. Near black the curve
// is a straight line, above that a power: 0.5 becomes (0.555 / 1.055)^2.4, about 0.21.
float channel(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
// The weights add up to 1, so black gives 0 and white gives 1, and the contrast ratio in look()
// runs from 1 to 21.
float luminance(pb::Color c) {
    return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
}
// Sums the difference of three channels, so it runs from 0 to 3 and the thresholds used with it
// are totals, not per-channel values. Alpha is left out: a half-faded text differs from its own
// colour only through what it is blended with.
float distance(pb::Color a, pb::Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

// A drawn frame of the running game, rows from the top.
struct Picture {
    std::vector<pb::Color> pixels;
    // No bounds check: look() clamps its rectangle to the picture before it calls this.
    pb::Color at(int x, int y) const { return pixels[static_cast<size_t>(y) * kW + x]; }
};

// How a text shows on screen: its glyph pixels (where it is drawn in its own colour and
// changes the picture) and the contrast between them and the pixels right round them.
struct TextLook {
    int glyphPixels = 0;
    // 1 is the ratio of two equal luminances, so a text that is not drawn fails the contrast check
    // as well as the pixel count.
    float contrast = 1;
};

class ScreenLook : public gametest::OfferScene {
protected:
    // Renders the scene as it stands and runs no engine frame. Two draws in a row therefore show
    // the same moment, and differ by just what the test changed between them.
    Picture draw() {
        EXPECT_TRUE(out.render());
        Picture p;
        p.pixels.reserve(static_cast<size_t>(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) p.pixels.push_back(out.pixel(x, y));
        return p;
    }

    // Finds the glyphs by drawing the scene twice, with the text and with its alpha at 0, and
    // comparing the pixels. The text must have finished fading in, because a translucent glyph is
    // blended with its background and no longer matches its own colour. The colour is put back
    // before the pixels are examined, so the scene is left as it was.
    TextLook look(pb::Text* text) {
        TextLook result;
        const pb::Color own = text->color();
        const Picture with = draw();
        text->setColor(own.withAlpha(0));
        const Picture without = draw();
        text->setColor(own);

        // The text's rectangle in picture pixels, with room for its rim.
        const pb::Rect r = text->gameObject()->getComponent<pb::RectTransform>()->worldRect();
        const pb::Vec2 lo = pb::canvasToScreen({r.x, r.y}, {kW, kH});
        const pb::Vec2 hi = pb::canvasToScreen({r.x + r.width, r.y + r.height}, {kW, kH});
        const int x0 = std::max(0, static_cast<int>(lo.x) - 12);
        const int x1 = std::min(kW, static_cast<int>(hi.x) + 12);
        // Screen y grows upward while picture rows count from the top, so the upper edge gives the
        // first row. A text between y 1700 and 1800 covers rows 1920 - 1800 - 12 = 108 up to, not
        // including, 1920 - 1700 + 12 = 232.
        const int y0 = std::max(0, kH - static_cast<int>(hi.y) - 12);
        const int y1 = std::min(kH, kH - static_cast<int>(lo.y) + 12);
        // A text wholly off the screen would give a negative size. Clamped to 0, it leaves the
        // mask empty and the loops idle, and the result is zero glyph pixels.
        const int w = std::max(0, x1 - x0), h = std::max(0, y1 - y0);
        std::vector<char> glyph(static_cast<size_t>(w) * h, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const pb::Color a = with.at(x0 + x, y0 + y), b = without.at(x0 + x, y0 + y);
                // The first test drops pixels that look the same without the text, the second
                // drops the rim and the softened edges. For white text on mid grey, a full glyph
                // pixel changes by 1.5 and counts; a half-blended edge at 0.75 is 0.75 away from
                // white and does not.
                if (distance(a, b) > 0.25f && distance(a, own) < 0.2f) {
                    glyph[static_cast<size_t>(y) * w + x] = 1;
                    ++result.glyphPixels;
                }
            }
        }
        // Without glyph pixels there is nothing to average, and the division below would be by
        // zero.
        if (result.glyphPixels == 0) return result;
        double inside = 0, round = 0;
        int around = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const pb::Color c = with.at(x0 + x, y0 + y);
                if (glyph[static_cast<size_t>(y) * w + x]) {
                    inside += luminance(c);
                    continue;
                }
                // A pixel belongs to the surroundings when a glyph pixel lies within 3 pixels of
                // it on both axes, a 7 by 7 square. The text's rim falls in this band, so an
                // outline counts as background and can make a text readable.
                bool near = false;
                for (int dy = -3; dy <= 3 && !near; ++dy)
                    for (int dx = -3; dx <= 3 && !near; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        near = nx >= 0 && ny >= 0 && nx < w && ny < h &&
                               glyph[static_cast<size_t>(ny) * w + nx];
                    }
                if (near) {
                    round += luminance(c);
                    ++around;
                }
            }
        }
        const float li = static_cast<float>(inside / result.glyphPixels);
        // If nothing surrounds the glyphs, both sides get the same luminance and the contrast
        // comes out as 1, a failure rather than a division by zero.
        const float lr = around ? static_cast<float>(round / around) : li;
        // The lighter side goes on top, so dark text on light scores the same as light on dark.
        // White glyphs on a background of luminance 0.18 give 1.05 / 0.23, about 4.57, which just
        // passes kReadable.
        result.contrast = (std::max(li, lr) + 0.05f) / (std::min(li, lr) + 0.05f);
        return result;
    }

    pb::Text* notice() const { return ScreenTextManager::instance.get()->myText.get(); }
    pb::Transform* moneyManager() const { return money()->transform(); }

    pb::OffscreenRenderer out{kW, kH};
};

// --- the money gift ----------------------------------------------------------------------

class MoneyGiftLook : public ScreenLook {
protected:
    // The flag makes the scene build the money offer by itself, and the saved level 2 sets its
    // reward to 4000. The base seed runs first, so these values win where the keys coincide.
    void seed(pb::PreferenceStore& store) override {
        ScreenLook::seed(store);
        store.setInt(keys::kSceneSaved, 2);
        store.setInt(keys::kPopUpMoney, 1);
    }
};

TEST_F(MoneyGiftLook, AMoneyRewardAtLevelTwoShowsItsAmountAndTenCoinsFlyingToTheMoneyIcon) {
    ASSERT_TRUE(out.valid());
    // Flagged offers are built a moment after the scene starts, so looking for the button at once
    // would find nothing.
    engine->runFor(0.2);  // the side offers are laid
    ASSERT_TRUE(side(RT::money));
    engine->services().localAds()->setModes({pb::AdMode::Finish});
    const int32_t before = money()->money;
    // The children present before the reward. The label comes next at index own, and the coins
    // follow at own + 1 to own + 10, which the lookups below rely on.
    const size_t own = moneyManager()->childCount();
    click(sidePath(RT::money));
    engine->frames(2);  // the video ends and the reward is granted

    // The amount label, in plain digits, growing in the middle of the screen.
    ASSERT_EQ(moneyManager()->childCount(), own + 1) << "the amount label";
    pb::GameObject* label = moneyManager()->child(own)->gameObject();
    ASSERT_GT(label->transform()->childCount(), 0u);
    pb::Text* amount = label->transform()->child(0)->gameObject()->getComponent<pb::Text>();
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->text(), "4000");
    // Lets the label grow before it is measured; at its first size it would have too few glyph
    // pixels.
    engine->runFor(0.6);
    const TextLook shown = look(amount);
    EXPECT_GT(shown.glyphPixels, 400) << "the amount is drawn";
    EXPECT_GE(shown.contrast, kReadable);

    // Ten coins, one every 0.1 s, each flying to the money icon and going when it is there.
    engine->runFor(0.5);
    // By now 1.1 s have passed since the grant, enough for ten coins at 0.1 s steps, and the first
    // has not arrived yet. The count is the label plus ten coins.
    ASSERT_EQ(moneyManager()->childCount(), own + 11);
    const pb::Vec3 icon = money()->moneyText.get()->transform()->parent()->child(0)->position();
    // Held as Refs because the coins are destroyed during the loop below: get() then gives null,
    // where a raw pointer would dangle.
    std::vector<pb::Ref<pb::Transform>> coins;
    std::vector<float> nearest;
    for (size_t i = own + 1; i < own + 11; ++i) {
        pb::Transform* coin = moneyManager()->child(i);
        EXPECT_TRUE(coin->gameObject()->activeInHierarchy());
        EXPECT_TRUE(coin->gameObject()->getComponent<pb::Image>());
        coins.emplace_back(coin);
        nearest.push_back(1e9f);
    }
    EXPECT_EQ(money()->money, before + 4000) << "the credit came with the last coin";
    const double start = engine->time().time();
    auto anyLeft = [&] {
        return std::any_of(coins.begin(), coins.end(), [](const auto& c) { return c.get(); });
    };
    // The time limit ends the loop when a coin gets stuck, and the check after it then reports the
    // failure.
    while (anyLeft() && engine->time().time() - start < 4) {
        // Distances are taken before the frame runs, since a coin that arrives is gone afterwards.
        // What is kept is the closest position seen while the coin still existed.
        for (size_t i = 0; i < coins.size(); ++i)
            if (pb::Transform* c = coins[i].get())
                nearest[i] = std::min(nearest[i], (c->position() - icon).length());
        engine->frame(kFrame);
    }
    EXPECT_FALSE(anyLeft()) << "every coin went at the icon";
    for (size_t i = 0; i < nearest.size(); ++i) EXPECT_LT(nearest[i], 2.0f) << "coin " << i;
    engine->runFor(1);
    EXPECT_EQ(moneyManager()->childCount(), own) << "the label went too";
}

// --- what stands on top ------------------------------------------------------------------

TEST_F(ScreenLook, NoVideoForAnOpenPopUpSaysSoOnTopOfIt) {
    ASSERT_TRUE(out.valid());
    engine->services().localAds()->setModes({pb::AdMode::Never});
    popUp().ShowPopUp(RT::money);
    watch();
    ASSERT_TRUE(popUpOpen()) << "the pop-up stays open";
    ASSERT_EQ(notice()->text(), "Ad not ready!");
    // look() matches pixels against the text's full colour, so a notice measured halfway through
    // its fade would seem to have no glyphs.
    engine->runFor(0.6);  // fully faded in
    const TextLook shown = look(notice());
    EXPECT_GT(shown.glyphPixels, 400) << "the notice is drawn over the pop-up";
    EXPECT_GE(shown.contrast, kReadable);
}

// The callback takes the base fixture because WinPanelAlone, which has this struct as its
// parameter type, is not yet declared here. The cases cast back to it.
struct OpenAtCompletion {
    const char* name;
    std::function<void(ScreenLook&)> open;
};
void PrintTo(const OpenAtCompletion& c, std::ostream* os) {
    *os << c.name;
}

// The using declarations make these helpers public, so that the lambdas in the case list, which
// are not members, can call them.
class WinPanelAlone : public ScreenLook, public ::testing::WithParamInterface<OpenAtCompletion> {
public:
    using ScreenLook::notice;
    using ScreenLook::popUp;
};

// Whatever was open when the level completes, the player sees the win panel alone: the
// picture is the one drawn with nothing but the panel in the scene.
TEST_P(WinPanelAlone, TheWinPanelIsAllThePlayerSees) {
    ASSERT_TRUE(out.valid());
    GetParam().open(*this);
    engine->runFor(0.8);
    // Enough money to complete the level, which the next line confirms before the panel is looked
    // at.
    money()->GetMoney(1'000'000);
    ASSERT_TRUE(GameManager::instance.get()->levelEnd);
    engine->runFor(0.5);
    ASSERT_TRUE(engine->find("Menu/MenuCanvas/WinUI")->activeInHierarchy());
    const Picture shown = draw();

    // Switches off the other roots of the scene and draws again with no frame in between.
    // Animations have no chance to move, so a differing pixel can come only from an object that
    // was just hidden.
    for (pb::GameObject* root : engine->roots(engine->activeScene()))
        if (root->name() != "Menu" && root->name() != "Main Camera") root->setActive(false);
    const Picture alone = draw();
    int differ = 0;
    // A small tolerance for rounding: one 8-bit step in three channels adds up to about 0.012,
    // well under 0.03.
    for (size_t i = 0; i < shown.pixels.size(); ++i)
        differ += distance(shown.pixels[i], alone.pixels[i]) > 0.03f ? 1 : 0;
    EXPECT_EQ(differ, 0) << "pixels that show something beside the win panel";
}

INSTANTIATE_TEST_SUITE_P(
    WhatWasOpen, WinPanelAlone,
    ::testing::Values(OpenAtCompletion{"APopUp",
                                       [](ScreenLook& s) {
                                           // The cast holds because this list is instantiated for
                                           // WinPanelAlone alone, whose test passes itself in.
                                           static_cast<WinPanelAlone&>(s).popUp().ShowPopUp(
                                               RT::doubleIncome);
                                       }},
                      OpenAtCompletion{"AGiftPopUp",
                                       [](ScreenLook& s) {
                                           static_cast<WinPanelAlone&>(s).popUp().GiftBoxPopUp();
                                       }},
                      OpenAtCompletion{"SideOffersAndANotice",
                                       [](ScreenLook& s) {
                                           auto& scene = static_cast<WinPanelAlone&>(s);
                                           scene.popUp().CreateSideButton(RT::money);
                                           scene.popUp().CreateSideButton(RT::extraBalls);
                                           ScreenTextManager::instance.get()->CreateText(
                                               "Ad not ready!", false);
                                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- readability -------------------------------------------------------------------------

struct Legible {
    const char* name;
    // Brings the text on screen and returns it.
    std::function<pb::Text*(ScreenLook&)> show;
};
void PrintTo(const Legible& c, std::ostream* os) {
    *os << c.name;
}

// Opens up to the case lambdas what they need of the protected fixture: the engine, the click
// helper and the two lookups.
class Readable : public ScreenLook, public ::testing::WithParamInterface<Legible> {
public:
    using ScreenLook::notice;
    using ScreenLook::side;
    pb::Engine& game() { return *engine; }
    void press(const std::string& path) { click(path); }

protected:
    void seed(pb::PreferenceStore& store) override {
        ScreenLook::seed(store);
        // The stage bar mostly filled, so that its caption stands on the fill.
        store.setString(keys::kTotalMoneyText, "7000");
        // Makes the scene build the money side offer, which the green amount's case looks up.
        store.setInt(keys::kPopUpMoney, 1);
    }
};

TEST_P(Readable, TheTextStandsOutFromWhatIsRoundIt) {
    ASSERT_TRUE(out.valid());
    pb::Text* text = GetParam().show(*this);
    // A case whose object is missing returns null and stops here, before look() would dereference
    // it.
    ASSERT_TRUE(text);
    const TextLook shown = look(text);
    EXPECT_GT(shown.glyphPixels, 40) << "the text is drawn";
    EXPECT_GE(shown.contrast, kReadable);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Readable,
    ::testing::Values(Legible{"TheStageCaptionOnTheFill",
                              [](ScreenLook& s) {
                                  auto& scene = static_cast<Readable&>(s);
                                  scene.game().frame(kFrame);
                                  pb::GameObject* go =
                                      scene.game().find("Canvas/StageBarBack/StageBar/Caption");
                                  return go ? go->getComponent<pb::Text>() : nullptr;
                              }},
                      Legible{"TheGreenAmountOfTheMoneySideOffer",
                              [](ScreenLook& s) -> pb::Text* {
                                  auto& scene = static_cast<Readable&>(s);
                                  scene.game().runFor(0.5);
                                  SidePopUpButtonBehaviour* offer = scene.side(RT::money);
                                  return offer ? offer->detailText.get() : nullptr;
                              }},
                      Legible{"TheNoticeOverTheBoard",
                              [](ScreenLook& s) {
                                  auto& scene = static_cast<Readable&>(s);
                                  // With no video to show, pressing the reset-ropes button brings
                                  // up the notice this case measures.
                                  scene.game().services().localAds()->setModes({pb::AdMode::Never});
                                  scene.press("Canvas/ResetRopesButton");
                                  scene.game().runFor(0.7);
                                  return scene.notice();
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenLook, TheMoneyDigitsStandClearOfTheCoin) {
    const pb::Rect icon =
        engine->find("Canvas/MoneyPanel/MoneyIcon")->getComponent<pb::RectTransform>()->worldRect();
    pb::GameObject* digits = engine->find("Canvas/MoneyPanel/MoneyText");
    // Left alignment makes the digits start at the left edge of their rectangle. Without it the
    // gap measured between the rectangles would say nothing about the digits themselves.
    ASSERT_EQ(digits->getComponent<pb::Text>()->hAlign(), pb::HAlign::Left);
    const pb::Rect text = digits->getComponent<pb::RectTransform>()->worldRect();
    EXPECT_GE(text.x - (icon.x + icon.width), 12.0f) << "a gap between the coin and the digits";
    const pb::Rect panel =
        engine->find("Canvas/MoneyPanel")->getComponent<pb::RectTransform>()->worldRect();
    EXPECT_LE(text.x + text.width, panel.x + panel.width) << "the digits stay on their pill";
}

}  // namespace

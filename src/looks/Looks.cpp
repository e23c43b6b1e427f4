#include "looks/Looks.h"

#include <string>

#include "looks/LookPaint.h"
#include "pb/render/LineLooks.h"
#include "pb/render/Pictures.h"

namespace looks {

namespace {

using pb::ArtKind;
using pb::art::DrawHints;
using pb::art::PaintRequest;

// The notch on a rope's handle: it shows which way the handle is turned.
const pb::art::RimMark kHandleNotch{
    0.79f, 0.13f, 0.025f, {0.14f, 0.12f, 0.3f, 0.85f}, {0.3f, 0.62f, 1.0f, 1}};

void ballPictures() {
    for (const char* name : {"ball", "ball_stripe", "ball_gem", "rainbow", "obstacle"}) {
        DrawHints hints;
        // The rainbow's bands slide with the material's texture offset.
        if (std::string(name) == "rainbow") hints.scroll = pb::art::Scroll::WithTextureOffset;
        pb::art::registerPainter(
            ArtKind::Ball, name,
            [look = std::string(name)](const PaintRequest& r) {
                return ball(r.width, look, r.color, r.scroll, r.emission);
            },
            hints);
    }
}

void discPictures() {
    for (const char* name : {"pin", "handle", "portal", "ring", "glow", "target", "balloon"}) {
        DrawHints hints;
        hints.padding = discPadding(name);
        const std::string look(name);
        if (look == "handle") hints.rimMark = kHandleNotch;
        if (look == "portal") {
            // The swirl's three arms come round once every two seconds of game time: the
            // picture turns a third of a turn in that time.
            hints.turnsPerSecond = 1.0f / 6.0f;
        }
        pb::art::registerPainter(
            ArtKind::Disc, look,
            [look](const PaintRequest& r) {
                return disc(r.width, look, r.color, r.scroll, r.emission);
            },
            hints);
    }
    // A ball's material on a flat piece (the merge spinner) is a plain disc of its colour.
    for (const char* name : {"ball", "ball_stripe", "ball_gem", "rainbow"})
        pb::art::registerPainter(ArtKind::Disc, name, [](const PaintRequest& r) {
            return pb::art::plainDisc(r.width, r.color, r.emission);
        });
}

void blockPictures() {
    for (const char* name : {"obstacle", "basket", "gift", "hand", "balloon"})
        pb::art::registerPainter(ArtKind::Block, name,
                                 [look = std::string(name)](const PaintRequest& r) {
                                     return block(r.width, r.height, look, r.color);
                                 });
}

void spritePictures() {
    using Sprite = PixelImage (*)(int, int, std::string_view, Color);
    auto add = [](const char* name, Sprite paint) {
        pb::art::registerPainter(ArtKind::Sprite, name,
                                 [look = std::string(name), paint](const PaintRequest& r) {
                                     return paint(r.width, r.height, look, r.color);
                                 });
    };
    for (const char* name :
         {"button", "pill", "panel", "bar_back", "bar_fill", "timer_ring", "timer_fill", "coin",
          "icon_ball", "icon_merge", "icon_rope", "icon_video"})
        add(name, interfaceSprite);
    for (const char* name :
         {"offer_money", "offer_extraBalls", "offer_ballClonerRope", "offer_doubleIncome",
          "offer_infiniteLoop", "offer_rainbowBalls", "offer_highLevelBall", "ball_picture"})
        add(name, [](int w, int h, std::string_view look, Color color) {
            PixelImage out;
            offerSprite(w, h, look, color, out);
            return out;
        });
    for (const char* name :
         {"icon_reset", "icon_close", "icon_gear", "rays", "ribbon", "tap_overlay"})
        add(name, [](int w, int h, std::string_view look, Color color) {
            PixelImage out;
            decorSprite(w, h, look, color, out);
            return out;
        });
    add("hand",
        [](int w, int h, std::string_view, Color color) { return handPicture(w, h, color); });
    add("gift", [](int w, int h, std::string_view, Color color) {
        return giftPicture(w, h, color, false);
    });
    add("balloon",
        [](int w, int h, std::string_view, Color color) { return balloonPicture(w, h, color); });
    // The darkening behind pop-ups, end-of-level panels and the tutorial: the colour itself,
    // over the bars of a screen of another shape too.
    DrawHints dim;
    dim.reachesOverBars = true;
    pb::art::registerFill("dim", dim);
}

void lineLooks() {
    // A rope: a darker rim, its colour, a light strand along the middle.
    pb::art::registerLineLook("rope", {{{1.0f, 0.62f, 0, 1}, {0.7f}, {0.22f, 1, 0.45f, 0.6f}}, {}});
    // The cloner rope: a deep rim, its colour, and light chevrons that run along it.
    pb::art::registerLineLook("rope_cloner", {{{1.0f, 0.5f, 0, 1}, {0.72f}}, {2.6f, 0.75f, 0.9f}});
}

}  // namespace

void registerAll() {
    ballPictures();
    discPictures();
    blockPictures();
    spritePictures();
    lineLooks();
}

}  // namespace looks

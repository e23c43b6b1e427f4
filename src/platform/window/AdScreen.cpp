#include "pb/window/AdScreen.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/render/DrawList.h"
#include "pb/ui/TextTable.h"
#include "platform/render/draw/TextPainter.h"

namespace pb {

namespace {

// The layout, in reference pixels of a 1080 x 1920 screen, from its top-left corner unless
// said otherwise.
constexpr float kCloseInset = 100;  // the close button's centre from the top and right edges
constexpr float kCloseRadius = 52;  // as drawn
constexpr float kCloseReach = 90;   // a finger that lands this near still hits it
constexpr float kBarInset = 120;    // the progress bar's ends from the sides
constexpr float kBarFromBottom = 200;
constexpr float kBarRadius = 14;

constexpr Color kTop{0.10f, 0.06f, 0.24f};
constexpr Color kBottom{0.02f, 0.16f, 0.32f};
constexpr Color kAccent{1.0f, 0.62f, 0.22f};

std::string wholeSeconds(double seconds) {
    return std::to_string(static_cast<int>(std::ceil(std::max(0.0, seconds) - 1e-9)));
}

}  // namespace

void AdScreen::present(Kind kind, std::function<void(bool)> done) {
    if (!done) return;
    if (showing()) {
        log::warn("ads screen: an advertisement was asked for while one shows; it is not shown");
        refused_.push_back(std::move(done));
        return;
    }
    kind_ = kind;
    elapsed_ = 0;
    pressingFinger_ = -1;
    done_ = std::move(done);
}

void AdScreen::tick(double realDeltaSeconds) {
    // Refusals are answered first and only those made before this tick.
    for (auto& refused : std::exchange(refused_, {})) refused(false);
    if (!showing() || held_) return;
    elapsed_ += std::clamp(realDeltaSeconds, 0.0, kLongestStep);
    if (elapsed_ + 1e-9 >= duration()) end(true);
}

double AdScreen::duration() const {
    return kind_ == Kind::Rewarded ? kRewardedSeconds : kInterstitialSeconds;
}

double AdScreen::secondsLeft() const {
    return showing() ? std::max(0.0, duration() - elapsed_) : 0.0;
}

bool AdScreen::closeAvailable() const {
    const double after = kind_ == Kind::Rewarded ? kRewardedCloseAfter : kInterstitialCloseAfter;
    return showing() && elapsed_ + 1e-9 >= after;
}

void AdScreen::end(bool watchedToEnd) {
    // Cleared before the answer, so that its receiver may ask for the next advertisement.
    auto done = std::exchange(done_, nullptr);
    pressingFinger_ = -1;
    elapsed_ = 0;
    done(watchedToEnd);
}

// --- input -----------------------------------------------------------------------------------

void AdScreen::pointerDown(Input& game, Vec2 screen, int finger) {
    if (finger < 0 || finger >= kFingers) {
        if (!showing()) game.pointerDown(screen, finger);
        return;
    }
    Finger& f = fingers_[static_cast<size_t>(finger)];
    if (showing()) {
        f.owner = Owner::Screen;
        if (pressingFinger_ < 0 && closeAvailable() && overClose(screen)) pressingFinger_ = finger;
        return;
    }
    f.owner = Owner::Game;
    f.gamePosition = screen;
    game.pointerDown(screen, finger);
}

void AdScreen::pointerMove(Input& game, Vec2 screen, int finger) {
    if (finger < 0 || finger >= kFingers) {
        if (!showing()) game.pointerMove(screen, finger);
        return;
    }
    Finger& f = fingers_[static_cast<size_t>(finger)];
    if (f.owner == Owner::Screen || showing()) return;
    f.gamePosition = screen;
    game.pointerMove(screen, finger);
}

void AdScreen::pointerUp(Input& game, Vec2 screen, int finger) {
    if (finger < 0 || finger >= kFingers) {
        if (!showing()) game.pointerUp(screen, finger);
        return;
    }
    Finger& f = fingers_[static_cast<size_t>(finger)];
    const Owner owner = std::exchange(f.owner, Owner::None);
    switch (owner) {
        case Owner::Screen:
            if (finger == pressingFinger_) {
                pressingFinger_ = -1;
                // A press that slid off the button before lifting closes nothing.
                if (closeAvailable() && overClose(screen)) end(false);
            }
            return;
        case Owner::Game:
            game.pointerUp(showing() ? f.gamePosition : screen, finger);
            return;
        case Owner::None:
            if (!showing()) game.pointerUp(screen, finger);
            return;
    }
}

void AdScreen::keyDown(Input& game, Key key) {
    if (!showing()) {
        game.keyDown(key);
        return;
    }
    // Escape is the phone's back key: it closes the advertisement as its close button does.
    if (key == Key::Escape && closeAvailable()) end(false);
}

// --- layout ----------------------------------------------------------------------------------

Vec2 AdScreen::screenSize() const {
    return {static_cast<float>(std::max(1, engine_.screenWidth())),
            static_cast<float>(std::max(1, engine_.screenHeight()))};
}

float AdScreen::unit() const {
    const Vec2 s = screenSize();
    return std::min(s.x / 1080.0f, s.y / 1920.0f);
}

Vec2 AdScreen::closeButtonCentre() const {
    const Vec2 s = screenSize();
    const float u = unit();
    return {s.x - kCloseInset * u, s.y - kCloseInset * u};
}

float AdScreen::closeButtonReach() const {
    return kCloseReach * unit();
}

bool AdScreen::overClose(Vec2 screen) const {
    const Vec2 d = screen - closeButtonCentre();
    const float reach = closeButtonReach();
    return d.x * d.x + d.y * d.y <= reach * reach;
}

// --- drawing ---------------------------------------------------------------------------------

void AdScreen::draw(DrawList& list, TextCache& text) const {
    if (!showing()) return;
    list.setClip(list.full());
    const Vec2 screen = screenSize();
    const float sx = static_cast<float>(list.width()) / screen.x;
    const float sy = static_cast<float>(list.height()) / screen.y;
    // Output pixels of a point given in reference pixels from the screen's top-left corner,
    // and of a length.
    const float u = unit();
    const float k = u * std::min(sx, sy);
    auto at = [&](float x, float y) { return Vec2{x * u * sx, y * u * sy}; };
    auto px = [&](float length) { return length * k; };
    const float w = screen.x / u, h = screen.y / u;  // the screen in reference pixels
    auto label = [&](const std::string& s, float x, float y, float size, Color color,
                     bool bold = false) {
        TextStyle style;
        style.pixels = px(size);
        style.bold = bold;
        style.color = color;
        const Vec2 p = at(x, y);
        TextPainter::draw(list, text, s, style, TextBox{p.x, p.y, p.x, p.y});
    };
    const bool rewarded = kind_ == Kind::Rewarded;
    // The screen's texts, in the language shown.
    auto says = [this](const char* key, std::string number = {}) {
        const std::string args[] = {std::move(number)};
        return engine_.texts().get(key, args);
    };

    list.gradient(kTop, kBottom);

    // The advertisement's mark in the top-left corner.
    list.capsule(at(70, 100), at(150, 100), px(38), Color::white().withAlpha(0.18f));
    label(says(kMarkText), 110, 100, 40, Color::white());

    // The advertised picture: a glowing ball.
    const float heroY = h * 0.36f;
    list.circle(at(w / 2, heroY), px(260), kAccent.withAlpha(0.22f));
    list.circle(at(w / 2, heroY), px(180), kAccent);
    list.circle(at(w / 2 - 100, heroY - 100), px(36), Color{1.0f, 0.86f, 0.62f});
    if (rewarded) label(wholeSeconds(secondsLeft()), w / 2, heroY, 150, Color::white(), true);

    label(says(rewarded ? kRewardedTitle : kBreakTitle), w / 2, h * 0.56f, 72, Color::white(),
          true);
    label(says(rewarded ? kRewardedLine : kBreakLine), w / 2, h * 0.62f, 44,
          Color::white().withAlpha(0.8f));
    if (rewarded && closeAvailable())
        label(says(kCloseWarning), w / 2, h * 0.67f, 36, Color{1.0f, 0.82f, 0.55f});

    // How long is left, and the bar that fills as it goes.
    const float barY = h - kBarFromBottom;
    const float barStart = kBarInset, barEnd = w - kBarInset;
    const float progress = static_cast<float>(std::clamp(elapsed_ / duration(), 0.0, 1.0));
    label(says(kSecondsLeft, wholeSeconds(secondsLeft())), w / 2, barY - 70, 44, Color::white());
    list.capsule(at(barStart, barY), at(barEnd, barY), px(kBarRadius),
                 Color::white().withAlpha(0.2f));
    list.capsule(at(barStart, barY), at(barStart + (barEnd - barStart) * progress, barY),
                 px(kBarRadius), kAccent);

    // The close button, or until it may be pressed the seconds until then.
    const Vec2 close = at(w - kCloseInset, kCloseInset);
    const bool pressed = pressingFinger_ >= 0;
    list.circle(close, px(kCloseRadius), Color::black().withAlpha(pressed ? 0.7f : 0.45f));
    if (closeAvailable()) {
        const float arm = px(20);
        list.capsule({close.x - arm, close.y - arm}, {close.x + arm, close.y + arm}, px(5),
                     Color::white());
        list.capsule({close.x - arm, close.y + arm}, {close.x + arm, close.y - arm}, px(5),
                     Color::white());
    } else {
        const double after = rewarded ? kRewardedCloseAfter : kInterstitialCloseAfter;
        label(wholeSeconds(after - elapsed_), w - kCloseInset, kCloseInset, 40,
              Color::white().withAlpha(0.8f));
    }
}

}  // namespace pb

// The full-screen advertisement of the desktop window: the local advertisement service shows
// its rewarded videos and interstitials through it.
//
// A rewarded video counts down its seconds with a progress bar; sitting through it ends it as
// watched, the close button in the top-right corner ends it unwatched at any moment (the
// player asked for the video and may change their mind, losing only the reward). An
// interstitial is a short card that closes by itself; its close button appears after a second,
// so that a tap meant for the game as the card pops up does not dismiss it unseen.
//
// The window's pointer and key events pass through the screen on their way to the game: while
// it shows, they press its close button and reach nothing beneath. A finger that was already
// down on the game when the advertisement came stays the game's: it stands still while the
// advertisement shows, and its release reaches the game where the game last saw it, so a
// dragged handle is let go rather than left hanging. A finger that went down on the
// advertisement stays the screen's until it lifts, even when the advertisement has ended.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "pb/input/Input.h"
#include "pb/math/Vector.h"
#include "pb/services/Advertising.h"

namespace pb {

class DrawList;
class Engine;
class TextCache;

class AdScreen final : public AdPresenter {
public:
    static constexpr double kRewardedSeconds = 5;
    static constexpr double kRewardedCloseAfter = 0;
    static constexpr double kInterstitialSeconds = 3;
    static constexpr double kInterstitialCloseAfter = 1;
    // A longer frame (a stalled window) counts as this much, so the countdown never jumps.
    static constexpr double kLongestStep = 1.0 / 3.0;

    // The keys of the screen's texts in the engine's text table (the game gives the rows):
    // the mark in the corner, the title and line of a rewarded video and of a break, the
    // warning that closing loses the reward, and the seconds left ("{0}": the number).
    static constexpr const char* kMarkText = "adScreen.mark";
    static constexpr const char* kRewardedTitle = "adScreen.rewardedTitle";
    static constexpr const char* kRewardedLine = "adScreen.rewardedLine";
    static constexpr const char* kBreakTitle = "adScreen.breakTitle";
    static constexpr const char* kBreakLine = "adScreen.breakLine";
    static constexpr const char* kCloseWarning = "adScreen.closeWarning";
    static constexpr const char* kSecondsLeft = "adScreen.secondsLeft";

    // Lays itself out on the engine's screen; the engine outlives the screen.
    explicit AdScreen(Engine& engine) : engine_(engine) {}

    // A request while an advertisement shows is not shown: it ends unwatched in the next tick.
    void present(Kind kind, std::function<void(bool watchedToEnd)> done) override;
    void tick(double realDeltaSeconds) override;

    // While held (a minimised or unfocused window) the countdown waits.
    void setHeld(bool held) { held_ = held; }

    bool showing() const { return static_cast<bool>(done_); }
    Kind kind() const { return kind_; }
    double duration() const;
    double secondsLeft() const;
    bool closeAvailable() const;

    // The window's events, forwarded to `game` unless the screen takes them.
    void pointerDown(Input& game, Vec2 screen, int finger);
    void pointerMove(Input& game, Vec2 screen, int finger);
    void pointerUp(Input& game, Vec2 screen, int finger);
    void keyDown(Input& game, Key key);

    // Where the close button stands and how far from its centre a press still hits it, in the
    // engine's screen pixels (bottom-left origin).
    Vec2 closeButtonCentre() const;
    float closeButtonReach() const;

    // Records the advertisement over the frame in `list` (nothing when none shows).
    void draw(DrawList& list, TextCache& text) const;

private:
    static constexpr int kFingers = 16;
    enum class Owner { None, Game, Screen };
    struct Finger {
        Owner owner = Owner::None;
        Vec2 gamePosition;  // where the game last saw it
    };

    // The screen's size and its unit (one reference pixel of a 1080 x 1920 screen).
    Vec2 screenSize() const;
    float unit() const;
    bool overClose(Vec2 screen) const;
    void end(bool watchedToEnd);

    Engine& engine_;
    Kind kind_ = Kind::Rewarded;
    double elapsed_ = 0;
    bool held_ = false;
    int pressingFinger_ = -1;  // the finger that went down on the close button
    std::function<void(bool)> done_;
    std::vector<std::function<void(bool)>> refused_;
    std::array<Finger, kFingers> fingers_{};
};

}  // namespace pb

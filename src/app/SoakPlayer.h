// A player of the app's own for long runs (--autoplay). It plays through the input a script
// gives (presses, handle drags, clicks by button name), deciding from the scene as it stands
// every few tenths of a second of game time, one thing at a time:
//
//   a won level: the next one, once its double income has run out (a lost one: again); an open
//   pop-up offer: watch it (one in four declined, which leaves a side button); the balloon: tap it;
//   a side offer: take it; a rope handle off the board: onto a free pin, the second one near the
//   first; then the shop in turn (a ball, a merge, a rope, when the money pays for it; now and then
//   the shop's free offer of what it does not), and now and then the reset of the ropes. Gift boxes
//   break under its balls by themselves.
//
// A level it has not won after kLevelPatience seconds of play is completed with the debug key C.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/Script.h"

namespace pb {
class Engine;
}

namespace app {

class SoakPlayer {
public:
    // Game seconds of a level before the key C completes it.
    static constexpr double kLevelPatience = 240;
    // Game seconds between two decisions.
    static constexpr double kDecisionStep = 0.4;
    // Game seconds it looks at the win panel, and the most it waits there for a double income
    // to run out.
    static constexpr double kWinPause = 2;
    static constexpr double kBoostWait = 40;
    // Game seconds between two free offers of the shop.
    static constexpr double kFreeOfferEvery = 90;
    // Game seconds between two resets of the ropes.
    static constexpr double kResetEvery = 100;

    // What it has done so far.
    struct Tally {
        int levelsWon = 0;    // levels whose win panel it moved on from
        int levelsKeyed = 0;  // of them, completed with the key C
        int restarts = 0;     // lost levels played again
        int popUpsWatched = 0;
        int popUpsDeclined = 0;
        int sideOffers = 0;
        int balloons = 0;
        int handlesPlaced = 0;
        int purchases = 0;
        int freeShopOffers = 0;
        int resets = 0;
    };

    SoakPlayer();

    // Before each frame, with the game time that frame will have.
    void beforeFrame(double frameTime, pb::Engine& engine);
    const Tally& tally() const { return tally_; }
    // Whether the level before the one now played was completed with the key C.
    bool lastLevelKeyed() const { return lastLevelKeyed_; }
    // The tally in one line.
    std::string summary() const;

private:
    // Queues the next thing to do; false when there is nothing.
    bool decide(double t, pb::Engine& engine);
    bool placeHandle(double t);
    void click(double t, const std::string& button);
    void tap(double t, pb::Vec2 screen);

    Script script_;
    double nextDecision_ = 0;
    int sceneLoads_ = -1;
    double levelStart_ = 0;
    bool keyed_ = false;
    bool lastLevelKeyed_ = false;
    double winSeen_ = -1;  // when the win panel was first seen; -1 while it is not
    double lastReset_ = 0;
    double lastFreeOffer_ = 0;
    int shopTurn_ = 0;
    int freeTurn_ = 0;
    int popUps_ = 0;
    // Drags tried in this level, by rope index * 2 + handle: a handle that does not land
    // after a few is left where it is.
    std::map<int, int> dragTries_;
    Tally tally_;
};

}  // namespace app

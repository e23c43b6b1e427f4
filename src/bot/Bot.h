// The bot player: plays the whole game through the player's input only, as a finger would
// (presses, drags and releases at screen points), deciding from the scene as it stands every few
// tenths of a game second, one thing at a time:
//
//   the win panel: "下一关" (the lose panel: play again); an open pop-up: watch it or decline it,
//   by its strategy; the tutorial on a fresh install: its handle onto its pin, then the shop
//   button its hand points at; the balloon and the side offers (when it watches videos); a rope's
//   handle waiting off the board: onto the free pins where the thrown balls will strike it (see
//   BoardReader); then the shop, by its strategy's payback rule, and, when it watches videos,
//   now and then the shop's free offer of what it cannot pay.
//
// It reads the scene (objects, positions, the shop's prices and money) but never calls the game
// to act, never presses a key (so none of the debug keys) and never writes the store. Its pace
// and its choice between equally good pins come from a generator seeded from the run's seed, so
// a seed replays the same game.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "bot/BoardReader.h"
#include "bot/BotStrategy.h"
#include "bot/Finger.h"

namespace pb {
class Engine;
}

namespace bot {

class Bot {
public:
    // Game seconds between two decisions.
    static constexpr double kDecisionStep = 0.3;
    // How much one pause between decisions differs from kDecisionStep, at most, as a fraction.
    static constexpr double kPaceSpread = 0.25;
    // Game seconds it looks at the win panel before moving on.
    static constexpr double kWinPause = 1;
    // Game seconds between two free offers of the shop (about the length of a video).
    static constexpr double kFreeOfferEvery = 30;

    // What it has done so far.
    struct Tally {
        int levelsWon = 0;  // win panels it moved on from
        int restarts = 0;   // lose panels it played again from
        int tutorialSteps = 0;
        int popUpsWatched = 0;
        int popUpsDeclined = 0;
        int sideOffers = 0;
        int balloons = 0;
        int handlesPlaced = 0;
        std::map<std::string, int> purchases;   // paid, by button
        std::map<std::string, int> freeOffers;  // videos asked for by a shop button, by button

        // Videos it asked for, and offers of one it turned down.
        int videosWatched() const;
        int videosDeclined() const { return popUpsDeclined; }
        int merges() const;
    };

    Bot(BotStrategy strategy, uint64_t seed);

    // Before each frame, with the game time that frame will have.
    void beforeFrame(double frameTime, pb::Engine& engine);
    BotStrategy strategy() const { return strategy_; }
    const Tally& tally() const { return tally_; }
    // The tally in one line.
    std::string summary() const;

private:
    void decide(double t, pb::Engine& engine);
    bool tutorial(pb::Engine& engine);
    bool shop(double t, pb::Engine& engine);
    bool press(pb::Engine& engine, const std::string& button);

    BotStrategy strategy_;
    std::mt19937_64 rng_;
    Finger finger_;
    BoardReader board_;
    double nextDecision_ = 0;
    int sceneLoads_ = -1;
    double winSeen_ = -1;  // when the win panel was first seen; -1 while it is not
    double lastFreeOffer_ = -kFreeOfferEvery;
    Tally tally_;
};

}  // namespace bot

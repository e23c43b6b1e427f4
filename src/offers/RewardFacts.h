// The facts of every reward type in one table, one row per type in the order of the
// enumeration: its name, its claim event, what its pop-up shows, its picture, and its side
// offer's flag, colour and line. What a reward grants stays with the advertisement manager, so
// a new reward type is a row here and a case of the grant there. The build checks that the
// table has exactly one row per type, in order.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "offers/AdManager.h"
#include "pb/math/Vector.h"

class PopUpManager;

namespace pb {
class Text;
}  // namespace pb

// A number an offer's line shows, worked out each time the line is written.
enum class OfferNumber : uint8_t {
    none,
    highestBallWorth,  // money: what one hit of the highest ball on the board earns
    offeredMoney,      // money: what the money reward grants now
    offeredBallCount,
    rainbowBallAmount,
    doubleIncomeActiveTime,  // seconds, in their shortest decimal form
    infiniteLoopActiveTime,
    rainbowBallsActiveTime,
};

// The colour a line is given; `keep` leaves the text's colour as it is.
enum class LineColour : uint8_t { keep, green, white };

// One line of an offer: a text of the game's texts (src/flow/TextKeys.h) with its number in
// its place, or the number alone when the line has no text.
struct OfferLine {
    const char* key = nullptr;
    OfferNumber number = OfferNumber::none;
    LineColour colour = LineColour::keep;

    // The line as it reads now, in the language shown: its number from the remote values, the
    // level and the board.
    std::string text() const;
    // Writes the line into `target` with its colour, by key, so that it follows the language
    // shown; nothing for a missing text.
    void writeTo(pb::Text* target) const;
};

struct RewardFacts {
    AdManager::RewardType type;
    // The member's name ("ballClonerRope"); side offer buttons are named after it.
    const char* name;
    // Sent with the level number after the reward was granted.
    const char* claimEvent;

    // The pop-up: only the offers have one, not the shop's and the reset button's rewards.
    bool hasPopUp = false;
    OfferLine headline{};
    OfferLine detail{};
    OfferLine extraLine{};

    // The picture of the pop-up and the side offer: the pop-up manager's field that holds it
    // (null for the ball picture, which is the highest ball's, by level and in its colour) and
    // the painted picture the play scene puts there.
    std::string PopUpManager::*picture = nullptr;
    bool ballPicture = false;
    const char* pictureName = nullptr;

    // The side offer: its saved flag (null: never a side offer), its entry of the pop-up
    // manager's `buttonColors` with the colour the play scene gives it, and its line.
    const char* sideFlagKey = nullptr;
    int buttonColour = -1;
    pb::Color sideColour{};
    OfferLine sideLine{};

    // The row of a type; null for a value outside the enumeration.
    static const RewardFacts* of(AdManager::RewardType type);
    // Every row, in the order of the enumeration.
    static std::span<const RewardFacts> all();
};

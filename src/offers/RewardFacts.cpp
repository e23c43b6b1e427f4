/*
 * Keeps one constant row of facts per reward type and turns the lines in those rows into text on
 * demand. The rows are fixed when the program is built, and two static assertions check their
 * order and completeness. A caller fetches a row by type, or all of them, and asks its lines for
 * their text or has them written to a target. Both ways work out the number at that moment from
 * the remote values, the money offered or the board, and none is cached, so one line can read
 * differently on two calls.
 */
#include "offers/RewardFacts.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <string>

#include "balls/BallThrower.h"
#include "flow/ReferansHolder.h"
#include "flow/RemoteManager.h"
#include "flow/SavedKeys.h"
#include "flow/TextKeys.h"
#include "offers/PopUpManager.h"
#include "pb/core/Compat.h"
#include "pb/core/Engine.h"
#include "pb/ui/Text.h"
#include "pb/ui/TextTable.h"

namespace {

using RT = AdManager::RewardType;
using N = OfferNumber;
namespace K = textkeys;

// A row's position is its enumeration value, because the lookup by type indexes the table without
// searching. Fields left out take their defaults, so the rows from incrementalNewRope to
// resetRopes have no pop-up, no picture, no side flag and a button colour of -1. The designated
// names must stay in the order in which the struct declares its fields, or the row does not
// compile. A picture is a pointer to a field, so it yields a sprite only together with a pop-up
// manager object.
constexpr std::array kTable = {
    RewardFacts{
        .type = RT::highLevelBall,
        .name = "highLevelBall",
        .claimEvent = "highlevel_ball_claimed",
        .hasPopUp = true,
        .headline = {K::kHighLevelBallHeadline},
        .detail = {nullptr, N::highestBallWorth, LineColour::green},
        .extraLine = {K::kHighLevelBallExtra},
        .ballPicture = true,
        .pictureName = "ball_picture",
        .sideFlagKey = keys::kPopUpHighLevelBall,
        .buttonColour = 0,
        .sideColour = {0.62f, 0.36f, 1.0f, 1},
        .sideLine = {K::kHighLevelBallSide},
    },
    RewardFacts{
        .type = RT::money,
        .name = "money",
        .claimEvent = "giftbox_claimed_money",
        .hasPopUp = true,
        .headline = {K::kMoneyHeadline},
        .detail = {nullptr, N::offeredMoney, LineColour::green},
        .picture = &PopUpManager::moneySprite,
        .pictureName = "offer_money",
        .sideFlagKey = keys::kPopUpMoney,
        .buttonColour = 1,
        .sideColour = {0.25f, 0.74f, 0.35f, 1},
        .sideLine = {nullptr, N::offeredMoney, LineColour::green},
    },
    RewardFacts{
        .type = RT::extraBalls,
        .name = "extraBalls",
        .claimEvent = "giftbox_claimed_ball",
        .hasPopUp = true,
        .headline = {K::kExtraBallsHeadline},
        .detail = {K::kExtraBallsDetail, N::offeredBallCount, LineColour::white},
        .picture = &PopUpManager::extraBallsSprite,
        .pictureName = "offer_extraBalls",
        .sideFlagKey = keys::kPopUpExtraBall,
        .buttonColour = 2,
        .sideColour = {0.2f, 0.62f, 1.0f, 1},
        .sideLine = {K::kExtraBallsSide, N::offeredBallCount, LineColour::white},
    },
    RewardFacts{
        .type = RT::ballClonerRope,
        .name = "ballClonerRope",
        .claimEvent = "ball_cloner_ropes_claimed",
        .hasPopUp = true,
        .headline = {K::kBallClonerRopeHeadline},
        .picture = &PopUpManager::ballClonerRopeSprite,
        .pictureName = "offer_ballClonerRope",
        .sideFlagKey = keys::kPopUpBallClonerRope,
        .buttonColour = 3,
        .sideColour = {1.0f, 0.55f, 0.15f, 1},
    },
    RewardFacts{
        .type = RT::doubleIncome,
        .name = "doubleIncome",
        .claimEvent = "income_doubled_claimed",
        .hasPopUp = true,
        .headline = {K::kDoubleIncomeHeadline, N::doubleIncomeActiveTime},
        .picture = &PopUpManager::doubleIncomeSprite,
        .pictureName = "offer_doubleIncome",
        .sideFlagKey = keys::kPopUpDoubleIncome,
        .buttonColour = 4,
        .sideColour = {1.0f, 0.78f, 0.1f, 1},
    },
    RewardFacts{
        .type = RT::incrementalNewRope,
        .name = "incrementalNewRope",
        .claimEvent = "newrope_rw_claimed",
    },
    RewardFacts{
        .type = RT::incrementalMergeBall,
        .name = "incrementalMergeBall",
        .claimEvent = "mergeballs_rw_claimed",
    },
    RewardFacts{
        .type = RT::incrementelNewBall,
        .name = "incrementelNewBall",
        .claimEvent = "newball_rw_claimed",
    },
    RewardFacts{
        .type = RT::resetRopes,
        .name = "resetRopes",
        .claimEvent = "reset_ropes_rw_claimed",
    },
    RewardFacts{
        .type = RT::infiniteLoop,
        .name = "infiniteLoop",
        .claimEvent = "infinite_loop_rw_claimed",
        .hasPopUp = true,
        .headline = {K::kInfiniteLoopHeadline, N::infiniteLoopActiveTime},
        .picture = &PopUpManager::infiniteLoopSprite,
        .pictureName = "offer_infiniteLoop",
        .sideFlagKey = keys::kPopUpInfiniteLoop,
        .buttonColour = 5,
        .sideColour = {0.1f, 0.8f, 0.82f, 1},
    },
    RewardFacts{
        .type = RT::rainbowBalls,
        .name = "rainbowBalls",
        .claimEvent = "rainbow_balls_rw_claimed",
        .hasPopUp = true,
        .headline = {K::kRainbowBallsHeadline, N::rainbowBallsActiveTime},
        .detail = {K::kRainbowBallsDetail, N::rainbowBallAmount},
        .picture = &PopUpManager::rainbowBallsSprite,
        .pictureName = "offer_rainbowBalls",
        .sideFlagKey = keys::kPopUpRainbowBalls,
        .buttonColour = 6,
        .sideColour = {1.0f, 0.36f, 0.62f, 1},
    },
};

// Every member of the enumeration, once: a member missing from this switch stops the build,
// and the checks below then ask for its row.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
constexpr bool isMember(RT type) {
    switch (type) {
        case RT::highLevelBall:
        case RT::money:
        case RT::extraBalls:
        case RT::ballClonerRope:
        case RT::doubleIncome:
        case RT::incrementalNewRope:
        case RT::incrementalMergeBall:
        case RT::incrementelNewBall:
        case RT::resetRopes:
        case RT::infiniteLoop:
        case RT::rainbowBalls:
            return true;
    }
    // Reached only by a number that is no member, such as the 11 that follows the last of the
    // eleven rows.
    return false;
}
#pragma GCC diagnostic pop

// Row i is the member of value i, for every value that is a member and no other.
constexpr bool oneRowPerMemberInOrder() {
    for (size_t i = 0; i < kTable.size(); ++i) {
        const RT type = static_cast<RT>(i);
        // Both tests are needed. The first rejects a row whose position lies beyond the
        // enumeration, the second rejects two rows that were swapped.
        if (!isMember(type) || kTable[i].type != type) return false;
    }
    // The values right after the last row name no member (the members are 0 and up, with no
    // gaps, so a longer run is not needed).
    for (size_t i = kTable.size(); i < kTable.size() + 64; ++i)
        if (isMember(static_cast<RT>(i))) return false;
    return true;
}
static_assert(oneRowPerMemberInOrder(), "the reward table has one row per type, in order");

// A side offer has a flag, a colour entry and a picture; so does the pop-up it comes from.
constexpr bool sideOffersAreWhole() {
    for (const RewardFacts& row : kTable) {
        const bool side = row.sideFlagKey != nullptr;
        // Flag and colour come together or not at all. A side offer left at -1 would have no
        // usable entry in the button colours, and a colour without a flag would go unused, since
        // the side button stops before reading it.
        if (side != (row.buttonColour >= 0)) return false;
        if (side && !row.hasPopUp) return false;
        // The picture comes from a field of the pop-up manager or from the ball picture. Its name
        // is required in both cases, because the boost timer uses that name directly.
        if (row.hasPopUp && (row.pictureName == nullptr || (!row.picture && !row.ballPicture)))
            return false;
    }
    return true;
}
static_assert(sideOffersAreWhole(), "every side offer has its flag, colour, picture and pop-up");

// Gives 0 when the holder or the thrower is not there. The worth worked out from it is then 1, the
// same as for level 1.
int highestBallLevel() {
    const ReferansHolder* holder = ReferansHolder::instance.get();
    const BallThrower* thrower = holder ? holder->ballThrower.get() : nullptr;
    return thrower ? thrower->FindMaxBallIdex() : 0;
}

// 4^(level - 1): what one hit of a ball of that level earns.
double ballWorth(int level) {
    // The loop starts at 1, so level 1 and anything lower leave the worth at 1, while level 4
    // multiplies three times and gives 64.
    double worth = 1;
    for (int i = 1; i < level; ++i) worth *= 4;
    return worth;
}

// Durations are written in their shortest decimal form: 30 as 30, 7.5 as 7.5.
std::string seconds(float value) {
    char buffer[32];
    // Fixed notation: a long remote duration reads 100000, never 1e+05.
    auto [end, ec] = pb::compat::toCharsFixed(buffer, buffer + sizeof buffer, value);
    // This path has no length limit but prints six decimals, so 7.5 would read 7.500000 here.
    if (ec != std::errc{}) return std::to_string(value);
    return std::string(buffer, end);
}

// Money goes through the cash format, counts are written as whole numbers, and durations go
// through seconds().
std::string numberText(OfferNumber number) {
    const RemoteManager& remote = RemoteManager::current();
    switch (number) {
        case N::none:
            return "";
        case N::highestBallWorth:
            return PopUpManager::FormatCash(ballWorth(highestBallLevel()));
        case N::offeredMoney:
            return PopUpManager::FormatCash(AdManager::offeredMoneyAmount());
        case N::offeredBallCount:
            return std::to_string(remote.offeredBallCount);
        case N::rainbowBallAmount:
            return std::to_string(remote.rainbowBallAmount);
        case N::doubleIncomeActiveTime:
            return seconds(remote.doubleIncomeActiveTime);
        case N::infiniteLoopActiveTime:
            return seconds(remote.infiniteLoopActiveTime);
        case N::rainbowBallsActiveTime:
            return seconds(remote.rainbowBallsActiveTime);
    }
    // Only a value outside the enumeration gets here, and it reads as empty, like a line without a
    // number.
    return "";
}

}  // namespace

std::string OfferLine::text() const {
    // A line with neither key nor number, such as the detail of doubleIncome, comes out empty.
    // With a key the number is passed as the one argument, as an empty string when the line has
    // none.
    if (!key) return numberText(number);
    const std::string args[] = {numberText(number)};
    return pb::engine().texts().get(key, args);
}

void OfferLine::writeTo(pb::Text* target) const {
    if (!target) return;
    // An empty line is written too: it clears what the previous offer left in the target.
    if (key)
        target->setKey(key, {numberText(number)});
    else
        target->setText(numberText(number));
    // With keep, the target stays in whatever colour an earlier line gave it, so a shared text
    // that must change colour needs green or white.
    switch (colour) {
        case LineColour::keep:
            break;
        case LineColour::green:
            target->setColor(pb::Color::green());
            break;
        case LineColour::white:
            target->setColor(pb::Color::white());
            break;
    }
}

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// must not free it.
const RewardFacts* RewardFacts::of(AdManager::RewardType type) {
    const auto index = static_cast<size_t>(static_cast<int32_t>(type));
    // A negative value wraps far beyond the table.
    return index < kTable.size() ? &kTable[index] : nullptr;
}

std::span<const RewardFacts> RewardFacts::all() {
    return kTable;
}

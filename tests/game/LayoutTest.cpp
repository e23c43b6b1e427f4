// The level layouts: what every board file must hold for the game to build it, place and save
// ropes on it, run the tutorial on it and earn from its first throws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "board/Handle.h"
#include "board/Pin.h"
#include "board/Pins.h"
#include "board/PortalPatrent.h"
#include "board/Rope.h"
#include "content/Content.h"
#include "content/Templates.h"
#include "economy/IncrementalManager.h"
#include "effects/CameraBgSetter.h"
#include "flow/GameManager.h"
#include "flow/ReferansHolder.h"
#include "flow/SavedKeys.h"
#include "flow/SceneManagement.h"
#include "offers/PopUpManager.h"
#include "offers/SidePopUpLocationBehaviour.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/core/Transform.h"
#include "pb/physics/Collider.h"
#include "pb/render/Animator.h"
#include "pb/render/Camera.h"
#include "pb/resources/Resources.h"
#include "pb/services/Services.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/RectTransform.h"
#include "tutorial/CutoutMovement.h"
#include "tutorial/TutorialManager.h"
#include "tutorial/TutorialMarks.h"

namespace {

// Where pins may stand: the field every board shares, so that each shows at about the same size
// once the camera frames it between the top bar and the shop.
constexpr float kMinX = -5.2f, kMaxX = 5.2f, kMinY = -6.5f, kMaxY = 7.5f;
// Measured between pin centres. The comparison is "at least", so two pins exactly one unit apart
// pass.
constexpr float kMinPinGap = 1.0f;
// Every pin has a neighbour at most this far, so a short rope always has somewhere to go.
constexpr float kMaxNeighbourGap = 2.5f;
// A ball that drops onto a rope flatter than this stays on it: the board's friction (0.2, an
// angle of 11.3 degrees) eats the slide, and the bounce keeps no speed to leave with.
constexpr float kMinRopeTilt = 12.0f;
// The rope the tutorial's second and third stages lay.
constexpr float kMaxTutorialRope = 4.0f;
// Distance from a gift point to the centre of a pin, so a gift dropped in the middle of a 2 x 2
// square of pins still passes: its corners lie about 1.41 away.
constexpr float kMinGiftGap = 0.9f;
constexpr float kTutorialRoom = 1.0f;  // around the tutorial's pins, no obstacle

// One row stands for one board file and is the parameter of LayoutFile and LayoutPlay, and half of
// the parameter of LayoutOnScreen. The switch and the number together have to lead the game to the
// file in path; the tests that start from the boot scene compare path with the layout actually
// built.
struct LayoutCase {
    const char* path;
    int useNewLevels;     // the remote switch under which the game builds this file
    int number;           // the layout number in its family
    // Together with mostObstacles an inclusive range. Equal values fix the exact count, as for
    // LevelData/Level3, which must hold one obstacle.
    int fewestObstacles;  // a board may have more
    int mostObstacles;
    // Compared for equality with the presence of a PortalPair child, so a pair in a board marked
    // false fails just as a lacking one does in a board marked true.
    bool portals;
};

// A new row joins the three parameterized suites and the background test without further code. Its
// number has to match the name of the root object, "Level" plus the number. The new family already
// has ten rows and background indices are limited to 0 to 9 without repeats within a family, so an
// eleventh row there also needs that range widened.
const LayoutCase kLayouts[] = {
    {"LevelData/Level1", 0, 1, 0, 0, false},     {"LevelData/Level2", 0, 2, 0, 0, false},
    {"LevelData/Level3", 0, 3, 1, 1, false},     {"LevelDataNew/Level1", 1, 1, 0, 0, false},
    {"LevelDataNew/Level2", 1, 2, 0, 0, false},  {"LevelDataNew/Level3", 1, 3, 1, 4, false},
    {"LevelDataNew/Level4", 1, 4, 1, 4, false},  {"LevelDataNew/Level5", 1, 5, 1, 4, true},
    {"LevelDataNew/Level6", 1, 6, 1, 4, true},   {"LevelDataNew/Level7", 1, 7, 1, 4, true},
    {"LevelDataNew/Level8", 1, 8, 1, 4, true},   {"LevelDataNew/Level9", 1, 9, 1, 4, true},
    {"LevelDataNew/Level10", 1, 10, 1, 4, true},
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.path;
}

// GoogleTest wants unique suffixes made of letters, digits and underscores, so the path with its
// slash can't serve. The prefix keeps the families apart: number 1 gives Old1 and New1.
std::string caseName(const ::testing::TestParamInfo<LayoutCase>& info) {
    std::string name = info.param.useNewLevels == 0 ? "Old" : "New";
    return name + std::to_string(info.param.number);
}

// Drops z from the world position, so the distances and angles built on it are those in the plane
// of the board.
pb::Vec2 flat(const pb::GameObject* go) {
    pb::Vec3 p = go->transform()->position();
    return {p.x, p.y};
}

float gap(pb::Vec2 a, pb::Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Degrees between the line through a and b and the horizontal.
float tilt(pb::Vec2 a, pb::Vec2 b) {
    // The two absolute values fold every direction into 0 to 90 degrees, so the order of a and b
    // doesn't matter. Pins 2 apart across and 0.4 apart in height give about 11.3 degrees, under
    // kMinRopeTilt; a height of 0.5 gives about 14.0 and passes. Two equal points give 0.
    return std::atan2(std::fabs(a.y - b.y), std::fabs(a.x - b.x)) * 180.0f / 3.14159265f;
}

// A null parent gives null back, which lets calls be nested: when StartingRope is missing, the
// inner call returns null, the outer one passes it on, and one assertion at the end catches either
// gap.
pb::GameObject* childOf(const pb::GameObject* parent, const char* name) {
    pb::Transform* t = parent ? parent->transform()->find(name) : nullptr;
    return t ? t->gameObject() : nullptr;
}

// One layout file loaded as the game loads it, in a fresh engine.
class LayoutFile : public ::testing::TestWithParam<LayoutCase> {
protected:
    // Gathers what the tests of this fixture read. A failed fatal assertion here makes GoogleTest
    // skip the test body, so the bodies may use root, pins, rope, handles and marks without
    // testing them again. The pins under the handles are not asserted here and may still be null.
    void SetUp() override {
        // Installed before the engine is made, so that warnings from registration and from loading
        // the file are both collected. The lambda holds this, so it must not outlive the fixture;
        // TearDown replaces it.
        pb::log::setSink([this](pb::log::Level level, std::string_view line) {
            if (level >= pb::log::Level::Warn) warnings.emplace_back(line);
        });
        engine = std::make_unique<pb::Engine>();
        content::registerAll(*engine);
        root = engine->resources().load(GetParam().path);
        ASSERT_TRUE(root) << GetParam().path;
        pinsObject = childOf(root, "Pins");
        ASSERT_TRUE(pinsObject);
        pins = pinsObject->getComponent<Pins>();
        ASSERT_TRUE(pins);
        // An entry that resolves to nothing is kept as null instead of being skipped, so positions
        // in listed stay equal to positions in the file's list and a failure can name the entry.
        for (const auto& ref : pins->pins) listed.push_back(ref.get());
        rope = childOf(childOf(root, "StartingRope"), "Rope");
        ASSERT_TRUE(rope);
        ASSERT_TRUE(rope->getComponent<Rope>());
        ASSERT_EQ(rope->getComponent<Rope>()->handles.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            handles[i] = rope->getComponent<Rope>()->handles[static_cast<size_t>(i)].get();
            ASSERT_TRUE(handles[i]);
            ASSERT_TRUE(handles[i]->gameObject()->getComponent<Handle>());
            ropePins[i] = handles[i]->gameObject()->getComponent<Handle>()->currentPin.get();
        }
        marks = childOf(root, "TutorialMarks")
                    ? childOf(root, "TutorialMarks")->getComponent<TutorialMarks>()
                    : nullptr;
        ASSERT_TRUE(marks);
    }
    void TearDown() override {
        // The engine goes first, while the sink and the warnings vector it writes to still exist;
        // only then is the sink that points at this fixture replaced.
        engine.reset();
        pb::log::setSink({});
    }
    // The null test comes first so that a missing pin never counts as listed, even if the list
    // itself holds a null entry.
    bool isListed(const pb::GameObject* go) const {
        return go && std::find(listed.begin(), listed.end(), go) != listed.end();
    }
    // The pins the player needs during the tutorial: the two that hold the starting rope, then
    // those marked for the stages. Obstacles and portals must keep their distance from these.
    std::vector<pb::GameObject*> tutorialPins() const {
        std::vector<pb::GameObject*> out = {ropePins[0], ropePins[1]};
        for (const auto& p : marks->stagePins) out.push_back(p.get());
        return out;
    }

    std::vector<std::string> warnings;
    std::unique_ptr<pb::Engine> engine;
    // This and the other raw pointers below belong to the engine and dangle once TearDown has
    // reset it.
    pb::GameObject* root = nullptr;
    pb::GameObject* pinsObject = nullptr;
    Pins* pins = nullptr;
    std::vector<pb::GameObject*> listed;
    pb::GameObject* rope = nullptr;
    // handles[i] hangs on ropePins[i]. The tutorial test relies on this pairing when it takes 1 -
    // moved to find the pin that stays.
    pb::Transform* handles[2] = {nullptr, nullptr};
    pb::GameObject* ropePins[2] = {nullptr, nullptr};
    TutorialMarks* marks = nullptr;
};

TEST_P(LayoutFile, LoadsWithoutAWarning) {
    EXPECT_EQ(root->name(), "Level" + std::to_string(GetParam().number));
    // The message is evaluated only when the expectation fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_P(LayoutFile, ListsEveryPinOnceAndOnlyPins) {
    EXPECT_GE(listed.size(), 14u);
    EXPECT_LE(listed.size(), 30u);
    std::set<const pb::GameObject*> distinct;
    for (size_t i = 0; i < listed.size(); ++i) {
        pb::GameObject* pin = listed[i];
        ASSERT_TRUE(pin) << "entry " << i << " leads nowhere";
        EXPECT_TRUE(pin->getComponent<Pin>()) << pin->name();
        EXPECT_TRUE(pin->compareTag("Pin")) << pin->name();
        EXPECT_EQ(pin->transform()->parent(), pinsObject->transform()) << pin->name();
        // insert reports false in second when the pin is already in the set, which happens on its
        // second entry in the list.
        EXPECT_TRUE(distinct.insert(pin).second) << pin->name() << " is listed twice";
    }
    // A pin left out of the list has no position to save a rope on.
    for (size_t i = 0; i < pinsObject->transform()->childCount(); ++i) {
        pb::GameObject* child = pinsObject->transform()->child(i)->gameObject();
        // Children without a Pin component may stand under Pins and are passed over.
        if (child->getComponent<Pin>()) {
            EXPECT_TRUE(isListed(child)) << child->name();
        }
    }
}

TEST_P(LayoutFile, PinsStandInsideTheBoardApartAndWithNeighbours) {
    for (size_t i = 0; i < listed.size(); ++i) {
        pb::Vec2 p = flat(listed[i]);
        EXPECT_GE(p.x, kMinX) << listed[i]->name();
        EXPECT_LE(p.x, kMaxX) << listed[i]->name();
        EXPECT_GE(p.y, kMinY) << listed[i]->name();
        EXPECT_LE(p.y, kMaxY) << listed[i]->name();
        // The distances in these tests ignore z, so a pin off the plane could look near to others
        // while a rope to it would be longer. Keeping z at 0 makes the flat distance the real one.
        EXPECT_FLOAT_EQ(listed[i]->transform()->position().z, 0.0f) << listed[i]->name();
        // Starts far above any distance on the board, so a pin with nothing to compare against
        // fails the neighbour check instead of passing by default.
        float nearest = 1e9f;
        for (size_t j = 0; j < listed.size(); ++j) {
            if (i == j) continue;
            float d = gap(p, flat(listed[j]));
            nearest = std::min(nearest, d);
            // The inner loop runs over the full list because each pin needs its own nearest
            // distance. Two pins that stand too close are therefore reported twice, once from each
            // side.
            EXPECT_GE(d, kMinPinGap) << listed[i]->name() << " and " << listed[j]->name();
        }
        EXPECT_LE(nearest, kMaxNeighbourGap) << listed[i]->name() << " has no neighbour";
    }
}

TEST_P(LayoutFile, NoTwoPinsMakeARopeLevelEnoughToHoldABall) {
    for (size_t i = 0; i < listed.size(); ++i)
        for (size_t j = i + 1; j < listed.size(); ++j) {
            pb::Vec2 a = flat(listed[i]), b = flat(listed[j]);
            // A pair farther apart than a rope can reach may be level, since no rope can join it.
            // Within reach the height must grow with the width: pins 2 apart across need a height
            // difference of about 0.43 to come to 12 degrees.
            if (gap(a, b) > content::kRopeMaxDistance) continue;
            EXPECT_GE(tilt(a, b), kMinRopeTilt)
                << listed[i]->name() << " and " << listed[j]->name();
        }
}

TEST_P(LayoutFile, StartingRopeStandsOnTwoListedPinsWithinReach) {
    ASSERT_TRUE(ropePins[0] && ropePins[1]);
    EXPECT_NE(ropePins[0], ropePins[1]);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(isListed(ropePins[i])) << ropePins[i]->name();
        EXPECT_TRUE(handles[i]->gameObject()->getComponent<Handle>()->firstSet);
        EXPECT_TRUE(ropePins[i]->getComponent<Pin>()->isFull) << ropePins[i]->name();
        pb::Vec3 h = handles[i]->position();
        // The handle's place is stored separately from the pin it refers to, so the two could
        // disagree in the file. The tolerance allows for rounding in the transforms and nothing
        // more.
        EXPECT_NEAR(gap({h.x, h.y}, flat(ropePins[i])), 0.0f, 1e-4f);
    }
    pb::Vec2 a = flat(ropePins[0]), b = flat(ropePins[1]);
    EXPECT_LE(gap(a, b), content::kRopeMaxDistance);
    // Repeats the rule for listed pairs on purpose: the listing checks above are not fatal, and
    // this one still covers a rope that hangs on a pin outside the list.
    EXPECT_GE(tilt(a, b), kMinRopeTilt);
}

TEST_P(LayoutFile, TutorialMarksAHandleOfTheStartingRopeAndThreeFreePins) {
    pb::GameObject* handle = marks->stage1Handle.get();
    ASSERT_TRUE(handle);
    // Index of the handle that the first stage moves: 0 or 1, or -1 if the mark points at some
    // other object. It must be settled before 1 - moved is used as an index.
    int moved = handle == handles[0]->gameObject()   ? 0
                : handle == handles[1]->gameObject() ? 1
                                                     : -1;
    ASSERT_NE(moved, -1) << "the stage-1 handle is not a handle of the starting rope";
    // Seeded with both pins of the starting rope, so the insert below fails for a stage pin that
    // repeats one of them as well as for one that repeats an earlier stage pin.
    std::set<const pb::GameObject*> distinct(ropePins, ropePins + 2);
    for (const auto& ref : marks->stagePins) {
        pb::GameObject* pin = ref.get();
        ASSERT_TRUE(pin);
        EXPECT_TRUE(isListed(pin)) << pin->name();
        EXPECT_FALSE(pin->getComponent<Pin>()->isFull) << pin->name();
        EXPECT_TRUE(distinct.insert(pin).second) << pin->name() << " is already taken";
    }
    // Stage 1 moves the handle; the rope then spans the new pin and the one it kept.
    pb::Vec2 kept = flat(ropePins[1 - moved]);
    pb::Vec2 a = flat(marks->stagePins[0].get());
    EXPECT_LE(gap(a, kept), content::kRopeMaxDistance);
    EXPECT_GE(tilt(a, kept), kMinRopeTilt);
    // The second and third stage pins are the two ends of one new rope, so they are measured
    // against each other and not against the starting rope.
    pb::Vec2 b = flat(marks->stagePins[1].get()), c = flat(marks->stagePins[2].get());
    EXPECT_LE(gap(b, c), kMaxTutorialRope);
}

TEST_P(LayoutFile, GiftPointsStandInTheOpen) {
    pb::GameObject* gifts = childOf(root, "GiftPoints");
    ASSERT_TRUE(gifts);
    size_t count = gifts->transform()->childCount();
    EXPECT_GE(count, 4u);
    EXPECT_LE(count, 6u);
    for (size_t i = 0; i < count; ++i) {
        pb::GameObject* g = gifts->transform()->child(i)->gameObject();
        // Names follow the order of the children from G0 without gaps; removing or reordering a
        // point means renaming those after it.
        EXPECT_EQ(g->name(), "G" + std::to_string(i));
        pb::Vec2 p = flat(g);
        EXPECT_GE(p.x, kMinX);
        EXPECT_LE(p.x, kMaxX);
        EXPECT_GE(p.y, kMinY);
        EXPECT_LE(p.y, kMaxY);
        for (pb::GameObject* pin : listed)
            EXPECT_GE(gap(p, flat(pin)), kMinGiftGap) << g->name() << " on " << pin->name();
    }
}

TEST_P(LayoutFile, ObstaclesKeepClearOfTheTutorial) {
    pb::GameObject* group = childOf(root, "Obstacles");
    // A board without the group counts as having no obstacles. That passes where the row allows
    // zero and fails where it asks for at least one.
    size_t count = group ? group->transform()->childCount() : 0;
    EXPECT_GE(static_cast<int>(count), GetParam().fewestObstacles);
    EXPECT_LE(static_cast<int>(count), GetParam().mostObstacles);
    for (size_t i = 0; i < count; ++i) {
        pb::GameObject* o = group->transform()->child(i)->gameObject();
        EXPECT_TRUE(o->compareTag("Obstacle")) << o->name();
        EXPECT_TRUE(o->getComponent<pb::Collider>()) << o->name();
        // Measured from centre to centre, so the size of the obstacle is not taken into account; a
        // large one may reach nearer to the pin than kTutorialRoom.
        for (pb::GameObject* pin : tutorialPins())
            EXPECT_GE(gap(flat(o), flat(pin)), kTutorialRoom) << o->name() << " by " << pin->name();
    }
}

TEST_P(LayoutFile, PortalsSendBallsUpOrSideways) {
    pb::GameObject* pair = childOf(root, "PortalPair");
    EXPECT_EQ(static_cast<bool>(pair), GetParam().portals);
    // A board without portals ends here. If the row asked for a pair, the line above has already
    // recorded the failure.
    if (!pair) return;
    PortalPatrent* portals = pair->getComponent<PortalPatrent>();
    ASSERT_TRUE(portals);
    for (const auto& ref : portals->portals) {
        pb::Transform* portal = ref.get();
        ASSERT_TRUE(portal);
        // The portal's forward axis is taken as the way balls leave it. It has to lie in the plane
        // of the board, and its y may be zero for a sideways throw; the small negative tolerance
        // keeps a level portal from failing through rounding.
        pb::Vec3 out = portal->forward();
        EXPECT_NEAR(out.z, 0.0f, 1e-3f) << portal->gameObject()->name() << " leaves the board";
        EXPECT_GE(out.y, -1e-3f) << portal->gameObject()->name() << " throws balls down";
        pb::Vec2 p = flat(portal->gameObject());
        EXPECT_GE(p.y, kMinY);
        for (pb::GameObject* pin : tutorialPins())
            EXPECT_GE(gap(p, flat(pin)), kTutorialRoom) << portal->gameObject()->name();
    }
}

// Runs every LayoutFile test once per row, under names such as
// AllLayouts/LayoutFile.GiftPointsStandInTheOpen/New10.
INSTANTIATE_TEST_SUITE_P(AllLayouts, LayoutFile, ::testing::ValuesIn(kLayouts), caseName);

TEST(Layouts, EachOfAFamilyHasItsOwnBackground) {
    pb::Engine engine;
    content::registerAll(engine);
    // Pairs of family and background index. Because the family is part of the pair, an old and a
    // new board may share an index, while two boards of one family may not.
    std::set<std::pair<int, int>> seen;
    for (const LayoutCase& c : kLayouts) {
        pb::GameObject* root = engine.resources().load(c.path);
        ASSERT_TRUE(root) << c.path;
        pb::GameObject* bg = childOf(root, "Background");
        ASSERT_TRUE(bg && bg->getComponent<CameraBgSetter>()) << c.path;
        int index = bg->getComponent<CameraBgSetter>()->index;
        EXPECT_GE(index, 0) << c.path;
        EXPECT_LE(index, 9) << c.path;
        EXPECT_TRUE(seen.insert({c.useNewLevels, index}).second) << c.path << " repeats " << index;
    }
}

// The play scene straight away, as a returning player sees it.
TEST(Layouts, TheFirstBoardEarnsFromItsStartingRope) {
    pb::log::setLevel(pb::log::Level::Error);
    pb::Engine engine;
    content::registerAll(engine);
    // Set before the scene loads, so that the objects starting up in it already find the tutorial
    // marked as done.
    pb::prefs().setInt(keys::kTutorial, 1);
    engine.loadScene(SceneManagement::kPlayScene);
    engine.runFor(20);
    IncrementalManager* money = pb::engine().findObjectOfType<IncrementalManager>(true);
    ASSERT_TRUE(money);
    EXPECT_GT(money->totalMoney, 0);
    pb::log::setLevel(pb::log::Level::Info);
}

// A board of one layout started from the boot scene, with the ropes the store names.
class LayoutPlay : public ::testing::TestWithParam<LayoutCase> {
protected:
    // index is the slot in the saved keys; handle1 and handle2 are positions in the board's pin
    // list, the numbers Marks holds.
    struct SavedRope {
        int index, handle1, handle2;
    };
    // Plays the case's board for the given simulated time in an engine of its own and returns the
    // money total, or -1 if the scene has no IncrementalManager. Switches, preferences and saved
    // ropes are all written before the boot scene loads, because they decide which board is built
    // and what stands on it.
    int64_t earnedAfter(double seconds, int balls, const std::vector<SavedRope>& ropes) {
        pb::log::setLevel(pb::log::Level::Error);
        pb::Engine engine;
        content::registerAll(engine);
        const LayoutCase& c = GetParam();
        engine.services().localRemote()->set(keys::remote::kUseNewLevels, c.useNewLevels);
        std::string only = std::to_string(c.number);
        // Leaves the game one level to choose from. For number 7 the text is
        // {"uniqueLevels":[7],"recurringLevels":[7]}, so either list leads to the same board.
        engine.services().localRemote()->set(
            keys::remote::kLevelOptions,
            R"({"uniqueLevels":[)" + only + R"(],"recurringLevels":[)" + only + "]}");
        pb::prefs().setInt(keys::kTutorial, 1);
        // The old family is chosen through the saved scene number, the new one through the level
        // options above. Old3 therefore saves 3, while New7 saves 1 and gets its 7 from the
        // options.
        pb::prefs().setInt(keys::kSceneSaved, c.useNewLevels == 0 ? c.number : 1);
        pb::prefs().setInt(keys::ballCount(1), balls);
        // With no ropes given the count is left unset instead of being written as 0, so the run
        // uses the rope that the board file itself brings.
        if (!ropes.empty())
            pb::prefs().setInt(keys::kLoadedRopeCount, static_cast<int>(ropes.size()));
        for (const SavedRope& r : ropes) {
            pb::prefs().setInt(keys::rope(r.index), 1);
            pb::prefs().setInt(keys::ropeHandle1(r.index), r.handle1);
            pb::prefs().setInt(keys::ropeHandle2(r.index), r.handle2);
        }
        engine.loadScene(content::kBootScene);
        engine.frames(2);
        // Guards against earning money on the wrong board. It is not a fatal assertion because
        // those need a function returning void, and the log level still has to be restored below.
        EXPECT_EQ(SceneManagement::builtLayout(), c.path);
        engine.runFor(seconds);
        IncrementalManager* money = pb::engine().findObjectOfType<IncrementalManager>(true);
        pb::log::setLevel(pb::log::Level::Info);
        return money ? money->totalMoney : -1;
    }
    // The pin list positions of the starting rope's pins and the tutorial's, read from the file.
    struct Marks {
        int ropePins[2];
        // Which of the two entries in ropePins belongs to the handle that the first stage moves.
        int moved;
        int stage[3];
    };
    // Loads the file in a separate engine that is gone when the function returns, which is why the
    // result carries list positions and no pointers. The positions hold for a later engine too,
    // since it builds its pin list from the same file.
    Marks marks() {
        pb::Engine engine;
        content::registerAll(engine);
        pb::GameObject* root = engine.resources().load(GetParam().path);
        Marks m{};
        if (!root) {
            // ASSERT macros can't be used in a function that returns a value, so the failure is
            // recorded by hand and the zeroed marks are returned.
            ADD_FAILURE() << GetParam().path;
            return m;
        }
        Pins* pins = childOf(root, "Pins")->getComponent<Pins>();
        Rope* rope = childOf(childOf(root, "StartingRope"), "Rope")->getComponent<Rope>();
        TutorialMarks* t = childOf(root, "TutorialMarks")->getComponent<TutorialMarks>();
        for (int i = 0; i < 2; ++i) {
            pb::GameObject* h = rope->handles[static_cast<size_t>(i)].get()->gameObject();
            m.ropePins[i] = pins->indexOf(h->getComponent<Handle>()->currentPin.get());
            // moved keeps its initial 0 if neither handle matches; the LayoutFile tutorial test is
            // the one that reports such a file.
            if (h == t->stage1Handle.get()) m.moved = i;
        }
        for (int i = 0; i < 3; ++i)
            m.stage[i] = pins->indexOf(t->stagePins[static_cast<size_t>(i)].get());
        return m;
    }
};

TEST_P(LayoutPlay, TheFirstThrowsStrikeTheStartingRope) {
    EXPECT_GT(earnedAfter(4, 1, {}), 0);
}

TEST_P(LayoutPlay, EachTutorialStageLaysARopeThatEarnsMore) {
    Marks m = marks();
    int first[2] = {m.ropePins[0], m.ropePins[1]};
    // Replaces just the end that the tutorial moves. With rope pins 3 and 8, moved 1 and a first
    // stage pin 5, the saved rope becomes 3 and 5.
    first[m.moved] = m.stage[0];
    const SavedRope stage1 = {0, first[0], first[1]};
    // Slot 1, because slot 0 is the starting rope in its new place; the two saved together make
    // the board as it stands after the last rope stage.
    const SavedRope stage3 = {1, m.stage[1], m.stage[2]};
    // The three runs share time and ball count and differ only in their ropes, so a higher total
    // comes from the ropes. The comparisons are strict: a stage that leaves the income unchanged
    // fails.
    int64_t built = earnedAfter(60, 3, {});
    int64_t moved = earnedAfter(60, 3, {stage1});
    int64_t laid = earnedAfter(60, 3, {stage1, stage3});
    EXPECT_GT(moved, built);
    EXPECT_GT(laid, moved);
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, LayoutPlay, ::testing::ValuesIn(kLayouts), caseName);

// --- the board on the screen ---------------------------------------------------------------

// Screen shapes a phone or a window may have: the reference 9:16, a taller 9:21, a wide
// window and one narrower than 9:16 (the interface then has bars at the top and bottom).
struct Shape {
    int width, height;
};
const Shape kShapes[] = {{1080, 1920}, {1080, 2520}, {1600, 1200}, {800, 1920}};

std::string shapeName(Shape s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// What stands on the screen, in screen pixels from the bottom-left corner.
struct OnScreen {
    // A disc on the board: a pin, a handle.
    struct Disc {
        pb::Vec2 centre;
        float radius;
    };
    // Uses the main camera as it stands now, so a point has to be taken again after the camera or
    // the screen size changes.
    static pb::Vec2 point(pb::Vec3 world) {
        pb::Vec3 s = pb::Camera::main()->worldToScreenPoint(world);
        return {s.x, s.y};
    }
    // Finds the radius in pixels by projecting a second point, worldRadius to the right of the
    // centre. If the centre lands at x 540 and the second point at 585, the radius is 45.
    static Disc disc(const pb::GameObject* go, float worldRadius) {
        pb::Vec3 at = go->transform()->position();
        pb::Vec2 c = point(at);
        return {c, std::fabs(point(at + pb::Vec3{worldRadius, 0, 0}).x - c.x)};
    }
    // A pin as it is drawn: a disc of its own scale.
    static Disc pin(const pb::GameObject* go) {
        // The scale is the diameter, hence the half: a scale of 0.8 gives a world radius of 0.4.
        return disc(go, go->transform()->lossyScale().x * 0.5f);
    }
    // Interface rectangles are in canvas units, which need not equal pixels on every screen shape.
    // Both corners are converted so that the result can be compared with projected discs.
    static pb::Rect rect(const pb::RectTransform* rt) {
        pb::Rect r = rt->worldRect();
        return pb::Rect::fromCorners(pb::canvasToScreen(r.min()), pb::canvasToScreen(r.max()));
    }
    // The whole disc has to fit; touching an edge from within still counts as inside.
    static bool inside(const Disc& d, const pb::Rect& r) {
        return d.centre.x - d.radius >= r.xMin() && d.centre.x + d.radius <= r.xMax() &&
               d.centre.y - d.radius >= r.yMin() && d.centre.y + d.radius <= r.yMax();
    }
    // Measures from the centre to the nearest point of the rectangle; dx or dy is 0 where the
    // centre lies within that side's span. For a rectangle from (0, 0) to (100, 50) and a centre
    // at (110, 60), both are 10 and their squares add up to 200: radius 12 gives 144 and misses,
    // radius 15 gives 225 and meets. Mere touching doesn't count.
    static bool meets(const Disc& d, const pb::Rect& r) {
        float dx = std::max({r.xMin() - d.centre.x, 0.0f, d.centre.x - r.xMax()});
        float dy = std::max({r.yMin() - d.centre.y, 0.0f, d.centre.y - r.yMax()});
        return dx * dx + dy * dy < d.radius * d.radius;
    }
};

std::string describe(const OnScreen::Disc& d) {
    return "disc at (" + std::to_string(d.centre.x) + ", " + std::to_string(d.centre.y) + ") r " +
           std::to_string(d.radius);
}
std::string describe(const pb::Rect& r) {
    return "rect (" + std::to_string(r.xMin()) + ", " + std::to_string(r.yMin()) + ")-(" +
           std::to_string(r.xMax()) + ", " + std::to_string(r.yMax()) + ")";
}

struct ScreenCase {
    LayoutCase layout;
    Shape shape;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.layout.path << " on " << shapeName(c.shape);
}

// Joins family, number and shape, as in New5_1600x1200, since the layout name alone would repeat
// for every shape.
std::string screenCaseName(const ::testing::TestParamInfo<ScreenCase>& info) {
    const LayoutCase& l = info.param.layout;
    return std::string(l.useNewLevels == 0 ? "Old" : "New") + std::to_string(l.number) + "_" +
           shapeName(info.param.shape);
}

// Every layout on every shape: 13 rows times 4 shapes make 52 cases, and each test of
// LayoutOnScreen boots the game for each of them.
std::vector<ScreenCase> screenCases() {
    std::vector<ScreenCase> cases;
    for (const Shape& shape : kShapes)
        for (const LayoutCase& layout : kLayouts) cases.push_back({layout, shape});
    return cases;
}

// A first-time player's play scene on a layout, on a screen of the case's shape.
class LayoutOnScreen : public ::testing::TestWithParam<ScreenCase> {
protected:
    // Unlike LayoutPlay this leaves the tutorial preference unset, so the game opens in the first
    // tutorial stage, which the last test of the fixture needs. The screen size goes into the
    // config before the engine is made, so the first framing already uses the case's shape.
    void SetUp() override {
        pb::log::setLevel(pb::log::Level::Error);
        const ScreenCase& c = GetParam();
        pb::EngineConfig config;
        config.screenWidth = c.shape.width;
        config.screenHeight = c.shape.height;
        engine = std::make_unique<pb::Engine>(config);
        content::registerAll(*engine);
        engine->services().localRemote()->set(keys::remote::kUseNewLevels, c.layout.useNewLevels);
        std::string only = std::to_string(c.layout.number);
        engine->services().localRemote()->set(
            keys::remote::kLevelOptions,
            R"({"uniqueLevels":[)" + only + R"(],"recurringLevels":[)" + only + "]}");
        pb::prefs().setInt(keys::kSceneSaved, c.layout.useNewLevels == 0 ? c.layout.number : 1);
        engine->loadScene(content::kBootScene);
        engine->frames(3);
        // Fatal, because measurements of another board would say nothing about this case.
        ASSERT_EQ(SceneManagement::builtLayout(), c.layout.path);
        ASSERT_TRUE(ReferansHolder::instance.get() && ReferansHolder::instance.get()->pins.get());
        // Taken from the running scene and not from the file, so the measured pins are the ones
        // the camera frames.
        for (const auto& ref : ReferansHolder::instance.get()->pins.get()->pins)
            pins.push_back(ref.get());
    }
    void TearDown() override {
        // The engine is destroyed while the log is still limited to errors, so its shutdown stays
        // quiet. The pins vector holds pointers into it and must not be used afterwards.
        engine.reset();
        pb::log::setLevel(pb::log::Level::Info);
    }
    // A missing element is recorded as a failure and null is returned, so board() skips it and
    // goes on with the others.
    const pb::RectTransform* ui(const char* path) const {
        pb::GameObject* go = engine->find(std::string("Canvas/") + path);
        EXPECT_TRUE(go) << path;
        return go ? go->getComponent<pb::RectTransform>() : nullptr;
    }
    // The screen between the top bar and the shop buttons, across the whole width.
    pb::Rect board() const {
        // The top starts at the screen's upper edge and sinks to the lowest lower edge among the
        // top elements; the bottom rises to the highest upper edge among the shop buttons. On a
        // screen 1920 high with these at 1700 and 300, the area starts at y 300 and is 1400 high.
        float top = static_cast<float>(engine->screenHeight()), bottom = 0;
        for (const char* name :
             {"LevelText", "StageBarBack", "MoneyPanel", "BoostTimer", "ResetRopesButton"})
            if (const pb::RectTransform* rt = ui(name))
                top = std::min(top, OnScreen::rect(rt).yMin());
        for (const char* name : {"NewBallButton", "MergeBallButton", "NewRopeButton"})
            if (const pb::RectTransform* rt = ui(name))
                bottom = std::max(bottom, OnScreen::rect(rt).yMax());
        return {0, bottom, static_cast<float>(engine->screenWidth()), top - bottom};
    }
    std::vector<pb::Rect> sideSlots() const {
        std::vector<pb::Rect> slots;
        for (const auto& ref : PopUpManager::instance.get()->sideLocs)
            slots.push_back(
                OnScreen::rect(ref.get()->gameObject()->getComponent<pb::RectTransform>()));
        return slots;
    }

    std::unique_ptr<pb::Engine> engine;
    std::vector<pb::GameObject*> pins;
};

TEST_P(LayoutOnScreen, EveryPinAndTheBasketShowBetweenTheTopBarAndTheShop) {
    const pb::Rect area = board();
    // The same least count as for the files. It keeps the loop from passing over an empty list.
    ASSERT_GE(pins.size(), 14u);
    for (const pb::GameObject* pin : pins)
        EXPECT_TRUE(OnScreen::inside(OnScreen::pin(pin), area))
            << pin->name() << ": " << describe(OnScreen::pin(pin)) << " outside " << describe(area);
    pb::GameObject* look = engine->find("Basket/Look");
    ASSERT_TRUE(look);
    // The scale is taken as the full size of the basket's picture, so half of it either way from
    // the centre gives two opposite corners to project.
    pb::Vec3 at = look->transform()->position(), size = look->transform()->lossyScale();
    pb::Rect basket =
        pb::Rect::fromCorners(OnScreen::point(at - size * 0.5f), OnScreen::point(at + size * 0.5f));
    EXPECT_GE(basket.yMin(), area.yMin())
        << "the basket " << describe(basket) << " is behind the shop";
    EXPECT_GE(basket.xMin(), area.xMin()) << describe(basket);
    EXPECT_LE(basket.xMax(), area.xMax()) << describe(basket);
    EXPECT_LE(basket.yMax(), area.yMax()) << describe(basket);
}

TEST_P(LayoutOnScreen, TheSideSlotsStandClearOfEveryPin) {
    const std::vector<pb::Rect> slots = sideSlots();
    // Without any slot the loops below would pass without having compared anything.
    ASSERT_FALSE(slots.empty());
    for (size_t i = 0; i < slots.size(); ++i)
        for (const pb::GameObject* pin : pins)
            EXPECT_FALSE(OnScreen::meets(OnScreen::pin(pin), slots[i]))
                << "slot " << i + 1 << " " << describe(slots[i]) << " covers " << pin->name() << " "
                << describe(OnScreen::pin(pin));
}

TEST_P(LayoutOnScreen, TheTutorialMarksItsTargetsWhereTheyShow) {
    TutorialManager* t = ReferansHolder::instance.get()->tutorialManager.get();
    ASSERT_TRUE(t && GameManager::instance.get()->isTutorial);
    ASSERT_EQ(t->stage, 1);
    pb::GameObject* handle = t->targetHandle.get();
    pb::GameObject* pin = t->targetPin.get();
    ASSERT_TRUE(handle && pin);
    // The rectangle of the cutout mask, converted to pixels like the discs it is compared with.
    const pb::Rect hole = OnScreen::rect(ReferansHolder::instance.get()
                                             ->cutoutMaskMovement.get()
                                             ->gameObject()
                                             ->getComponent<pb::RectTransform>());
    // The hole of the rope stages shows the handle and all three pins the stages ask for.
    const TutorialMarks* marks = engine->findObjectOfType<TutorialMarks>(true);
    ASSERT_TRUE(marks);
    EXPECT_TRUE(OnScreen::inside(OnScreen::disc(handle, 0.5f), hole)) << describe(hole);
    for (const auto& ref : marks->stagePins)
        EXPECT_TRUE(OnScreen::inside(OnScreen::pin(ref.get()), hole))
            << ref.get()->name() << " " << describe(OnScreen::pin(ref.get())) << " outside "
            << describe(hole);
    // The sign sits on the pin; the hand moves over the way from the handle to the pin.
    const pb::Vec2 sign = OnScreen::point(t->targetSign.get()->position());
    const pb::Vec2 target = OnScreen::point(pin->transform()->position());
    EXPECT_NEAR(sign.x, target.x, 1.0f);
    EXPECT_NEAR(sign.y, target.y, 1.0f);
    pb::Transform* hand = t->handAnim.get()->transform();
    const pb::Vec2 from = OnScreen::point(handle->transform()->position());
    // Allowance in pixels around the hand's path, taken from the hand's full height in the world,
    // because its position need not be the tip that points.
    const float reach = OnScreen::disc(hand->gameObject(), hand->lossyScale().y).radius;
    // Samples the moving hand every 8 frames, 96 frames in all, so one lucky position can't pass
    // for the whole movement.
    for (int i = 0; i < 12; ++i) {
        engine->frames(8);
        const pb::Vec2 h = OnScreen::point(hand->position());
        // The hand must stay in the box spanned by the handle and the target pin, widened by
        // reach. With the handle at x 300, the pin at 500 and a reach of 60, x may run from 240 to
        // 560.
        EXPECT_GE(h.x, std::min(from.x, target.x) - reach) << "frame " << i;
        EXPECT_LE(h.x, std::max(from.x, target.x) + reach) << "frame " << i;
        EXPECT_GE(h.y, std::min(from.y, target.y) - reach) << "frame " << i;
        EXPECT_LE(h.y, std::max(from.y, target.y) + reach) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(AllLayoutsAndShapes, LayoutOnScreen, ::testing::ValuesIn(screenCases()),
                         screenCaseName);

// A window that changes shape while the level runs shows the whole board again.
TEST(LayoutsOnScreen, TheBoardIsFramedAgainWhenTheScreenChangesShape) {
    pb::log::setLevel(pb::log::Level::Error);
    pb::Engine engine;
    content::registerAll(engine);
    pb::prefs().setInt(keys::kTutorial, 1);
    engine.loadScene(content::kBootScene);
    engine.frames(3);
    pb::GameObject* look = engine.find("Basket/Look");
    ASSERT_TRUE(look);
    // The shapes follow one another in the same running engine, so each framing starts from the
    // previous one: wide, then narrow, then tall.
    for (const Shape& shape : {Shape{1600, 1200}, Shape{800, 1920}, Shape{1080, 2520}}) {
        engine.setScreenSize(shape.width, shape.height);
        // A single frame is all the game gets to frame the board anew before the positions are
        // measured.
        engine.frame(1.0 / 60);
        pb::Rect shop = OnScreen::rect(
            engine.find("Canvas/MergeBallButton")->getComponent<pb::RectTransform>());
        pb::Vec2 basket = OnScreen::point(look->transform()->position());
        EXPECT_GT(basket.y, shop.yMax()) << shapeName(shape);
        for (const auto& ref : ReferansHolder::instance.get()->pins.get()->pins) {
            pb::Vec2 p = OnScreen::point(ref.get()->transform()->position());
            EXPECT_GT(p.x, 0) << shapeName(shape) << " " << ref.get()->name();
            EXPECT_LT(p.x, static_cast<float>(shape.width)) << shapeName(shape);
            EXPECT_GT(p.y, shop.yMax()) << shapeName(shape);
        }
    }
    pb::log::setLevel(pb::log::Level::Info);
}

}  // namespace

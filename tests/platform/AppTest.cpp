// The pinbounce executable: its command line and script format in-process, and the built
// program (PINBOUNCE_EXE) run as a child process. The game's side (summary fields, rope
// handles, the prefs command on real data) is in tests/game/AppGameTest.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/MeasureLine.h"
#include "../support/RunPinbounce.h"
#include "../support/TempDir.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/input/Input.h"
#include "pb/render/Camera.h"
#include "pb/services/EventLog.h"
#include "pb/services/Services.h"
#include "pb/ui/Button.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/Image.h"
#include "pb/ui/RectTransform.h"

#include "app/HeadlessDriver.h"
#include "app/Options.h"
#include "app/Script.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pbtest::lastLineJson;
using pbtest::linesOf;
using pbtest::Outcome;
using pbtest::runPinbounce;

using pbtest::TempDir;

// --- in-process: options ---------------------------------------------------------------

TEST(Options, ReadsEveryOption) {
    // The files and the folder are made for real because the parser refuses a remote config,
    // script or resource path that does not exist.
    TempDir dir;
    const std::string remote = dir.file("remote.json", "{}");
    const std::string script = dir.file("script.jsonl", "");
    // Mixes the two ways of writing a value, "--seed=42" and "--seconds 2.5", and gives --seconds
    // twice, so the later 3 has to replace the 2.5.
    auto parsed = app::parseOptions(
        {"--headless",      "--seconds", "2.5",         "--seed=42",   "--data-dir", dir / "data",
         "--remote-config", remote,      "--ads",       "skip,finish", "--fixed-dt", "0.02",
         "--script",        script,      "--resources", dir.str(),     "--seconds",  "3",
         "--renderer",      "cpu"});
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const app::Options& o = parsed.options;
    EXPECT_EQ(o.command, app::Command::Headless);
    EXPECT_EQ(o.seconds, 3) << "the last of a repeated option counts";
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.dataDir, dir / "data");
    EXPECT_EQ(o.remoteConfigPath, remote);
    EXPECT_EQ(o.adModes, "skip,finish");
    EXPECT_DOUBLE_EQ(o.fixedDt, 0.02);
    EXPECT_EQ(o.scriptPath, script);
    EXPECT_EQ(o.resourceDir, dir.str());
    EXPECT_FALSE(o.glRenderer);
}

// With no arguments the parse succeeds and every option checked here has a usable value, so
// callers need not ask which ones were given.
TEST(Options, DefaultsAndCommands) {
    auto plain = app::parseOptions({});
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain.options.command, app::Command::Play);
    EXPECT_EQ(plain.options.seconds, 60);
    EXPECT_DOUBLE_EQ(plain.options.fixedDt, 1.0 / 60.0);
    EXPECT_EQ(plain.options.dataDir, pb::defaultDataDir());
    EXPECT_TRUE(plain.options.glRenderer) << "the window draws with gl unless told";

    // The folder /x need not exist: a data folder is not checked while parsing, unlike the paths
    // that are only read.
    EXPECT_EQ(app::parseOptions({"events", "--data-dir", "/x"}).options.command,
              app::Command::Events);
    // Help wins over a command named before it.
    EXPECT_EQ(app::parseOptions({"--headless", "--help"}).options.command, app::Command::Help);
}

TEST(Options, RejectsBadCommandLinesWithOneLine) {
    TempDir dir;
    // Besides unknown names and absent values, the list holds near misses: numbers with text
    // behind them ("2x", "12x"), an empty entry between two commas, a language in the wrong case,
    // options that do not belong to the command, and 2147483648, one more than a 32-bit int can
    // hold.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"stray"},
        {"--headless", "--seconds"},
        {"--seconds", "abc"},
        {"--seconds", "-1"},
        {"--seconds", "nan"},
        {"--seconds", "2x"},
        {"--seed", "-3"},
        {"--fixed-dt", "0"},
        {"--fixed-dt", "1.5"},
        {"--ads", "bogus"},
        {"--ads", "skip,,finish"},
        {"--renderer", "vulkan"},
        {"--renderer", ""},
        {"--lang", "fr"},
        {"--lang", ""},
        {"--lang", "ZH"},
        {"--remote-config", dir / "none.json"},
        {"--script", dir / "none.json"},
        {"--resources", dir / "none"},
        {"--screen", "1080"},
        {"--screen", "0x1920"},
        {"--screen", "1080x1920x2"},
        {"--screen", "x1920"},
        {"--screen", "1080x99999"},
        {"--headless=yes"},
        {"events", "--seconds", "3"},
        {"prefs", "--seconds", "3"},
        {"prefs", "bogus"},
        {"prefs", "set", "Key", "int"},
        {"prefs", "set", "Key", "float", "1"},
        {"prefs", "set", "Key", "int", "12x"},
        {"prefs", "set", "Key", "int", "1.5"},
        {"prefs", "set", "Key", "int", "2147483648"},
        {"prefs", "set", "Key", "int", ""},
        {"prefs", "set", "", "string", "x"},
        {"prefs", "delete"},
        {"prefs", "clear", "now"},
    };
    for (const auto& args : cases) {
        auto parsed = app::parseOptions(args);
        EXPECT_FALSE(parsed.ok()) << args[0] << (args.size() > 1 ? " " + args[1] : "");
        // The program prints the error as its single line on the error stream, so the text must
        // not contain a line break itself.
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    }
}

TEST(Options, ReadsTheScreenSize) {
    auto parsed = app::parseOptions({"--headless", "--screen", "1080x2520"});
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.options.screenWidth, 1080);
    EXPECT_EQ(parsed.options.screenHeight, 2520);
    // Zero stands for a size that was not given.
    EXPECT_EQ(app::parseOptions({"--headless"}).options.screenWidth, 0) << "the default";
}

TEST(Options, ReadsPrefsActions) {
    using app::PrefsAction;
    // The value is kept as the text from the command line for both types; intValue is filled for
    // an int only and stays 0 otherwise.
    struct Case {
        std::vector<std::string> args;
        PrefsAction action;
        std::string key;
        bool isInt;
        std::string value;
        int32_t intValue;
    };
    // The lowest 32-bit int must pass, as the counterpart of the too large one refused above. In
    // the case with two --data-dir words the first is the string to store and the second is the
    // option.
    const Case cases[] = {
        {{"prefs"}, PrefsAction::Print, "", false, "", 0},
        {{"prefs", "--data-dir", "/d"}, PrefsAction::Print, "", false, "", 0},
        {{"prefs", "set", "Money", "int", "-2147483648"},
         PrefsAction::Set,
         "Money",
         true,
         "-2147483648",
         INT32_MIN},
        // The words of an action are taken as they stand, options after them.
        {{"prefs", "set", "Name", "string", "--data-dir", "--data-dir", "/d"},
         PrefsAction::Set,
         "Name",
         false,
         "--data-dir",
         0},
        {{"prefs", "--data-dir=/d", "delete", "SceneSaved"},
         PrefsAction::Delete,
         "SceneSaved",
         false,
         "",
         0},
        {{"prefs", "clear"}, PrefsAction::Clear, "", false, "", 0},
    };
    for (const Case& c : cases) {
        // Names a failing case by its last word.
        SCOPED_TRACE(c.args.back());
        auto parsed = app::parseOptions(c.args);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const app::Options& o = parsed.options;
        EXPECT_EQ(o.command, app::Command::Prefs);
        EXPECT_EQ(o.prefsAction, c.action);
        EXPECT_EQ(o.prefsKey, c.key);
        EXPECT_EQ(o.prefsIsInt, c.isInt);
        EXPECT_EQ(o.prefsValue, c.value);
        EXPECT_EQ(o.prefsInt, c.intValue);
    }
    EXPECT_EQ(app::parseOptions({"prefs", "--data-dir", "/d"}).options.dataDir, "/d");
}

TEST(Options, HelpListsEveryOptionOnItsOwnLine) {
    const auto lines = linesOf(app::helpText());
    for (const char* name :
         {"--headless", "--seconds", "--seed", "--data-dir", "--remote-config", "--ads",
          "--fixed-dt", "--script", "--resources", "--screen", "--renderer", "--lang", "--help"}) {
        int found = 0;
        // Asks for a space or the end of the line behind the name, so an option whose name merely
        // begins with another's is not counted for it, nor is a mention inside a description.
        for (const auto& line : lines)
            if (line.starts_with(std::string("  ") + name + " ") ||
                line == std::string("  ") + name)
                ++found;
        EXPECT_EQ(found, 1) << name;
    }
}

// --- in-process: scripts ----------------------------------------------------------------

TEST(Script, RefusesAnUnreadableLineNamingIt) {
    // Each case stands on line 3, after a good line and a blank one.
    const char* cases[] = {
        R"({"t": 0, "action": "key", "key": "C")",
        R"([{"t": 0, "action": "key", "key": "C"}])",
        R"({"t": 0, "action": "jump"})",
        R"({"t": 0, "action": 3})",
        R"({"t": 0})",
        R"({"action": "key", "key": "C"})",
        R"({"t": -1, "action": "key", "key": "C"})",
        R"({"t": "soon", "action": "key", "key": "C"})",
        R"({"t": 0, "action": "key", "key": "Escape"})",
        R"({"t": 0, "action": "key"})",
        R"({"t": 0, "action": "press", "x": 1})",
        R"({"t": 0, "action": "move", "x": 1, "y": "2"})",
        R"({"t": 0, "action": "release", "x": 1, "y": 2, "space": "world"})",
        R"({"t": 0, "action": "press", "x": 1, "y": 2, "finger": 1})",
        R"({"t": 0, "action": "drag-handle", "rope": 1, "handle": 2})",
        R"({"t": 0, "action": "drag-handle", "rope": 1.5, "handle": 2, "pin": 7})",
        R"({"t": 0, "action": "drag-handle", "rope": 1, "handle": 2, "pin": 99999999999})",
        R"({"t": 0, "action": "click"})",
        R"({"t": 0, "action": "click", "button": 4})",
    };
    for (const char* line : cases) {
        std::string error;
        // The good line is 1 and the one holding two spaces is 2, so blank lines have to be
        // counted or the error would name the wrong line.
        const std::string text =
            std::string(R"({"t": 0, "action": "key", "key": "C"})") + "\n  \n" + line + "\n";
        EXPECT_FALSE(app::Script::parse(text, error)) << line;
        EXPECT_TRUE(error.starts_with("line 3: ")) << line << " -> " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    TempDir dir;
    std::string error;
    EXPECT_FALSE(app::Script::load(dir.file("broken.jsonl", "\n{\"t\": 0,\n"), error));
    EXPECT_NE(error.find("broken.jsonl line 2"), std::string::npos) << error;

    // Lines of nothing but spaces and a carriage return count as blank. A script without steps is
    // valid and finished from the start.
    auto empty = app::Script::parse("\n \r\n", error);
    ASSERT_TRUE(empty) << error;
    EXPECT_TRUE(empty->finished());
}

// What the game sees of the input, frame by frame.
class InputRecorder : public pb::Behaviour<InputRecorder> {
public:
    // One entry for each thing noticed in a frame, with the game time of that frame. Keys leave
    // the position at its default.
    struct Seen {
        double t;
        std::string what;
        pb::Vec2 position;
    };
    std::vector<Seen> seen;
    // Reads the input as a game component would, from its own Update. Pointer entries come before
    // keys, and keys follow the order of the list below rather than the order in which they were
    // pressed.
    void Update() override {
        pb::Input& in = pb::engine().input();
        const double t = pb::engine().time().time();
        if (in.getMouseButtonDown(0)) seen.push_back({t, "down", in.mousePosition()});
        // The frames of the press and of the release have entries of their own, so "held" covers
        // just the frames between them.
        if (in.getMouseButton(0) && !in.getMouseButtonDown(0) && !in.getMouseButtonUp(0))
            seen.push_back({t, "held", in.mousePosition()});
        if (in.getMouseButtonUp(0)) seen.push_back({t, "up", in.mousePosition()});
        const std::pair<pb::Key, const char*> keys[] = {{pb::Key::C, "C"},
                                                        {pb::Key::A, "A"},
                                                        {pb::Key::S, "S"},
                                                        {pb::Key::G, "G"},
                                                        {pb::Key::Space, "Space"}};
        for (auto [key, name] : keys)
            if (in.getKeyDown(key)) seen.push_back({t, name, {}});
    }
};

struct Expected {
    double t;
    std::string what;
    pb::Vec2 position;  // pointer events only
};

// The size check must come first, since the loop indexes both lists by the expected one. A failed
// ASSERT leaves this helper only, and the calling test carries on.
void expectSeen(const std::vector<InputRecorder::Seen>& seen,
                const std::vector<Expected>& expected) {
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(seen[i].t, expected[i].t, 1e-6);
        EXPECT_EQ(seen[i].what, expected[i].what);
        // Positions go through the camera in single precision, so they are compared to a hundredth
        // of a pixel; for keys there is nothing to compare.
        if (seen[i].what == "down" || seen[i].what == "held" || seen[i].what == "up") {
            EXPECT_NEAR(seen[i].position.x, expected[i].position.x, 1e-2);
            EXPECT_NEAR(seen[i].position.y, expected[i].position.y, 1e-2);
        }
    }
}

// The engine of a script test: a main camera looking at the board from z = -20, an input
// recorder, and the warnings of the run.
struct ScriptRig {
    pb::Engine engine;
    pb::Camera* camera = nullptr;
    InputRecorder* recorder = nullptr;
    std::vector<std::string> warnings;

    // The tag makes this the main camera that board points are projected with. The log sink holds
    // a pointer to the rig, so the rig must stay where it was built for as long as the sink is
    // set.
    ScriptRig() {
        pb::GameObject* cam = engine.createObject("Main Camera");
        cam->setTag("MainCamera");
        cam->transform()->setPosition({0, 0, -20});
        camera = cam->addComponent<pb::Camera>();
        recorder = engine.createObject("recorder")->addComponent<InputRecorder>();
        pb::log::setSink([this](pb::log::Level level, std::string_view line) {
            if (level >= pb::log::Level::Warn) warnings.emplace_back(line);
        });
    }
    // Runs before the members are destroyed, so whatever the engine logs while it shuts down no
    // longer reaches the warnings list.
    ~ScriptRig() { pb::log::setSink({}); }
    // Gives the expected position of a board point by the test's own call to the camera, leaving
    // out the depth.
    pb::Vec2 screenOf(pb::Vec3 board) const {
        const pb::Vec3 s = camera->worldToScreenPoint(board);
        return {s.x, s.y};
    }
    // A fixed step of 0.1 s makes the expected times easy to read: a step with t 0.3 shows in the
    // third frame. The result is the number of frames run, 10 for one second.
    int64_t run(app::Script& script, double seconds) {
        app::HeadlessDriver driver(engine, seconds, 0.1, &script);
        return driver.run();
    }
};

// Reports the parse error but returns the empty optional, so a caller has to check it before using
// the script.
std::optional<app::Script> parseOrFail(const std::string& text) {
    std::string error;
    auto script = app::Script::parse(text, error);
    EXPECT_TRUE(script) << error;
    return script;
}

TEST(Script, AppliesStepsInFileOrderAtOrAfterTheirTime) {
    ScriptRig rig;
    auto script =
        parseOrFail(R"({"t": 0.1, "action": "press", "x": 100, "y": 200, "space": "screen"}

{"t": 0.2, "action": "move", "x": 0, "y": 0}
{"t": 0.3, "action": "release", "x": 2, "y": 3, "space": "board"}
{"t": 0.5, "action": "key", "key": "Space"}
{"t": 0.4, "action": "key", "key": "G"}
{"t": 0.6, "action": "key", "key": "C"}
)");
    ASSERT_TRUE(script);
    // Ten frames of 0.1 s make the one second asked for.
    EXPECT_EQ(rig.run(*script, 1.0), 10);
    EXPECT_TRUE(script->finished());
    // Board points go through the main camera: the board's origin is the screen's centre.
    const pb::Vec2 corner = rig.screenOf({2, 3, 0});
    // The point lies right of and above the board's origin, and both coordinates grow, so y counts
    // upwards on the screen.
    EXPECT_GT(corner.x, 540);
    EXPECT_GT(corner.y, 960);
    // The move without a "space" is taken as a board point, so {0, 0} turns into {540, 960}. The
    // key G has t 0.4 but stands behind Space with 0.5, so both arrive at 0.5.
    expectSeen(rig.recorder->seen, {
                                       {0.1, "down", {100, 200}},
                                       {0.2, "held", {540, 960}},
                                       {0.3, "up", corner},
                                       // G comes after Space in the file: it waits for it (the
                                       // recorder lists keys in its own order).
                                       {0.5, "G", {}},
                                       {0.5, "Space", {}},
                                       {0.6, "C", {}},
                                   });
    EXPECT_TRUE(rig.warnings.empty());
}

TEST(Script, DragsAHandleOntoAPinOverSixMovesAndHoldsBackTheSteps) {
    ScriptRig rig;
    const pb::Vec3 handle{-1, 2, 0}, pin{3, -1, 0};
    std::vector<std::string> asked;
    auto script =
        parseOrFail(R"({"t": 0.1, "action": "drag-handle", "rope": 1, "handle": 2, "pin": 7}
{"t": 0.1, "action": "key", "key": "Space"}
{"t": 0.1, "action": "drag-handle", "rope": 9, "handle": 1, "pin": 0}
{"t": 1.0, "action": "key", "key": "C"}
)");
    ASSERT_TRUE(script);
    // Stands in for the game's ropes: the script passes on the three numbers from its line and
    // gets back two board points, or nothing and a reason. Only rope 1 exists here.
    script->setHandleFinder([&](int rope, int h, int p,
                                std::string& why) -> std::optional<app::Script::HandleDrag> {
        asked.push_back(std::to_string(rope) + "/" + std::to_string(h) + "/" + std::to_string(p));
        if (rope != 1) {
            why = "no active rope with index " + std::to_string(rope);
            return std::nullopt;
        }
        app::Script::HandleDrag drag;
        drag.handle = handle;
        drag.pin = pin;
        return drag;
    });
    rig.run(*script, 1.2);
    EXPECT_TRUE(script->finished());
    // Each drag asks once, when its turn comes, and in the order of the file.
    EXPECT_EQ(asked, (std::vector<std::string>{"1/2/7", "9/1/0"}));

    const pb::Vec2 from = rig.screenOf(handle), to = rig.screenOf(pin);
    std::vector<Expected> expected = {{0.1, "down", from}};
    // The pointer goes in a straight line on the screen, a sixth of the way each frame. With the
    // press at 0.1 the moves fall at 0.2 to 0.7, the third of them halfway, and the last already
    // on the pin before the release at 0.8.
    for (int i = 1; i <= 6; ++i)
        expected.push_back({0.1 + 0.1 * i, "held", from + (to - from) * (i / 6.0f)});
    expected.push_back({0.8, "up", to});
    // The steps after the drag start in the frame after its release.
    expected.push_back({0.9, "Space", {}});
    // The refused drag of rope 9 costs no frames, so C still comes at its own time, 1.0.
    expected.push_back({1.0, "C", {}});
    expectSeen(rig.recorder->seen, expected);

    ASSERT_EQ(rig.warnings.size(), 1u);
    // The warning carries the line number in the script and the reason that the finder gave.
    EXPECT_NE(rig.warnings[0].find("line 3"), std::string::npos) << rig.warnings[0];
    EXPECT_NE(rig.warnings[0].find("index 9"), std::string::npos) << rig.warnings[0];
}

class ClickCounter : public pb::Behaviour<ClickCounter> {
public:
    int clicks = 0;
    void count() { ++clicks; }
};

TEST(Script, ClicksTheFirstActiveInteractableButtonOfThatName) {
    ScriptRig rig;
    pb::Engine& e = rig.engine;
    pb::GameObject* canvas = e.createObject("Canvas");
    canvas->addComponent<pb::Canvas>();
    canvas->addComponent<pb::RectTransform>();
    struct Made {
        pb::GameObject* go;
        ClickCounter* counter;
    };
    // Builds a clickable button with a counter of its own, so the test can tell which of several
    // buttons with the same name was hit.
    auto button = [&](const char* name, pb::Vec2 centre) {
        pb::GameObject* go = e.createObject(name, canvas->transform());
        auto* rt = go->addComponent<pb::RectTransform>();
        // Both anchors sit in the parent's lower left corner, so the centre passed in is also the
        // screen point at which the press is expected.
        rt->setAnchors({0, 0}, {0, 0});
        rt->setSizeDelta({200, 100});
        rt->setAnchoredPosition(centre);
        go->addComponent<pb::Image>();
        auto* b = go->addComponent<pb::Button>();
        auto* counter = go->addComponent<ClickCounter>();
        b->onClick.addListener(counter, &ClickCounter::count);
        return Made{go, counter};
    };
    // Created before the target and under the same name, so a search that stopped at the first
    // match would find this one, and without it the locked one, and click neither properly.
    Made hidden = button("NewBallButton", {200, 300});
    hidden.go->setActive(false);
    Made locked = button("NewBallButton", {200, 600});
    locked.go->getComponent<pb::Button>()->setInteractable(false);
    Made other = button("MergeButton", {540, 900});
    Made target = button("NewBallButton", {800, 1500});

    auto script = parseOrFail(R"({"t": 0.1, "action": "click", "button": "NewBallButton"}
{"t": 0.1, "action": "click", "button": "NoSuchButton"}
{"t": 0.1, "action": "key", "key": "Space"}
)");
    ASSERT_TRUE(script);
    // The click takes the frames at 0.1 and 0.2. The unknown button is passed over with a warning
    // and holds nothing up, so Space, due at 0.1, arrives at 0.3.
    rig.run(*script, 0.5);
    EXPECT_EQ(target.counter->clicks, 1);
    EXPECT_EQ(hidden.counter->clicks + locked.counter->clicks + other.counter->clicks, 0);
    // A press in one frame and the release in the next, at the button's centre.
    expectSeen(rig.recorder->seen, {
                                       {0.1, "down", {800, 1500}},
                                       {0.2, "up", {800, 1500}},
                                       {0.3, "Space", {}},
                                   });
    ASSERT_EQ(rig.warnings.size(), 1u);
    EXPECT_NE(rig.warnings[0].find("line 2"), std::string::npos) << rig.warnings[0];
    EXPECT_NE(rig.warnings[0].find("NoSuchButton"), std::string::npos) << rig.warnings[0];
}

// The engine has no camera and the script no handle finder, so the first two steps cannot be
// carried out. The screen points after them need neither and must still arrive on time.
TEST(Script, BoardPointsWithoutACameraAndDragsWithoutRopesAreSkippedWithOneLine) {
    pb::Engine engine;
    auto* recorder = engine.createObject("recorder")->addComponent<InputRecorder>();
    std::vector<std::string> warnings;
    pb::log::setSink([&](pb::log::Level level, std::string_view line) {
        if (level >= pb::log::Level::Warn) warnings.emplace_back(line);
    });
    auto script = parseOrFail(R"({"t": 0.1, "action": "press", "x": 0, "y": 0}
{"t": 0.1, "action": "drag-handle", "rope": 1, "handle": 1, "pin": 0}
{"t": 0.2, "action": "press", "x": 5, "y": 6, "space": "screen"}
{"t": 0.3, "action": "release", "x": 5, "y": 6, "space": "screen"}
)");
    ASSERT_TRUE(script);
    app::HeadlessDriver driver(engine, 0.5, 0.1, &*script);
    driver.run();
    // The sink refers to the local warnings list, which is destroyed before the engine, so it is
    // taken off as soon as the run is over.
    pb::log::setSink({});
    expectSeen(recorder->seen, {{0.2, "down", {5, 6}}, {0.3, "up", {5, 6}}});
    // One warning for each step skipped, none for the steps that worked.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("line 1"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("line 2"), std::string::npos) << warnings[1];
}

// The driver runs until game time reaches the end, which never happens in a paused engine. The
// frame limit stops it instead, at 1040 frames where a running game would need 10.
TEST(HeadlessDriver, StopsAtTheFrameLimitWhenGameTimeStandsStill) {
    pb::Engine engine;
    engine.setPaused(true);
    app::HeadlessDriver driver(engine, 1.0, 0.1, nullptr);
    EXPECT_EQ(driver.run(), app::HeadlessDriver::frameLimit(1.0, 0.1));
    EXPECT_EQ(app::HeadlessDriver::frameLimit(1.0, 0.1), 1040);
    EXPECT_EQ(engine.time().time(), 0);
}

// --- the executable -------------------------------------------------------------------------

TEST(Pinbounce, HeadlessRunPrintsItsSummaryLast) {
    TempDir dir;
    const std::string script = dir.file(
        "script.jsonl", R"({"t": 0.2, "action": "press", "x": 540, "y": 300, "space": "screen"}
{"t": 0.5, "action": "move", "x": 1, "y": 2}
{"t": 0.7, "action": "release", "x": 1, "y": 2}
{"t": 1.0, "action": "key", "key": "Space"}
{"t": 1.1, "action": "key", "key": "C"}
)");
    // The frame count is a lower bound, as an advertisement can stop game time while frames go on.
    struct Case {
        std::vector<std::string> args;
        uint64_t seed;
        int64_t minFrames;  // more when game time stands still (an advertisement)
    };
    // The bounds are the two seconds divided by the step: 120 frames at the default 1/60 s, 20 at
    // 0.1 s, and 6 at the 1/3 s to which a step of 0.5 is cut.
    const Case cases[] = {
        {{"--headless", "--seconds", "2"}, 1, 120},
        // A step beyond the longest frame counts as the longest frame (1/3 s).
        {{"--headless", "--seconds", "2", "--fixed-dt", "0.5", "--seed", "7", "--ads", "skip,fail"},
         7,
         6},
        {{"--headless", "--seconds", "2", "--script", script, "--fixed-dt", "0.1"}, 1, 20},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(++n);
        // A fresh folder for each case, so no run starts from what an earlier one saved.
        const std::string data = dir / ("data" + std::to_string(n));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", data});
        // The second argument is the data folder the program uses by default. The run names
        // another with --data-dir, so this one must not even be created.
        Outcome run = runPinbounce(args, dir / "unused");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The game may print other lines before it; the summary is found by being the last.
        json summary = lastLineJson(run.out);
        ASSERT_TRUE(summary.is_object()) << run.out;
        EXPECT_GE(summary["seconds"].get<double>(), 2.0);
        EXPECT_GE(summary["frames"].get<int64_t>(), c.minFrames);
        EXPECT_EQ(summary["seed"], c.seed);
        EXPECT_TRUE(summary["scene"].is_string());
        EXPECT_GE(summary["sceneLoads"].get<int>(), 1);
        EXPECT_TRUE(summary["objects"].is_number_integer());
        EXPECT_EQ(summary["dataDir"], data);
        EXPECT_TRUE(fs::exists(fs::path(data) / "runs")) << "the run used its data folder";
        EXPECT_FALSE(fs::exists(dir / "unused"));
    }
}

// The measurements go to the error stream and the summary to the output, so the last line of the
// output stays readable as JSON. Both must report the same number of frames.
TEST(Pinbounce, MeasureReportsTheFramesTheirTimesProcessorAndMemory) {
    TempDir dir;
    Outcome run = runPinbounce(
        {"--headless", "--seconds", "1", "--measure", "--data-dir", dir / "data"}, dir / "unused");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    pbtest::MeasureLine m;
    ASSERT_TRUE(pbtest::parseMeasureLine(run.err, m)) << run.err;
    EXPECT_EQ(m.frames, lastLineJson(run.out)["frames"].get<long long>());
    EXPECT_GE(m.wallSeconds, 0);
    EXPECT_GT(m.medianMs, 0);
    // Only relations that hold on a machine of any speed are checked, such as the 99th percentile
    // not lying below the median, and no absolute times.
    EXPECT_GE(m.p99Ms, m.medianMs);
    EXPECT_GT(m.threadMs, 0);
    // The thread's processor time is part of the process's. The small allowance covers the
    // rounding of the printed figures.
    EXPECT_GE(m.processMs + 1e-3, m.threadMs);
    EXPECT_GT(m.heapMiB, 0.1) << "a running game holds some heap";
    EXPECT_GT(m.residentMiB, 1) << "a running game holds more than a mebibyte";
    // The phases' wall time is part of each frame's: together no more than a frame's median
    // and tail allow, and each there.
    pbtest::MeasurePhases phases;
    ASSERT_TRUE(pbtest::parseMeasurePhases(run.err, phases)) << run.err;
    EXPECT_GT(phases.updateMs, 0);
    EXPECT_GT(phases.physicsMs, 0);
    EXPECT_LE(phases.updateMs + phases.physicsMs + phases.listMs + phases.drawingMs,
              m.perFrameMs + 1e-3)
        << "the phases fit in the wall time a frame";
}

TEST(Pinbounce, WithoutArgumentsRunsAMinuteInTheDefaultDataFolder) {
    TempDir dir;
    // No --data-dir is given, so the folder passed here as the default has to turn up in the
    // summary.
    Outcome run = runPinbounce({}, dir / "data");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = linesOf(run.out);
    ASSERT_GE(lines.size(), 2u) << run.out;
    // The first line of the output speaks of the window and the last is the summary of the run,
    // hence at least two lines.
    EXPECT_NE(lines.front().find("window"), std::string::npos) << lines.front();
    json summary = lastLineJson(run.out);
    ASSERT_TRUE(summary.is_object()) << run.out;
    EXPECT_GE(summary["seconds"].get<double>(), 60.0);
    EXPECT_EQ(summary["dataDir"], dir / "data");
}

// Checks through the real process what the parser tests check in memory, and adds scripts that
// exist but cannot be read: one has an unknown key, the other is not JSON.
TEST(Pinbounce, BadCommandLinesExitTwoWithOneLine) {
    TempDir dir;
    const std::string malformed =
        dir.file("malformed.jsonl", R"({"t": 0, "action": "key", "key": "Q"})");
    const std::string notJson = dir.file("notjson.jsonl", "{");
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--headless", "--ads", "bogus"},
        {"--headless", "--script", dir / "missing.json"},
        {"--headless", "--script", malformed},
        {"--headless", "--script", notJson},
        {"--headless", "--seconds", "soon"},
        {"--headless", "--fixed-dt", "0"},
        {"--headless", "--remote-config", dir / "missing.json"},
        {"prefs", "set", "Money", "float", "1"},
        {"prefs", "set", "Money", "int", "lots"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        Outcome run = runPinbounce(args, dir / "data");
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(linesOf(run.err).size(), 1u) << run.err;
        // The complaint belongs on the error stream alone; a reader of the output gets nothing it
        // could take for a summary.
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    // Checked once after all cases, which share this folder, so a single one that created it would
    // fail here.
    EXPECT_FALSE(fs::exists(dir / "data")) << "a refused command line touches no data";
}

TEST(Pinbounce, HelpExitsZero) {
    TempDir dir;
    Outcome run = runPinbounce({"--help"}, dir / "data");
    EXPECT_EQ(run.exitCode, 0);
    // Compares the child's output with the text from the same function called in this process, to
    // the last character.
    EXPECT_EQ(run.out, app::helpText());
}

TEST(Pinbounce, EventsPrintsTheRecordedLines) {
    TempDir dir;
    const std::string data = dir / "data";
    // Nothing has been recorded and the folder does not exist yet. That is an empty list and no
    // error.
    Outcome empty = runPinbounce({"events", "--data-dir", data}, dir / "unused");
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_TRUE(empty.out.empty()) << empty.out;

    // A short real run writes the first events, so the line added below follows lines made by the
    // game.
    ASSERT_EQ(runPinbounce({"--headless", "--seconds", "1", "--data-dir", data}, data).exitCode, 0);
    const std::string known =
        R"({"run":9,"t":0.5,"service":"social","event":"probe","level":1,"params":{}})";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the child process reads the file. Opening it for appending keeps the lines of the run.
    std::ofstream(fs::path(data) / "events.jsonl", std::ios::app) << known << "\n";

    // Reaches the same folder through the default this time, where the call on the empty folder
    // used --data-dir.
    Outcome events = runPinbounce({"events"}, data);
    EXPECT_EQ(events.exitCode, 0) << events.err;
    const auto lines = linesOf(events.out);
    // The command must print what the library's own reader returns, in the same order. With the
    // appended line last and unchanged, the text is passed through as it was recorded.
    EXPECT_EQ(lines, pb::EventLog::readLines(data));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), known);
}

}  // namespace

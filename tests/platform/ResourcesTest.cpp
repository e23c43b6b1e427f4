// Templates from resource files: the tree, placement, components from registered factories,
// references by path, the cache, and files that cannot be used.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../support/DeepJson.h"
#include "pb/core/Engine.h"
#include "pb/core/JsonText.h"
#include "pb/core/Log.h"
#include "pb/physics/Physics.h"
#include "pb/resources/Resources.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Component that the fixture's two factories put on loaded objects. The tests read its fields to
// see what a factory was given, and the awake count tells a template, which stays at 0, from a
// live clone.
class Probe : public pb::Behaviour<Probe> {
public:
    int value = 0;
    // Looked up while the factory runs, so the named object must already be there even if its
    // components are not.
    pb::Ref<pb::GameObject> target;
    // Filled in by a deferred call, because the other Probe may belong to an object whose
    // components are made later.
    pb::Ref<Probe> peer;
    int awakes = 0;
    void Awake() override { ++awakes; }
};

// Log lines of warning level and above, for the life of the object.
class Warnings {
public:
    // The sink keeps a pointer to this object, so it must stay at one address while installed. The
    // sink is global and the destructor leaves an empty one instead of putting back the one
    // before, so two of these must not overlap.
    Warnings() {
        pb::log::setSink([this](pb::log::Level level, std::string_view line) {
            // The line arrives as a view, so a string of its own is made to outlast the call.
            if (level >= pb::log::Level::Warn) lines.emplace_back(line);
        });
    }
    ~Warnings() { pb::log::setSink({}); }
    std::vector<std::string> lines;
};

// An engine reading resources from a fresh folder of its own, with the Probe type registered.
class ResourcesTest : public testing::Test {
protected:
    // The folder name joins suite, test and process id, so tests running side by side in several
    // processes do not share files. Registration is done here because each test loads files right
    // after construction.
    ResourcesTest() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Names of parameterised tests contain slashes, which would turn one folder name into
        // several nested ones.
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = fs::temp_directory_path() /
               ("pinbounce_resources_" + name + "_" + std::to_string(::getpid()));
        // A folder left by an earlier process with the same id would otherwise leave files that
        // tests expect to be absent.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        pb::EngineConfig config;
        config.resourceDir = dir_.string();
        engine_ = std::make_unique<pb::Engine>(config);
        engine_->resources().registerComponent(
            "Probe", [](pb::GameObject& go, const json& fields, const pb::RefResolver& refs) {
                auto* probe = go.addComponent<Probe>();
                // A Probe entry without a value gets 0 instead of an error, unlike Strict below.
                probe->value = fields.value("value", 0);
                if (fields.contains("target"))
                    probe->target = refs.object(fields["target"].get<std::string>());
                if (fields.contains("peer")) {
                    pb::Ref<Probe> self(probe);
                    std::string path = fields["peer"].get<std::string>();
                    // The path is copied because the call runs after the factory has returned. The
                    // probe is held through a Ref and tested before use, and the resolver is held
                    // by reference, so it has to live until the deferred calls have run.
                    refs.defer([self, path, &refs] {
                        if (Probe* p = self.get()) p->peer = refs.component<Probe>(path);
                    });
                }
            });
        // A second name for the same component type, with a field that must be there, used to make
        // a factory fail.
        engine_->resources().registerComponent(
            "Strict", [](pb::GameObject& go, const json& fields, const pb::RefResolver&) {
                // The right side of the assignment is evaluated first, so when "needed" is
                // missing, at() throws before the component is added and the object keeps no
                // half-made Probe. SkipsComponentsItCannotMake counts on this.
                go.addComponent<Probe>()->value = fields.at("needed").get<int>();
            });
    }
    // The engine goes before the folder it reads from. The error_code form of remove_all keeps a
    // failed delete from throwing out of a destructor.
    ~ResourcesTest() override {
        engine_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Creates the parent folders as needed and replaces a file already there. The temporary stream
    // closes at the end of its statement, so the text is on disk before the caller goes on to load
    // it. Binary mode keeps the bytes as given.
    void write(const std::string& relative, const std::string& text) {
        fs::path file = dir_ / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    pb::Resources& resources() { return engine_->resources(); }
    pb::Engine& engine() { return *engine_; }

    fs::path dir_;
    std::unique_ptr<pb::Engine> engine_;
};

// Holds both spellings of two fields: the layer as a number and as a name, the scale as one number
// and as three. Paths such as "Pins/Pin3" start below the root and leave out its name. Pin3 is
// inactive, so references have to find inactive objects too.
constexpr const char* kLevel = R"({
  "name": "Level",
  "tag": "Board",
  "layer": 2,
  "position": [1, 2, 3],
  "rotation": [0, 0, 90],
  "scale": 2,
  "components": [{"type": "Probe", "value": 5, "target": "Pins/Pin3", "peer": "Pins/Pin3"}],
  "children": [
    {"name": "Pins", "children": [
      {"name": "Pin1", "position": [-1, 0, 0], "layer": "Pins"},
      {"name": "Pin3", "position": [1, 0, 0], "scale": [1, 2, 3], "active": false,
       "components": [{"type": "Probe", "value": 9}]}
    ]},
    {"name": "Spawn"}
  ]
})";

// Loads kLevel once and checks the fields, then the references, then that frames leave the
// template alone while a clone comes to life.
TEST_F(ResourcesTest, BuildsATemplateTreeThatNeverRuns) {
    write("LevelData/Level1.json", kLevel);
    Warnings warnings;
    pb::GameObject* level = resources().load("LevelData/Level1");
    ASSERT_NE(level, nullptr);
    // The streamed part is evaluated only when the check fails, and then the list has a first
    // element, so front() is not called on an empty vector.
    EXPECT_TRUE(warnings.lines.empty()) << warnings.lines.front();

    EXPECT_TRUE(level->isTemplate());
    EXPECT_EQ(level->name(), "Level");
    EXPECT_EQ(level->tag(), "Board");
    EXPECT_EQ(level->layer(), 2);
    EXPECT_TRUE(pb::nearlyEqual(level->transform()->localPosition(), pb::Vec3{1, 2, 3}));
    EXPECT_TRUE(pb::nearlyEqual(level->transform()->localRotation(), pb::Quat::euler(0, 0, 90)));
    // The single number 2 in the file applies to all three axes.
    EXPECT_TRUE(pb::nearlyEqual(level->transform()->localScale(), pb::Vec3{2, 2, 2}));
    ASSERT_EQ(level->transform()->childCount(), 2u);
    pb::Transform* pins = level->transform()->find("Pins");
    ASSERT_NE(pins, nullptr);
    pb::GameObject* pin1 = pins->find("Pin1")->gameObject();
    pb::GameObject* pin3 = pins->find("Pin3")->gameObject();
    // The file names this layer by text, so the expected number comes from the engine's own table
    // instead of being written here.
    EXPECT_EQ(pin1->layer(), engine().physics().layer("Pins"));
    EXPECT_FALSE(pin3->activeSelf());
    EXPECT_TRUE(pb::nearlyEqual(pin3->transform()->localScale(), pb::Vec3{1, 2, 3}));

    // The root's component was made before its children's, yet refers to them.
    auto* probe = level->getComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->value, 5);
    EXPECT_EQ(probe->target.get(), pin3);
    // Pin3's Probe did not exist when the root's factory ran, so this passes only if the deferred
    // call ran after the components of the whole tree were made.
    EXPECT_EQ(probe->peer.get(), pin3->getComponent<Probe>());

    engine().frames(3);
    EXPECT_EQ(probe->awakes, 0) << "a template never runs";

    pb::GameObject* clone = pb::Instantiate(level);
    auto* copy = clone->getComponent<Probe>();
    ASSERT_NE(copy, nullptr);
    // No frame runs between Instantiate and this check, so Awake has to happen inside the call.
    EXPECT_EQ(copy->awakes, 1);
    EXPECT_EQ(probe->awakes, 0);
    // The template's target is the template's own Pin3. A plain copy of the reference would lead
    // from the live clone back into the template, so the expected object is looked up in the
    // clone.
    pb::GameObject* clonePin3 = clone->transform()->find("Pins")->find("Pin3")->gameObject();
    EXPECT_EQ(copy->target.get(), clonePin3) << "references follow the clone";
}

TEST_F(ResourcesTest, CachesTheTemplate) {
    write("LevelData/Level1.json", kLevel);
    pb::GameObject* first = resources().load("LevelData/Level1");
    ASSERT_NE(first, nullptr);
    // Counted after the first load, so a second tree built by the later loads would show as a
    // higher number.
    const size_t objects = engine().liveObjectCount();
    // With the file gone, the loads below can succeed only from the cache.
    fs::remove(dir_ / "LevelData/Level1.json");
    EXPECT_EQ(resources().load("LevelData/Level1"), first);
    // The path with its extension has to lead to the same cache entry as the path without it.
    EXPECT_EQ(resources().load("LevelData/Level1.json"), first);
    EXPECT_EQ(engine().liveObjectCount(), objects);
}

// A file that cannot be used gives null, one log line and no objects; nothing is cached, so
// the good file written afterwards loads.
TEST_F(ResourcesTest, UnusableFilesGiveNullAndOneLine) {
    struct Case {
        const char* what;
        const char* text;  // null: no file
    };
    // Objects of a layout nest two levels each (the object and its children list).
    const std::string deepChildren = pbtest::nestedChildren(30000);
    // Since each object takes two levels, half the bound is the largest number of nested objects
    // that loads, and this is one object more. ChildrenNestedUpToTheBoundLoad covers the accepted
    // side of the same edge.
    const std::string childrenPastTheBound =
        pbtest::nestedChildren(pb::jsontext::kMaxDepth / 2 + 1);
    // The depth sits inside a field's value here, not in the children lists, so a bound checked
    // only while walking children would miss it.
    const std::string deepArrays = R"({"position": )" + pbtest::nestedArrays(100000) + "}";
    // The deep entries point into the strings above, which must stay alive and unchanged until the
    // loop ends.
    const Case cases[] = {
        {"missing", nullptr},
        {"children nested 30000 deep", deepChildren.c_str()},
        {"children nested one level past the bound", childrenPastTheBound.c_str()},
        {"a field nested 100000 deep", deepArrays.c_str()},
        {"not JSON", R"({"name": "Level", "children": [)"},
        {"root not an object", R"([1, 2])"},
        {"position of two numbers", R"({"position": [1, 2]})"},
        {"layer out of range", R"({"layer": 40})"},
        {"child not an object", R"({"children": [{"name": "a"}, 7]})"},
        {"component without type", R"({"children": [{"components": [{"value": 1}]}]})"},
        {"scale a string", R"({"scale": "big"})"},
    };
    // Gives each case a path of its own, Bad/File1 to Bad/File11, so the good template cached at
    // the end of one case cannot answer the load of the next.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = "Bad/File" + std::to_string(++n);
        if (c.text) write(path + ".json", c.text);
        // Some cases fail only after a usable part, such as the valid child "a" before the 7.
        // Comparing counts shows whether anything built before the failure was left behind.
        const size_t objects = engine().liveObjectCount();
        {
            // Limited to the failing load, so lines from the good load further down are not
            // counted.
            Warnings warnings;
            EXPECT_EQ(resources().load(path), nullptr);
            EXPECT_EQ(warnings.lines.size(), 1u);
        }
        EXPECT_EQ(engine().liveObjectCount(), objects);
        // Same path as the failed load. A remembered failure would make the next load return null
        // again.
        write(path + ".json", R"({"name": "Good"})");
        pb::GameObject* good = resources().load(path);
        ASSERT_NE(good, nullptr);
        EXPECT_EQ(good->name(), "Good");
    }
}

// Asking whether a file is there loads nothing and says nothing, whatever the file holds.
TEST_F(ResourcesTest, ExistsAnswersWithoutLoadingOrLogging) {
    write("LevelData/Level1.json", kLevel);
    // Not valid JSON, so exists() may say yes to a file that load() would refuse.
    write("LevelData/Broken.json", "{");
    // A folder with the right name and extension must not count as a resource.
    fs::create_directories(dir_ / "LevelData/Folder.json");
    const size_t objects = engine().liveObjectCount();
    Warnings warnings;
    EXPECT_TRUE(resources().exists("LevelData/Level1"));
    EXPECT_TRUE(resources().exists("LevelData/Level1.json"));
    EXPECT_TRUE(resources().exists("LevelData/Broken"));
    EXPECT_FALSE(resources().exists("LevelData/Level2"));
    EXPECT_FALSE(resources().exists("LevelData/Folder"));
    EXPECT_EQ(engine().liveObjectCount(), objects);
    EXPECT_TRUE(warnings.lines.empty()) << warnings.lines.front();
    // A cached template counts as there, though its file has gone.
    ASSERT_NE(resources().load("LevelData/Level1"), nullptr);
    fs::remove(dir_ / "LevelData/Level1.json");
    EXPECT_TRUE(resources().exists("LevelData/Level1"));
}

TEST_F(ResourcesTest, ChildrenNestedUpToTheBoundLoad) {
    // The largest nesting that is accepted, one object fewer than the refused case in
    // UnusableFilesGiveNullAndOneLine.
    write("LevelData/Deep.json", pbtest::nestedChildren(pb::jsontext::kMaxDepth / 2));
    Warnings warnings;
    pb::GameObject* root = resources().load("LevelData/Deep");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(warnings.lines.empty());
    int depth = 1;
    // Each object has at most one child here, so following the first child visits the whole chain.
    // The count starts at 1 for the root.
    for (pb::Transform* t = root->transform(); t->childCount() > 0; t = t->child(0)) ++depth;
    EXPECT_EQ(depth, pb::jsontext::kMaxDepth / 2);
}

TEST_F(ResourcesTest, SkipsComponentsItCannotMake) {
    // Holds one unknown field, an unregistered type used twice, and Strict once without and once
    // with the field it needs. None of these may stop the rest of the file from loading.
    write("LevelData/Mixed.json", R"({
      "colour": "red",
      "components": [{"type": "Nope"}, {"type": "Probe", "value": 7}, {"type": "Strict"}],
      "children": [{"name": "Child", "components": [{"type": "Nope"},
                                                     {"type": "Strict", "needed": 3}]}]
    })");
    Warnings warnings;
    pb::GameObject* root = resources().load("LevelData/Mixed");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "Mixed") << "a root without a name is named after its file";
    auto probes = root->getComponents<Probe>();
    // One Probe, from the "Probe" entry. The failed Strict entry, which uses the same component
    // type, must add none.
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0]->value, 7);
    pb::GameObject* child = root->transform()->find("Child")->gameObject();
    ASSERT_NE(child->getComponent<Probe>(), nullptr);
    EXPECT_EQ(child->getComponent<Probe>()->value, 3);

    // Three lines for four problems, since the two "Nope" entries share one. The failed factory is
    // reported first, although the unknown field and the first "Nope" stand before it in the file.
    ASSERT_EQ(warnings.lines.size(), 3u);
    EXPECT_NE(warnings.lines[0].find("Strict"), std::string::npos) << warnings.lines[0];
    EXPECT_NE(warnings.lines[1].find("colour"), std::string::npos) << warnings.lines[1];
    EXPECT_NE(warnings.lines[2].find("\"Nope\""), std::string::npos) << warnings.lines[2];
}

TEST_F(ResourcesTest, AReferenceToNothingIsNullWithOneLine) {
    write("Refs.json", R"({
      "children": [{"name": "A", "children": [{"name": "B"}]}],
      "components": [{"type": "Probe", "target": "A/B"}, {"type": "Probe", "target": "A/C"},
                     {"type": "Probe", "target": ""}]
    })");
    Warnings warnings;
    pb::GameObject* root = resources().load("Refs");
    ASSERT_NE(root, nullptr);
    // The checks below take the components in the order in which the file lists them.
    auto probes = root->getComponents<Probe>();
    ASSERT_EQ(probes.size(), 3u);
    EXPECT_EQ(probes[0]->target.get(), root->transform()->find("A")->find("B")->gameObject());
    EXPECT_EQ(probes[1]->target.get(), nullptr);
    EXPECT_EQ(probes[2]->target.get(), root) << "an empty path is the file's root";
    // Of the three references only "A/C" leads nowhere, and the line has to quote that path so the
    // mistake can be found in the file.
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_NE(warnings.lines[0].find("A/C"), std::string::npos) << warnings.lines[0];
}

}  // namespace

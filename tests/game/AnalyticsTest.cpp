// The event analytics start-up, the ad-revenue reports and the social SDK start-up of the
// boot scene.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "PlaySceneFixture.h"
#include "analytics/ControllerAnalytics.h"
#include "analytics/Social_Initialize.h"

namespace {

using gametest::kFrame;

// Collects warnings and errors while it lives.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        // The sink keeps a pointer to this object, so a capture must not be copied or moved while
        // it is installed. Each line is copied into a string, since the view need not outlive the
        // call.
        pb::log::setSink([this](pb::log::Level level, std::string_view line) {
            if (level >= pb::log::Level::Warn) lines.emplace_back(line);
        });
    }
    // Puts in an empty sink and not the one set before, so captures must not be nested: the end of
    // the inner one would leave the outer one deaf.
    ~LogCapture() { pb::log::setSink({}); }
};

// Three different letters, so that a mix-up shows: adNetwork must come out as ad_source,
// instanceName as ad_unit_name and adUnit as ad_format.
pb::ImpressionData impression(std::optional<double> revenue) {
    pb::ImpressionData d;
    d.adNetwork = "A";
    d.instanceName = "B";
    d.adUnit = "C";
    d.revenue = revenue;
    return d;
}

class Analytics : public gametest::PlayScene {
protected:
    std::vector<pb::ServiceEvent> sent(const char* name) const {
        return engine->services().events->find("event-analytics", name);
    }
    size_t count(const char* service, const char* name) const {
        return engine->services().events->find(service, name).size();
    }
};

TEST_F(Analytics, AnImpressionIsReportedTwiceWithTheSameSixParameters) {
    pb::ads().onImpressionData.emit(impression(0.0123));
    const nlohmann::json expected = {
        {"ad_platform", pb::build::kAdPlatform},
        {"ad_source", "A"},
        {"ad_unit_name", "B"},
        {"ad_format", "C"},
        {"value", 0.0123},
        {"currency", "USD"},
    };
    for (const char* name : {"ad_impression", "custom_ad_impression"}) {
        auto events = sent(name);
        ASSERT_EQ(events.size(), 1u) << name;
        EXPECT_EQ(events[0].params, expected) << name;
    }
    EXPECT_FALSE(std::string(pb::build::kAdPlatform).empty());

    // The parameters go out in their fixed order.
    std::vector<std::string> names;
    // The JSON comparison above ignores order, because its objects sort their keys. The order is
    // therefore checked on the parameter list itself.
    for (const pb::AnalyticsParameter& p :
         ControllerAnalytics::revenueParameters(impression(0.0123)))
        names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ad_platform", "ad_source", "ad_unit_name",
                                               "ad_format", "value", "currency"}));
}

TEST_F(Analytics, AnImpressionWithoutRevenueSendsNothing) {
    pb::ads().onImpressionData.emit(impression(std::nullopt));
    {
        // A revenue that is no number is no revenue either; it says so once.
        LogCapture log;
        pb::ads().onImpressionData.emit(impression(std::numeric_limits<double>::quiet_NaN()));
        // Only the NaN is covered here. The impression with no revenue was sent before the capture
        // existed.
        EXPECT_EQ(log.lines.size(), 1u);
    }
    EXPECT_TRUE(sent("ad_impression").empty());
    EXPECT_TRUE(sent("custom_ad_impression").empty());
    // A revenue of nothing is still a revenue.
    pb::ads().onImpressionData.emit(impression(0.0));
    // Exactly one after three impressions: the missing revenue and the NaN added nothing, the 0.0
    // did.
    EXPECT_EQ(sent("ad_impression").size(), 1u);
}

TEST_F(Analytics, ASecondControllerRemovesItselfSoEachImpressionIsReportedOnce) {
    ControllerAnalytics* first = ControllerAnalytics::Instance.get();
    ASSERT_TRUE(first);
    // The first controller's check finishes on another thread. If the log were cleared before
    // that, its late dependency_check would look like one made by a duplicate further down.
    engine->services().localEventAnalytics()->waitForDependencyCheck();
    engine->services().events->clearMemory();
    pb::GameObject* extra = engine->createObject("SecondControllerAnalytics");
    pb::Ref<pb::GameObject> second(extra);
    extra->addComponent<ControllerAnalytics>();
    // The duplicate is switched off at once, within addComponent, but the object is gone only
    // after the next frame.
    EXPECT_FALSE(extra->activeSelf());
    engine->frame(kFrame);
    EXPECT_FALSE(second.get());
    EXPECT_EQ(ControllerAnalytics::Instance.get(), first);

    // The boot scene loaded again brings another one, which goes the same way.
    engine->loadScene(content::kBootScene);
    engine->frames(3);
    ASSERT_EQ(engine->activeSceneName(), "Game");
    EXPECT_EQ(ControllerAnalytics::Instance.get(), first);
    // Waits again before looking: a check wrongly started by the duplicate might otherwise not
    // have been recorded yet.
    engine->services().localEventAnalytics()->waitForDependencyCheck();
    EXPECT_TRUE(sent("dependency_check").empty()) << "a duplicate checked again";

    pb::ads().showInterstitial();  // its impression comes with it
    engine->frames(2);
    EXPECT_EQ(count("ads", "impression"), 1u);
    // A duplicate that still listened would report the single impression a second time and make
    // this 2.
    EXPECT_EQ(sent("ad_impression").size(), 1u);
    EXPECT_EQ(sent("custom_ad_impression").size(), 1u);
}

TEST_F(Analytics, TheDependencyCheckEnablesCollectionAndStartsTheService) {
    // The check completes on the service's thread; the controller acts on it in the next frame.
    engine->services().localEventAnalytics()->waitForDependencyCheck();
    engine->frame(kFrame);
    EXPECT_EQ(sent("dependency_check").size(), 1u);
    auto enabled = sent("collection_enabled");
    ASSERT_EQ(enabled.size(), 1u);
    EXPECT_EQ(enabled[0].params["enabled"], true);
    EXPECT_EQ(sent("default_app").size(), 1u);
}

// The status arrives on the service's thread; the controller acts on it on the main thread.
TEST(AnalyticsStartUp, TheCheckedStatusIsHandledOnTheMainThread) {
    // Status 0 must start the service without any log line. Status 2 must leave it unstarted and
    // log one line that holds the number. Collection is enabled in both cases.
    for (int status : {0, 2}) {
        pb::Engine engine;
        LogCapture log;
        // Set before the component is added, since adding it can already start the check that
        // reads the status.
        engine.services().localEventAnalytics()->setDependencyStatus(status);
        engine.createObject("ControllerAnalytics")->addComponent<ControllerAnalytics>();
        engine.services().localEventAnalytics()->waitForDependencyCheck();
        EXPECT_EQ(engine.services().events->find("event-analytics", "dependency_check").size(), 1u);
        EXPECT_TRUE(engine.services().events->find("event-analytics", "collection_enabled").empty())
            << "acted on the service's thread";

        engine.frame(kFrame);
        EXPECT_EQ(engine.services().events->find("event-analytics", "collection_enabled").size(),
                  1u)
            << status;
        EXPECT_EQ(engine.services().events->find("event-analytics", "default_app").size(),
                  status == 0 ? 1u : 0u)
            << status;
        if (status == 0) {
            EXPECT_TRUE(log.lines.empty());
        } else {
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_NE(log.lines[0].find(std::to_string(status)), std::string::npos) << log.lines[0];
        }
        // More frames, to show that the status is handled once and not again in each frame.
        engine.frames(3);
        EXPECT_EQ(engine.services().events->find("event-analytics", "collection_enabled").size(),
                  1u);
    }
}

// The second boot must take activate_app from 1 to 2 while init stays at 1: the start belongs to
// the process, the activation to each boot.
TEST_F(Analytics, TheSocialSdkStartsOnceAndActivatesAtEveryBoot) {
    EXPECT_EQ(count("social", "init"), 1u);
    EXPECT_EQ(count("social", "activate_app"), 1u);
    engine->loadScene(content::kBootScene);
    engine->frames(3);
    EXPECT_EQ(count("social", "init"), 1u);
    EXPECT_EQ(count("social", "activate_app"), 2u);
}

class SocialFailing : public Analytics {
protected:
    // The failure has to be set before the boot scene starts the SDK, and seed runs early enough
    // for that, with the engine already there. The capture begins here as well, so that it hears
    // the boot's own messages.
    void seed(pb::PreferenceStore& store) override {
        Analytics::seed(store);
        engine->services().localSocial()->setFailInit(true);
        log_ = std::make_unique<LogCapture>();
    }
    void TearDown() override {
        // Released before the base class tears down, so what is logged during the teardown no
        // longer reaches the capture.
        log_.reset();
        Analytics::TearDown();
    }
    std::unique_ptr<LogCapture> log_;
};

TEST_F(SocialFailing, AFailedStartIsLoggedOnceAndNotRetried) {
    // A further second of play gives a retry the time to show up as a second init.
    engine->runFor(1);
    EXPECT_EQ(count("social", "init"), 1u);
    EXPECT_EQ(count("social", "activate_app"), 0u);
    size_t social = 0;
    // Other parts may log warnings of their own during the boot, so only lines that mention
    // "social" are counted.
    for (const std::string& line : log_->lines)
        if (line.find("social") != std::string::npos) ++social;
    EXPECT_EQ(social, 1u);
}

}  // namespace

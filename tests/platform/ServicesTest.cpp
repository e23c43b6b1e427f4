// The local outside services: advertising, analytics, attribution, social and review.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pb/core/Log.h"
#include "pb/prefs/PreferenceStore.h"
#include "pb/services/Advertising.h"
#include "pb/services/Analytics.h"
#include "pb/services/Device.h"
#include "pb/services/EventLog.h"

namespace pb {
namespace {

namespace fs = std::filesystem;

// Keeps the order in which the log returns the events, so comparing the result checks their order
// as well as their names.
std::vector<std::string> eventNames(const EventLog& log, std::string_view service) {
    std::vector<std::string> names;
    for (const auto& e : log.find(service)) names.push_back(e.event);
    return names;
}

// Collects everything the services hand back to the game.
struct AdWatcher {
    // The handlers hold a pointer to this object, so it must not be copied or moved while the
    // service can still call it. The rewarded receiver is a single slot: a test that sets its own
    // afterwards takes the results away from this watcher, while the connected handlers keep
    // counting.
    explicit AdWatcher(LocalAdvertising& ads) {
        ads.onInitialized.connect([this] { ++initialized; });
        ads.onInterstitialClosed.connect([this] { ++closed; });
        ads.onImpressionData.connect(
            [this](const ImpressionData& data) { impressions.push_back(data); });
        ads.setRewardedResultReceiver([this](RewardedResult r) { results.push_back(r); });
    }
    int initialized = 0, closed = 0;
    std::vector<ImpressionData> impressions;
    std::vector<RewardedResult> results;
};

// A presenter that shows nothing and lets the test play the player.
class ScriptedPresenter final : public AdPresenter {
public:
    // Keeps the callback and returns, so the show stays open until the test answers.
    void present(Kind kind, std::function<void(bool)> done) override {
        kinds.push_back(kind);
        done_ = std::move(done);
    }
    void tick(double) override {
        ++ticks;
        // The callback is taken out of done_ before it is called. If it leads to another
        // present(), the new callback stays in place and is not wiped afterwards. The scripted
        // answer itself is kept, so later shows would get it too.
        if (answerInTick_ && done_) std::exchange(done_, nullptr)(*answerInTick_);
    }
    // The player's choice, given outside any tick (an input handler).
    void answer(bool watchedToEnd) { done_(watchedToEnd); }
    // The player's choice, given in the next presenter tick.
    void answerInTick(bool watchedToEnd) { answerInTick_ = watchedToEnd; }
    // Says whether a callback is held. It becomes false after an answer given in a tick, but not
    // after answer().
    bool presenting() const { return static_cast<bool>(done_); }

    std::vector<Kind> kinds;
    int ticks = 0;

private:
    std::function<void(bool)> done_;
    // Empty means that ticks leave the show open.
    std::optional<bool> answerInTick_;
};

// --- advertising -------------------------------------------------------------------------

TEST(AdModes, Parse) {
    using M = AdMode;
    struct Case {
        const char* text;
        // Empty when the text must be refused.
        std::optional<std::vector<AdMode>> modes;
    };
    const Case cases[] = {
        {"finish", std::vector{M::Finish}},
        {"skip", std::vector{M::Skip}},
        {"fail", std::vector{M::Fail}},
        {"never", std::vector{M::Never}},
        {"never,finish", std::vector{M::Never, M::Finish}},
        {" skip ,\tfail , finish\n", std::vector{M::Skip, M::Fail, M::Finish}},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"finish,", std::nullopt},
        {",finish", std::nullopt},
        {"finish,,skip", std::nullopt},
        {"Finish", std::nullopt},
        {"finished", std::nullopt},
        {"finish skip", std::nullopt},
        {"finish;skip", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(parseAdModes(c.text), c.modes);
    }
}

TEST(LocalAdvertising, InitReportsInitializedInTheNextTick) {
    EventLog log;
    LocalAdvertising ads(log);
    AdWatcher watch(ads);
    // The flag and the signal both wait for the next tick, so handlers are not called from inside
    // init().
    ads.init("abc123");
    EXPECT_FALSE(ads.initialized());
    EXPECT_EQ(watch.initialized, 0);
    ads.tick(0.016);
    EXPECT_TRUE(ads.initialized());
    EXPECT_EQ(watch.initialized, 1);
    // A further tick must not report the same init again.
    ads.tick(0.016);
    EXPECT_EQ(watch.initialized, 1);

    const auto init = log.find("ads", "init");
    ASSERT_EQ(init.size(), 1u);
    // The log gets the length of the key, 6 for "abc123", and not the key itself.
    EXPECT_EQ(init[0].params, (nlohmann::json{{"key_length", 6}}));

    // Unlike init, loading a banner takes effect at once, without a tick.
    ads.loadBanner();
    EXPECT_TRUE(ads.bannerLoaded());
    EXPECT_EQ(log.find("ads", "banner_load").size(), 1u);
}

// Runs one request for each mode without a presenter. Finish and Skip cover the screen until the
// next tick and earn an impression; Fail and Never show nothing, yet still deliver a Failed
// result.
TEST(LocalAdvertising, RewardedResultFollowsTheMode) {
    struct Case {
        AdMode mode;
        RewardedResult result;
        const char* recorded;
        bool shows;
    };
    const Case cases[] = {
        {AdMode::Finish, RewardedResult::Finished, "finished", true},
        {AdMode::Skip, RewardedResult::Skipped, "skipped", true},
        {AdMode::Fail, RewardedResult::Failed, "failed", false},
        {AdMode::Never, RewardedResult::Failed, "failed", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recorded + std::string(c.shows ? " (shown)" : " (not shown)"));
        EventLog log;
        LocalAdvertising ads(log, {c.mode});
        AdWatcher watch(ads);
        std::vector<RewardedResult> replaced;
        // Replaces the receiver set by AdWatcher and is itself replaced on the next line. If the
        // service kept older receivers, this list would fill or the watcher would hold the result
        // twice.
        ads.setRewardedResultReceiver([&](RewardedResult r) { replaced.push_back(r); });
        ads.setRewardedResultReceiver([&](RewardedResult r) { watch.results.push_back(r); });

        ads.showRewardedVideo();
        EXPECT_EQ(ads.showingFullScreen(), c.shows);
        EXPECT_TRUE(watch.results.empty());  // never within the show call
        ads.tick(0.016);
        EXPECT_FALSE(ads.showingFullScreen());
        // Two more ticks, to show that the result is delivered once and not again.
        ads.tick(0.016);
        ads.tick(0.016);

        EXPECT_EQ(watch.results, std::vector{c.result});
        EXPECT_TRUE(replaced.empty());
        ASSERT_EQ(watch.impressions.size(), c.shows ? 1u : 0u);
        if (c.shows) {
            EXPECT_EQ(watch.impressions[0].adNetwork, "local");
            EXPECT_EQ(watch.impressions[0].instanceName, "rewarded_video");
            EXPECT_EQ(watch.impressions[0].adUnit, "rewarded_video");
            // A missing revenue becomes 0 and fails the comparison instead of throwing.
            EXPECT_DOUBLE_EQ(watch.impressions[0].revenue.value_or(0), 0.012);
        }
        const auto recorded = log.find("ads", "rewarded_result");
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].params["result"], c.recorded);
        EXPECT_EQ(log.find("ads", "impression").size(), c.shows ? 1u : 0u);
    }
}

// The list is walked in a circle. Asking on a Never entry uses it up, while asking on a Finish
// entry leaves it for the show that follows. Each round therefore goes false, true, true, then a
// show that finishes, and ends back at Never.
TEST(LocalAdvertising, ModesAreUsedInTurnOneEntryPerRequest) {
    EventLog log;
    // The parsed list is dereferenced without a check, so the text must stay a valid one.
    LocalAdvertising ads(log, *parseAdModes("never,finish"));
    AdWatcher watch(ads);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(ads.isRewardedVideoAvailable());  // the Never request is used up
        EXPECT_TRUE(ads.isRewardedVideoAvailable());
        EXPECT_TRUE(ads.isRewardedVideoAvailable());  // asking again does not move on
        ads.showRewardedVideo();
        ads.tick(0.016);
    }
    EXPECT_EQ(watch.results, (std::vector{RewardedResult::Finished, RewardedResult::Finished}));

    // Showing on a Never entry, without asking first, fails; the list then moves on.
    ads.showRewardedVideo();
    ads.tick(0.016);
    ads.showRewardedVideo();
    ads.tick(0.016);
    // Two results came from the rounds and two from the direct shows, so indexes 2 and 3 belong to
    // the direct shows.
    EXPECT_EQ(watch.results.size(), 4u);
    EXPECT_EQ(watch.results[2], RewardedResult::Failed);
    EXPECT_EQ(watch.results[3], RewardedResult::Finished);

    std::vector<bool> available;
    for (const auto& e : log.find("ads", "rewarded_available")) {
        available.push_back(e.params["available"].get<bool>());
    }
    // Three questions in each of two rounds. The direct shows afterwards add no entry, since they
    // did not ask.
    EXPECT_EQ(available, (std::vector{false, true, true, false, true, true}));
}

// A show covers the screen from the request until the next tick, and is over before the game hears
// the result.
TEST(LocalAdvertising, ShownAdvertisementCoversExactlyOneFrame) {
    EventLog log;
    LocalAdvertising ads(log);
    AdWatcher watch(ads);
    std::vector<bool> coveredInReceiver;
    // Takes over from the watcher's receiver and notes whether the screen was still covered when
    // the result arrived. It must not be, so that game code can resume from inside the receiver.
    ads.setRewardedResultReceiver(
        [&](RewardedResult) { coveredInReceiver.push_back(ads.showingFullScreen()); });

    // An idle tick first, to show that ticking alone does not start a show.
    ads.tick(0.016);
    EXPECT_FALSE(ads.showingFullScreen());
    ads.showRewardedVideo();
    EXPECT_TRUE(ads.showingFullScreen());
    ads.tick(0.016);
    EXPECT_FALSE(ads.showingFullScreen());
    EXPECT_EQ(coveredInReceiver, std::vector{false});

    ads.showInterstitial();
    EXPECT_TRUE(ads.showingFullScreen());
    ads.tick(0.016);
    EXPECT_FALSE(ads.showingFullScreen());
    EXPECT_EQ(watch.closed, 1);
}

// In tick 1 the init handler starts a show, which stays open. Tick 2 closes it, and the close
// handler starts another, which also stays open. Tick 3 closes that one. A tick may therefore end
// only the shows that were there when it began, or a new show would last no frame at all.
TEST(LocalAdvertising, ShowStartedDuringATickEndsInTheNextOne) {
    EventLog log;
    LocalAdvertising ads(log);
    int closed = 0;
    // Started by handlers that run before and after the tick ends the shows it found.
    ads.onInitialized.connect([&] { ads.showInterstitial(); });
    ads.onInterstitialClosed.connect([&] {
        // Starts a second show only after the first close; without the condition each close would
        // start another.
        if (++closed == 1) ads.showInterstitial();
    });
    ads.init("key");
    ads.tick(0.016);
    EXPECT_TRUE(ads.showingFullScreen());
    EXPECT_EQ(closed, 0);
    ads.tick(0.016);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(ads.showingFullScreen());
    ads.tick(0.016);
    EXPECT_EQ(closed, 2);
    EXPECT_FALSE(ads.showingFullScreen());
}

// The receiver replaces itself and then reads its own captured string. The service has to keep the
// running function alive until it returns, or that string would be destroyed while in use.
TEST(LocalAdvertising, ReceiverMayReplaceItselfWhileItRuns) {
    EventLog log;
    // Two modes, so two shows can follow each other; the results themselves are ignored.
    LocalAdvertising ads(log, {AdMode::Finish, AdMode::Skip});
    std::vector<std::string> got;
    const std::string name(64, 'r');  // long enough to live on the heap
    ads.setRewardedResultReceiver([&ads, &got, name](RewardedResult) {
        ads.setRewardedResultReceiver([&got](RewardedResult) { got.push_back("second"); });
        got.push_back(name);  // the running receiver is still whole
    });
    ads.showRewardedVideo();
    ads.tick(0.016);
    ads.showRewardedVideo();
    ads.tick(0.016);
    EXPECT_EQ(got, (std::vector<std::string>{name, "second"}));
}

// Uses a mode that would refuse a rewarded video, to show that an interstitial neither reads the
// list nor sends a rewarded result.
TEST(LocalAdvertising, InterstitialClosesAndReportsItsImpression) {
    EventLog log;
    LocalAdvertising ads(log, {AdMode::Never});  // interstitials do not use the modes
    AdWatcher watch(ads);
    ads.showInterstitial();
    EXPECT_EQ(watch.closed, 0);
    ads.tick(0.016);
    // A second tick, to show that the close is reported once.
    ads.tick(0.016);
    EXPECT_EQ(watch.closed, 1);
    ASSERT_EQ(watch.impressions.size(), 1u);
    EXPECT_EQ(watch.impressions[0].adNetwork, "local");
    EXPECT_EQ(watch.impressions[0].instanceName, "interstitial");
    EXPECT_EQ(watch.impressions[0].adUnit, "interstitial");
    EXPECT_DOUBLE_EQ(watch.impressions[0].revenue.value_or(0), 0.004);
    EXPECT_TRUE(watch.results.empty());

    // The impression is recorded between the show and the close.
    EXPECT_EQ(eventNames(log, "ads"),
              (std::vector<std::string>{"interstitial_show", "impression", "interstitial_closed"}));
    const auto impression = log.find("ads", "impression")[0].params;
    EXPECT_EQ(impression["network"], "local");
    EXPECT_EQ(impression["instance"], "interstitial");
    EXPECT_EQ(impression["unit"], "interstitial");
    EXPECT_DOUBLE_EQ(impression["revenue"].get<double>(), 0.004);
}

// A refused request still gets its answer, so a caller waiting for one is not left hanging. The
// rewarded video reports Failed although its mode is Finish. The second interstitial reports
// closed without having been shown, which makes two closes but a single impression.
TEST(LocalAdvertising, RequestWhileShowingIsRefused) {
    EventLog log;
    LocalAdvertising ads(log, {AdMode::Finish});
    AdWatcher watch(ads);
    ads.showInterstitial();
    ads.showRewardedVideo();
    ads.showInterstitial();
    ads.tick(0.016);
    EXPECT_EQ(watch.results, std::vector{RewardedResult::Failed});
    EXPECT_EQ(watch.closed, 2);
    EXPECT_EQ(watch.impressions.size(), 1u);
    EXPECT_FALSE(ads.showingFullScreen());
}

// With a presenter set, the mode only decides whether anything is presented. Once it is, the
// player's choice gives the result, so a Skip entry that is watched to the end counts as Finished.
TEST(LocalAdvertising, PresenterDecidesTheRewardedResult) {
    struct Case {
        const char* name;
        AdMode mode;
        std::optional<bool> watchedToEnd;  // nullopt: nothing is presented
        RewardedResult result;
    };
    const Case cases[] = {
        {"watched", AdMode::Finish, true, RewardedResult::Finished},
        {"closed", AdMode::Finish, false, RewardedResult::Skipped},
        {"watched on a skip entry", AdMode::Skip, true, RewardedResult::Finished},
        {"fail", AdMode::Fail, std::nullopt, RewardedResult::Failed},
        {"never", AdMode::Never, std::nullopt, RewardedResult::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventLog log;
        LocalAdvertising ads(log, {c.mode});
        ScriptedPresenter presenter;
        ads.setPresenter(&presenter);
        AdWatcher watch(ads);

        ads.showRewardedVideo();
        // Must stop the case on a mismatch, because answer() below needs a callback to call.
        ASSERT_EQ(presenter.presenting(), c.watchedToEnd.has_value());
        if (c.watchedToEnd) {
            EXPECT_EQ(presenter.kinds, std::vector{AdPresenter::Kind::Rewarded});
            // Without a presenter the first of these ticks would have ended the show. Here it
            // lasts until the answer comes.
            for (int i = 0; i < 3; ++i) ads.tick(0.016);  // the player takes their time
            EXPECT_TRUE(ads.showingFullScreen());
            EXPECT_TRUE(watch.results.empty());
            presenter.answer(*c.watchedToEnd);
            EXPECT_TRUE(watch.results.empty());  // handed over in the service's tick
        }
        ads.tick(0.016);
        EXPECT_FALSE(ads.showingFullScreen());
        ads.tick(0.016);
        EXPECT_EQ(watch.results, std::vector{c.result});
        EXPECT_EQ(watch.impressions.size(), c.watchedToEnd ? 1u : 0u);
        // The presenter is ticked whether or not something is showing: 3 + 1 + 1 = 5 ticks in the
        // presented cases, and just the last 2 in the others.
        EXPECT_EQ(presenter.ticks, c.watchedToEnd ? 5 : 2);
    }
}

// The service has to tick its presenter before it ends finished shows. In the other order, an
// answer given in the presenter's tick would keep the screen covered for one more frame.
TEST(LocalAdvertising, PresenterAnswerInItsTickEndsTheShowInThatTick) {
    EventLog log;
    LocalAdvertising ads(log);
    ScriptedPresenter presenter;
    ads.setPresenter(&presenter);
    AdWatcher watch(ads);

    ads.showInterstitial();
    EXPECT_EQ(presenter.kinds, std::vector{AdPresenter::Kind::Interstitial});
    ads.tick(0.016);
    EXPECT_TRUE(ads.showingFullScreen());
    // Only stores the answer; the callback runs in the tick that follows.
    presenter.answerInTick(false);
    ads.tick(0.016);
    EXPECT_FALSE(ads.showingFullScreen());
    EXPECT_EQ(watch.closed, 1);
    EXPECT_EQ(watch.impressions.size(), 1u);
}

TEST(LocalAdvertising, PresenterAnswerOutlivingTheServiceIsHarmless) {
    // Declared outside the block so that it outlives the service and still holds the callback of
    // the last show.
    ScriptedPresenter presenter;
    {
        EventLog log;
        LocalAdvertising ads(log);
        ads.setPresenter(&presenter);
        AdWatcher watch(ads);
        ads.showRewardedVideo();
        presenter.answer(true);
        // Comes before the tick that delivers the result, so the first answer has to be the one
        // kept: the result stays Finished.
        presenter.answer(false);  // a second answer changes nothing
        ads.tick(0.016);
        EXPECT_EQ(watch.results, std::vector{RewardedResult::Finished});

        // Left open on purpose, so the service is destroyed while a show still awaits its answer.
        ads.showRewardedVideo();
    }
    // Calls back into a show whose service no longer exists, so the callback must not touch the
    // service without first finding out whether it is alive.
    presenter.answer(true);  // the service is gone
}

// Takes the service through init, banner, rewarded and interstitial calls, then searches both the
// program's log lines and the event files on disk for the key.
TEST(LocalAdvertising, KeyNeverReachesAnyLog) {
    const std::string key = "5c1e9a7d3";
    const auto dir = fs::temp_directory_path() / ("pinbounce_ads_key_" + std::to_string(getpid()));
    fs::remove_all(dir);

    std::vector<std::string> lines;
    // The level is shared by the whole process, so it is saved here and put back for the tests
    // that follow.
    const auto previousLevel = log::level();
    // The lowest level gives the search more lines to look through.
    log::setLevel(log::Level::Debug);
    log::setSink([&](log::Level, std::string_view line) { lines.emplace_back(line); });
    {
        EventLog log(dir.string());
        LocalAdvertising ads(log, {AdMode::Finish, AdMode::Skip, AdMode::Fail});
        ads.init(key);
        // A repeated init must keep the key out as well, and it records an event of its own.
        ads.init(key);
        ads.loadBanner();
        // Three rounds, so each of the three modes serves one rewarded request.
        for (int i = 0; i < 3; ++i) {
            ads.tick(0.016);
            ads.isRewardedVideoAvailable();
            ads.showRewardedVideo();
            ads.showInterstitial();  // refused: a video shows
            ads.tick(0.016);
            ads.showInterstitial();
            ads.tick(0.016);
        }
        const auto init = log.find("ads", "init");
        ASSERT_EQ(init.size(), 2u);
        EXPECT_EQ(init[0].params, (nlohmann::json{{"key_length", key.size()}}));
    }
    // The sink refers to the local list, so it has to be removed before the list goes out of
    // scope.
    log::setSink({});
    log::setLevel(previousLevel);

    // Without this, the search below would also pass if nothing had been logged.
    EXPECT_FALSE(lines.empty());  // the refused interstitials were logged
    for (const auto& line : lines) EXPECT_EQ(line.find(key), std::string::npos) << line;
    // Read back after the block has destroyed the event log, so the files are no longer being
    // written.
    const auto events = EventLog::readLines(dir.string());
    // Guards the loop below in the same way, by making sure there are enough events to search.
    EXPECT_GT(events.size(), 10u);
    for (const auto& line : events) EXPECT_EQ(line.find(key), std::string::npos) << line;
    fs::remove_all(dir);
}

// --- analytics ---------------------------------------------------------------------------

TEST(LocalEventAnalytics, DependencyCheckCompletesOnAnotherThread) {
    EventLog log;
    LocalEventAnalytics analytics(log);
    analytics.setDependencyStatus(7);

    std::thread::id completedOn;
    int status = -1;
    // Writes two locals from another thread without a lock. They may be read only after
    // waitForDependencyCheck() has returned.
    analytics.checkAndFixDependencies([&](int s) {
        completedOn = std::this_thread::get_id();
        status = s;
    });
    analytics.setDependencyStatus(0);  // the check under way keeps the status it started with
    analytics.waitForDependencyCheck();

    // A default id would mean that the callback did not run, and the next comparison alone would
    // not notice that.
    EXPECT_NE(completedOn, std::thread::id{});
    EXPECT_NE(completedOn, std::this_thread::get_id());
    EXPECT_EQ(status, 7);
    auto checks = log.find("event-analytics", "dependency_check");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].params, (nlohmann::json{{"status", 7}}));

    // A second check after the first, and one left to the destructor.
    analytics.checkAndFixDependencies([&](int s) { status = s; });
    analytics.waitForDependencyCheck();
    EXPECT_EQ(status, 0);
    {
        LocalEventAnalytics left(log);
        // The callback may be null. Nothing waits for this check, so the destructor has to let it
        // finish, which the count of three below confirms.
        left.checkAndFixDependencies(nullptr);
    }
    EXPECT_EQ(log.find("event-analytics", "dependency_check").size(), 3u);
}

// Events are kept in the order of the calls, and the setup calls are recorded beside the game's
// own events.
TEST(LocalEventAnalytics, RecordsWhatItReceives) {
    EventLog log;
    LocalEventAnalytics analytics(log);
    analytics.setCollectionEnabled(true);
    analytics.initializeDefaultApp();
    analytics.logEvent("ad_revenue", {{"platform", std::string("mediation")}, {"value", 0.25}});
    analytics.logEvent("plain", {});

    EXPECT_EQ(
        eventNames(log, "event-analytics"),
        (std::vector<std::string>{"collection_enabled", "default_app", "ad_revenue", "plain"}));
    const auto events = log.events();
    EXPECT_EQ(events[0].params, (nlohmann::json{{"enabled", true}}));
    EXPECT_EQ(events[2].params, (nlohmann::json{{"platform", "mediation"}, {"value", 0.25}}));
    // An event without parameters records an empty object, not null.
    EXPECT_EQ(events[3].params, nlohmann::json::object());
}

// The constructor does the writing, so making the object is the whole action under test. What
// counts is whether the key is there, not what it holds, so a stored empty text is left alone.
TEST(LocalLevelAnalytics, WritesItsVersionOnlyWhenAbsent) {
    struct Case {
        const char* name;
        // Empty means that the key is not set before the service is made.
        std::optional<std::string> before;
        std::string after;
    };
    const Case cases[] = {
        {"absent", std::nullopt, LocalLevelAnalytics::kDataVersion},
        {"present", "0", "0"},
        {"present and empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreferenceStore prefs;
        if (c.before) prefs.setString(LocalLevelAnalytics::kVersionKey, *c.before);
        EventLog log;
        LocalLevelAnalytics analytics(log, prefs);
        EXPECT_TRUE(prefs.hasKey(LocalLevelAnalytics::kVersionKey));
        EXPECT_EQ(prefs.getString(LocalLevelAnalytics::kVersionKey, "none"), c.after);
        // One key in total, so the constructor stores nothing beside the version.
        EXPECT_EQ(prefs.size(), 1u);
    }
}

TEST(LocalLevelAnalytics, RecordsLevelsWithTheirOwnNumber) {
    EventLog log;
    // A level unlike those passed below. An event that took its level from the log instead of from
    // the call would show 42.
    log.setLevelSource([] { return 42; });
    PreferenceStore prefs;
    LocalLevelAnalytics analytics(log, prefs);
    analytics.levelStarted(3);
    analytics.levelCompleted(3);
    analytics.levelFailed(4);
    analytics.customEvent("tutorial_done", 5);

    const auto events = log.find("level-analytics");
    // Must hold before the loop, which uses the same index for the events and for the four
    // expected pairs.
    ASSERT_EQ(events.size(), 4u);
    const std::pair<const char*, int> expected[] = {
        {"level_started", 3}, {"level_completed", 3}, {"level_failed", 4}, {"tutorial_done", 5}};
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].event, expected[i].first);
        EXPECT_EQ(events[i].level, expected[i].second);
    }
}

// The token is recorded in full, unlike the advertising key, and each call gives an event of its
// own.
TEST(LocalAttribution, RecordsEachTokenItIsGiven) {
    EventLog log;
    LocalAttribution attribution(log);
    attribution.trackEvent("k2v9qa");
    attribution.trackEvent("zzzzzz");
    const auto events = log.find("attribution", "track");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].params, (nlohmann::json{{"token", "k2v9qa"}}));
    EXPECT_EQ(events[1].params, (nlohmann::json{{"token", "zzzzzz"}}));
}

// --- social and review -------------------------------------------------------------------

TEST(LocalSocial, InitCompletesInTheNextTick) {
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing" : "succeeding");
        EventLog log;
        LocalSocial social(log);
        social.setFailInit(fail);
        int first = 0, second = 0;
        social.init([&] { ++first; });
        social.init([&] { ++second; });
        EXPECT_EQ(first + second, 0);
        social.tick();
        EXPECT_EQ(social.isInitialized(), !fail);
        // A second tick, to show that the callbacks are not run again.
        social.tick();
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 1);
        social.activateApp();

        // Two "init" events but one "initialized", since both calls are completed together.
        EXPECT_EQ(eventNames(log, "social"),
                  (std::vector<std::string>{"init", "init", "initialized", "activate_app"}));
        EXPECT_EQ(log.find("social", "initialized")[0].params, (nlohmann::json{{"ok", !fail}}));
    }
}

// Requests and launches are queued and completed by the next tick.
TEST(LocalReview, RequestAndLaunchCompleteInTheNextTick) {
    EventLog log;
    LocalReview review(log);
    std::vector<std::pair<bool, int>> requests;
    std::vector<bool> launches;
    auto onRequest = [&](bool error, ReviewInfo info) { requests.emplace_back(error, info.id); };

    review.requestReviewFlow(onRequest);
    // Set between the two requests. The first still succeeds and the second fails, so the outcome
    // is fixed when the request is made and not in the tick that delivers it.
    review.setFail(true);
    review.requestReviewFlow(onRequest);
    EXPECT_TRUE(requests.empty());
    review.tick();
    // The ids count up from 1, and the failed request uses one up too.
    EXPECT_EQ(requests, (std::vector<std::pair<bool, int>>{{false, 1}, {true, 2}}));

    // The failure switch is still on, yet the launch reports no error, so the switch affects
    // requests alone.
    review.launchReviewFlow(ReviewInfo{1}, [&](bool error) {
        launches.push_back(error);
        review.requestReviewFlow(onRequest);  // completes in a later tick, not this one
    });
    EXPECT_TRUE(launches.empty());
    review.tick();
    EXPECT_EQ(launches, std::vector{false});
    // Still two: the request made inside the launch callback has to wait for the tick after this
    // one, so a tick must not run what its own callbacks add.
    EXPECT_EQ(requests.size(), 2u);
    review.tick();
    EXPECT_EQ(requests.size(), 3u);

    EXPECT_EQ(eventNames(log, "review"),
              (std::vector<std::string>{"request", "request", "launch", "request"}));
    EXPECT_EQ(log.find("review", "launch")[0].params, (nlohmann::json{{"id", 1}}));
}

}  // namespace
}  // namespace pb

// The pinbounce executable: the command line (Options), the headless run (HeadlessDriver) with
// its scripted input (Script) and summary (SummaryFields, GameSummary), `pinbounce events` and
// `pinbounce prefs`.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/GameSummary.h"
#include "app/HeadlessDriver.h"
#include "app/Options.h"
#include "app/RopeHandles.h"
#include "app/Script.h"
#include "app/SoakPlayer.h"
#include "app/SoakReport.h"
#include "app/SummaryFields.h"
#include "app/balance/Balance.h"
#include "app/balance/RunRecorder.h"
#include "bot/Bot.h"
#include "bot/BotStrategy.h"
#include "content/Content.h"
#include "flow/Settings.h"
#include "pb/core/Engine.h"
#include "pb/core/FrameStats.h"
#include "pb/prefs/PreferenceStore.h"
#include "pb/render/Screenshot.h"
#include "pb/render/TextCache.h"
#include "pb/services/EventLog.h"
#include "pb/window/Window.h"

namespace app {

namespace {

constexpr int kUsageError = 2;
// A run with --soak-report whose counts failed the soak's check.
constexpr int kSoakFailed = 1;

int usageError(const std::string& line) {
    std::cerr << "pinbounce: " << line << std::endl;
    return kUsageError;
}

int printEvents(const Options& options) {
    for (const std::string& line : pb::EventLog::readLines(options.dataDir))
        std::cout << line << '\n';
    std::cout.flush();
    return 0;
}

// The saved store as a JSON array of {"key", "type", "value"}, sorted by key, one entry a line.
std::string prefsJson(const pb::PreferenceStore& store) {
    // Two different defaults tell an int key from a string key without touching the store:
    // only a key holding an int can answer something other than both defaults.
    std::string out;
    for (const std::string& key : store.keys()) {
        nlohmann::ordered_json entry;
        entry["key"] = key;
        const bool isInt = !(store.getInt(key, 0) == 0 && store.getInt(key, 1) == 1);
        if (isInt) {
            entry["type"] = "int";
            entry["value"] = store.getInt(key);
        } else {
            entry["type"] = "string";
            entry["value"] = store.getString(key);
        }
        out += out.empty() ? "[\n  " : ",\n  ";
        out += entry.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    return out.empty() ? "[]" : out + "\n]";
}

int runPrefs(const Options& options) {
    const std::filesystem::path file = std::filesystem::path(options.dataDir) / "prefs.db";
    if (options.prefsAction == PrefsAction::Print) {
        std::error_code ec;
        // Printing changes nothing: a folder that holds no store gets none, and a store that
        // cannot be read is left as it is (the game moves it aside when it starts).
        if (!std::filesystem::exists(file, ec)) {
            std::cout << "[]" << std::endl;
            return 0;
        }
        pb::PreferenceStore store(file.string(), pb::PreferenceStore::Access::ReadOnly);
        std::cout << prefsJson(store) << std::endl;
        return 0;
    }
    pb::PreferenceStore store(file.string());
    switch (options.prefsAction) {
        case PrefsAction::Set:
            if (options.prefsIsInt)
                store.setInt(options.prefsKey, options.prefsInt);
            else
                store.setString(options.prefsKey, options.prefsValue);
            break;
        case PrefsAction::Delete:
            store.deleteKey(options.prefsKey);
            break;
        case PrefsAction::Clear:
            store.deleteAll();
            break;
        case PrefsAction::Print:
            break;
    }
    if (!store.persistent() || !store.flush()) {
        std::cerr << "pinbounce: prefs: the store " << file.string() << " could not be written"
                  << std::endl;
        return 1;
    }
    return 0;
}

double mebibytes(size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// What the run's frames came to, for benchmarks: the frames and their wall time, the median and
// 99th-percentile time of a frame's work, the processor time a frame of the main thread and of
// the whole process, the game's peak heap and the process's peak resident memory; then, where the
// frames split their processor time (the window), the main thread's processor time a frame split
// into the game's own work (update, physics, the draw list, issuing the drawing) and the driver's
// (inside its calls while drawing, and presenting), what the main thread did between frames, and
// the other threads' time (the process's less the main thread's: drawing bands, the driver's
// threads, SDL); last the wall time a frame of each phase, which the browser's build measures
// alike.
void reportMeasure(pb::FrameStats& stats, double wallSeconds, bool splitShown) {
    stats.endFrame();
    const pb::FrameStats::Run run = stats.run();
    const double perFrameMs =
        run.frames > 0 ? wallSeconds * 1000.0 / static_cast<double>(run.frames) : 0;
    char line[512];
    std::snprintf(line, sizeof line,
                  "pinbounce: measured %lld frames in %.2f s of wall time (%.3f ms a frame), "
                  "frame time median %.3f ms, 99th percentile %.3f ms, processor time a frame "
                  "%.3f ms on the main thread, %.3f ms in the process, peak heap %.1f MiB, peak "
                  "memory %.1f MiB",
                  static_cast<long long>(run.frames), wallSeconds, perFrameMs, run.medianFrameMs,
                  run.p99FrameMs, run.threadCpuMsPerFrame, run.processCpuMsPerFrame,
                  mebibytes(run.peakHeapBytes), mebibytes(run.peakResidentBytes));
    auto phase = [&](pb::FramePhase p) { return run.phaseCpuMsPerFrame[static_cast<size_t>(p)]; };
    const double driver = run.driverDrawingCpuMsPerFrame + run.driverPresentingCpuMsPerFrame;
    const double issuing = std::max(0.0, phase(pb::FramePhase::Draw) - driver);
    const double game = phase(pb::FramePhase::Update) + phase(pb::FramePhase::Physics) +
                        phase(pb::FramePhase::Record) + issuing;
    const double between = std::max(0.0, run.threadCpuMsPerFrame - game - driver);
    const double others = std::max(0.0, run.processCpuMsPerFrame - run.threadCpuMsPerFrame);
    char split[512];
    std::snprintf(split, sizeof split,
                  "; main thread's processor time a frame: game %.3f ms (update %.3f, physics "
                  "%.3f, draw list %.3f, issuing %.3f), driver %.3f ms (drawing %.3f, presenting "
                  "%.3f; %.3f ms of wall time), between frames %.3f ms; other threads %.3f ms",
                  game, phase(pb::FramePhase::Update), phase(pb::FramePhase::Physics),
                  phase(pb::FramePhase::Record), issuing, driver, run.driverDrawingCpuMsPerFrame,
                  run.driverPresentingCpuMsPerFrame, run.driverWallMsPerFrame, between, others);
    auto wall = [&](pb::FramePhase p) { return run.phaseMsPerFrame[static_cast<size_t>(p)]; };
    char phases[256];
    std::snprintf(phases, sizeof phases,
                  "; wall time a frame: update %.3f ms, physics %.3f ms, draw list %.3f ms, "
                  "drawing %.3f ms",
                  wall(pb::FramePhase::Update), wall(pb::FramePhase::Physics),
                  wall(pb::FramePhase::Record), wall(pb::FramePhase::Draw));
    std::cerr << line << (splitShown ? split : "") << phases << std::endl;
}

// The frames the window has drawn so far, and the heap and resident memory now: once a second.
void reportWindowMeasure(int64_t frames, double wallSeconds) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "pinbounce: window drew %lld frames in %.3f s of wall time, heap %.1f MiB, "
                  "resident %.1f MiB",
                  static_cast<long long>(frames), wallSeconds,
                  mebibytes(pb::FrameStats::heapBytes()),
                  mebibytes(pb::FrameStats::residentBytes()));
    std::cerr << line << std::endl;
}

std::optional<Script> loadScript(const Options& options, std::string& error) {
    if (options.scriptPath.empty()) return std::nullopt;
    std::optional<Script> script = Script::load(options.scriptPath, error);
    if (script) script->setHandleFinder(gameHandleFinder());
    return script;
}

int runHeadless(const Options& options) {
    std::string error;
    std::optional<Script> script = loadScript(options, error);
    if (!error.empty()) return usageError(error);
    std::optional<bot::BotStrategy> strategy;
    if (!options.bot.empty()) {
        strategy = bot::parseBotStrategy(options.bot);
        if (!strategy)
            return usageError("--bot needs " + bot::botStrategyChoices() + ", got '" + options.bot +
                              "'");
        if (options.autoplay || script)
            return usageError("--bot plays alone: not with --autoplay or --script");
    }

    nlohmann::ordered_json summary;
    int status = 0;
    {
        pb::Engine engine(pb::EngineConfig{
            .dataDir = options.dataDir,
            .remoteConfigPath = options.remoteConfigPath,
            .adModes = options.adModes,
            .seed = options.seed,
            .screenWidth = options.screenWidth > 0 ? options.screenWidth : 1080,
            .screenHeight = options.screenHeight > 0 ? options.screenHeight : 1920,
            .resourceDir = options.resourceDir,
            .audio = {.output = options.audioOut.empty() ? pb::AudioOutput::None
                                                         : pb::AudioOutput::Loopback,
                      .sampleRate = 44100,
                      .voices = 16,
                      .wavPath = options.audioOut},
        });
        engine.frameStats().setOverlayShown(options.showFps);
        content::registerAll(engine);
        if (!options.language.empty()) Settings::setLanguage(options.language);
        engine.loadScene(content::kBootScene);

        HeadlessDriver driver(engine, options.seconds, options.fixedDt,
                              script ? &*script : nullptr);
        // Pictures at their game times; those without a time at the end of the run.
        size_t nextShot = 0;
        auto takeDue = [&](bool atEnd) {
            while (nextShot < options.screenshots.size()) {
                bool timed = nextShot < options.screenshotTimes.size();
                if (timed && engine.time().time() + 1e-9 < options.screenshotTimes[nextShot] &&
                    !atEnd)
                    break;
                if (!timed && !atEnd) break;
                if (pb::saveScreenshot(options.screenshots[nextShot]))
                    std::cerr << "pinbounce: picture " << options.screenshots[nextShot]
                              << std::endl;
                ++nextShot;
            }
        };
        std::optional<SoakPlayer> player;
        if (options.autoplay) {
            player.emplace();
            driver.setBeforeFrame(
                [&](double frameTime) { player->beforeFrame(frameTime, engine); });
        }
        std::optional<bot::Bot> botPlayer;
        if (strategy) {
            botPlayer.emplace(*strategy, options.seed);
            driver.setBeforeFrame(
                [&](double frameTime) { botPlayer->beforeFrame(frameTime, engine); });
        }
        std::optional<SoakReport> soak;
        if (options.soakReport) soak.emplace(engine, SoakReport::Drawing::Own, std::cerr);
        std::optional<RunRecorder> recorder;
        if (!options.recordPath.empty()) {
            recorder.emplace(engine, options.recordPath);
            driver.setStopWhen([&] { return recorder->finished(); });
        }
        driver.setAfterFrame([&] {
            takeDue(false);
            if (soak) soak->afterFrame(player && player->lastLevelKeyed());
            if (recorder) recorder->afterFrame();
        });
        const auto started = std::chrono::steady_clock::now();
        const int64_t frames = driver.run();
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
        if (options.measure) reportMeasure(engine.frameStats(), wall.count(), false);
        takeDue(true);
        if (player) std::cerr << "pinbounce: autoplay: " << player->summary() << std::endl;
        if (botPlayer) std::cerr << "pinbounce: bot: " << botPlayer->summary() << std::endl;
        if (soak && !soak->finish()) status = kSoakFailed;
        if (recorder && !recorder->write()) status = 1;

        SummaryFields fields = SummaryFields::standard();
        registerGameSummaryFields(fields);
        summary = fields.build(RunInfo{engine, options, frames});
        engine.shutdown();
    }
    std::cout << summary.dump() << std::endl;
    return status;
}

int runWindow(const Options& options) {
    if (!options.bot.empty()) return usageError("--bot needs --headless");
    {
        pb::Engine engine(pb::EngineConfig{
            .dataDir = options.dataDir,
            .remoteConfigPath = options.remoteConfigPath,
            .adModes = options.adModes,
            .seed = options.seed,
            .screenWidth = options.screenWidth > 0 ? options.screenWidth : 1080,
            .screenHeight = options.screenHeight > 0 ? options.screenHeight : 1920,
            .resourceDir = options.resourceDir,
            .audio = {.output = pb::AudioOutput::Device,
                      .sampleRate = 44100,
                      .voices = 16,
                      .wavPath = {}},
        });
        pb::WindowOptions look;
        look.vsync = options.vsync;
        look.gl = options.glRenderer;
        if (options.screenWidth > 0) {
            look.width = options.screenWidth;
            look.height = options.screenHeight;
        }
        if (options.measure) look.report = reportWindowMeasure;
        // A script plays in the window as it would headless, and the window closes after
        // --seconds of game time.
        std::string error;
        std::optional<Script> script = loadScript(options, error);
        if (!error.empty()) return usageError(error);
        // The app's own player and the soak report run in the window as they do headless (the
        // report is told of a frame at the start of the next one), and close it likewise.
        std::optional<SoakPlayer> player;
        if (options.autoplay) player.emplace();
        std::optional<SoakReport> soak;
        if (options.soakReport) soak.emplace(engine, SoakReport::Drawing::Window, std::cerr);
        std::unique_ptr<pb::Window> window;
        if (script || player || soak)
            look.beforeFrame = [&, seconds = options.seconds](double dt) {
                if (soak) {
                    soak->setRenderer(window ? window->renderer() : nullptr);
                    if (engine.time().frameCount() > 0)
                        soak->afterFrame(player && player->lastLevelKeyed());
                }
                if (engine.time().time() + 1e-9 >= seconds) return false;
                const double next = HeadlessDriver::nextFrameTime(engine, dt);
                if (script) script->apply(next, engine);
                if (player) player->beforeFrame(next, engine);
                return true;
            };
        window = pb::openWindow(engine, look);
        if (window->isOpen()) {
            engine.frameStats().setOverlayShown(options.showFps);
            engine.frameStats().splitProcessorTime(options.measure);
            content::registerAll(engine);
            if (!options.language.empty()) Settings::setLanguage(options.language);
            engine.loadScene(content::kBootScene);
            const auto started = std::chrono::steady_clock::now();
            int status = window->run();
            const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
            if (options.measure) reportMeasure(engine.frameStats(), wall.count(), true);
            if (player) std::cerr << "pinbounce: autoplay: " << player->summary() << std::endl;
            if (soak && !soak->finish() && status == 0) status = kSoakFailed;
            return status;
        }
    }
    std::cout << "pinbounce: no window can be opened here; running headless for " << options.seconds
              << " s of game time" << std::endl;
    return runHeadless(options);
}

}  // namespace

int run(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "balance")
        return balance::run(std::vector<std::string>(args.begin() + 1, args.end()));
    ParsedOptions parsed = parseOptions(args);
    if (!parsed.ok()) return usageError(parsed.error);
    const Options& options = parsed.options;
    if (!options.fontPath.empty()) pb::TextCache::setFontPath(options.fontPath);
    switch (options.command) {
        case Command::Help:
            std::cout << helpText() << std::flush;
            return 0;
        case Command::Events:
            return printEvents(options);
        case Command::Prefs:
            return runPrefs(options);
        case Command::Play:
            return runWindow(options);
        case Command::Headless:
            return runHeadless(options);
    }
    return 0;
}

}  // namespace app

int main(int argc, char** argv) {
    // Pictures are large and come and go (a pop-up's panel is painted at every size of its
    // scaling): each is mapped on its own, so that dropping one gives its memory back to the
    // system instead of leaving the process's resident memory at its highest. Without this the
    // allocator raises the threshold after the first large block is freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    return app::run(std::vector<std::string>(argv + 1, argv + argc));
}

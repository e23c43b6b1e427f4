// The command line of the pinbounce executable.
//
//   pinbounce [options]                 the game in its window (headless until the window exists)
//   pinbounce --headless [options]      the game without a window, as fast as possible
//   pinbounce events [--data-dir D]     the service events recorded in a data folder
//   pinbounce prefs [set KEY int|string VALUE | delete KEY | clear] [--data-dir D]
//                                       the saved store: print it, or change one key or all
//   pinbounce --help
//
// An option may be given as "--name value" or "--name=value"; when one is given twice the last
// one counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

enum class Command { Play, Headless, Events, Prefs, Help };

enum class PrefsAction { Print, Set, Delete, Clear };

// The smallest step of game time a frame may take (--fixed-dt).
inline constexpr double kMinFixedDt = 1e-4;

struct Options {
    Command command = Command::Play;
    double seconds = 60;  // game time to run
    uint64_t seed = 1;
    std::string dataDir;           // pb::defaultDataDir() when not given
    std::string remoteConfigPath;  // empty: the data folder's remote-config.json, if any
    std::string adModes = "finish";
    double fixedDt = 1.0 / 60.0;
    std::string scriptPath;
    std::string resourceDir;  // empty: the project's resources folder
    bool vsync = false;
    // The window draws with OpenGL ES 2 (--renderer gl, the default) or the processor's
    // rasteriser (--renderer cpu). Headless runs and screenshots always use the rasteriser.
    bool glRenderer = true;
    // The screen in pixels (--screen); 0 when not given: headless 1080x1920, the window its
    // own first size.
    int screenWidth = 0, screenHeight = 0;
    // Headless: report the wall time and the peak memory of the run on the error stream.
    bool measure = false;
    // A player of the app's own plays the game (SoakPlayer).
    bool autoplay = false;
    // The bot player plays with this strategy (--bot); empty when it does not play.
    std::string bot;
    // Each game minute and at each level start, the runtime's counts on the error stream
    // (SoakReport); headless, the frames are then drawn too, so that the pictures are counted.
    bool soakReport = false;
    bool showFps = false;  // the frame figures over the picture
    // Headless: the level played recorded as JSON into this file (RunRecorder); the run ends
    // once the level is complete.
    std::string recordPath;
    // Headless: the sound rendered through a loopback device into this WAV file; without it a
    // headless run makes no sound.
    std::string audioOut;
    std::string fontPath;  // empty: a CJK font found through fontconfig
    // The language of the texts (--lang zh|en), kept as the player's setting; empty: the one
    // kept.
    std::string language;
    // Pictures of the game: screenshots[i] is taken at the first frame whose game time reaches
    // screenshotTimes[i] (the end of the run for those without a time).
    std::vector<std::string> screenshots;
    std::vector<double> screenshotTimes;
    // pinbounce prefs
    PrefsAction prefsAction = PrefsAction::Print;
    std::string prefsKey;
    bool prefsIsInt = false;  // set: the value's type
    std::string prefsValue;   // set: a string as given
    int32_t prefsInt = 0;     // set: an int, read
};

struct ParsedOptions {
    Options options;
    std::string error;  // one line; empty when the command line is good
    bool ok() const { return error.empty(); }
};

// `args` are the arguments after the program name.
ParsedOptions parseOptions(const std::vector<std::string>& args);

// Every option, one line each.
std::string helpText();

}  // namespace app

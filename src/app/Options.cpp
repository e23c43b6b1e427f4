/*
 * Turns the words of the command line into an Options value or one error message. A table pairs
 * each option's name and help with a function that checks and stores its value; parseOptions looks
 * words up there and helpText prints the same rows, so a new row is accepted and listed at once.
 * The words of a prefs action are gathered while options are read and are interpreted only after
 * the loop. The first problem ends the parsing.
 */
#include "app/Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string_view>

#include "pb/core/Log.h"
#include "pb/services/Advertising.h"
#include "pb/services/Services.h"

namespace app {

namespace {

namespace fs = std::filesystem;
using pb::log::quote;

// Stores `value` into the options, or returns why it cannot.
using Apply = std::function<std::string(Options&, const std::string& value)>;

// One row of the option table. parseOptions fetches a value only when valueName is not empty, and
// calls apply with an empty string for a flag. An empty string returned by apply means success;
// anything else becomes the error shown to the player.
struct OptionSpec {
    std::string_view name;
    std::string_view valueName;  // empty for a flag
    std::string_view help;
    bool forTools;  // allowed after "events" and "prefs"
    Apply apply;
};

// Accepts the text only when the whole of it is one finite number: "1.5s" fails because reading
// stops at the s, and an empty text fails with an error code. from_chars also reads "inf" and
// "nan", hence the isfinite test. The caller must ignore out when the result is false, as it may
// already have been written.
bool parseDouble(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Checks that the path names a regular file before storing it, so a folder or an empty path is
// refused too. The overload with an error code makes an unreadable path count as no file instead
// of throwing.
std::string existingFile(const std::string& option, const std::string& path, std::string& out) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return option + ": no file " + quote(path);
    out = path;
    return {};
}

// The table is built at the first call and lives until the program ends, which lets findOption
// hand out pointers to its rows. The order of the rows is the order of the help.
const std::vector<OptionSpec>& optionTable() {
    static const std::vector<OptionSpec> table = {
        {"--headless", "", "run without a window, as fast as possible", false,
         [](Options& o, const std::string&) {
             // This cannot overwrite the events or prefs command: the row is not marked for tools,
             // so parseOptions refuses it there before calling apply.
             o.command = Command::Headless;
             return std::string();
         }},
        {"--seconds", "S", "game seconds to run (default 60)", false,
         [](Options& o, const std::string& v) {
             double s = 0;
             if (!parseDouble(v, s) || s < 0)
                 return "--seconds needs a number of seconds >= 0, got " + quote(v);
             o.seconds = s;
             return std::string();
         }},
        {"--seed", "N", "seed of the game's random numbers (default 1)", false,
         [](Options& o, const std::string& v) {
             const char* end = v.data() + v.size();
             // The number goes straight into the options, so "12x" stores 12 before the end check
             // refuses it; that does no harm to a run, since the error ends the parsing. A number
             // too large for the seed's type fails through the error code.
             auto [ptr, ec] = std::from_chars(v.data(), end, o.seed);
             if (v.empty() || ec != std::errc() || ptr != end)
                 return "--seed needs a whole number >= 0, got " + quote(v);
             return std::string();
         }},
        {"--data-dir", "D", "saved game and event log (default $PINBOUNCE_DATA_DIR)", true,
         [](Options& o, const std::string& v) {
             if (v.empty()) return std::string("--data-dir needs a folder");
             o.dataDir = v;
             return std::string();
         }},
        {"--remote-config", "F", "remote configuration values from the JSON file F", false,
         [](Options& o, const std::string& v) {
             return existingFile("--remote-config", v, o.remoteConfigPath);
         }},
        {"--ads", "MODE", "rewarded videos: finish (default), skip, fail, never or a list", false,
         [](Options& o, const std::string& v) {
             // The parse serves only as a check here; the options keep the text itself.
             if (!pb::parseAdModes(v))
                 return "--ads needs finish, skip, fail, never or a comma-separated list of "
                        "them, got " +
                        quote(v);
             o.adModes = v;
             return std::string();
         }},
        {"--fixed-dt", "DT", "game seconds per frame, from 0.0001 to 1 (default 1/60)", false,
         [](Options& o, const std::string& v) {
             double dt = 0;
             // A smaller step would take a run of any length (nearly) forever.
             if (!parseDouble(v, dt) || dt < kMinFixedDt || dt > 1)
                 return "--fixed-dt needs a number of seconds from 0.0001 to 1, got " + quote(v);
             o.fixedDt = dt;
             return std::string();
         }},
        {"--script", "F", "timed input from F, one JSON object a line (see README.md)", false,
         [](Options& o, const std::string& v) {
             return existingFile("--script", v, o.scriptPath);
         }},
        {"--vsync", "", "in the window, wait for the display's refresh between frames", false,
         [](Options& o, const std::string&) {
             o.vsync = true;
             return std::string();
         }},
        {"--renderer", "NAME",
         "the window draws with gl (OpenGL ES 2, the default) or cpu (headless: always cpu)", false,
         [](Options& o, const std::string& v) {
             if (v != "gl" && v != "cpu") return "--renderer needs gl or cpu, got " + quote(v);
             o.glRenderer = v == "gl";
             return std::string();
         }},
        {"--measure", "", "at exit, report the frames, their times, processor time and peak memory",
         false,
         [](Options& o, const std::string&) {
             o.measure = true;
             return std::string();
         }},
        {"--autoplay", "", "a player plays: places ropes, buys, takes every offer, next levels",
         false,
         [](Options& o, const std::string&) {
             o.autoplay = true;
             return std::string();
         }},
        {"--bot", "STRATEGY", "the bot player plays headless: greedy, no-ads or frugal", false,
         [](Options& o, const std::string& v) {
             o.bot = v;
             return std::string();
         }},
        {"--soak-report", "", "each game minute, report live objects, routines, tweens, memory",
         false,
         [](Options& o, const std::string&) {
             o.soakReport = true;
             return std::string();
         }},
        {"--record", "FILE", "headless: record the level played as JSON; the run ends with it",
         false,
         [](Options& o, const std::string& v) {
             if (v.empty()) return std::string("--record needs a file name");
             o.recordPath = v;
             return std::string();
         }},
        {"--audio-out", "FILE",
         "headless: render the sound, one frame's samples a frame, into FILE (WAV)", false,
         [](Options& o, const std::string& v) {
             if (v.empty()) return std::string("--audio-out needs a file name");
             o.audioOut = v;
             return std::string();
         }},
        {"--show-fps", "", "show frames a second and the time of a frame (the F key toggles)",
         false,
         [](Options& o, const std::string&) {
             o.showFps = true;
             return std::string();
         }},
        {"--lang", "LANG", "the texts in zh (Chinese, the default) or en (English); kept", false,
         [](Options& o, const std::string& v) {
             if (v != "zh" && v != "en") return "--lang needs zh or en, got " + quote(v);
             o.language = v;
             return std::string();
         }},
        // A font that is missing or cannot be opened is the runtime's to say: texts then use
        // the system's font, and the run goes on.
        {"--font", "FILE", "draw text with the font FILE instead of the system's CJK font", false,
         [](Options& o, const std::string& v) {
             o.fontPath = v;
             return std::string();
         }},
        {"--screenshot", "FILE", "write a PNG picture of the game to FILE (repeatable)", false,
         [](Options& o, const std::string& v) {
             if (v.empty()) return std::string("--screenshot needs a file name");
             // Each use adds a file to the list, while a repeated option with a single value keeps
             // the last one given.
             o.screenshots.push_back(v);
             return std::string();
         }},
        {"--screenshot-at", "T", "take the matching --screenshot at game time T (repeatable)",
         false,
         [](Options& o, const std::string& v) {
             double t = 0;
             if (!parseDouble(v, t) || t < 0)
                 return "--screenshot-at needs a game time in seconds >= 0, got " + quote(v);
             // Times go into a list of their own, so a time may be given before or after its file.
             // Whether there are enough files can be judged only when all words are read, at the
             // end of parseOptions.
             o.screenshotTimes.push_back(t);
             return std::string();
         }},
        {"--screen", "WxH",
         "headless: the screen in pixels (default 1080x1920); else the window's first size", false,
         [](Options& o, const std::string& v) {
             const std::string problem =
                 "--screen needs WIDTHxHEIGHT in pixels, each from 16 to 8192, got '" + v + "'";
             // The split is at the first x: "540x960" gives "540" and "960", while "540x960x2"
             // leaves "960x2" as the second part, where reading stops early and the value is
             // refused.
             const size_t x = v.find('x');
             if (x == std::string::npos) return problem;
             int size[2] = {0, 0};
             const std::string parts[2] = {v.substr(0, x), v.substr(x + 1)};
             for (int i = 0; i < 2; ++i) {
                 const char* end = parts[i].data() + parts[i].size();
                 auto [ptr, ec] = std::from_chars(parts[i].data(), end, size[i]);
                 if (parts[i].empty() || ec != std::errc() || ptr != end || size[i] < 16 ||
                     size[i] > 8192)
                     return problem;
             }
             // Stored only after both parts have passed, so a bad height does not leave a new
             // width behind.
             o.screenWidth = size[0];
             o.screenHeight = size[1];
             return std::string();
         }},
        {"--resources", "DIR", "read level and template files from DIR", false,
         [](Options& o, const std::string& v) {
             std::error_code ec;
             if (!fs::is_directory(v, ec)) return "--resources: no folder " + quote(v);
             o.resourceDir = v;
             return std::string();
         }},
    };
    return table;
}

// Finds the row whose name matches exactly, dashes included; shortened names are not recognised.
// Returns null for an unknown name.
const OptionSpec* findOption(std::string_view name) {
    for (const OptionSpec& spec : optionTable())
        if (spec.name == name) return &spec;
    return nullptr;
}

// Reads the words of "prefs set KEY int|string VALUE", "prefs delete KEY" or "prefs clear";
// returns the reason when they do not make one of them.
std::string readPrefsWords(const std::vector<std::string>& words, Options& o) {
    // A bare "prefs" is no error: the action keeps its default value.
    if (words.empty()) return {};
    const std::string& action = words[0];
    // Counts the words that must follow the action: KEY, type and value for set, KEY for delete,
    // none for clear.
    size_t needed = 0;
    if (action == "set") {
        o.prefsAction = PrefsAction::Set;
        needed = 3;
    } else if (action == "delete") {
        o.prefsAction = PrefsAction::Delete;
        needed = 1;
    } else if (action == "clear") {
        o.prefsAction = PrefsAction::Clear;
    } else {
        return "prefs: unknown action " + quote(action) + " (set, delete or clear)";
    }
    // The list is not empty here, so the unsigned subtraction cannot wrap. "set KEY int" has 2
    // words after the action where 3 are needed, and is refused before words[3] is read.
    if (words.size() - 1 < needed) {
        return action == "set" ? "prefs set needs KEY int|string VALUE" : "prefs delete needs KEY";
    }
    if (words.size() - 1 > needed) return "unexpected argument " + quote(words[needed + 1]);
    if (needed == 0) return {};
    o.prefsKey = words[1];
    if (o.prefsKey.empty()) return "prefs " + action + ": KEY must not be empty";
    if (action == "delete") return {};
    const std::string& type = words[2];
    const std::string& value = words[3];
    if (type == "string") {
        // An empty string is a valid value here, unlike an empty key.
        o.prefsValue = value;
        return {};
    }
    if (type != "int") return "prefs set: the type must be int or string, got " + quote(type);
    o.prefsIsInt = true;
    const char* end = value.data() + value.size();
    // The whole value must be digits with an optional minus sign, and must fit: 2147483648 is out
    // of range and is refused rather than cut down.
    auto [ptr, ec] = std::from_chars(value.data(), end, o.prefsInt);
    if (value.empty() || ec != std::errc() || ptr != end)
        return "prefs set: an int value must be a whole number from -2147483648 to 2147483647, "
               "got " +
               quote(value);
    o.prefsValue = value;
    return {};
}

// How many more words the prefs action begun in `words` takes.
size_t prefsWordsWanted(const std::vector<std::string>& words) {
    if (words.empty()) return 1;  // an action may follow
    // The totals include the action itself, so "set KEY" still wants 4 - 2 = 2 words. An unknown
    // action counts as one word, like clear, and is left for readPrefsWords to name. The
    // comparison keeps the unsigned subtraction from wrapping.
    const size_t total = words[0] == "set" ? 4 : words[0] == "delete" ? 2 : 1;
    return total > words.size() ? total - words.size() : 0;
}

}  // namespace

// Expects the words without the program's name, as args[0] is compared with the tool names. On
// failure error is set and options holds whatever was read before the problem, so a caller must
// look at error first.
ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions result;
    Options& o = result.options;
    size_t i = 0;
    // The tool names count only as the first word; later on, "events" is an unexpected argument,
    // or a word of a prefs action.
    if (!args.empty() && (args[0] == "events" || args[0] == "prefs")) {
        o.command = args[0] == "events" ? Command::Events : Command::Prefs;
        i = 1;
    }
    std::vector<std::string> prefsWords;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The words of a prefs action are taken as they stand once the action has begun, so
        // a key or a string value may start with "-".
        if (o.command == Command::Prefs && !prefsWords.empty() && prefsWordsWanted(prefsWords)) {
            prefsWords.push_back(arg);
            continue;
        }
        // Help wins over whatever follows, which is not even checked, but not over an error found
        // earlier. In "prefs delete --help" the word has already been taken above as the key.
        if (arg == "--help" || arg == "-h") {
            o.command = Command::Help;
            return result;
        }
        if (!arg.starts_with("--")) {
            // Only the word that begins a prefs action arrives here, since its further words are
            // taken at the top of the loop. Until it comes, words with two dashes are still
            // options, so --data-dir may stand before the action as well as after its last word.
            if (o.command == Command::Prefs && prefsWordsWanted(prefsWords)) {
                prefsWords.push_back(arg);
                continue;
            }
            result.error =
                "unexpected argument " + quote(arg) + " (pinbounce --help lists the options)";
            return result;
        }
        // Only the first equals sign splits the word, so a value may contain more of them. Without
        // one, find returns npos and substr yields the whole word as the name.
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const OptionSpec* spec = findOption(name);
        if (!spec) {
            result.error =
                "unknown option " + quote(name) + " (pinbounce --help lists the options)";
            return result;
        }
        if ((o.command == Command::Events || o.command == Command::Prefs) && !spec->forTools) {
            result.error = name + " does not apply to 'pinbounce " +
                           (o.command == Command::Events ? "events" : "prefs") + "'";
            return result;
        }
        std::string value;
        if (spec->valueName.empty()) {
            if (eq != std::string::npos) {
                result.error = name + " takes no value";
                return result;
            }
        } else if (eq != std::string::npos) {
            // "--font=" passes an empty value on to apply, which decides whether that is allowed;
            // it does not count as a missing value.
            value = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it looks like, so "--seconds --headless" reads
            // "--headless" as the number and is refused by the check of --seconds. Advancing i
            // keeps the loop from reading the value again as an option.
            value = args[++i];
        } else {
            result.error = name + " needs a value (" + std::string(spec->valueName) + ")";
            return result;
        }
        if (std::string problem = spec->apply(o, value); !problem.empty()) {
            result.error = std::move(problem);
            return result;
        }
    }
    if (o.command == Command::Prefs) {
        if (std::string problem = readPrefsWords(prefsWords, o); !problem.empty()) {
            result.error = std::move(problem);
            return result;
        }
    }
    // More files than times is fine; only a time left without a file is an error.
    if (o.screenshotTimes.size() > o.screenshots.size()) {
        result.error = "--screenshot-at needs a --screenshot for each time";
        return result;
    }
    // The default is filled in last, so that it gives way to --data-dir wherever that stood. The
    // early returns, help among them, leave the folder as it was.
    if (o.dataDir.empty()) o.dataDir = pb::defaultDataDir();
    return result;
}

std::string helpText() {
    std::string text =
        "Usage: pinbounce [options]              play in a window\n"
        "       pinbounce --headless [options]   run without a window and print a JSON summary\n"
        "       pinbounce balance [options]      the balancing simulator (pinbounce balance "
        "--help)\n"
        "       pinbounce events [--data-dir D]  print the recorded service events\n"
        "       pinbounce prefs [--data-dir D]   print the saved store as JSON\n"
        "       pinbounce prefs set KEY int|string VALUE | delete KEY | clear [--data-dir D]\n"
        "                                        change the saved store\n"
        "\n"
        "Options:\n";
    auto line = [&text](std::string left, std::string_view help) {
        left = "  " + left;
        // Help texts line up at column 24, and a longer left part still gets two spaces: "
        // --seconds S" is 13 characters and is padded to 24, while one of 23 would grow to 25.
        left.resize(std::max<size_t>(left.size() + 2, 24), ' ');
        text += left + std::string(help) + "\n";
    };
    for (const OptionSpec& spec : optionTable())
        line(std::string(spec.name) + (spec.valueName.empty() ? "" : " ") +
                 std::string(spec.valueName),
             spec.help);
    // parseOptions handles --help before it looks at the table, so it has no row and is listed by
    // hand.
    line("--help", "show this list");
    return text;
}

}  // namespace app

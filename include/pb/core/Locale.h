// The conventions of the player's locale that the game's texts follow.
//
// Read from the environment (LC_ALL, then LC_NUMERIC, then LANG) through the C++ locale when the
// engine starts; without a locale there, or with one the system does not have, the C locale's
// conventions apply (one log line for a locale that cannot be used). On the web the page's
// language (navigator.language) names the locale and the browser's number format gives its
// separator; without a language a point (backends/web/WebLocale.cpp).
#pragma once

#include <string>

namespace pb {

struct Locale {
    // What separates the whole part of a number from its decimals, as UTF-8: "." or ",".
    std::string decimalSeparator = ".";

    static Locale fromEnvironment();
};

}  // namespace pb

/*
 * Finds the decimal separator of the user's environment and returns it as UTF-8 text. If that
 * locale cannot be loaded, a warning is logged and the result keeps the separator it was
 * constructed with.
 */
#include "pb/core/Locale.h"

#include <cstdlib>
#include <exception>
#include <locale>

#include "pb/core/Log.h"

namespace pb {

namespace {

// Takes c as a whole code point. U+066B, for example, falls in the two-byte range and becomes 0xD9
// 0xAB.
std::string utf8(wchar_t c) {
    const auto u = static_cast<unsigned long>(c);
    std::string out;
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}

}  // namespace

Locale Locale::fromEnvironment() {
    Locale result;
    try {
        // The numeric conventions the environment names; the process's own locale is left as it
        // is.
        const std::locale numeric(std::locale::classic(), "", std::locale::numeric);
        // The wide facet is used because a narrow one returns a single char, which cannot hold a
        // multi-byte separator.
        const wchar_t separator = std::use_facet<std::numpunct<wchar_t>>(numeric).decimal_point();
        if (separator != L'\0') result.decimalSeparator = utf8(separator);
    } catch (const std::exception&) {
        // Looks up the name for the message only, in the order in which these variables take
        // precedence; an empty one counts as unset.
        const char* name = std::getenv("LC_ALL");
        if (!name || !*name) name = std::getenv("LC_NUMERIC");
        if (!name || !*name) name = std::getenv("LANG");
        log::warn(std::string("locale: \"") + (name ? name : "") +
                  "\" is not available here; numbers are written with a decimal point");
    }
    return result;
}

}  // namespace pb

// The web's form of the player's locale: the page's language (navigator.language) and the
// decimal separator of its number format in the browser. Without a language (node) a point;
// a language the browser does not know, or a separator that is not one, logs one line and
// gives a point too.
#include <optional>
#include <string>

#include "pb/core/Locale.h"
#include "pb/core/Log.h"
#include "platform/backends/web/PageBridge.h"

namespace pb {

namespace {

// A separator is one character (at most four bytes of UTF-8) that is not a digit.
bool usableSeparator(const std::string& s) {
    if (s.empty() || s.size() > 4) return false;
    for (const char c : s)
        if (c >= '0' && c <= '9') return false;
    return true;
}

}  // namespace

Locale Locale::fromEnvironment() {
    Locale result;
    const std::optional<std::string> language = web::takeText(pb_page_language());
    if (!language || language->empty()) return result;
    const std::optional<std::string> separator =
        web::takeText(pb_page_decimal_separator(language->c_str()));
    if (!separator) {
        log::warn("locale: the page's language " + log::quote(*language) +
                  " is unknown to the browser; numbers are written with a decimal point");
    } else if (!separator->empty() && !usableSeparator(*separator)) {
        log::warn("locale: the page's language " + log::quote(*language) + " gives " +
                  log::quote(*separator) +
                  " as its decimal separator; numbers are written with a decimal point");
    } else if (!separator->empty()) {
        result.decimalSeparator = *separator;
    }
    return result;
}

}  // namespace pb

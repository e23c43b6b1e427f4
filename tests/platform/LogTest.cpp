// How a log line quotes an outside value: whole when short, a bounded prefix when long, and
// always on one line.
#include <gtest/gtest.h>

#include <string>

#include "pb/core/Log.h"

namespace {

TEST(LogQuote, QuotesAShortPrefixOnOneLine) {
    struct Case {
        const char* what;
        std::string value;
        std::string quoted;
    };
    const std::string chinese = "关卡";  // three bytes a character
    const Case cases[] = {
        {"short", "500", "\"500\""},
        {"empty", "", "\"\""},
        {"line breaks and quotes", "a\nb\r\"c\"\\\x01", "\"a\\nb\\r\\\"c\\\"\\\\\\x01\""},
        {"long", std::string(10 << 20, '7'),
         "\"" + std::string(pb::log::kQuotedBytes, '7') + "\"…(10485760 bytes)"},
        // 63 bytes then a character of three: the cut falls before the whole character.
        {"cut before a character", std::string(63, 'x') + chinese,
         "\"" + std::string(63, 'x') + "\"…(69 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pb::log::quote(c.value), c.quoted);
    }
}

}  // namespace

// JSON texts that nest far deeper than any the game reads, for the tests of bad outside input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pbtest {

// `depth` arrays, one inside the other, around `inner`.
inline std::string nestedArrays(std::size_t depth, std::string_view inner = "") {
    std::string text(depth, '[');
    text += inner;
    text.append(depth, ']');
    return text;
}

// A layout file whose objects are each the only child of the one before: `depth` objects.
inline std::string nestedChildren(std::size_t depth) {
    std::string text;
    for (std::size_t i = 1; i < depth; ++i) text += R"({"children":[)";
    text += "{}";
    for (std::size_t i = 1; i < depth; ++i) text += "]}";
    return text;
}

}  // namespace pbtest

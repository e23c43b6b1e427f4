// Reading JSON texts that come from outside (remote values, resource files, script lines) with
// one bound on how deeply their arrays and objects nest, so that nothing downstream (writing a
// value back out, copying it, walking it) recurses without end. Every JSON text the runtime and
// the game read goes through here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pb::jsontext {

// The deepest nesting of arrays and objects a text may have; the outermost one is level 1.
inline constexpr int kMaxDepth = 64;

struct Result {
    nlohmann::json value;  // null when the text was refused
    std::string error;     // why the text was refused, one short clause; empty when it was read
    // parseMembers only: the members of the outermost object left out for nesting too deeply.
    std::vector<std::string> deepMembers;

    bool ok() const { return error.empty(); }
};

// One JSON text (strict: nothing may follow it; no comments). Refused when it is not JSON
// ("not valid JSON (...)") or nests deeper than kMaxDepth ("nested deeper than 64 levels").
// The scan never recurses, however deep the text.
Result parse(std::string_view text);

// As parse, but when the text is an object, a member whose value nests too deeply is left out
// and named in `deepMembers` instead of refusing the whole text.
Result parseMembers(std::string_view text);

}  // namespace pb::jsontext

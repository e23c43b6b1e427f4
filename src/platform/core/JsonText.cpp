#include "pb/core/JsonText.h"

#include <set>
#include <utility>

namespace pb::jsontext {

namespace {

using nlohmann::json;

// Builds the value from the parser's events (nlohmann's event parser keeps its own stack on the
// heap), counting the nesting as it goes. Past kMaxDepth it either stops the parse or, inside a
// member of the outermost object when members may be dropped, skips the rest of that member.
class BoundedBuilder final : public nlohmann::json_sax<json> {
public:
    explicit BoundedBuilder(bool dropDeepMembers) : dropDeepMembers_(dropDeepMembers) {}

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    bool string(string_t& v) override { return put(std::move(v)); }
    bool binary(binary_t& v) override { return put(json::binary(std::move(v))); }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        if (skipping()) return true;
        if (open_.size() == 1 && root_.is_object()) member_ = k;
        key_ = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& e) override {
        // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ...;
        // last read: '<the text itself>'": keep the place and the reason, never the text.
        std::string why = e.what();
        if (const size_t start = why.find("] "); start != std::string::npos)
            why.erase(0, start + 2);
        if (const size_t cut = why.find("; last read"); cut != std::string::npos) why.resize(cut);
        if (const size_t cut = why.find(" parsing '"); cut != std::string::npos) why.resize(cut);
        error_ = "not valid JSON (" + why + ")";
        return false;
    }

    Result finish(bool parsed) {
        Result out;
        if (!parsed) {
            out.error = error_.empty()
                            ? "nested deeper than " + std::to_string(kMaxDepth) + " levels"
                            : error_;
            return out;
        }
        for (const std::string& name : deep_) root_.erase(name);
        out.value = std::move(root_);
        out.deepMembers.assign(deep_.begin(), deep_.end());
        return out;
    }

private:
    bool skipping() const { return skipFrom_ > 0; }

    // Where the next value goes; the containers on the way to it stay where they are while it
    // is built (an array only grows at its end, an object's members do not move).
    json* place(json&& v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        json& slot = parent[key_];
        slot = std::move(v);
        return &slot;
    }

    bool put(json&& v) {
        if (!skipping()) place(std::move(v));
        return true;
    }

    bool open(json&& container) {
        ++depth_;
        if (skipping()) return true;
        if (depth_ > kMaxDepth) {
            // Only a member of an outermost object can be dropped on its own.
            if (!dropDeepMembers_ || !root_.is_object()) return false;
            deep_.insert(member_);
            skipFrom_ = depth_;
            return true;
        }
        open_.push_back(place(std::move(container)));
        return true;
    }

    bool close() {
        if (skipping()) {
            if (depth_ == skipFrom_) skipFrom_ = 0;
        } else {
            open_.pop_back();
        }
        --depth_;
        return true;
    }

    const bool dropDeepMembers_;
    json root_;
    std::vector<json*> open_;  // the containers being filled, outermost first
    std::string key_;          // the key of the next member of the innermost open object
    std::string member_;       // the member of the outermost object being read
    std::set<std::string> deep_;
    int depth_ = 0;
    int skipFrom_ = 0;  // the depth at which skipping began; 0 while not skipping
    std::string error_;
};

Result read(std::string_view text, bool dropDeepMembers) {
    BoundedBuilder builder(dropDeepMembers);
    const bool parsed = json::sax_parse(text.begin(), text.end(), &builder,
                                        nlohmann::json::input_format_t::json, /*strict=*/true,
                                        /*ignore_comments=*/false);
    return builder.finish(parsed);
}

}  // namespace

Result parse(std::string_view text) {
    return read(text, false);
}

Result parseMembers(std::string_view text) {
    return read(text, true);
}

}  // namespace pb::jsontext

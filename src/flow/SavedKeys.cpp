/*
 * Composes the numbered preference keys. Ball count names are all built on the first call, rope
 * names as higher indices are asked for, and gift names anew at each call. Saved games depend on
 * the exact spelling.
 */
#include "flow/SavedKeys.h"

#include <cassert>
#include <deque>
#include <vector>

namespace keys {

namespace {
struct RopeKeys {
    std::string saved, handle1, handle2;
};
const RopeKeys& ropeKeys(int index) {
    // A deque: the references handed out stay valid as the cache grows.
    static std::deque<RopeKeys> cache;
    assert(index >= 0);
    // Fills every gap up to the index: asking for 3 on an empty cache builds Rope0 to Rope3.
    while (static_cast<int>(cache.size()) <= index) {
        std::string i = std::to_string(cache.size());
        cache.push_back({"Rope" + i, "Rope" + i + "Handle1", "Rope" + i + "Handle2"});
    }
    return cache[static_cast<size_t>(index)];
}
}  // namespace

const std::string& ballCount(int level) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int n = 1; n <= 10; ++n) v.push_back("Lvl" + std::to_string(n) + "BallCount");
        return v;
    }();
    // Levels count from 1 and positions from 0. With asserts compiled out nothing else checks the
    // range.
    assert(level >= 1 && level <= 10);
    return names[static_cast<size_t>(level - 1)];
}

const std::string& rope(int index) { return ropeKeys(index).saved; }
const std::string& ropeHandle1(int index) { return ropeKeys(index).handle1; }
const std::string& ropeHandle2(int index) { return ropeKeys(index).handle2; }

std::string giftIndex(int gift) { return "Gift" + std::to_string(gift) + " Index"; }
std::string giftCreated(int gift) { return "Gift" + std::to_string(gift) + " Created"; }
std::string giftCount(int gift) { return "Gift " + std::to_string(gift) + " count"; }

}  // namespace keys

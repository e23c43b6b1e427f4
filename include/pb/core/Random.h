// The one random source of the game; seeded, so a headless run with a seed is reproducible.
#pragma once

#include <cstdint>
#include <random>

namespace pb {

class Random {
public:
    explicit Random(uint64_t seed = 1) : engine_(seed) {}
    void seed(uint64_t s) { engine_.seed(s); }
    // Integer in [min, maxExclusive); min when the range is empty.
    int range(int min, int maxExclusive) {
        if (maxExclusive <= min) return min;
        return std::uniform_int_distribution<int>(min, maxExclusive - 1)(engine_);
    }
    // Float in [min, max], both ends included.
    float range(float min, float max) {
        if (max <= min) return min;
        float u = static_cast<float>(engine_() - engine_.min()) /
                  static_cast<float>(engine_.max() - engine_.min());
        return min + (max - min) * u;
    }
    float value() { return range(0.0f, 1.0f); }

private:
    std::mt19937_64 engine_;
};

}  // namespace pb

// The compatibility header's fixed-notation text of floating-point numbers: the shortest text
// that reads back as the number, exactly as std::to_chars writes it, also where the standard
// library has none (the web's).
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "pb/core/Compat.h"

namespace {

template <typename Float>
std::string shortest(Float value) {
    char buffer[400];
    const auto [end, ec] = pb::compat::shortestFixed(buffer, buffer + sizeof buffer, value);
    EXPECT_EQ(ec, std::errc{});
    return std::string(buffer, end);
}

template <typename Float>
std::string written(Float value) {
    char buffer[400];
    const auto [end, ec] = pb::compat::toCharsFixed(buffer, buffer + sizeof buffer, value);
    EXPECT_EQ(ec, std::errc{});
    return std::string(buffer, end);
}

template <typename Float>
struct Case {
    Float value;
    const char* text;
};

// What std::to_chars(..., std::chars_format::fixed) writes for them.
constexpr Case<double> kDoubles[] = {
    {0.0, "0"},
    {-0.0, "-0"},
    {0.1, "0.1"},
    {1.15, "1.15"},
    {-7.25, "-7.25"},
    {123.456, "123.456"},
    {1e-7, "0.0000001"},
    {1.0 / 3, "0.3333333333333333"},
    {999.9999999999999, "999.9999999999999"},
    {4503599627370495.5, "4503599627370495.5"},
    {1e15, "1000000000000000"},
    {9007199254740993.0, "9007199254740992"},
    // A whole number is written out exactly, not as its shortest digits and zeros.
    {1e23, "99999999999999991611392"},
};

constexpr Case<float> kFloats[] = {
    {0.1f, "0.1"},
    {7.5f, "7.5"},
    {30.0f, "30"},
    {100000.0f, "100000"},
    {1.0f / 3, "0.33333334"},
    {16777217.0f, "16777216"},
    {3.4028235e38f, "340282346638528859811704183484516925440"},
};

TEST(CompatToChars, WritesTheShortestFixedTextOfTheStandardLibrary) {
    for (const auto& c : kDoubles) {
        EXPECT_EQ(shortest(c.value), c.text) << "double " << c.text;
        EXPECT_EQ(written(c.value), c.text) << "double " << c.text;
    }
    for (const auto& c : kFloats) {
        EXPECT_EQ(shortest(c.value), c.text) << "float " << c.text;
        EXPECT_EQ(written(c.value), c.text) << "float " << c.text;
    }
}

TEST(CompatToChars, ATooSmallBufferIsRefused) {
    char buffer[3];
    const auto result = pb::compat::shortestFixed(buffer, buffer + sizeof buffer, 123.5);
    EXPECT_EQ(result.ec, std::errc::value_too_large);
    EXPECT_EQ(result.ptr, buffer + sizeof buffer);
}

// Any bit pattern, against the standard library's own text where it has one.
TEST(CompatToChars, AgreesWithTheStandardLibraryOnRandomNumbers) {
#if defined(__cpp_lib_to_chars)
    std::mt19937_64 random(20261225);
    for (int i = 0; i < 30000; ++i) {
        const uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        float f;
        const auto low = static_cast<uint32_t>(bits);
        std::memcpy(&f, &low, sizeof f);
        char expected[400];
        auto r = std::to_chars(expected, expected + sizeof expected, d, std::chars_format::fixed);
        ASSERT_EQ(shortest(d), std::string(expected, r.ptr)) << "bits " << bits;
        r = std::to_chars(expected, expected + sizeof expected, f, std::chars_format::fixed);
        ASSERT_EQ(shortest(f), std::string(expected, r.ptr)) << "bits " << low;
    }
#else
    GTEST_SKIP() << "this standard library writes no floating-point to_chars";
#endif
}

}  // namespace

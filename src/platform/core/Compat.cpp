#include "pb/core/Compat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace pb::compat {

namespace {

std::to_chars_result put(char* first, char* last, const std::string& text) {
    if (text.size() > static_cast<size_t>(last - first)) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

bool readsBack(const char* text, double value) {
    return std::strtod(text, nullptr) == value;
}

bool readsBack(const char* text, float value) {
    return std::strtof(text, nullptr) == value;
}

// The shortest scientific digits that read back as `value` (a finite number that is not a
// whole number, so below 2^52), laid out in fixed notation.
template <typename Float>
std::string shortestDigits(Float value) {
    constexpr int kMaxPlaces = std::numeric_limits<Float>::max_digits10 - 1;
    char buffer[64];
    for (int places = 0; places <= kMaxPlaces; ++places) {
        std::snprintf(buffer, sizeof buffer, "%.*e", places, static_cast<double>(value));
        if (places == kMaxPlaces || readsBack(buffer, value)) break;
    }
    // buffer: [-]d[.ddd]e±x, the separator being the C library's.
    std::string digits;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    // digits[0] stands for 10^exponent.
    std::string text = std::signbit(value) ? "-" : "";
    if (exponent < 0) {
        text += "0.";
        text.append(static_cast<size_t>(-exponent - 1), '0');
        text += digits;
        return text;
    }
    const auto whole = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        text += digits;
        text.append(whole - digits.size(), '0');
    } else {
        text += digits.substr(0, whole);
        text += '.';
        text += digits.substr(whole);
    }
    return text;
}

template <typename Float>
std::to_chars_result fixedText(char* first, char* last, Float value) {
    if (std::isnan(value)) return put(first, last, std::signbit(value) ? "-nan" : "nan");
    if (std::isinf(value)) return put(first, last, value < 0 ? "-inf" : "inf");
    if (value == std::trunc(value)) {
        // A whole number is written out exactly: every digit belongs to it, so no text is
        // shorter and the exact one is the nearest.
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(value));
        return put(first, last, buffer);
    }
    return put(first, last, shortestDigits(value));
}

}  // namespace

std::to_chars_result shortestFixed(char* first, char* last, double value) {
    return fixedText(first, last, value);
}

std::to_chars_result shortestFixed(char* first, char* last, float value) {
    return fixedText(first, last, value);
}

#if defined(__cpp_lib_to_chars)
std::to_chars_result toCharsFixed(char* first, char* last, double value) {
    return std::to_chars(first, last, value, std::chars_format::fixed);
}
std::to_chars_result toCharsFixed(char* first, char* last, float value) {
    return std::to_chars(first, last, value, std::chars_format::fixed);
}
#else
std::to_chars_result toCharsFixed(char* first, char* last, double value) {
    return shortestFixed(first, last, value);
}
std::to_chars_result toCharsFixed(char* first, char* last, float value) {
    return shortestFixed(first, last, value);
}
#endif

}  // namespace pb::compat

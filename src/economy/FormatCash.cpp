#include "economy/FormatCash.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pb/core/Compat.h"

namespace {

struct Row {
    double threshold;
    double divisor;
    int places;
    const char* suffix;
};

// The first row the value reaches decides; M keeps two decimals up to 10^8, K always one.
constexpr Row kRows[] = {
    {1e16, 1e15, 1, "AA"}, {1e15, 1e15, 2, "AA"}, {1e13, 1e12, 1, "BB"}, {1e12, 1e12, 2, "BB"},
    {1e10, 1e9, 1, "B"},   {1e9, 1e9, 2, "B"},    {1e8, 1e6, 1, "M"},    {1e6, 1e6, 2, "M"},
    {1e5, 1e3, 1, "K"},    {1e3, 1e3, 1, "K"},
};

std::string plain(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "∞" : "-∞";
    char buf[400];
    auto [end, ec] = pb::compat::toCharsFixed(buf, buf + sizeof buf, value);
    if (ec != std::errc{}) return "0";
    return std::string(buf, end);
}

// A positive finite quotient written with at most `places` decimals: first taken to 15
// significant digits (so 1.15 reads as 1.15, not as its binary neighbour below), then rounded
// half away from zero; trailing zeros and a bare separator are dropped.
std::string fixedPlaces(double q, int places, std::string_view separator) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", q);  // d.dddddddddddddde±x
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    const int exponent = std::atoi(p + 1);

    // digits[0] stands for 10^exponent. Keep the integer digits and `places` decimals.
    int keep = exponent + 1 + places;
    if (keep < 0) return "0";
    if (keep < static_cast<int>(digits.size())) {
        const bool up = digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0; --i) {
                if (digits[static_cast<size_t>(i)] == '9') {
                    digits[static_cast<size_t>(i)] = '0';
                } else {
                    ++digits[static_cast<size_t>(i)];
                    break;
                }
            }
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                ++keep;
            }
        }
    } else {
        digits.append(static_cast<size_t>(keep) - digits.size(), '0');
    }
    // Now `digits` holds the value times 10^places, with `keep` digits.
    std::string whole, fraction;
    const int wholeDigits = keep - places;
    if (wholeDigits > 0) {
        whole = digits.substr(0, static_cast<size_t>(wholeDigits));
        fraction = digits.substr(static_cast<size_t>(wholeDigits));
    } else {
        whole = "0";
        fraction = std::string(static_cast<size_t>(-wholeDigits), '0') + digits;
    }
    size_t lead = whole.find_first_not_of('0');
    whole = lead == std::string::npos ? "0" : whole.substr(lead);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return fraction.empty() ? whole : whole + std::string(separator) + fraction;
}

}  // namespace

std::string FormatCashText(double value, std::string_view decimalSeparator) {
    for (const Row& row : kRows) {
        if (value >= row.threshold) {
            const double q = value / row.divisor;
            if (std::isinf(q)) return plain(q);
            return fixedPlaces(q, row.places, decimalSeparator) + row.suffix;
        }
    }
    return plain(value);
}

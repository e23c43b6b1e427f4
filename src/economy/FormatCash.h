// The short money format shared by every money label (1.2K, 3.93M, 2.62B...).
#pragma once

#include <string>
#include <string_view>

// `decimalSeparator` stands between the whole part and the decimals (the player's locale's).
std::string FormatCashText(double value, std::string_view decimalSeparator = ".");

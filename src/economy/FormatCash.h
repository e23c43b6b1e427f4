// The short money format shared by every money label (1.2K, 3.93M, 2.62B...).
#pragma once

#include <string>

std::string FormatCashText(double value);

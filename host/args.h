// Argument helpers shared by the host's commands.
#pragma once

#include <cstdlib>
#include <string>

// A decimal number of at most five digits within [low, high].
inline bool ParseNumber(const std::string& text, int low, int high, int& value) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoi(text.c_str());
    return value >= low && value <= high;
}

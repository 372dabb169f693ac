// Argument helpers shared by the host's commands.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

// A decimal number of at most five digits within [low, high].
inline bool ParseNumber(const std::string& text, int low, int high, int& value) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoi(text.c_str());
    return value >= low && value <= high;
}

// The value after option args[i]: false when it is missing; i moves onto the value.
inline bool NextValue(const std::vector<std::string>& args, size_t& i, std::string& out) {
    if (i + 1 >= args.size())
        return false;
    out = args[++i];
    return true;
}

// "ID=VALUE" with a numeric id.
inline bool SplitPair(const std::string& s, int& id, std::string& value) {
    auto eq = s.find('=');
    if (eq == std::string::npos)
        return false;
    value = s.substr(eq + 1);
    return ParseNumber(s.substr(0, eq), 0, 65535, id);
}

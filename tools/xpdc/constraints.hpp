// The constraint-table layout (WDRX7T_C.XPD): its source statements, compiler and dump.
#pragma once

#include "source.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace xpdc::cst {

inline constexpr uint32_t kHeaderSize = 240;
inline constexpr uint32_t kRuleSize = 292;
inline constexpr uint32_t kCondSize = 132;
inline constexpr uint32_t kActionSize = 8;

inline constexpr uint32_t kKindForce = 1022;
inline constexpr uint32_t kKindExclude = 1023;
inline constexpr uint32_t kKindTip = 1024;
inline constexpr uint32_t kKindKeep = 1025;

inline constexpr uint32_t kTokenAnd = 1003;
inline constexpr uint32_t kTokenOr = 1004;
inline constexpr uint32_t kTokenEnd = 1017;

// Deepest postfix stack the engine evaluates, and the most conditions and actions a rule may have.
inline constexpr int kMaxDepth = 20;
inline constexpr int kMaxPerRule = 255;
// Message and tip numbers name entries 0 to 998 of their tables.
inline constexpr int kMaxMessage = 998;

// True when the first statement of the text is "xpd constraints".
bool IsConstraintSource(const std::string& text);

// Compiles a constraint source; false (with every error in diag) when it has errors.
bool Compile(const std::string& text, std::vector<uint8_t>& out, Diagnostics& diag);

// Prints a constraint file back as source; warnings name what the source cannot say.
std::string Dump(const std::vector<uint8_t>& data, std::vector<std::string>& warnings);

} // namespace xpdc::cst

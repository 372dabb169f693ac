// Locale-independent character classes and case mapping of UTF-16 units, as CharUpperW, IsCharAlphaW
// and the case-insensitive compares use them (simple one-to-one mappings of the Unicode data).
#pragma once

#include <windef.h>

namespace winplat {

WCHAR UpperChar(WCHAR c);
WCHAR LowerChar(WCHAR c);
bool IsAlphaChar(WCHAR c);
bool IsAlnumChar(WCHAR c);
bool IsUpperChar(WCHAR c);
bool IsLowerChar(WCHAR c);

} // namespace winplat

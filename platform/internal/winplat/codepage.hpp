// Code-page helpers used inside the layer (the ANSI wrappers and the formatter's narrow arguments).
#pragma once

#include <string>
#include <string_view>

#include <windef.h>

namespace winplat {

// The real code page behind CP_ACP, CP_OEMCP and CP_THREAD_ACP (others are returned unchanged).
UINT ResolveCodePage(UINT codePage);

// Whole-string conversions with Windows' default rules (unmappable characters become the code
// page's default characters). They never fail for a valid code page; an invalid one gives "".
std::u16string AnsiToWide(std::string_view s, UINT codePage = 0 /* CP_ACP */);
std::string WideToAnsi(std::u16string_view s, UINT codePage = 0 /* CP_ACP */);
// True when every byte below 0x80 is, on this code page, the character of the same code by itself (so a text
// of such bytes converts by widening each byte).
bool AsciiIsIdentity(UINT codePage);

} // namespace winplat

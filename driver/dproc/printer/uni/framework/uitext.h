// UI framework: text helpers of the stop icons, hints and rule numbers.
#pragma once

#include <windows.h>

// Appends text to a buffer of cchBuffer characters: an empty buffer takes the text, otherwise CR LF and the
// text follow, each cut to the room left; the buffer always ends with a NUL.
void UiAppendLine(LPWSTR pszBuffer, INT cchBuffer, LPCWSTR pszText);
// The value of a numeric option text of a constraint rule: an optional leading '-' and decimal digits.
// Rules compare whole numbers: digits after a decimal point are dropped (the rule compiler refuses them).
INT UiParseRuleNumber(LPCWSTR pszText);
// Turns each backslash followed by 'n' into a blank and a line feed, in place.
void UiExpandNewlineEscapes(LPWSTR pszText);

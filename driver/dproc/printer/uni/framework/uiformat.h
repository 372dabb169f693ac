// UI framework: the one formatter for texts that come from data (description messages, display strings,
// control texts). Such a text is never a printf format: only the conversions the caller expects are filled,
// each from an argument of its own kind, and everything else is written as it stands.
#pragma once

#include <windows.h>

#define UIFMT_NUMBER 0
#define UIFMT_TEXT 1

typedef struct _UIFMTARG {
    INT nKind;       // UIFMT_NUMBER or UIFMT_TEXT
    INT nValue;      // the signed number of a UIFMT_NUMBER argument
    LPCWSTR pszText; // the text of a UIFMT_TEXT argument; null counts as empty
} UIFMTARG;

// Writes pszFormat into pszOut (cchOut characters with the NUL), filling its conversions in order from
// pArgs:
// - "%d" takes the next argument when it is a number; a width with an optional leading zero ("%3d", "%02d",
//   at most 2 digits) pads it;
// - "%s" takes the next argument when it is a text;
// - "%%" is one '%';
// - any other '%', a conversion whose kind differs from the next argument's, and any conversion after the
//   last argument are written literally and take no argument.
// The result is cut to cchOut - 1 characters and always terminated; the return value is its length. A null
// format gives an empty text; nothing is written for a null buffer or cchOut <= 0 (result 0).
INT UiFormatText(LPWSTR pszOut, INT cchOut, LPCWSTR pszFormat, const UIFMTARG* pArgs, INT cArgs);
// The same with two numbers, or two texts.
INT UiFormatTwoNumbers(LPWSTR pszOut, INT cchOut, LPCWSTR pszFormat, INT nFirst, INT nSecond);
INT UiFormatTwoTexts(LPWSTR pszOut, INT cchOut, LPCWSTR pszFormat, LPCWSTR pszFirst, LPCWSTR pszSecond);
// 1 when the format is fit for exactly these arguments: each conversion it holds is one UiFormatText fills
// ("%d" forms for a number, "%s" for a text) from the next argument, and no conversion is left over. A
// conversion is a '%' (not "%%") followed, after optional flags (-+#0), width, precision and size letters,
// by a letter; any other '%' is plain text. Fewer conversions than arguments fit (a label may show no
// number). 0 for a null format or one that would ask for an argument the caller does not give.
INT UiFormatFits(LPCWSTR pszFormat, const UIFMTARG* pArgs, INT cArgs);

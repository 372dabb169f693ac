// Font lookups on a GDI device context, one source for the rendering core and the UI core.
#pragma once

#include <windows.h>

// Enumerates the fonts of face pszFace (DEFAULT_CHARSET) on hdc and takes the first TrueType font whose face
// name is equal (letter case counts): in a first pass only one whose lfItalic equals bItalic, in a second
// pass any. On success copies its LOGFONTW to pOut with lfItalic set to bItalic and lfWidth and lfWeight 0,
// and returns TRUE; FALSE leaves pOut untouched. Faces longer than LF_FACESIZE - 1 code units are cut.
BOOL Udc_FindFontByFace(HDC hdc, LPCWSTR pszFace, BOOL bItalic, LOGFONTW* pOut);

// The advance of one character in the font selected into hdc: A + B + C of GetCharABCWidthsW. 1 with the
// advance stored in *pnAdvance; 0 when the widths cannot be had (a font without ABC widths), *pnAdvance
// left as it was.
INT View_GetCharAdvance(HDC hdc, WCHAR ch, INT* pnAdvance);

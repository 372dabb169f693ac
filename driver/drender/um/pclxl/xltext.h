// Soft-font download, font selection, character transforms and the Text operator.
#pragma once

#include <windows.h>

#include "pclxl/xlstate.h"

// A TrueType character of the soft-font code (metrics big-endian, as in the font).
struct TTCHARREC {
    SHORT sLeftSideBearing; // big-endian
    WORD wAdvanceWidth;     // big-endian
    LONG bDefaultChar;
    LONG bComponent;
    WORD wGlyphIndex;
};

// The header of a bitmap character.
struct BMCHARREC {
    WORD wLeftOffset;
    WORD wTopOffset;
    WORD wPaddedWidth; // bits
    WORD wHeight;
    WORD wTrueWidth; // bits
};

// Font selection: a narrow name, or a wide name of 16-bit characters, in 64 bytes.
#pragma pack(push, 1)
struct XLFONTSELECT {
    BYTE abName[64];
    WORD wCharSize;
    WORD wSymbolSet;
};
#pragma pack(pop)
static_assert(sizeof(XLFONTSELECT) == 68);

VOID XlWriteBeginFontHeader(RDPDEV* pdev, const CHAR* pszFontName);
VOID XlWriteReadFontHeader(RDPDEV* pdev, const BYTE* pData, WORD cbData);
VOID XlWriteEndFontHeader(RDPDEV* pdev);
VOID XlWriteBeginChar(RDPDEV* pdev, const CHAR* pszFontName);
VOID XlWriteReadChar(RDPDEV* pdev, const CHAR* pszFontName, const BYTE* pGlyph, DWORD cbGlyph, WORD wCharCode,
                     const TTCHARREC* pTTChar, const BMCHARREC* pBMChar, BOOL bBitmap);
VOID XlWriteEndChar(RDPDEV* pdev);
VOID XlWriteRemoveFont(RDPDEV* pdev, const CHAR* pszFontName);
VOID XlWriteSetFont(RDPDEV* pdev, const XLFONTSELECT* pFont, BOOL bWide);
VOID XlWriteSetCharAngle(RDPDEV* pdev, SHORT sAngle);
VOID XlWriteSetCharScale(RDPDEV* pdev, FLOAT x, FLOAT y);
VOID XlWriteSetCharShear(RDPDEV* pdev, FLOAT x, FLOAT y);
VOID XlWriteSetCharBoldValue(RDPDEV* pdev, FLOAT fValue);
// Text of more than 65,535 characters is written as several Text operators.
VOID XlWriteText(RDPDEV* pdev, DWORD dwUnused, BOOL bWide, BOOL bForceVisible, BOOL bDbcsBlank,
                 const VOID* pText, const SHORT* pdx, const SHORT* pdy, DWORD cChars);

LONG XlHasVisibleText(DWORD dwUnused, BOOL bWide, BOOL bForceVisible, BOOL bDbcsBlank, const VOID* pText,
                      DWORD cChars);
LONG XlHasNonZero(DWORD cValues, const SHORT* ps);

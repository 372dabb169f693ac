// Helpers shared by the sources of the settings library; not part of its interface.
#pragma once

#include <drvdefaults.h>

// The compile-time substitution table of the build: five Latin rows, and four Japanese rows unless the
// colour setting dialog is of type 2 or 7; the keys are computed.
void ResetSubFontTable(POEMDEV pOemDev, const CMNDCDATA* pCmnDc);
// Empties the watermark font list.
void ResetWatermarkFontList(void);
// n when pszKey is pszPrefix followed by one digit n from 1 to 8 (letter case ignored).
BOOL FindPatternNumber(LPCSTR pszKey, LPCSTR pszPrefix, INT* pnValue);
// The whole build into pOemDev (BuildDefaultOEMDev works on the built-in block).
void BuildDefaultOEMDevInto(POEMDEV pOemDev, PXPDFILE pFile, PCMNDCDATA pCmnDc, LPCSTR pszLocalePaperKey,
                            HMODULE hModule, LPCWSTR pszFontLibrary);

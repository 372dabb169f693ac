// Helpers shared by the sources of the settings library; not part of its interface.
#pragma once

#include <drvdefaults.h>

// The compile-time substitution table of the build: five Latin rows, and four Japanese rows unless the
// colour setting dialog is of type 2 or 7; the keys are computed.
void ResetSubFontTable(POEMDEV pOemDev, const CMNDCDATA* pCmnDc);
// Reads the printer's data value pszName into the cb bytes at pDst (when not null). TRUE only when the value
// holds exactly cb bytes; otherwise pDst is left as it was.
BOOL ReadPrinterDataBlock(HANDLE hPrinter, LPCWSTR pszName, LPVOID pDst, DWORD cb);
// A list section: its offset, its list header and its number of entries, bounded by what the file can hold
// (0 without an offset array).
struct SectionList {
    DWORD dwSection;
    XPDLISTHEADER list;
    DWORD dwCount;
};
// FALSE without the file, the section or its list header.
BOOL OpenList(PXPDFILE pFile, LPCSTR pszSection, SectionList* pList);
// The offset held by element i of the list's offset array. FALSE when the list has no array, the element
// lies beyond what a file offset reaches or cannot be read.
BOOL ReadListElement(PXPDFILE pFile, const XPDLISTHEADER& list, DWORD i, DWORD* pdwOffset);
// Empties the watermark font list.
void ResetWatermarkFontList(void);
// n when pszKey is pszPrefix followed by one digit n from 1 to 8 (letter case ignored).
BOOL FindPatternNumber(LPCSTR pszKey, LPCSTR pszPrefix, INT* pnValue);
// The whole build into pOemDev (BuildDefaultOEMDev works on the built-in block).
void BuildDefaultOEMDevInto(POEMDEV pOemDev, PXPDFILE pFile, PCMNDCDATA pCmnDc, LPCSTR pszLocalePaperKey,
                            HMODULE hModule, LPCWSTR pszFontLibrary);

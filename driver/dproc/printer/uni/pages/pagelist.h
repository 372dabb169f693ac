// Page lists such as "2,4,6-10": parsed into page ranges, checked against the largest page number and the
// largest number of listed pages, and written back sorted and merged. The Layout page's chapter pages use it.
// Every list, work copy and text here is zero-filled GlobalAlloc memory released with GlobalFree.
#pragma once

#include <windows.h>

// One range of pages. Ranges of one list share their kind, tray and single-only flag.
typedef struct _PAGERANGE {
    DWORD dwFirst;
    DWORD dwLast;
    DWORD dwKind;
    DWORD dwTray;
    DWORD dwSingleOnly;
} PAGERANGE, *PPAGERANGE;

// Result codes.
enum {
    PAGELIST_OK = 0,
    PAGELIST_BADARG = 2,   // null text, list or output; zero capacity; an empty list where ranges are needed
    PAGELIST_FORMAT = 3,   // a range formatted to nothing
    PAGELIST_NOMEMORY = 4, // an allocation failed
    PAGELIST_OVERLAP = 5,  // ranges overlap; the overlapping pages are returned
    PAGELIST_TOOLARGE = 6, // a page number above the largest page number (or too long to represent)
    PAGELIST_ZERO = 7,     // a page number 0 or with a leading zero
    PAGELIST_EMPTYNUMBER = 8,   // a dash at the start or end of an element
    PAGELIST_BADCHAR = 9,       // a character other than digits, "-" and ","
    PAGELIST_EMPTYELEMENT = 10, // a comma at the start or two in a row
    PAGELIST_SECONDDASH = 11,   // two dashes in one element
    PAGELIST_TOOMANY = 12,      // more pages than the listed-page limit
    PAGELIST_SINGLEONLY = 13,   // a comma or dash where one page number only is allowed
};

// The largest page number and the largest total number of listed pages (both 9999 until set). Each returns
// the value it stored.
DWORD PageList_SetMaxPage(DWORD dwMax);
DWORD PageList_SetMaxCount(DWORD dwMax);

// Checks, sorts and merges the list in pszText (a buffer of cchText characters) in place. On 0 the buffer
// holds the normalised list, cut to cchText - 1 characters. On PAGELIST_OVERLAP *phConflicts receives the
// overlapping pages as a GlobalAlloc text the caller frees; on every other code it is null and the buffer is
// unchanged.
INT PageList_Normalize(LPWSTR pszText, DWORD cchText, DWORD dwKind, DWORD dwTray, LPWSTR* ppszConflicts);

// Splits pszText into a new list of ranges in the order typed. An empty text returns 0 and leaves the
// outputs alone.
INT PageList_Parse(LPCWSTR pszText, DWORD dwKind, DWORD dwTray, BOOL bSingleOnly, PPAGERANGE* ppList,
                   DWORD* pnCount);
// 2 for a null text, 8 for an empty one, 0 when every character is allowed; else by the first other
// character: 10 for ",", 11 for "-", 9 for anything else.
INT PageList_CheckChars(LPCWSTR pszText, LPCWSTR pszAllowed);
// Digits only, no leading zero (7).
INT PageList_CheckNumber(LPCWSTR pszText);
// By first page, then last page.
INT PageList_Sort(PPAGERANGE pList, DWORD nCount);
// Merges overlapping or touching neighbours of a sorted list; *pnCount is updated.
INT PageList_MergeAdjacent(PPAGERANGE pList, DWORD* pnCount);
// The intersections of every conflicting pair of a sorted list, sorted and merged (5), or none (0).
INT PageList_FindOverlaps(const PAGERANGE* pList, DWORD nCount, PPAGERANGE* ppOut, DWORD* pnOut);
// Joins several lists: overlaps (5 with them returned), then the listed-page limit (12).
INT PageList_CheckLists(const PAGERANGE* const* ppLists, const DWORD* pnCounts, DWORD nLists,
                        PPAGERANGE* ppOut, DWORD* pnOut);
// The text of a list: "a-b" or "a" joined by ",".
INT PageList_Format(const PAGERANGE* pList, DWORD nCount, LPWSTR* ppszText);

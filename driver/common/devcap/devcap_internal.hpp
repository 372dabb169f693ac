// Helpers shared by the section readers of the capability record.
#pragma once

#include <cmndcdata.h>

#include <string.h>

namespace devcap {

// A section of list kind: its header, its list header and the number of its entries. The count is bounded
// by what the file can hold (one 4-byte offset per entry), so no count taken from a damaged file drives a
// loop or an allocation beyond the file.
struct SectionList {
    DWORD dwSection = 0;
    XPDSECTIONHEADER header = {};
    XPDLISTHEADER list = {};
    DWORD dwCount = 0;
};

// Finds the section and reads its header and list header; FALSE when the section is absent.
BOOL OpenSection(PXPDFILE pFile, LPCSTR pszName, SectionList* pOut);
// The i-th element of the offset array (0 when it cannot be read).
DWORD ArrayOffset(PXPDFILE pFile, const SectionList& s, DWORD i);

// A zeroed block of (dwCount + 1) items of cbItem bytes on the process heap, or null.
LPVOID AllocItems(DWORD dwCount, SIZE_T cbItem);

// Reads a section's records into a table of Item ended by an item with an empty key: fill(i, offset, item)
// takes the record at the offset and fills the item. Returns NULL when the section is missing or the table
// cannot be allocated.
template <typename Item, typename Fill> Item* ReadItemTable(PXPDFILE pFile, LPCSTR pszSection, Fill fill) {
    SectionList s;
    if (!OpenSection(pFile, pszSection, &s))
        return NULL;
    Item* pItems = (Item*)AllocItems(s.dwCount, sizeof(Item));
    if (pItems == NULL)
        return NULL;
    for (DWORD i = 0; i < s.dwCount; i++) {
        pItems[i].head.cbSize = sizeof(Item);
        fill(i, ArrayOffset(pFile, s, i), pItems[i]);
    }
    pItems[s.dwCount].head.cbSize = sizeof(Item);
    return pItems;
}

void FreeBlock(LPVOID p);

// The ASCII key at dwOffset into a field of cchDst characters, cut to cchDst - 1 and terminated. An
// unreadable key leaves the field as it was.
void ReadKey(PXPDFILE pFile, DWORD dwOffset, LPSTR pszDst, DWORD cchDst);
// The UTF-16 display text at dwOffset into a field of cchDst characters, cut and terminated.
void ReadText(PXPDFILE pFile, DWORD dwOffset, LPWSTR pszDst, DWORD cchDst);
// Copies a byte field of cbSrc bytes that may lack its NUL into a text field of cchDst characters.
void CopyField(LPSTR pszDst, DWORD cchDst, const CHAR* pSrc, DWORD cbSrc);

template <size_t N> void ReadKey(PXPDFILE pFile, DWORD dwOffset, CHAR (&szDst)[N]) {
    ReadKey(pFile, dwOffset, szDst, (DWORD)N);
}
template <size_t N> void ReadText(PXPDFILE pFile, DWORD dwOffset, WCHAR (&szDst)[N]) {
    ReadText(pFile, dwOffset, szDst, (DWORD)N);
}
template <size_t N, size_t M> void CopyField(CHAR (&szDst)[N], const CHAR (&src)[M]) {
    CopyField(szDst, (DWORD)N, src, (DWORD)M);
}

// The records of a key/value section, with the count bounded by the file (64 bytes a record).
struct KeyValueWalk {
    DWORD dwCount = 0;
    DWORD dwRecords = 0;
};
BOOL OpenKeyValueSection(PXPDFILE pFile, LPCSTR pszName, KeyValueWalk* pOut);
// The i-th record split into a terminated key and value (each at most 32 characters). An unreadable
// record gives two empty texts.
// pRawValue, when given, receives the 32 value bytes as the file holds them.
void ReadKeyValue(PXPDFILE pFile, const KeyValueWalk& w, DWORD i, CHAR (&szKey)[33], CHAR (&szValue)[33],
                  CHAR* pRawValue = nullptr);

// A table pointer of the record by its offset (the record is byte-packed: no pointers to its members).
inline LPVOID GetTable(PCMNDCDATA pData, size_t cbAt) {
    LPVOID p;
    memcpy(&p, (BYTE*)pData + cbAt, sizeof(p));
    return p;
}
inline void SetTable(PCMNDCDATA pData, size_t cbAt, LPVOID p) {
    memcpy((BYTE*)pData + cbAt, &p, sizeof(p));
}
// The table pointer, cleared in the record.
inline LPVOID TakeTable(PCMNDCDATA pData, size_t cbAt) {
    LPVOID p = GetTable(pData, cbAt);
    SetTable(pData, cbAt, NULL);
    return p;
}

// Readers of the parts other than the feature settings, in load order.
void ReadCopiesAndUserRanges(PXPDFILE pFile, PCMNDCDATA pData);
void ReadNMEDensity(PXPDFILE pFile, PCMNDCDATA pData);
void ReadDevInfo(PXPDFILE pFile, PCMNDCDATA pData);
void ReadMachineInfo(PXPDFILE pFile, PCMNDCDATA pData);
void ReadPaperSizeFigure(PXPDFILE pFile, PCMNDCDATA pData);
void ReadPaperSize(PXPDFILE pFile, PCMNDCDATA pData);
void ReadOutPaperSize(PXPDFILE pFile, PCMNDCDATA pData);
void ReadMediaType(PXPDFILE pFile, PCMNDCDATA pData);
void ReadInTray(PXPDFILE pFile, PCMNDCDATA pData);
void ReadAllInTray(PXPDFILE pFile, PCMNDCDATA pData);
void ReadMediaTypeListTray(PXPDFILE pFile, PCMNDCDATA pData);
void ReadResolution(PXPDFILE pFile, PCMNDCDATA pData);
void ReadCountry(PXPDFILE pFile, PCMNDCDATA pData);
void ReadOptionLists(PXPDFILE pFile, PCMNDCDATA pData, int nStep);
void ReadSpecialTray(PXPDFILE pFile, PCMNDCDATA pData, LPCSTR pszSection, int nKind);
void ReadTabPaperPaperSize(PXPDFILE pFile, PCMNDCDATA pData);
void ReadCollate(PXPDFILE pFile, PCMNDCDATA pData);
void ReadDerivedIdList(PXPDFILE pFile, PCMNDCDATA pData, LPCSTR pszSection);
void ReadLaterRanges(PXPDFILE pFile, PCMNDCDATA pData);
void ReadZoom(PXPDFILE pFile, PCMNDCDATA pData);
void ReadCPEStartNumber(PXPDFILE pFile, PCMNDCDATA pData);

} // namespace devcap

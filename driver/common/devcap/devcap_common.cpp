// Helpers shared by the section readers.
#include "devcap_internal.hpp"

namespace devcap {

// TRUE says only that the section was found and its header read. The result of reading the list
// header is not checked, and the list starts from its reset values.
BOOL OpenSection(PXPDFILE pFile, LPCSTR pszName, SectionList* pOut) {
    *pOut = SectionList();
    DWORD dwSection = XpdFindSection(pFile, pszName);
    if (dwSection == 0 || !XpdReadSectionHeader(pFile, dwSection, &pOut->header))
        return FALSE;
    pOut->dwSection = dwSection;
    // Keeps the 32-bit sum from wrapping round to an offset near the start of the file.
    if (dwSection <= 0xFFFFFFFFu - XPD_LIST_OFFSET)
        XpdReadListHeader(pFile, dwSection + XPD_LIST_OFFSET, &pOut->list);
    pOut->dwCount = XpdClampCount(pFile, pOut->list.dwCount, sizeof(DWORD));
    return TRUE;
}

// Computes in 64 bits so that a large index cannot wrap: an array at 0x100 with i = 3 gives 0x10C.
// An address beyond 32 bits yields 0, which ReadKey and ReadText take as nothing to read.
DWORD ArrayOffset(PXPDFILE pFile, const SectionList& s, DWORD i) {
    ULONGLONG at = (ULONGLONG)s.list.dwOffsetArray + (ULONGLONG)i * sizeof(DWORD);
    DWORD dwOffset = 0;
    if (at <= 0xFFFFFFFFu)
        XpdReadOffset(pFile, (DWORD)at, &dwOffset);
    return dwOffset;
}

// Allocates one zeroed item more than asked, so a count of 0 still asks for a block and a list
// ends in an empty item. The result is NULL when the heap fails, and is released with FreeBlock.
LPVOID AllocItems(DWORD dwCount, SIZE_T cbItem) {
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, ((SIZE_T)dwCount + 1) * cbItem);
}

void FreeBlock(LPVOID p) {
    if (p != NULL)
        HeapFree(GetProcessHeap(), 0, p);
}

// Offset 0 leaves the buffer untouched, so the caller must have set it beforehand.
void ReadKey(PXPDFILE pFile, DWORD dwOffset, LPSTR pszDst, DWORD cchDst) {
    if (dwOffset != 0)
        XpdReadStringExA(pFile, dwOffset, pszDst, cchDst);
}

void ReadText(PXPDFILE pFile, DWORD dwOffset, LPWSTR pszDst, DWORD cchDst) {
    if (dwOffset != 0)
        XpdReadStringExW(pFile, dwOffset, pszDst, cchDst);
}

void CopyField(LPSTR pszDst, DWORD cchDst, const CHAR* pSrc, DWORD cbSrc) {
    if (cchDst == 0)
        return;
    DWORD n = 0;
    // Stops at a NUL, at the end of the source or one short of the buffer, which keeps room for
    // the terminator.
    while (n < cbSrc && n + 1 < cchDst && pSrc[n] != 0)
        n++;
    memcpy(pszDst, pSrc, n);
    pszDst[n] = 0;
}

BOOL OpenKeyValueSection(PXPDFILE pFile, LPCSTR pszName, KeyValueWalk* pOut) {
    *pOut = KeyValueWalk();
    DWORD dwSection = XpdFindSection(pFile, pszName);
    XPDSECTIONHEADER header = {};
    if (dwSection == 0 || !XpdReadSectionHeader(pFile, dwSection, &header))
        return FALSE;
    DWORD dwCount = 0, dwRecords = 0;
    XpdReadKeyValueBlock(pFile, dwSection, pszName, &dwCount, &dwRecords);
    pOut->dwCount = XpdClampCount(pFile, dwCount, sizeof(XPDKEYVALUE));
    pOut->dwRecords = dwRecords;
    return TRUE;
}

// An address beyond 32 bits leaves the record zeroed, so key and value come out empty. pRawValue,
// when given, receives the whole value field, including bytes after a NUL.
void ReadKeyValue(PXPDFILE pFile, const KeyValueWalk& w, DWORD i, CHAR (&szKey)[33], CHAR (&szValue)[33],
                  CHAR* pRawValue) {
    XPDKEYVALUE record = {};
    ULONGLONG at = (ULONGLONG)w.dwRecords + (ULONGLONG)i * sizeof(XPDKEYVALUE);
    if (at <= 0xFFFFFFFFu)
        XpdReadBlock(pFile, (DWORD)at, sizeof(record), &record);
    // A text that fills its 32 bytes ends there.
    CopyField(szKey, record.szKey);
    CopyField(szValue, record.szValue);
    if (pRawValue != nullptr)
        memcpy(pRawValue, record.szValue, sizeof(record.szValue));
}

} // namespace devcap

// Section search and the fixed headers and records of the description format.
#include <xpdfile.h>

#include <string.h>

namespace {

// A read that placed at least one byte. A failed file read (XPD_READ_ERROR) does not count.
BOOL Delivered(DWORD cbRead) {
    // A short read counts too, so a record cut off by the end of the file is still accepted.
    return cbRead != 0 && cbRead != XPD_READ_ERROR;
}

// Folds only a to z, so key matching does not depend on the locale.
CHAR FoldAscii(CHAR c) {
    return (c >= 'a' && c <= 'z') ? (CHAR)(c - 'a' + 'A') : c;
}

// The name field of a header is 32 bytes; a name that fills all of them has no NUL of its own.
BOOL HeaderNameEquals(const CHAR* pszField, LPCSTR pszName) {
    // The extra zeroed byte ends a name that fills all 32 bytes.
    CHAR szName[33] = {};
    memcpy(szName, pszField, 32);
    return XpdKeyEquals(szName, pszName);
}

// Walks the chain of section headers from just behind the file header and returns the offset of
// the first one with the name, or 0. The header type decides both how many bytes are read and
// where the next link lies, so it has to match the kind of file.
template <typename Header> DWORD FindSectionIn(PXPDFILE pFile, LPCSTR pszName) {
    if (pFile == NULL || pszName == NULL)
        return 0;
    // Zeroed so that a failed read leaves an end offset of 0, which no section can lie below; the
    // search then returns 0.
    XPDFILEHEADER fileHeader = {};
    XpdReadAt(pFile, &fileHeader, sizeof(fileHeader), 0);
    DWORD dwEnd = fileHeader.dwEndOffset;

    DWORD dwOffset = sizeof(XPDFILEHEADER);
    for (;;) {
        Header header = {};
        // Unlike ReadRecord, this demands the whole header, because a partial one could carry a
        // false name or link.
        if (XpdReadAt(pFile, &header, sizeof(header), dwOffset) != sizeof(header))
            return 0;
        if (HeaderNameEquals(header.szName, pszName))
            return dwOffset < dwEnd ? dwOffset : 0;
        // A link of 0, meaning "none", also ends the walk, since it is never above the current
        // offset.
        DWORD dwNext = header.dwNextSection;
        // The chain runs forward; a next offset that does not would walk in a circle.
        if (dwNext >= dwEnd || dwNext <= dwOffset)
            return 0;
        dwOffset = dwNext;
    }
}

BOOL ReadRecord(PXPDFILE pFile, DWORD dwOffset, LPVOID pDst, DWORD cb) {
    return Delivered(XpdReadAt(pFile, pDst, cb, dwOffset));
}

} // namespace

// Null counts as an empty string, so two nulls are equal.
BOOL XpdKeyEquals(LPCSTR pszA, LPCSTR pszB) {
    if (pszA == NULL)
        pszA = "";
    if (pszB == NULL)
        pszB = "";
    for (;; pszA++, pszB++) {
        // Compared before the end test, so a prefix does not match: "AES" against "AES2" differs
        // where the first string ends. Neither pointer runs past its terminator.
        if (FoldAscii(*pszA) != FoldAscii(*pszB))
            return FALSE;
        if (*pszA == 0)
            return TRUE;
    }
}

DWORD XpdFindSection(PXPDFILE pFile, LPCSTR pszName) {
    return FindSectionIn<XPDSECTIONHEADER>(pFile, pszName);
}

// Command headers keep their next link at byte 36 instead of 48, hence the separate search.
DWORD XpdFindCommandSection(PXPDFILE pFile, LPCSTR pszName) {
    return FindSectionIn<XPDCMDSECTIONHEADER>(pFile, pszName);
}

BOOL XpdReadSectionHeader(PXPDFILE pFile, DWORD dwOffset, PXPDSECTIONHEADER pDst) {
    // Offset 0 is what a failed section search returns, so its result can be passed in unchecked.
    if (dwOffset == 0 || pDst == NULL)
        return FALSE;
    return ReadRecord(pFile, dwOffset, pDst, sizeof(*pDst));
}

BOOL XpdReadCommandSectionHeader(PXPDFILE pFile, DWORD dwOffset, PXPDCMDSECTIONHEADER pDst) {
    if (dwOffset == 0 || pDst == NULL)
        return FALSE;
    return ReadRecord(pFile, dwOffset, pDst, sizeof(*pDst));
}

BOOL XpdReadListHeader(PXPDFILE pFile, DWORD dwOffset, PXPDLISTHEADER pDst) {
    return pDst != NULL && ReadRecord(pFile, dwOffset, pDst, sizeof(*pDst));
}

BOOL XpdReadOffset(PXPDFILE pFile, DWORD dwOffset, LPDWORD pdwDst) {
    return XpdReadBlock(pFile, dwOffset, sizeof(DWORD), pdwDst);
}

// Fails only on null arguments or a failed file read. Reaching the end of the file still gives
// TRUE, with fewer bytes placed or none, so the result alone does not prove that the block was
// filled.
BOOL XpdReadBlock(PXPDFILE pFile, DWORD dwOffset, DWORD cb, LPVOID pDst) {
    if (pFile == NULL || (pDst == NULL && cb != 0))
        return FALSE;
    return XpdReadAt(pFile, pDst, cb, dwOffset) != XPD_READ_ERROR;
}

BOOL XpdReadEntry(PXPDFILE pFile, DWORD dwOffset, PXPDENTRY pDst) {
    return pDst != NULL && ReadRecord(pFile, dwOffset, pDst, sizeof(*pDst));
}

BOOL XpdReadTabPaperRecord(PXPDFILE pFile, DWORD dwOffset, PXPDTABPAPERRECORD pDst) {
    return pDst != NULL && ReadRecord(pFile, dwOffset, pDst, sizeof(*pDst));
}

BOOL XpdReadResolutionRecord(PXPDFILE pFile, DWORD dwOffset, PXPDRESOLUTIONRECORD pDst) {
    return pDst != NULL && ReadRecord(pFile, dwOffset, pDst, sizeof(*pDst));
}

BOOL XpdReadOptionRecord(PXPDFILE pFile, DWORD dwOffset, PXPDOPTIONRECORD pDst) {
    return pDst != NULL && ReadRecord(pFile, dwOffset, pDst, sizeof(*pDst));
}

BOOL XpdReadTrayRecord(PXPDFILE pFile, DWORD dwOffset, PXPDTRAYRECORD pDst) {
    return pDst != NULL && ReadRecord(pFile, dwOffset, pDst, sizeof(*pDst));
}

BOOL XpdReadOutPaperRecord(PXPDFILE pFile, DWORD dwOffset, PXPDOUTPAPERRECORD pDst) {
    return pDst != NULL && ReadRecord(pFile, dwOffset, pDst, sizeof(*pDst));
}

BOOL XpdReadPaperRecord(PXPDFILE pFile, DWORD dwOffset, PXPDPAPERRECORD pDst) {
    return pDst != NULL && ReadRecord(pFile, dwOffset, pDst, sizeof(*pDst));
}

BOOL XpdReadRange(PXPDFILE pFile, DWORD dwOffset, PXPDRANGE pOut) {
    // Keeps the additions up to dwOffset + 44 from wrapping past 32 bits.
    if (pOut == NULL || dwOffset > 0xFFFFFFFFu - sizeof(XPDRANGERECORD))
        return FALSE;
    BYTE abBlock[12];
    LONG nMin = 0, nMax = 0, nDefault = 0;
    // The three leading blocks are read only to check that they are there; each overwrites the one
    // before. Every part must deliver something, and pOut stays untouched unless all six do.
    BOOL bAll = ReadRecord(pFile, dwOffset, abBlock, sizeof(abBlock)) &&
                ReadRecord(pFile, dwOffset + 12, abBlock, sizeof(abBlock)) &&
                ReadRecord(pFile, dwOffset + 24, abBlock, sizeof(abBlock)) &&
                ReadRecord(pFile, dwOffset + 36, &nMin, sizeof(nMin)) &&
                ReadRecord(pFile, dwOffset + 40, &nMax, sizeof(nMax)) &&
                ReadRecord(pFile, dwOffset + 44, &nDefault, sizeof(nDefault));
    if (!bAll)
        return FALSE;
    pOut->nMax = nMax;
    pOut->nMin = nMin;
    pOut->nDefault = nDefault;
    return TRUE;
}

BOOL XpdReadKeyValueBlock(PXPDFILE pFile, DWORD dwSection, LPCSTR pszSection, LPDWORD pdwCount,
                          LPDWORD pdwRecords) {
    // Cleared before any check, so a caller that ignores the result sees no records.
    if (pdwCount != NULL)
        *pdwCount = 0;
    if (pdwRecords != NULL)
        *pdwRecords = 0;
    if (dwSection == 0)
        return FALSE;
    XPDLISTHEADER list = {};
    if (!XpdReadListHeader(pFile, dwSection + XPD_LIST_OFFSET, &list))
        return FALSE;
    DWORD dwBlock = 0;
    // The block is reached in two steps: the list header gives the place of an offset, and that
    // offset gives the block.
    XpdReadOffset(pFile, list.dwOffsetArray, &dwBlock);
    XPDKEYVALUEBLOCK block = {};
    XpdReadBlock(pFile, dwBlock, sizeof(block), &block);
    // The same block holds two record offsets and the section name picks one: "UI_Encryption"
    // takes dwCryptRecords, "RegistryKeySetting" takes dwRecords.
    BOOL bCrypt = XpdKeyEquals(pszSection, "UI_Encryption") || XpdKeyEquals(pszSection, "PJL_Encryption");
    if (pdwCount != NULL)
        *pdwCount = block.dwCount;
    if (pdwRecords != NULL)
        *pdwRecords = bCrypt ? block.dwCryptRecords : block.dwRecords;
    return TRUE;
}

BOOL XpdGetDefaultKey(PXPDFILE pFile, LPCSTR pszSection, LPSTR pszDst, DWORD cbDst) {
    // A section that is not found arrives as offset 0, which XpdGetDefaultKeyAt turns into FALSE
    // and an empty string.
    return XpdGetDefaultKeyAt(pFile, XpdFindSection(pFile, pszSection), pszDst, cbDst);
}

BOOL XpdGetDefaultKeyAt(PXPDFILE pFile, DWORD dwSection, LPSTR pszDst, DWORD cbDst) {
    if (pszDst == NULL || cbDst == 0)
        return FALSE;
    // Every later failure therefore leaves an empty string in the caller's buffer.
    memset(pszDst, 0, cbDst);
    XPDSECTIONHEADER header = {};
    if (dwSection == 0 || !XpdReadSectionHeader(pFile, dwSection, &header))
        return FALSE;
    XPDLISTHEADER list = {};
    XpdReadListHeader(pFile, dwSection + XPD_LIST_OFFSET, &list);
    XPDENTRY entry = {};
    // The list header names the default entry, and that entry holds the offset of its key text.
    XpdReadEntry(pFile, list.dwDefault, &entry);
    CHAR szKey[XPD_TEXT_BUFFER] = {};
    if (!XpdReadStringA(pFile, entry.dwKey, szKey))
        return FALSE;
    size_t cchKey = strlen(szKey);
    // A key of 10 characters needs a cbDst of at least 12; with 11 the test 11 >= 11 refuses it.
    // The key is never cut to fit.
    if (cchKey + 1 >= cbDst)
        return FALSE; // the key needs room for two bytes beyond its characters
    memcpy(pszDst, szKey, cchKey + 1);
    return TRUE;
}

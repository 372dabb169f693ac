// ASCII and UTF-16 texts of a description file.
//
// A text ends at its NUL within XPD_MAX_TEXT characters. A text without one, or one that the end of the
// file cuts off, is not a text: the read fails and the destination stays as it was.
#include <xpdfile.h>

#include <string.h>

namespace {

// Reads the text at dwOffset into szText (XPD_TEXT_BUFFER characters); its length, or -1.
template <typename Char> int ReadText(PXPDFILE pFile, DWORD dwOffset, Char* szText) {
    for (DWORD i = 0; i < XPD_TEXT_BUFFER; i++) {
        DWORD dwAt = dwOffset + i * sizeof(Char);
        if (dwAt < dwOffset)
            return -1; // the text would run past the largest offset
        BYTE ab[sizeof(Char)] = {};
        if (XpdReadAt(pFile, ab, sizeof(ab), dwAt) != sizeof(ab))
            return -1; // read failed, or the file ends inside the text
        Char ch = 0;
        for (size_t b = 0; b < sizeof(Char); b++)
            ch = (Char)(ch | (Char)(ab[b] << (8 * b)));
        szText[i] = ch;
        if (ch == 0)
            return (int)i;
    }
    return -1;
}

template <typename Char> BOOL CopyText(const Char* szText, int cchText, Char* pszDst, DWORD cchDst) {
    DWORD cchCopy = (DWORD)cchText < cchDst - 1 ? (DWORD)cchText : cchDst - 1;
    memcpy(pszDst, szText, cchCopy * sizeof(Char));
    pszDst[cchCopy] = 0;
    return TRUE;
}

} // namespace

BOOL XpdReadStringExA(PXPDFILE pFile, DWORD dwOffset, LPSTR pszDst, DWORD cchDst) {
    if (pFile == NULL || pszDst == NULL || cchDst == 0)
        return FALSE;
    CHAR szText[XPD_TEXT_BUFFER] = {};
    int cchText = ReadText(pFile, dwOffset, szText);
    if (cchText < 0)
        return FALSE;
    return CopyText(szText, cchText, pszDst, cchDst);
}

BOOL XpdReadStringExW(PXPDFILE pFile, DWORD dwOffset, LPWSTR pszDst, DWORD cchDst) {
    if (pFile == NULL || pszDst == NULL || cchDst == 0)
        return FALSE;
    WCHAR szText[XPD_TEXT_BUFFER] = {};
    int cchText = ReadText(pFile, dwOffset, szText);
    if (cchText <= 0)
        return FALSE; // an empty display text counts as none
    return CopyText(szText, cchText, pszDst, cchDst);
}

BOOL XpdReadStringA(PXPDFILE pFile, DWORD dwOffset, LPSTR pszDst) {
    return XpdReadStringExA(pFile, dwOffset, pszDst, XPD_TEXT_BUFFER);
}

BOOL XpdReadStringW(PXPDFILE pFile, DWORD dwOffset, LPWSTR pszDst) {
    return XpdReadStringExW(pFile, dwOffset, pszDst, XPD_TEXT_BUFFER);
}

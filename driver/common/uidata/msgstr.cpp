// The numbered texts of the device description and the authentication message table.
#include <udcmsgstr.h>

#include <cstring>

namespace {

// Keeps the authentication message table and fills it, or a table of the caller's, with the texts
// that a description section lists under numbered keys. Both loaders hand WalkEntries a callback
// that parses the number from an entry's key and looks for the rows to fill. Udc_LoadMessageStr
// has to run before the lookups, which find null texts until then, and a reload frees the texts
// handed out earlier. Row order counts: the lookups take the first match, and the first row
// without flags matches whatever got past the rows above it.
UDCMSGSTRROW g_Rows[UDC_MSGSTR_ROWS] = {
    {UDC_MSGROW_BY_CODE, 0, nullptr, 420, nullptr},
    {UDC_MSGROW_BY_CODE, 1, nullptr, 424, nullptr},
    {UDC_MSGROW_BY_CODE, 6, nullptr, 424, nullptr},
    {UDC_MSGROW_BY_NAME, 0, "AuthIllegalAccount", 425, nullptr},
    {UDC_MSGROW_BY_NAME, 0, "AuthAccessDenied", 426, nullptr},
    {UDC_MSGROW_BY_NAME, 0, "AuthIllegalPassword", 427, nullptr},
    {UDC_MSGROW_BY_NAME, 0, "AuthServerSettingError", 428, nullptr},
    {UDC_MSGROW_BY_NAME, 0, "AuthDnsServerError", 429, nullptr},
    {UDC_MSGROW_BY_NAME, 0, "AuthServerNotFound", 430, nullptr},
    {UDC_MSGROW_BY_NAME, 0, "AuthServerAuthFailure", 431, nullptr},
    {UDC_MSGROW_BY_NAME, 0, "AuthServerBusy", 433, nullptr},
    {UDC_MSGROW_BY_NAME, 0, "AuthServerError", 431, nullptr},
    {UDC_MSGROW_BY_NAME, 0, "AuthNotAllowedAuthSetting", 434, nullptr},
    {UDC_MSGROW_BY_NAME, 0, "AuthNotFoundTrack", 435, nullptr},
    {UDC_MSGROW_BY_NAME, 0, "AuthAccessDeniedTrack", 436, nullptr},
    {UDC_MSGROW_BY_NAME, 0, "AuthIllegalPasswordTrack", 437, nullptr},
    {UDC_MSGROW_BY_NAME, 0, "AuthNotAllowedFunctionTrack", 424, nullptr},
    {UDC_MSGROW_BY_NAME, 0, "AuthServerErrorTrack", 424, nullptr},
    {0, 0, nullptr, 422, nullptr},
    {0, 0, nullptr, 8, nullptr},
    {0, 0, nullptr, 442, nullptr},
    {0, 0, nullptr, 350, nullptr},
};

// The section's entries in chain order: fn(key, text offset) returns FALSE to stop.
template <typename Fn> BOOL WalkEntries(PXPDFILE pFile, LPCSTR pszSection, Fn fn) {
    DWORD dwSection = pFile ? XpdFindSection(pFile, pszSection) : 0;
    XPDSECTIONHEADER header = {};
    XPDLISTHEADER list = {};
    if (dwSection == 0 || !XpdReadSectionHeader(pFile, dwSection, &header) ||
        !XpdReadListHeader(pFile, dwSection + XPD_LIST_OFFSET, &list)) {
        return FALSE;
    }
    DWORD dwCount = XpdClampCount(pFile, list.dwCount, sizeof(XPDENTRY));
    DWORD dwOffset = header.dwFirstEntry;
    for (DWORD i = 0; i < dwCount && dwOffset != 0; ++i) {
        XPDENTRY entry = {};
        // An unreadable entry ends the walk, yet the result stays TRUE, so callers keep the texts
        // taken so far; FALSE means that the section could not be opened.
        if (!XpdReadEntry(pFile, dwOffset, &entry)) {
            break;
        }
        CHAR szKey[XPD_TEXT_BUFFER] = {};
        if (entry.dwKey == 0 || !XpdReadStringA(pFile, entry.dwKey, szKey)) {
            szKey[0] = 0;
        }
        if (!fn(szKey, entry.dwText)) {
            break;
        }
        // A chain that turns back would visit its entries again.
        if (entry.dwNext != 0 && entry.dwNext <= dwOffset) {
            break;
        }
        dwOffset = entry.dwNext;
    }
    return TRUE;
}

// Wider numbers are copied, since a row may hold them at an unaligned address. The sign is kept:
// the single byte 0xFF gives -1.
LONG ReadSigned(const BYTE* p, DWORD cb) {
    switch (cb) {
    case 1:
        return static_cast<signed char>(*p);
    case 2: {
        SHORT n;
        memcpy(&n, p, 2);
        return n;
    }
    default: {
        LONG n;
        memcpy(&n, p, 4);
        return n;
    }
    }
}

BOOL ReadText(PXPDFILE pFile, DWORD dwText, LPWSTR pszDst, DWORD cchDst) {
    return dwText != 0 && XpdReadStringExW(pFile, dwText, pszDst, cchDst);
}

int FoldAscii(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// When one name is a prefix of the other, its NUL differs from the other's next character, so the
// loop ends before it reads past the shorter name.
BOOL NamesEqual(LPCSTR pszA, LPCSTR pszB) {
    for (; *pszA || *pszB; ++pszA, ++pszB) {
        if (FoldAscii(static_cast<unsigned char>(*pszA)) != FoldAscii(static_cast<unsigned char>(*pszB))) {
            return FALSE;
        }
    }
    return TRUE;
}

} // namespace

BOOL Udc_LoadSectionTexts(PXPDFILE pFile, LPCSTR pszSection, DWORD n, const VOID* pNumbers,
                          DWORD cbNumberStride, DWORD cbNumberOffset, DWORD cbNumber, VOID* pTexts,
                          DWORD cbTextStride, DWORD cbTextOffset, DWORD cchText) {
    // A count of 0 needs no tables. The number size is checked here because ReadSigned reads 4
    // bytes for any size but 1 and 2.
    if (!pFile || !pszSection || (n && (!pNumbers || !pTexts || cchText == 0)) ||
        (cbNumber != 1 && cbNumber != 2 && cbNumber != 4)) {
        return FALSE;
    }
    DWORD dwSection = XpdFindSection(pFile, pszSection);
    if (dwSection == 0) {
        return FALSE;
    }
    const BYTE* pNum = static_cast<const BYTE*>(pNumbers);
    BYTE* pText = static_cast<BYTE*>(pTexts);
    // Clearing starts once the section is found, so an earlier FALSE leaves the caller's texts as
    // they were. With a stride of 8 and an offset of 4, the text of row 2 starts at byte 2 * 8 + 4
    // = 20.
    for (DWORD i = 0; i < n; ++i) {
        memset(pText + i * cbTextStride + cbTextOffset, 0, cchText * sizeof(WCHAR));
    }
    DWORD cMatched = 0;
    return WalkEntries(pFile, pszSection, [&](LPCSTR pszKey, DWORD dwText) {
        int nNumber = XpdParseFirstNumber(pszKey);
        for (DWORD i = 0; i < n; ++i) {
            if (ReadSigned(pNum + i * cbNumberStride + cbNumberOffset, cbNumber) == nNumber) {
                LPWSTR pszRow = reinterpret_cast<LPWSTR>(pText + i * cbTextStride + cbTextOffset);
                if (!ReadText(pFile, dwText, pszRow, cchText)) {
                    pszRow[0] = 0;
                }
                ++cMatched;
                break;
            }
        }
        return cMatched < n;
    });
}

VOID Udc_ExpandLineBreaks(LPWSTR pszText, DWORD cch) {
    if (!pszText) {
        return;
    }
    // Two characters replace two, so the text keeps its length. A doubled backslash is no escape:
    // of backslash, backslash, n the first stays and the other two become the break.
    for (DWORD i = 0; i + 1 < cch && pszText[i] != 0; ++i) {
        if (pszText[i] == u'\\' && pszText[i + 1] == u'n') {
            pszText[i] = u' ';
            pszText[i + 1] = u'\n';
            ++i;
        }
    }
}

VOID Udc_FreeMessageStr() {
    for (UDCMSGSTRROW& row : g_Rows) {
        if (row.pszText) {
            // The rows keep just the locked pointer, so the handle is recovered from it before the
            // block is unlocked and freed.
            HGLOBAL h = GlobalHandle(row.pszText);
            GlobalUnlock(h);
            GlobalFree(h);
            row.pszText = nullptr;
        }
    }
}

BOOL Udc_LoadMessageStr(PXPDFILE pFile) {
    Udc_FreeMessageStr();
    if (!pFile || XpdFindSection(pFile, "MessageStr") == 0) {
        return FALSE;
    }
    BOOL bOutOfMemory = FALSE;
    BOOL bWalked = WalkEntries(pFile, "MessageStr", [&](LPCSTR pszKey, DWORD dwText) {
        int nNumber = XpdParseFirstNumber(pszKey);
        for (UDCMSGSTRROW& row : g_Rows) {
            // Rows may share a number, as 424 does, so the loop goes on and gives each its own
            // copy. Skipping a row that has a text lets the first entry with a number win.
            if (row.nNumber != nNumber || row.pszText) {
                continue;
            }
            HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, UDC_MSGSTR_CHARS * sizeof(WCHAR));
            LPWSTR psz = h ? static_cast<LPWSTR>(GlobalLock(h)) : nullptr;
            if (!psz) {
                if (h) {
                    GlobalFree(h);
                }
                // Returning FALSE merely stops WalkEntries, which still reports TRUE, so this flag
                // carries the failure out.
                bOutOfMemory = TRUE;
                return FALSE;
            }
            if (!ReadText(pFile, dwText, psz, UDC_MSGSTR_CHARS)) {
                // The row then holds an empty text, not null, so Udc_GetAuthErrorMessage returns
                // it without falling back to 424.
                psz[0] = 0;
            }
            Udc_ExpandLineBreaks(psz, UDC_MSGSTR_CHARS);
            row.pszText = psz;
        }
        return TRUE;
    });
    if (!bWalked || bOutOfMemory) {
        Udc_FreeMessageStr();
        return FALSE;
    }
    return TRUE;
}

LPCWSTR Udc_GetMessageStr(INT nNumber) {
    for (const UDCMSGSTRROW& row : g_Rows) {
        if (row.nNumber == nNumber) {
            return row.pszText;
        }
    }
    return nullptr;
}

LPCWSTR Udc_GetAuthErrorMessage(INT nCode, LPCSTR pszName) {
    for (const UDCMSGSTRROW& row : g_Rows) {
        // A condition whose flag is not set counts as met. Code 0 thus takes message 420 whatever
        // the name, code 5 with "authserverbusy" takes 433, and code 5 with a null name reaches
        // the first row without flags, 422.
        BOOL bCode = !(row.dwFlags & UDC_MSGROW_BY_CODE) || nCode == row.nCode;
        BOOL bName = !(row.dwFlags & UDC_MSGROW_BY_NAME) ||
                     (pszName && row.pszName && NamesEqual(pszName, row.pszName));
        if (bCode && bName) {
            return row.pszText ? row.pszText : Udc_GetMessageStr(424);
        }
    }
    return Udc_GetMessageStr(424);
}

const UDCMSGSTRROW* Udc_GetMessageStrRows() {
    return g_Rows;
}

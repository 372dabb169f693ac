// Settings document: parser, serialiser, file load and save, and the typed accessors.
#include "setdoc.h"

#include <string.h>

namespace {

// Keeps an INI-like text as a linked list of sections, each with a linked list of lines, so that
// it can be read, changed and written back with comments and line order intact. Loading turns
// UTF-8 bytes into wide text, which the parser splits at CR LF and files line by line; saving
// serialises the nodes and replaces the target through a temporary file. The typed accessors all
// go through the raw getter and setter, which work on the trimmed value of a key. Failures are
// reported through the thread's last error, which cleanup code therefore saves and restores.
constexpr WCHAR kCR = 0x000D;
constexpr WCHAR kLF = 0x000A;

bool IsBlank(WCHAR c) {
    return c == TEXT(' ') || c == TEXT('\t');
}

// [*pBegin, *pEnd) trimmed of blanks and tabs at both ends.
void TrimRange(const WCHAR*& pBegin, const WCHAR*& pEnd) {
    while (pBegin < pEnd && IsBlank(*pBegin))
        pBegin++;
    while (pEnd > pBegin && IsBlank(pEnd[-1]))
        pEnd--;
}

DWORD Cut(DWORD cch, DWORD cchMax) {
    return cch > cchMax ? cchMax : cch;
}

DWORD StrLen(LPCWSTR p) {
    DWORD n = 0;
    while (p[n])
        n++;
    return n;
}

// Compares a counted text with a terminated one, exactly and with case. The loop stops at the end
// of b, and the last test rejects a longer b: "ab" against "abc" fails because b[2] is "c".
bool SameText(LPCWSTR a, DWORD cchA, LPCWSTR b) {
    for (DWORD i = 0; i < cchA; i++) {
        if (b[i] != a[i] || !b[i])
            return false;
    }
    return b[cchA] == 0;
}

// The target needs room for cch + 1 characters. A count of 0 skips the copy, so pSrc may then be
// null, as it is for the nameless section.
void CopyChars(LPWSTR pDst, const WCHAR* pSrc, DWORD cch) {
    if (cch)
        memcpy(pDst, pSrc, cch * sizeof(WCHAR));
    pDst[cch] = 0;
}

// A section header: the name between the "[" and the first "]" of the trimmed line.
bool ParseSectionHeader(const WCHAR* pLine, DWORD cchLine, const WCHAR** ppName, DWORD* pcchName) {
    const WCHAR* b = pLine;
    const WCHAR* e = pLine + cchLine;
    TrimRange(b, e);
    // The shortest header is "[x]", three characters.
    if (e - b < 3 || *b != TEXT('['))
        return false;
    for (const WCHAR* p = b + 1; p < e; p++) {
        if (*p == TEXT(']')) {
            // An empty name, as in "[]x", is no header; the line is then filed as an ordinary one
            // in the current section.
            if (p - b < 2)
                return false;
            *ppName = b + 1;
            *pcchName = Cut(static_cast<DWORD>(p - b - 1), SETDOC_MAX_NAME);
            return true;
        }
    }
    return false;
}

// One line node built from a line's text (the kind, key and value by the grammar).
PSETDOCLINE NewLine(const WCHAR* pText, DWORD cchText) {
    const WCHAR* keyB = pText;
    const WCHAR* keyE = pText;
    const WCHAR* valB = pText;
    const WCHAR* valE = pText;
    const WCHAR* tb = pText;
    const WCHAR* te = pText + cchText;
    TrimRange(tb, te);
    DWORD kind;
    if (tb < te && *tb == TEXT(';')) {
        kind = SETDOCLINE_COMMENT;
    } else {
        const WCHAR* eq = nullptr;
        // Only the first "=" splits the line: " a = b=c " gives the key "a" and the value "b=c".
        for (const WCHAR* p = pText; p < pText + cchText; p++) {
            if (*p == TEXT('=')) {
                eq = p;
                break;
            }
        }
        if (eq) {
            keyB = pText;
            keyE = eq;
            valB = eq + 1;
            valE = pText + cchText;
            TrimRange(keyB, keyE);
            TrimRange(valB, valE);
        } else {
            // Without "=" the whole line is the key, blanks included, and the value stays empty.
            keyB = pText;
            keyE = pText + cchText;
        }
        // Both an empty line and one such as "=x" have no key; SetFile_FindKey passes over them,
        // but they are still written back.
        kind = keyE > keyB ? SETDOCLINE_ENTRY : SETDOCLINE_EMPTYKEY;
    }
    // Only the key and value copies are cut to their limits. The line's text is kept whole, and
    // that is what gets written back.
    const DWORD cchKey = Cut(static_cast<DWORD>(keyE - keyB), SETDOC_MAX_KEY);
    const DWORD cchValue = Cut(static_cast<DWORD>(valE - valB), SETDOC_MAX_VALUE);
    // One block holds the node and its three strings, the 3 being their terminators, so a single
    // GlobalFree releases a line.
    const SIZE_T cb =
        sizeof(SETDOCLINE) + (static_cast<SIZE_T>(cchText) + cchKey + cchValue + 3) * sizeof(WCHAR);
    auto* pLine = static_cast<PSETDOCLINE>(GlobalAlloc(GPTR, cb));
    if (!pLine)
        return nullptr;
    auto* p = reinterpret_cast<LPWSTR>(pLine + 1);
    pLine->pszText = p;
    pLine->cchText = cchText;
    CopyChars(p, pText, cchText);
    p += cchText + 1;
    pLine->pszKey = p;
    pLine->cchKey = cchKey;
    CopyChars(p, keyB, cchKey);
    p += cchKey + 1;
    pLine->pszValue = p;
    pLine->cchValue = cchValue;
    CopyChars(p, valB, cchValue);
    pLine->dwKind = kind;
    return pLine;
}

PSETDOCSECTION AddSection(PSETDOC pDoc, const WCHAR* pName, DWORD cchName) {
    auto* pSec = static_cast<PSETDOCSECTION>(
        GlobalAlloc(GPTR, sizeof(SETDOCSECTION) + (static_cast<SIZE_T>(cchName) + 1) * sizeof(WCHAR)));
    if (!pSec)
        return nullptr;
    // The name lies in the same block, right behind the node. GPTR zeroes the block, which leaves
    // pNext and the line list empty.
    pSec->pszName = reinterpret_cast<LPWSTR>(pSec + 1);
    pSec->cchName = cchName;
    CopyChars(pSec->pszName, pName, cchName);
    pSec->pPrev = pDoc->pLast;
    if (pDoc->pLast)
        pDoc->pLast->pNext = pSec;
    else
        pDoc->pFirst = pSec;
    pDoc->pLast = pSec;
    return pSec;
}

void AddLine(PSETDOCSECTION pSec, PSETDOCLINE pLine) {
    pLine->pPrev = pSec->pLast;
    if (pSec->pLast)
        pSec->pLast->pNext = pLine;
    else
        pSec->pFirst = pLine;
    pSec->pLast = pLine;
}

// Classifies one line and files it; false when an allocation failed.
bool ParseLine(PSETDOC pDoc, PSETDOCSECTION* ppCurrent, const WCHAR* pLine, DWORD cchLine) {
    const WCHAR* pName;
    DWORD cchName;
    if (ParseSectionHeader(pLine, cchLine, &pName, &cchName)) {
        PSETDOCSECTION pSec = AddSection(pDoc, pName, cchName);
        if (!pSec)
            return false;
        *ppCurrent = pSec;
        return true;
    }
    // Lines ahead of the first header go into a section without a name. Lookups skip it and the
    // serialiser writes no header for it.
    if (!*ppCurrent) {
        *ppCurrent = AddSection(pDoc, nullptr, 0);
        if (!*ppCurrent)
            return false;
    }
    PSETDOCLINE pNew = NewLine(pLine, cchLine);
    if (!pNew)
        return false;
    AddLine(*ppCurrent, pNew);
    return true;
}

bool CheckName(LPCWSTR pszName) {
    return pszName && *pszName;
}

PSETDOCLINE LookUp(const SETDOC* pDoc, LPCWSTR pszSection, LPCWSTR pszKey) {
    return SetFile_FindKey(SetFile_FindSection(pDoc, pszSection), pszKey);
}

// Looks only for the pair CR LF, the one thing the parser splits at; a lone CR or LF stays inside
// its line.
bool HoldsLineEnd(LPCWSTR p) {
    for (; *p; p++) {
        if (p[0] == kCR && p[1] == kLF)
            return true;
    }
    return false;
}

BOOL Fail(DWORD dwError) {
    SetLastError(dwError);
    return FALSE;
}

// Reads or writes all cb bytes; a call that succeeds without moving a byte fails with ERROR_HANDLE_EOF
// (a file that shrank after its size was taken) or ERROR_WRITE_FAULT.
BOOL ReadBytes(HANDLE hFile, BYTE* pBuf, DWORD cb) {
    // A single call may move fewer bytes than asked for, so the loop goes on with the rest.
    while (cb) {
        DWORD done = 0;
        if (!ReadFile(hFile, pBuf, cb, &done, nullptr))
            return FALSE;
        if (done == 0)
            return Fail(ERROR_HANDLE_EOF);
        pBuf += done;
        cb -= done;
    }
    return TRUE;
}

BOOL WriteBytes(HANDLE hFile, const BYTE* pBuf, DWORD cb) {
    while (cb) {
        DWORD done = 0;
        if (!WriteFile(hFile, pBuf, cb, &done, nullptr))
            return FALSE;
        if (done == 0)
            return Fail(ERROR_WRITE_FAULT);
        pBuf += done;
        cb -= done;
    }
    return TRUE;
}

// The folder of a path with its final backslash ("." when it has none).
bool FolderOf(LPCWSTR pszPath, WCHAR (&szFolder)[MAX_PATH]) {
    DWORD n = GetFullPathNameW(pszPath, MAX_PATH, szFolder, nullptr);
    // A result of MAX_PATH or more is the size needed, not a failure of the call, so the error is
    // set here; at 0 the call has set its own.
    if (n == 0 || n >= MAX_PATH)
        return n != 0 ? Fail(ERROR_FILENAME_EXCED_RANGE) : FALSE;
    LPWSTR pLast = nullptr;
    for (LPWSTR p = szFolder; *p; p++) {
        if (*p == TEXT('\\') || *p == TEXT('/'))
            pLast = p;
    }
    if (!pLast)
        return Fail(ERROR_INVALID_NAME);
    // Cuts behind the last separator: "C:\a\b.txt" becomes "C:\a\".
    pLast[1] = 0;
    return true;
}

const BYTE kBom[3] = {0xEF, 0xBB, 0xBF};

} // namespace

PSETDOC SetFile_Create(void) {
    return static_cast<PSETDOC>(GlobalAlloc(GPTR, sizeof(SETDOC)));
}

PSETDOC SetFile_Parse(LPCWSTR pszText, DWORD cch) {
    if (!pszText || cch == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PSETDOC pDoc = SetFile_Create();
    if (!pDoc)
        return nullptr;
    PSETDOCSECTION pCurrent = nullptr;
    DWORD start = 0;
    DWORD i = 0;
    while (i < cch) {
        // A repeated header makes a further section node; lookups find the first, while writing
        // keeps them all.
        if (pszText[i] == kCR && i + 1 < cch && pszText[i + 1] == kLF) {
            if (!ParseLine(pDoc, &pCurrent, pszText + start, i - start)) {
                // Kept aside because freeing the nodes could change the last error.
                DWORD err = GetLastError();
                SetFile_Destroy(pDoc);
                SetLastError(err);
                return nullptr;
            }
            i += 2;
            start = i;
        } else {
            i++;
        }
    }
    // The last line may lack its CR LF. A text that ends in CR LF has start equal to cch here and
    // gains no extra empty line.
    if (start < cch && !ParseLine(pDoc, &pCurrent, pszText + start, cch - start)) {
        DWORD err = GetLastError();
        SetFile_Destroy(pDoc);
        SetLastError(err);
        return nullptr;
    }
    return pDoc;
}

PSETDOC SetFile_ParseBytes(const void* pText, DWORD cbText) {
    return SetFile_Parse(static_cast<LPCWSTR>(pText), cbText / sizeof(WCHAR));
}

PSETDOC SetFile_Load(LPCWSTR pszPath) {
    if (!pszPath || !*pszPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return nullptr;
    PSETDOC pDoc = nullptr;
    BYTE* pBytes = nullptr;
    LPWSTR pWide = nullptr;
    DWORD err = 0;
    DWORD cbHigh = 0;
    DWORD cb = GetFileSize(hFile, &cbHigh);
    // INVALID_FILE_SIZE can also be the low half of a real size; only the last error tells the two
    // apart.
    if (cb == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        err = GetLastError();
    } else if (cbHigh != 0 || cb >= 0x7FFFFFF0u) {
        // Below this limit cb and cb + 1 both fit the int lengths of the conversion call.
        err = ERROR_NOT_ENOUGH_MEMORY;
    } else if (!(pBytes = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(cb) + 1)))) {
        err = GetLastError();
    } else if (!ReadBytes(hFile, pBytes, cb)) {
        err = GetLastError();
    } else {
        DWORD skip = (cb >= 3 && memcmp(pBytes, kBom, 3) == 0) ? 3 : 0;
        DWORD cbText = cb - skip;
        // UTF-8 never yields more UTF-16 units than it has bytes (two bytes give one unit, four
        // give two), so cb units are enough.
        pWide = static_cast<LPWSTR>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(cb) + 1) * sizeof(WCHAR)));
        if (!pWide) {
            err = GetLastError();
        } else {
            int n = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<LPCCH>(pBytes + skip),
                                        static_cast<int>(cbText), pWide, static_cast<int>(cb + 1));
            // A file that is empty or holds only the byte order mark ends here too, since the
            // conversion refuses a length of 0.
            if (n <= 0) {
                err = GetLastError();
                if (err == NO_ERROR)
                    err = ERROR_INVALID_DATA;
            } else {
                DWORD cch = 0;
                // The text ends at the first null character; what follows it in the file is
                // ignored. If nothing comes before it, the parser refuses the text.
                while (cch < static_cast<DWORD>(n) && pWide[cch])
                    cch++;
                pDoc = SetFile_Parse(pWide, cch);
                if (!pDoc)
                    err = GetLastError();
            }
        }
    }
    if (pWide)
        GlobalFree(pWide);
    if (pBytes)
        GlobalFree(pBytes);
    CloseHandle(hFile);
    if (!pDoc)
        SetLastError(err);
    return pDoc;
}

// Returns text without a terminator; its length is known only through pcbSize. The caller releases
// it with SetFile_MemFree.
LPWSTR SetFile_Serialize(const SETDOC* pDoc, DWORD* pcbSize) {
    if (pcbSize)
        *pcbSize = 0;
    if (!pDoc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Two passes: the size, then the text.
    SIZE_T cch = 0;
    LPWSTR pBuf = nullptr;
    for (int pass = 0; pass < 2; pass++) {
        SIZE_T pos = 0;
        // Counts while pBuf is null and copies once it is set, so both passes run the same code
        // and arrive at the same length.
        auto put = [&](const WCHAR* p, SIZE_T n) {
            if (pBuf && n)
                memcpy(pBuf + pos, p, n * sizeof(WCHAR));
            pos += n;
        };
        static const WCHAR kEnd[2] = {kCR, kLF};
        static const WCHAR kOpen = TEXT('[');
        static const WCHAR kClose = TEXT(']');
        // Set anew for each pass; a different start could make the second pass write more than the
        // first one measured.
        DWORD lastKind = SETDOCLINE_EMPTYKEY;
        for (const SETDOCSECTION* pSec = pDoc->pFirst; pSec; pSec = pSec->pNext) {
            if (pSec->cchName) {
                put(&kOpen, 1);
                put(pSec->pszName, pSec->cchName);
                put(&kClose, 1);
                put(kEnd, 2);
            }
            for (const SETDOCLINE* pLine = pSec->pFirst; pLine; pLine = pLine->pNext) {
                put(pLine->pszText, pLine->cchText);
                put(kEnd, 2);
                lastKind = pLine->dwKind;
            }
            // Sets sections apart by an empty line, but only after an entry. A parsed file that
            // already has the empty line ends its section with a keyless line, so repeated load
            // and save adds no more of them.
            if (pSec->pNext && lastKind == SETDOCLINE_ENTRY)
                put(kEnd, 2);
        }
        if (pass == 0) {
            cch = pos;
            // At this limit the size is 0x7FFFFFE0 bytes, which still fits the DWORD handed back.
            if (cch > 0x3FFFFFF0u) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            // A document without content still gets one character, so null always means failure.
            pBuf = static_cast<LPWSTR>(GlobalAlloc(GPTR, cch ? cch * sizeof(WCHAR) : sizeof(WCHAR)));
            if (!pBuf)
                return nullptr;
        }
    }
    if (pcbSize)
        *pcbSize = static_cast<DWORD>(cch * sizeof(WCHAR));
    return pBuf;
}

// Writes the new content completely to a temporary file and only then renames it over pszPath, so
// a failure on the way leaves the existing file as it was.
BOOL SetFile_Save(const SETDOC* pDoc, LPCWSTR pszPath) {
    if (!pDoc || !pszPath || !*pszPath)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD cbText = 0;
    LPWSTR pText = SetFile_Serialize(pDoc, &cbText);
    if (!pText)
        return FALSE;
    BOOL ok = FALSE;
    DWORD err = 0;
    LPSTR pUtf8 = nullptr;
    WCHAR szFolder[MAX_PATH];
    WCHAR szTemp[MAX_PATH];
    szTemp[0] = 0;
    const int cch = static_cast<int>(cbText / sizeof(WCHAR));
    // The size of the UTF-8 form comes from the conversion itself (a text of three-byte characters is
    // longer in UTF-8 than in UTF-16 bytes).
    int cbUtf8 = cch ? WideCharToMultiByte(CP_UTF8, 0, pText, cch, nullptr, 0, nullptr, nullptr) : 0;
    // An empty document is refused rather than written as an empty file.
    if (cch == 0) {
        err = ERROR_INVALID_PARAMETER;
    } else if (cbUtf8 <= 0) {
        err = GetLastError();
    } else if (!(pUtf8 = static_cast<LPSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(cbUtf8))))) {
        err = GetLastError();
    } else if (WideCharToMultiByte(CP_UTF8, 0, pText, cch, pUtf8, cbUtf8, nullptr, nullptr) != cbUtf8) {
        err = GetLastError();
    } else if (!FolderOf(pszPath, szFolder) || !GetTempFileNameW(szFolder, TEXT("qsf"), 0, szTemp)) {
        err = GetLastError();
        // No temporary file exists at this point, so the cleanup below must not try to delete one.
        szTemp[0] = 0;
    } else {
        HANDLE hFile =
            CreateFileW(szTemp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile == INVALID_HANDLE_VALUE) {
            err = GetLastError();
        } else {
            BOOL written =
                WriteBytes(hFile, kBom, 3) &&
                WriteBytes(hFile, reinterpret_cast<const BYTE*>(pUtf8), static_cast<DWORD>(cbUtf8));
            if (!written)
                err = GetLastError();
            // A failed close counts as a failed write, but it doesn't replace the error of an
            // earlier one.
            if (!CloseHandle(hFile) && written) {
                written = FALSE;
                err = GetLastError();
            }
            if (written) {
                // The temporary file lies in the target's own folder, so this is a rename within
                // one volume.
                if (MoveFileExW(szTemp, pszPath, MOVEFILE_REPLACE_EXISTING))
                    ok = TRUE;
                else
                    err = GetLastError();
            }
        }
    }
    if (!ok && szTemp[0])
        DeleteFileW(szTemp);
    if (pUtf8)
        GlobalFree(pUtf8);
    SetFile_MemFree(pText);
    // Covers a failure that left no error code, so the caller never sees FALSE with a last error
    // of 0.
    if (!ok)
        SetLastError(err ? err : ERROR_WRITE_FAULT);
    return ok;
}

void SetFile_Destroy(PSETDOC pDoc) {
    if (!pDoc)
        return;
    // Frees the lines of every section first, then the sections; each next pointer is read before
    // its node goes.
    PSETDOCSECTION pSec = pDoc->pFirst;
    while (pSec) {
        PSETDOCLINE pLine = pSec->pFirst;
        while (pLine) {
            PSETDOCLINE pNext = pLine->pNext;
            GlobalFree(pLine);
            pLine = pNext;
        }
        pSec = pSec->pNext;
    }
    pSec = pDoc->pFirst;
    while (pSec) {
        PSETDOCSECTION pNext = pSec->pNext;
        GlobalFree(pSec);
        pSec = pNext;
    }
    GlobalFree(pDoc);
}

void SetFile_MemFree(LPVOID pBuffer) {
    if (pBuffer)
        GlobalFree(pBuffer);
}

PSETDOCSECTION SetFile_FindSection(const SETDOC* pDoc, LPCWSTR pszName) {
    if (!pDoc || !CheckName(pszName))
        return nullptr;
    for (PSETDOCSECTION pSec = pDoc->pFirst; pSec; pSec = pSec->pNext) {
        // The first match wins, and the nameless section can't be found.
        if (pSec->cchName && SameText(pSec->pszName, pSec->cchName, pszName))
            return pSec;
    }
    return nullptr;
}

PSETDOCLINE SetFile_FindKey(const SETDOCSECTION* pSection, LPCWSTR pszKey) {
    if (!pSection || !CheckName(pszKey))
        return nullptr;
    for (PSETDOCLINE pLine = pSection->pFirst; pLine; pLine = pLine->pNext) {
        // Comments and keyless lines are never matched, and of duplicate keys the first one
        // counts.
        if (pLine->dwKind == SETDOCLINE_ENTRY && SameText(pLine->pszKey, pLine->cchKey, pszKey))
            return pLine;
    }
    return nullptr;
}

BOOL SetFile_HasValue(const SETDOC* pDoc, LPCWSTR pszSection, LPCWSTR pszKey) {
    if (!pDoc)
        return Fail(ERROR_INVALID_PARAMETER);
    // A key that is present with nothing behind its "=" counts as having no value, just like a
    // missing key.
    const SETDOCLINE* pLine = LookUp(pDoc, pszSection, pszKey);
    return pLine && pLine->cchValue != 0;
}

BOOL SetFile_GetRaw(const SETDOC* pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszDefault, LPWSTR pszOut,
                    DWORD cchOut) {
    if (!pDoc || !CheckName(pszSection) || !CheckName(pszKey) || !pszOut || cchOut == 0)
        return Fail(ERROR_INVALID_PARAMETER);
    memset(pszOut, 0, cchOut * sizeof(WCHAR));
    const SETDOCLINE* pLine = LookUp(pDoc, pszSection, pszKey);
    const WCHAR* pSrc;
    DWORD cch;
    // A missing section, a missing key and an empty value all take the default, and the call still
    // succeeds.
    if (pLine && pLine->cchValue) {
        pSrc = pLine->pszValue;
        cch = pLine->cchValue;
    } else {
        pSrc = pszDefault ? pszDefault : TEXT("");
        cch = StrLen(pSrc);
    }
    // Longer text is cut without an error; the cleared buffer supplies the terminator.
    cch = Cut(cch, cchOut - 1);
    if (cch)
        memcpy(pszOut, pSrc, cch * sizeof(WCHAR));
    return TRUE;
}

// Replaces the key's line in place or appends it to the section, which is created when missing. An
// empty value is refused.
BOOL SetFile_SetRaw(PSETDOC pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszValue) {
    if (!pDoc || !CheckName(pszSection) || !CheckName(pszKey) || !CheckName(pszValue))
        return Fail(ERROR_INVALID_PARAMETER);
    // A CR LF inside one of the parts would come back as separate lines after a save and load.
    if (HoldsLineEnd(pszSection) || HoldsLineEnd(pszKey) || HoldsLineEnd(pszValue))
        return Fail(ERROR_INVALID_PARAMETER);
    for (LPCWSTR p = pszKey; *p; p++) {
        // The parser splits at the first "=", so a key containing one would be read back shorter,
        // with its rest in the value.
        if (*p == TEXT('='))
            return Fail(ERROR_INVALID_PARAMETER);
    }
    const DWORD cchKey = StrLen(pszKey);
    const DWORD cchValue = StrLen(pszValue);
    const SIZE_T cchText = static_cast<SIZE_T>(cchKey) + 1 + cchValue;
    auto* pText = static_cast<LPWSTR>(GlobalAlloc(GPTR, (cchText + 1) * sizeof(WCHAR)));
    if (!pText)
        return FALSE;
    memcpy(pText, pszKey, cchKey * sizeof(WCHAR));
    pText[cchKey] = TEXT('=');
    memcpy(pText + cchKey + 1, pszValue, cchValue * sizeof(WCHAR));
    // Built by the parser's own routine, so the value is trimmed and cut as if it came from a
    // file. This happens before the document is touched, so running out of memory here changes
    // nothing.
    PSETDOCLINE pNew = NewLine(pText, static_cast<DWORD>(cchText));
    GlobalFree(pText);
    if (!pNew)
        return FALSE;
    PSETDOCSECTION pSec = SetFile_FindSection(pDoc, pszSection);
    if (!pSec) {
        pSec = AddSection(pDoc, pszSection, Cut(StrLen(pszSection), SETDOC_MAX_NAME));
        if (!pSec) {
            DWORD err = GetLastError();
            GlobalFree(pNew);
            return Fail(err);
        }
    }
    PSETDOCLINE pOld = SetFile_FindKey(pSec, pszKey);
    if (pOld) {
        // The new node takes over both neighbours of the old one, or the section's ends where
        // there are none, so the line keeps its place. Pointers to the old line are invalid
        // afterwards.
        pNew->pPrev = pOld->pPrev;
        pNew->pNext = pOld->pNext;
        if (pOld->pPrev)
            pOld->pPrev->pNext = pNew;
        else
            pSec->pFirst = pNew;
        if (pOld->pNext)
            pOld->pNext->pPrev = pNew;
        else
            pSec->pLast = pNew;
        GlobalFree(pOld);
    } else {
        AddLine(pSec, pNew);
    }
    return TRUE;
}

BOOL SetFile_GetInt(const SETDOC* pDoc, LPCWSTR pszSection, LPCWSTR pszKey, INT* pnValue) {
    if (!pnValue)
        return Fail(ERROR_INVALID_PARAMETER);
    WCHAR szRaw[64];
    // A missing key reads as 0. Text without leading digits also gives 0, and "12abc" gives 12,
    // both with TRUE.
    if (!SetFile_GetRaw(pDoc, pszSection, pszKey, TEXT("0"), szRaw, 64))
        return FALSE;
    // As the C library's wide conversion to a 32-bit long: blanks, a sign, digits; clamped on overflow.
    const WCHAR* p = szRaw;
    while (*p == TEXT(' ') || (*p >= 0x09 && *p <= 0x0D))
        p++;
    bool negative = false;
    if (*p == TEXT('+') || *p == TEXT('-'))
        negative = *p++ == TEXT('-');
    LONGLONG value = 0;
    bool over = false;
    for (; *p >= TEXT('0') && *p <= TEXT('9'); p++) {
        value = value * 10 + (*p - TEXT('0'));
        // Holding the value at 0x80000000 keeps the next multiplication by 10 far inside 64 bits,
        // however many digits follow.
        if (value > 0x80000000LL) {
            over = true;
            value = 0x80000000LL;
        }
    }
    if (negative)
        value = -value;
    // "2147483648" exceeds the positive range and becomes 2147483647, while "-2147483648" passes
    // unchanged.
    if (over || value > 0x7FFFFFFFLL)
        value = negative ? -0x80000000LL : 0x7FFFFFFFLL;
    *pnValue = static_cast<INT>(value);
    return TRUE;
}

BOOL SetFile_SetInt(PSETDOC pDoc, LPCWSTR pszSection, LPCWSTR pszKey, INT nValue) {
    // The longest result, "-2147483648", takes 12 characters with its terminator.
    WCHAR sz[16];
    wsprintfW(sz, TEXT("%d"), nValue);
    return SetFile_SetRaw(pDoc, pszSection, pszKey, sz);
}

BOOL SetFile_GetString(const SETDOC* pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPWSTR pszOut, DWORD cchOut) {
    if (!pszOut || cchOut == 0)
        return Fail(ERROR_INVALID_PARAMETER);
    WCHAR szRaw[SETDOC_MAX_VALUE + 1];
    if (!SetFile_GetRaw(pDoc, pszSection, pszKey, nullptr, szRaw, SETDOC_MAX_VALUE + 1))
        return FALSE;
    DWORD cch = StrLen(szRaw);
    // With no value the call succeeds and leaves pszOut as the caller had it; a caller wanting a
    // default fills the buffer beforehand.
    if (cch == 0)
        return TRUE;
    const WCHAR* p = szRaw;
    const WCHAR* e = szRaw + cch;
    // The quotes are optional, and a missing closing one is tolerated. A value of just one quote
    // gives an empty text.
    if (*p == TEXT('"')) {
        p++;
        if (cch >= 2 && e[-1] == TEXT('"'))
            e--;
    }
    memset(pszOut, 0, cchOut * sizeof(WCHAR));
    DWORD n = 0;
    // Keeps one place free for the terminator, which the cleared buffer already holds.
    while (p < e && n < cchOut - 1) {
        WCHAR c = *p++;
        if (c == TEXT('\\')) {
            // A backslash at the very end has nothing to escape and is dropped.
            if (p >= e)
                break;
            WCHAR d = *p++;
            switch (d) {
            case TEXT('n'):
                c = kLF;
                break;
            case TEXT('r'):
                c = kCR;
                break;
            case TEXT('"'):
            case TEXT('\''):
            case TEXT('\\'):
                c = d;
                break;
            default:
                // An unknown escape disappears with its letter: "a\tb" reads as "ab".
                continue;
            }
        }
        pszOut[n++] = c;
    }
    return TRUE;
}

// Stores the text quoted and escaped, the reverse of SetFile_GetString. The quotes keep leading
// and trailing blanks from being trimmed, and let an empty text pass the raw setter's check for a
// value.
BOOL SetFile_SetString(PSETDOC pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszText) {
    if (!pszText)
        return Fail(ERROR_INVALID_PARAMETER);
    const DWORD cch = StrLen(pszText);
    auto* pQuoted =
        static_cast<LPWSTR>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(cch) * 2 + 3) * sizeof(WCHAR)));
    if (!pQuoted)
        return FALSE;
    DWORD n = 0;
    pQuoted[n++] = TEXT('"');
    for (DWORD i = 0; i < cch; i++) {
        WCHAR c = pszText[i];
        WCHAR esc = 0;
        // Line ends become letters, so text with CR LF stays on one line of the document and isn't
        // refused by SetFile_SetRaw.
        if (c == kLF)
            esc = TEXT('n');
        else if (c == kCR)
            esc = TEXT('r');
        else if (c == TEXT('"') || c == TEXT('\'') || c == TEXT('\\'))
            esc = c;
        if (esc) {
            pQuoted[n++] = TEXT('\\');
            pQuoted[n++] = esc;
        } else {
            pQuoted[n++] = c;
        }
    }
    pQuoted[n++] = TEXT('"');
    BOOL ok = SetFile_SetRaw(pDoc, pszSection, pszKey, pQuoted);
    DWORD err = GetLastError();
    GlobalFree(pQuoted);
    if (!ok)
        SetLastError(err);
    return ok;
}

BOOL SetFile_GetStringA(const SETDOC* pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPSTR pszOut, DWORD cbOut) {
    if (!pszOut || cbOut == 0)
        return Fail(ERROR_INVALID_PARAMETER);
    WCHAR sz[SETDOC_MAX_VALUE + 1];
    // SetFile_GetString leaves the buffer alone when there is no value; clearing it makes that
    // case an empty result.
    memset(sz, 0, sizeof(sz));
    if (!SetFile_GetString(pDoc, pszSection, pszKey, sz, SETDOC_MAX_VALUE + 1))
        return FALSE;
    // The length -1 converts the terminator as well. Output that doesn't fit cbOut makes the call
    // fail instead of being shortened.
    if (WideCharToMultiByte(CP_ACP, 0, sz, -1, pszOut, static_cast<int>(cbOut), nullptr, nullptr) == 0)
        return FALSE;
    return TRUE;
}

BOOL SetFile_SetStringA(PSETDOC pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCSTR pszText) {
    if (!pszText)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!*pszText)
        return SetFile_SetString(pDoc, pszSection, pszKey, TEXT(""));
    // Asks only for the size, in characters and with the terminator, since -1 was passed as
    // length.
    int cch = MultiByteToWideChar(CP_ACP, 0, pszText, -1, nullptr, 0);
    if (cch <= 0)
        return FALSE;
    auto* pWide = static_cast<LPWSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(cch) * sizeof(WCHAR)));
    if (!pWide)
        return FALSE;
    BOOL ok = FALSE;
    if (MultiByteToWideChar(CP_ACP, 0, pszText, -1, pWide, cch) > 0)
        ok = SetFile_SetString(pDoc, pszSection, pszKey, pWide);
    DWORD err = GetLastError();
    GlobalFree(pWide);
    if (!ok)
        SetLastError(err);
    return ok;
}

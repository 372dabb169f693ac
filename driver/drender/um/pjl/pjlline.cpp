// The line writer of the command template language: unescaping, placeholders, the value texts and the wide
// conversions. A line goes to the render core's sink in one call, or not at all.
#include <cstdio>
#include <cstring>

#include <printerkey.h>

#include "pjl/pjlcmd.h"
#include "render/description.h"
#include "render/sink.h"

namespace {

// Turns one command template into one finished line for the sink. PjlWriteCommandLineEx unescapes
// the template, copies the plain text and has PjlExpandPlaceholder fetch each value, enciphering
// it where the template says so. PjlPutValueText and PjlPutJobText bring narrow and wide source
// texts into the value's encoding. HeapBuffer holds the working copies, zeroed at the start and
// wiped at the end, so its users may rely on a terminator after what they write as long as they
// leave the last byte alone.
struct HeapBuffer {
    explicit HeapBuffer(SIZE_T cb)
        : p(static_cast<CHAR*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cb))), cb(cb) {}
    ~HeapBuffer() {
        if (p != nullptr) {
            SecureZeroMemory(p, cb); // lines and values may carry enciphered or plain secrets
            HeapFree(GetProcessHeap(), 0, p);
        }
    }
    // A copy would free the same block twice.
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;
    CHAR* p;
    SIZE_T cb;
};

// Characters that are not hexadecimal digits count as 0, so \x4G yields 0x40.
INT HexNibble(CHAR c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return 0;
}

// Only the text is folded to upper case, so pszWord must be given in capitals. It is a prefix
// test: "utf8x" matches "UTF8", but a leading blank prevents a match.
BOOL StartsNoCase(const CHAR* p, const CHAR* pEnd, LPCSTR pszWord) {
    SIZE_T n = strlen(pszWord);
    if (static_cast<SIZE_T>(pEnd - p) < n) {
        return FALSE;
    }
    for (SIZE_T i = 0; i < n; ++i) {
        CHAR c = p[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<CHAR>(c - 'a' + 'A');
        }
        if (c != pszWord[i]) {
            return FALSE;
        }
    }
    return TRUE;
}

// Converts with WideCharToMultiByte into a temporary buffer of three bytes per character, then copies at
// most cbDest bytes (which may cut a multi-byte character); a NUL follows when there is room.
INT WideToBytes(LPCWSTR pszText, INT cchText, CHAR* pDest, INT cbDest, UINT uCodePage) {
    if (pDest == nullptr || cbDest <= 0) {
        return 1;
    }
    memset(pDest, 0, cbDest);
    if (pszText == nullptr || cchText == 0) {
        return 1;
    }
    if (cchText < 0) {
        cchText = lstrlenW(pszText);
    }
    // Three bytes per UTF-16 unit are enough for UTF-8: a unit of its own takes at most three, and
    // a surrogate pair takes four for two units.
    HeapBuffer tmp(static_cast<SIZE_T>(cchText) * 3 + 1);
    if (tmp.p == nullptr) {
        return 0;
    }
    INT n = WideCharToMultiByte(uCodePage, 0, pszText, cchText, tmp.p, cchText * 3, nullptr, nullptr);
    if (n <= 0) {
        return 1;
    }
    // Two euro signs are six bytes in UTF-8; with cbDest 4 the second one is cut after its first
    // byte and no terminator follows, so callers measure with strnlen.
    INT cb = n < cbDest ? n : cbDest;
    memcpy(pDest, tmp.p, cb);
    if (cb < cbDest) {
        pDest[cb] = 0;
    }
    return 1;
}

} // namespace

UINT PjlGetAnsiCodePage() {
    return GetACP();
}

INT PjlWideToUtf8(LPCWSTR pszText, INT cchText, CHAR* pDest, INT cbDest) {
    WideToBytes(pszText, cchText, pDest, cbDest, CP_UTF8);
    return 1; // an empty result counts as success
}

INT PjlWideToCodePage(LPCWSTR pszText, INT cchText, CHAR* pDest, INT cbDest, UINT uCodePage) {
    return WideToBytes(pszText, cchText, pDest, cbDest, uCodePage);
}

INT PjlWideToNarrow(LPCWSTR pszText, INT fUtf8, CHAR* pDest, INT cbDest) {
    if (pszText == nullptr || pszText[0] == 0) {
        if (pDest != nullptr && cbDest > 0) {
            memset(pDest, 0, cbDest);
        }
        return 1;
    }
    return fUtf8 ? PjlWideToUtf8(pszText, lstrlenW(pszText), pDest, cbDest)
                 : PjlWideToCodePage(pszText, lstrlenW(pszText), pDest, cbDest, PjlGetAnsiCodePage());
}

// A quote would close the quoted PJL value and a line break would begin a new command, so both
// become blanks, as do the other control characters. The length stays the same, and bytes from
// 0x80 up pass because the comparison is unsigned.
VOID PjlSanitizeValue(CHAR* pValue, SIZE_T cbValue) {
    for (SIZE_T i = 0; i < cbValue && pValue[i] != 0; ++i) {
        auto b = static_cast<BYTE>(pValue[i]);
        if (b < 0x20 || b == 0x7F || b == '"') {
            pValue[i] = ' ';
        }
    }
}

// Narrow text is copied as it is, or taken through wide characters to UTF-8. Text that fills pDest
// gets no terminator, and control characters are left alone, unlike in PjlPutJobText.
INT PjlPutValueText(LPCSTR pszSource, INT fUtf8, CHAR* pDest, INT cbDest, BOOL bFromFile) {
    if (pDest == nullptr || cbDest <= 0 || pszSource == nullptr) {
        return 1;
    }
    INT n = 0;
    if (fUtf8) {
        WCHAR szWide[512] = {};
        INT cch = Cmn_MultiToWide(pszSource, -1, szWide, sizeof(szWide), static_cast<UINT>(-1));
        PjlWideToUtf8(szWide, cch, pDest, cbDest);
        n = static_cast<INT>(strnlen(pDest, cbDest));
    } else {
        SIZE_T cb = strlen(pszSource);
        n = cb < static_cast<SIZE_T>(cbDest) ? static_cast<INT>(cb) : cbDest;
        memcpy(pDest, pszSource, n);
    }
    if (n >= 1 && n <= cbDest - 1) {
        pDest[n] = 0;
    }
    if (bFromFile) {
        // The texts of the command and description files write a line break as two backslashes.
        for (INT i = 0; i + 1 < n; ++i) {
            // Two characters replace two, so n does not change. Skipping the second keeps pairs
            // from overlapping: three backslashes give one line break and one backslash.
            if (pDest[i] == '\\' && pDest[i + 1] == '\\') {
                pDest[i] = '\r';
                pDest[i + 1] = '\n';
                ++i;
            }
        }
    }
    return 1;
}

INT PjlPutJobText(LPCWSTR pszSource, INT cchSource, INT fUtf8, CHAR* pDest, INT cbDest) {
    if (pDest == nullptr || cbDest <= 0) {
        return 1;
    }
    INT cch = 0;
    if (pszSource != nullptr) {
        // The source need not be terminated; counting stops at cchSource or at a NUL, whichever
        // comes first.
        while (cch < cchSource && pszSource[cch] != 0) {
            ++cch;
        }
    }
    INT r = fUtf8 ? PjlWideToUtf8(pszSource, cch, pDest, cbDest)
                  : PjlWideToCodePage(pszSource, cch, pDest, cbDest, PjlGetAnsiCodePage());
    // Runs on the converted bytes, so a character that the code page turns into a quote is caught
    // as well.
    PjlSanitizeValue(pDest, cbDest);
    return r;
}

// Returns the number of bytes and writes no terminator; the caller supplies a zeroed buffer and
// holds back one byte. The opening quote is optional, and the text ends at the first quote that is
// not escaped.
DWORD PjlUnescapeTemplate(LPCSTR pszTemplate, CHAR* pOut, DWORD cbOut, BOOL* pfOmit) {
    if (pfOmit != nullptr) {
        *pfOmit = FALSE;
    }
    if (pszTemplate == nullptr || pOut == nullptr) {
        return 0;
    }
    const CHAR* p = pszTemplate;
    if (*p == '"') {
        ++p;
    }
    DWORD n = 0;
    auto put = [&](CHAR c) {
        // Bytes beyond cbOut are dropped without notice, while the scan goes on to find the
        // closing quote and the OMIT mark.
        if (n < cbOut) {
            pOut[n++] = c;
        }
    };
    while (*p != 0 && *p != '"') {
        if (*p != '\\') {
            put(*p++);
            continue;
        }
        // An escape; one cut by the end of the text produces nothing.
        CHAR c = p[1];
        if (c == 0) {
            p += 1;
            break;
        }
        switch (c) {
        case 'n':
            put('\n');
            p += 2;
            break;
        case 'r':
            put('\r');
            p += 2;
            break;
        case 'x':
            // A cut \x escape jumps to the end of the text, so no closing quote is found and the
            // omit flag stays FALSE.
            if (p[2] == 0 || p[3] == 0) {
                p += strlen(p);
                break;
            }
            // \x1B gives 1 << 4 | 11, which is 27.
            put(static_cast<CHAR>(HexNibble(p[2]) << 4 | HexNibble(p[3])));
            p += 4;
            break;
        default: // a quote, a backslash or any other character stands for itself
            put(c);
            p += 2;
            break;
        }
    }
    if (*p == '"' && pfOmit != nullptr) {
        // The mark is looked for behind the closing quote, so a /OMIT inside the quoted text is
        // ordinary text.
        const CHAR* pSlash = strchr(p + 1, '/');
        *pfOmit = pSlash != nullptr && strncmp(pSlash + 1, "OMIT", 4) == 0;
    }
    return n;
}

// Takes apart the form %s{API(Name),32,UTF8,AES}, which gives fApi 1, the name Name, Length 32,
// UTF-8 on and cipher 2. Text without a placeholder returns 1 with no value; a malformed
// placeholder, a failed provider or a failed encipherment returns 0, which makes the caller drop
// the line.
INT PjlExpandPlaceholder(RDPDEV* pdev, LPCSTR pszAt, CHAR* pValue, DWORD cbValue, ULONGLONG* pcbValue) {
    *pcbValue = 0;
    const CHAR* pAt = pszAt != nullptr ? strchr(pszAt, '%') : nullptr;
    if (pAt == nullptr || strncmp(pAt, "%s{", 3) != 0) {
        return 1;
    }
    const CHAR* p = pAt + 3;
    const CHAR* pEnd = p + strlen(p);
    INT fApi = StartsNoCase(p, pEnd, "API") ? 1 : 0;
    // The delimiters are searched in order, each from behind the last, and a missing one makes the
    // later pointers null. That is why testing pBrace alone is enough.
    const CHAR* pOpen = strchr(p, '(');
    const CHAR* pClose = pOpen != nullptr ? strchr(pOpen + 1, ')') : nullptr;
    const CHAR* pComma1 = pClose != nullptr ? strchr(pClose + 1, ',') : nullptr;
    const CHAR* pComma2 = pComma1 != nullptr ? strchr(pComma1 + 1, ',') : nullptr;
    const CHAR* pComma3 = pComma2 != nullptr ? strchr(pComma2 + 1, ',') : nullptr;
    const CHAR* pBrace = pComma3 != nullptr ? strchr(pComma3 + 1, '}') : nullptr;
    if (pBrace == nullptr) {
        return 0;
    }
    SIZE_T cchName = pClose - pOpen - 1;
    SIZE_T cchLength = pComma2 - pComma1 - 1;
    // The length field may have three digits, which leaves a terminator in szLength.
    if (cchName >= PJL_NAME_FIELD || cchLength >= 4) {
        return 0;
    }
    CHAR szName[PJL_NAME_FIELD] = {};
    memcpy(szName, pOpen + 1, cchName);
    CHAR szLength[4] = {};
    memcpy(szLength, pComma1 + 1, cchLength);
    INT nLength = XpdAtoi(szLength);
    INT fUtf8 = StartsNoCase(pComma2 + 1, pComma3, "UTF8") ? 1 : 0;
    BYTE bCipher = StartsNoCase(pComma3 + 1, pBrace, "DES")   ? 1
                   : StartsNoCase(pComma3 + 1, pBrace, "AES") ? 2
                                                              : 0;
    DWORD dwLength = static_cast<DWORD>(nLength);
    // The provider gets the smaller of Length and the buffer, so it cannot be asked to write past
    // pValue.
    DWORD cbBuffer = dwLength < cbValue ? dwLength : cbValue;

    INT r = PjlCallProvider(pdev, szName, fApi, fUtf8, bCipher, pValue, static_cast<INT>(cbBuffer));
    if (r == 0) {
        return 0;
    }
    // The provider may fill the buffer to the last byte, so the search for the end is bounded.
    DWORD cb = static_cast<DWORD>(strnlen(pValue, cbBuffer));
    if (bCipher != 0) {
        // A field that the template asks to encipher never leaves in clear: without a device cipher, a
        // usable key or room for the cipher text, the line fails.
        SELFDMODE* pJob = RdGetJobDevmode(pdev);
        PCMNDCDATA pCmnDc = RdGetCmnDevCap();
        INT nMode = pCmnDc != nullptr ? pCmnDc->byDevInfo_MachineEncryption : PJL_CRYPT_NONE;
        if (pJob == nullptr || (nMode != PJL_CRYPT_AES && nMode != PJL_CRYPT_DES)) {
            SecureZeroMemory(pValue, cbValue);
            return 0;
        }
        INT cbCipher = PjlEncryptFieldValue(pdev->Device.hPrinter, &pJob->DevDMode.DevOption,
                                            RdGetDeviceOptionTable(), pValue, static_cast<INT>(cbBuffer));
        // The hexadecimal form must fit the value buffer and the declared Length.
        DWORD cbHex = cbCipher > 0 ? 2u * static_cast<DWORD>(cbCipher) : 0;
        // Hex doubles the size: with Length 32, 16 cipher bytes give exactly 32 digits and pass,
        // while 24 would need 48 and fail. Cutting cipher text would make it undecipherable, so
        // the line is given up instead.
        if (cbCipher <= 0 || cbHex >= cbValue || (dwLength < cbValue && cbHex > dwLength)) {
            SecureZeroMemory(pValue, cbValue);
            return 0;
        }
        // The digits need a buffer of their own, since writing two for each byte in place would
        // overwrite cipher bytes not yet read.
        HeapBuffer hex(cbValue);
        if (hex.p == nullptr) {
            SecureZeroMemory(pValue, cbValue);
            return 0;
        }
        static const CHAR kHex[] = "0123456789ABCDEF";
        for (INT i = 0; i < cbCipher; ++i) {
            auto b = static_cast<BYTE>(pValue[i]);
            hex.p[2 * i] = kHex[b >> 4];
            hex.p[2 * i + 1] = kHex[b & 15];
        }
        // Copies the full size so that the zeros behind the digits end the value and cover the
        // rest of the buffer.
        memcpy(pValue, hex.p, cbValue);
        cb = cbHex;
    }
    if (dwLength < cbValue) {
        pValue[dwLength] = 0;
        if (cb > dwLength) {
            cb = dwLength;
        }
    }
    *pcbValue = cb;
    return r;
}

INT PjlWriteCommandLine(RDPDEV* pdev, LPCSTR pszTemplate) {
    return PjlWriteCommandLineEx(pdev, pszTemplate, nullptr);
}

// Returns 0 for a null template or a line that could not be built. A result of 1 does not mean
// that bytes went out: empty templates, empty lines and a refusal by the sink give it too, so
// callers who need to know must look at *pfWritten.
INT PjlWriteCommandLineEx(RDPDEV* pdev, LPCSTR pszTemplate, BOOL* pfWritten) {
    if (pfWritten != nullptr) {
        *pfWritten = FALSE;
    }
    if (pszTemplate == nullptr) {
        return 0;
    }
    if (pszTemplate[0] == 0) {
        return 1;
    }
    HeapBuffer text(PJL_COMMAND_TEXT);
    HeapBuffer value(PJL_VALUE_BUFFER);
    HeapBuffer line(PJL_LINE_BUFFER);
    if (text.p == nullptr || value.p == nullptr || line.p == nullptr) {
        return 0;
    }
    BOOL fOmit = FALSE;
    PjlUnescapeTemplate(pszTemplate, text.p, PJL_COMMAND_TEXT - 1, &fOmit);
    const DWORD cbMax = PJL_LINE_BUFFER - 1;
    DWORD cbLine = 0;
    auto append = [&](const CHAR* p, SIZE_T cb) {
        // Written as a subtraction because cbLine never exceeds cbMax; adding cb to cbLine could
        // overflow.
        if (cb > cbMax - cbLine) {
            return FALSE;
        }
        memcpy(line.p + cbLine, p, cb);
        cbLine += static_cast<DWORD>(cb);
        return TRUE;
    };
    const CHAR* pos = text.p;
    for (;;) {
        const CHAR* pPercent = strchr(pos, '%');
        // Expansion stops at the first percent sign that does not open a placeholder; the rest,
        // later placeholders included, goes out as plain text.
        if (pPercent == nullptr || strncmp(pPercent, "%s{", 3) != 0) {
            break;
        }
        if (!append(pos, pPercent - pos)) {
            return 0;
        }
        // Cleared for each placeholder, so an empty value cannot show what the previous one left,
        // which the omit test below depends on.
        memset(value.p, 0, PJL_VALUE_BUFFER);
        ULONGLONG cbValue = 0;
        INT r = PjlExpandPlaceholder(pdev, pPercent, value.p, PJL_VALUE_BUFFER, &cbValue);
        if (r == 0) {
            return 0;
        }
        // One empty value is enough to drop an OMIT line, even if others were filled. Nothing is
        // sent and the nonzero result marks this as no error.
        if (fOmit && value.p[0] == 0) {
            return r;
        }
        if (!append(value.p, static_cast<SIZE_T>(cbValue))) {
            return 0;
        }
        // The search goes on in the template, not in the value, so a percent sign within a value
        // is not expanded again.
        const CHAR* pBrace = strchr(pPercent, '}');
        if (pBrace == nullptr) {
            return 0;
        }
        pos = pBrace + 1;
    }
    // A rest that does not fit drops the line: a cut line would run into the next command.
    if (!append(pos, strlen(pos))) {
        return 0;
    }
    SIZE_T cbOut = strnlen(line.p, cbLine);
    if (cbOut != 0) {
        BOOL fSent = RdWriteOutput(pdev, line.p, static_cast<DWORD>(cbOut));
        if (pfWritten != nullptr) {
            *pfWritten = fSent;
        }
    }
    return 1;
}

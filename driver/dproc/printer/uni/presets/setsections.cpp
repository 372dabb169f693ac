// Sections of the settings document: DriverInfo, EasySetName, OEMDEV and DEVOPTION.
#include "setsections.h"

#include <stddef.h>
#include <string.h>

#include "../devmode/devmode.h"
#include "../startup/uniglobals.h"

namespace {

// Carries the driver's binary records to and from the sections of a settings document, with bWrite
// choosing the direction. Apart from the DriverInfo strings, the work is driven by key tables
// whose rows give a key's name, type, width, offset and repeat stride. A Transfer object applies
// one row to one place in a record and remembers failures, which the calling function reports at
// its end. List sections go through TransferRecords, which adds a count key and an index to each
// key name. On a read, a key without a value in the document leaves its field as it was.
constexpr OEMDEVKEY kOemDevKeys[] = {
#include "oemdev_keys.inc"
};

// The DEVOPTION keys, named as the fields, the trays' records tray by tray. The device password's cipher and
// length, the rendering core's state word, the shared folder's access (a reading of this machine) and the
// reserved bytes have no key.
#define DEVOPTION_KEY(key, type, field)                                                                      \
    {                                                                                                        \
        key, 1, type, static_cast<WORD>(sizeof(DEVOPTION::field)),                                           \
            static_cast<WORD>(offsetof(DEVOPTION, field)), 0, OEMDEVKEY_ALWAYS                               \
    }
// Builds one row for a field repeated in each tray record. The offset is that of the field in tray
// 0 and the stride is the record size, so tray i lies at wOffset + i * cbStride. The adjacent
// literals join into one pattern: "nTrayId" with index 2 becomes "TraySetting[2].nTrayId".
#define DEVOPTION_TRAY_KEY(key, type, field)                                                                 \
    {                                                                                                        \
        "TraySetting[%d]." key, DEVOPTION_TRAY_COUNT, type,                                                  \
            static_cast<WORD>(sizeof(SRCTRAYSETTING::field)),                                                \
            static_cast<WORD>(offsetof(DEVOPTION, TraySetting) + offsetof(SRCTRAYSETTING, field)),           \
            static_cast<WORD>(sizeof(SRCTRAYSETTING)), OEMDEVKEY_ALWAYS                                      \
    }
// Kept apart from the single keys so that SetFile_TransferDevOption can run over the trays in its
// outer loop and keep each tray's lines together.
constexpr OEMDEVKEY kDevOptionTrayKeys[] = {
    DEVOPTION_TRAY_KEY("szTrayKey", OEMDEVFIELD_ANSI, szTrayKey),
    DEVOPTION_TRAY_KEY("nTrayId", OEMDEVFIELD_I32, nTrayId),
    DEVOPTION_TRAY_KEY("nPaperSize", OEMDEVFIELD_U16, nPaperSize),
    DEVOPTION_TRAY_KEY("nPaperDir", OEMDEVFIELD_U16, nPaperDir),
    DEVOPTION_TRAY_KEY("nPaperType", OEMDEVFIELD_U16, nPaperType),
    DEVOPTION_TRAY_KEY("nPaperWeight", OEMDEVFIELD_U16, nPaperWeight),
    DEVOPTION_TRAY_KEY("nPaperColor", OEMDEVFIELD_U16, nPaperColor),
    DEVOPTION_TRAY_KEY("nPaperPrePunched", OEMDEVFIELD_U8, nPaperPrePunched),
};
// nOptionCount has to stay ahead of nOptionIndex[%d]: on a read, the count just taken from the
// document decides how many items are looked up.
constexpr OEMDEVKEY kDevOptionKeys[] = {
    DEVOPTION_KEY("nEncryptionKey", OEMDEVFIELD_I16, nEncryptionKey),
    DEVOPTION_KEY("bLumeridge", OEMDEVFIELD_U8, bLumeridge),
    DEVOPTION_KEY("nAutoAcquisition", OEMDEVFIELD_I16, nAutoAcquisition),
    DEVOPTION_KEY("nDestCustomize", OEMDEVFIELD_U8, nDestCustomize),
    DEVOPTION_KEY("szHostAddress", OEMDEVFIELD_WIDE, szHostAddress),
    DEVOPTION_KEY("nOptionCount", OEMDEVFIELD_U32, nOptionCount),
    {"nOptionIndex[%d]", DEVOPTION_MAX_OPTIONS, OEMDEVFIELD_I32, 4,
     static_cast<WORD>(offsetof(DEVOPTION, nOptionIndex)), 4, OEMDEVKEY_ALWAYS},
    DEVOPTION_KEY("nEmfSpool", OEMDEVFIELD_I16, nEmfSpool),
    DEVOPTION_KEY("nDisplayConstMsg", OEMDEVFIELD_I16, nDisplayConstMsg),
    DEVOPTION_KEY("nUseServerForm", OEMDEVFIELD_I16, nUseServerForm),
    DEVOPTION_KEY("nFirstSheetAll", OEMDEVFIELD_I16, nFirstSheetAll),
    DEVOPTION_KEY("nHardSecurityMode", OEMDEVFIELD_I16, nHardSecurityMode),
    DEVOPTION_KEY("nVerifyAuthentic", OEMDEVFIELD_I16, nVerifyAuthentic),
    DEVOPTION_KEY("nPopupAuthenticDlg", OEMDEVFIELD_I16, nPopupAuthenticDlg),
    DEVOPTION_KEY("nConfirmFaxNumber", OEMDEVFIELD_I16, nConfirmFaxNumber),
    DEVOPTION_KEY("nSecurePrintForced", OEMDEVFIELD_I16, nSecurePrintForced),
    DEVOPTION_KEY("bShowMyTab", OEMDEVFIELD_U8, bShowMyTab),
    DEVOPTION_KEY("bShareMyTab", OEMDEVFIELD_U8, bShareMyTab),
    DEVOPTION_KEY("bAllowMyTabEdit", OEMDEVFIELD_U8, bAllowMyTabEdit),
    DEVOPTION_KEY("bShowMyTabGuide", OEMDEVFIELD_U8, bShowMyTabGuide),
    DEVOPTION_KEY("nOverlayShared", OEMDEVFIELD_I16, nOverlayShared),
    DEVOPTION_KEY("szSharedFolder", OEMDEVFIELD_WIDE, szSharedFolder),
};
#undef DEVOPTION_KEY
#undef DEVOPTION_TRAY_KEY

// A key of the document in UTF-16 from its ASCII pattern and index.
void KeyName(const OEMDEVKEY& k, UINT i, WCHAR (&szKey)[80]) {
    CHAR sz[80];
    // Only repeated rows hold a %d. With i 3, "nOptionIndex[%d]" becomes "nOptionIndex[3]"; a
    // single key is copied as it stands.
    if (k.nCount > 1)
        wsprintfA(sz, k.pszKey, i);
    else
        lstrcpynA(sz, k.pszKey, 80);
    UINT n = 0;
    // The names are ASCII, so widening byte by byte is enough. At most 79 characters are taken,
    // which leaves room for the NUL.
    for (; sz[n] && n < 79; n++)
        szKey[n] = static_cast<WCHAR>(static_cast<BYTE>(sz[n]));
    szKey[n] = 0;
}

// A key of the tray records (PTInfoEach[i]).
bool IsTrayRow(const OEMDEVKEY& k) {
    // Both the count and the stride must match, since another repeated field could share one of
    // them.
    return k.nCount == OEMDEV_TRAY_COUNT && k.cbStride == sizeof(PTINFO);
}

// The types moved as numbers. Transfer::Key treats whatever is not listed here as a wide or an
// ANSI string.
bool IsInteger(WORD wType) {
    return wType == OEMDEVFIELD_U8 || wType == OEMDEVFIELD_I8 || wType == OEMDEVFIELD_U16 ||
           wType == OEMDEVFIELD_I16 || wType == OEMDEVFIELD_I32 || wType == OEMDEVFIELD_U32;
}

// Compares the key table with what FindOemDevField knows about the record. Each element of a
// repeated row is looked up by its full name; its offset and width must agree and it must end
// inside OEMDEV_SIZE. The result is the number of elements that do not fit.
DWORD CountMismatches() {
    DWORD bad = 0;
    for (const OEMDEVKEY& k : kOemDevKeys) {
        for (UINT i = 0; i < k.nCount; i++) {
            CHAR sz[80];
            if (k.nCount > 1)
                wsprintfA(sz, k.pszKey, i);
            else
                lstrcpynA(sz, k.pszKey, 80);
            OEMDEVFIELDINFO info = {};
            const DWORD offset = k.wOffset + static_cast<DWORD>(k.cbStride) * i;
            bool ok = FindOemDevField(sz, &info) && info.dwOffset == offset && info.cbSize == k.cbWidth &&
                      offset + k.cbWidth <= OEMDEV_SIZE;
            // Integers only have to be integers on both sides, because the width has been compared
            // already and signedness may differ. Strings must have the same type, as wide and ANSI
            // text are copied differently.
            if (ok && IsInteger(k.wType))
                ok = IsInteger(static_cast<WORD>(info.dwType));
            else if (ok)
                ok = info.dwType == k.wType;
            if (!ok)
                bad++;
        }
    }
    return bad;
}

DWORD KeysMismatch() {
    // The tables are constant, so the comparison runs once, at the first call, and its result is
    // kept for the life of the module.
    static const DWORD s_bad = CountMismatches();
    return s_bad;
}

// Widens an integer field by its own signedness.
INT ReadInteger(const BYTE* p, WORD wType) {
    switch (wType) {
    case OEMDEVFIELD_U8:
        return p[0];
    case OEMDEVFIELD_I8:
        return static_cast<signed char>(p[0]);
    case OEMDEVFIELD_U16: {
        // The field is copied out because it may lie at an unaligned address in the record.
        WORD w;
        memcpy(&w, p, 2);
        return w;
    }
    case OEMDEVFIELD_I16: {
        SHORT s;
        memcpy(&s, p, 2);
        return s;
    }
    // Takes both 32-bit types. An unsigned value above 0x7FFFFFFF comes out negative, but
    // StoreInteger puts the same bits back: 0xFFFFFFFF is written as -1 and read as 0xFFFFFFFF.
    default: {
        INT n;
        memcpy(&n, p, 4);
        return n;
    }
    }
}

// The low-order bytes of the value into the field.
void StoreInteger(BYTE* p, WORD cbWidth, INT nValue) {
    // Shifting an unsigned copy gives the same bytes for negative values. There is no range check:
    // 70000 (0x11170) in a 2-byte field is stored as 0x1170, that is 4464.
    const DWORD v = static_cast<DWORD>(nValue);
    for (WORD b = 0; b < cbWidth && b < 4; b++)
        p[b] = static_cast<BYTE>(v >> (8 * b));
}

// One pass over a section in one direction. Key returns nothing; a failure is recorded here, so a
// caller can run through a whole table and test failed once at the end, or test it in the loop to
// stop early.
struct Transfer {
    PSETDOC pDoc;
    bool bWrite;
    LPCWSTR pszSection = SETDOC_SECTION_OEMDEV;
    bool failed = false;
    DWORD dwError = 0;

    // Must follow the failing call directly, while the last error is still its own. A later
    // failure overwrites an earlier one, so dwError belongs to the last key that failed.
    void Failed() {
        failed = true;
        dwError = GetLastError();
    }

    // One element at p (inside the record) under its key.
    void Key(const OEMDEVKEY& k, LPCWSTR pszKey, BYTE* p) {
        if (bWrite) {
            BOOL ok;
            if (IsInteger(k.wType)) {
                ok = SetFile_SetInt(pDoc, pszSection, pszKey, ReadInteger(p, k.wType));
            } else if (k.wType == OEMDEVFIELD_WIDE) {
                // Room for SETDOC_MAX_VALUE characters and a NUL; a table row must not describe a
                // wider field.
                WCHAR sz[SETDOC_MAX_VALUE + 1];
                const UINT cch = k.cbWidth / 2;
                memcpy(sz, p, cch * sizeof(WCHAR));
                // A field may be filled to its end without a NUL, so the copy gets its own.
                sz[cch] = 0;
                ok = SetFile_SetString(pDoc, pszSection, pszKey, sz);
            } else {
                CHAR sz[SETDOC_MAX_VALUE + 1];
                memcpy(sz, p, k.cbWidth);
                sz[k.cbWidth] = 0;
                ok = SetFile_SetStringA(pDoc, pszSection, pszKey, sz);
            }
            if (!ok)
                Failed();
            return;
        }
        // A key the document does not give a value is no error; the field keeps what the caller
        // put there.
        if (!SetFile_HasValue(pDoc, pszSection, pszKey))
            return;
        if (IsInteger(k.wType)) {
            INT n = 0;
            if (SetFile_GetInt(pDoc, pszSection, pszKey, &n))
                StoreInteger(p, k.cbWidth, n);
            else
                Failed();
        } else if (k.wType == OEMDEVFIELD_WIDE) {
            WCHAR sz[SETDOC_MAX_VALUE + 1];
            const UINT cch = k.cbWidth / 2;
            // SetFile_GetString leaves the buffer alone for an empty raw value. Starting from the
            // field's present content makes the copy back harmless in that case.
            memcpy(sz, p, cch * sizeof(WCHAR));
            if (SetFile_GetString(pDoc, pszSection, pszKey, sz, cch))
                memcpy(p, sz, cch * sizeof(WCHAR));
            else
                Failed();
        } else {
            CHAR sz[SETDOC_MAX_VALUE + 1];
            if (SetFile_GetStringA(pDoc, pszSection, pszKey, sz, k.cbWidth)) {
                // The field is cleared first and at least its last byte stays zero, so no rest of
                // a longer old string remains: "abc" in an 8-byte field is followed by five zero
                // bytes.
                memset(p, 0, k.cbWidth);
                memcpy(p, sz, strnlen(sz, k.cbWidth - 1u));
            } else {
                Failed();
            }
        }
    }
};

// Copies at most cchUse characters and never more than cchDst - 1, over a zeroed buffer, so the
// result is terminated. With 32 and 31, a 40-character name keeps its first 31 characters.
void CopyCut(LPWSTR pDst, UINT cchDst, LPCWSTR pSrc, UINT cchUse) {
    memset(pDst, 0, cchDst * sizeof(WCHAR));
    UINT n = 0;
    while (n < cchUse && n < cchDst - 1 && pSrc[n]) {
        pDst[n] = pSrc[n];
        n++;
    }
}

} // namespace

// Gives out the static table itself, which the caller must not free. The count pointer may be
// null.
const OEMDEVKEY* SetFile_GetOemDevKeys(DWORD* pdwCount) {
    if (pdwCount)
        *pdwCount = static_cast<DWORD>(sizeof(kOemDevKeys) / sizeof(kOemDevKeys[0]));
    return kOemDevKeys;
}

// 0 means that the table fits the record; with any other result SetFile_TransferOEMDev refuses to
// run.
DWORD SetFile_CheckOemDevKeys(void) {
    return KeysMismatch();
}

// Moves the header's strings and version number through local copies. All keys are tried even
// after one has failed, and a read then copies the locals back in any case, so FALSE does not mean
// that the header is unchanged.
BOOL SetFile_TransferDriverInfo(INT bWrite, PSETDOC pDoc, const EASYSETDEFAULTS* pDefaults,
                                PEASYSETHEADER pHeader, INT* pbDefaultsUsed) {
    // Cleared before the arguments are checked, so the caller also finds 0 after a refusal.
    if (pbDefaultsUsed)
        *pbDefaultsUsed = 0;
    if (!pDoc || !pHeader) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct Str {
        LPCWSTR pszSection;
        LPCWSTR pszKey;
        LPWSTR pField;
        UINT cch;
    };
    // Header fields of a packed record: copied through local buffers.
    WCHAR model[37], version[16], system[32], language[8], name[32], comment[256];
    // The lengths come from the local arrays, so each must be declared exactly as long as the
    // header's field.
    memcpy(model, pHeader->model, sizeof(model));
    memcpy(version, pHeader->version, sizeof(version));
    memcpy(system, pHeader->system, sizeof(system));
    memcpy(language, pHeader->language, sizeof(language));
    memcpy(name, pHeader->name, sizeof(name));
    memcpy(comment, pHeader->comment, sizeof(comment));
    // A header field may use its full length without a NUL. Ending each copy here makes it a
    // proper string for the document and for the tests for empty text below.
    model[36] = version[15] = system[31] = language[7] = name[31] = comment[255] = 0;
    // Two groups, because versionnum is handled between them: in a new document the DriverInfo
    // lines then run model, version, versionnum, system, language.
    const Str before[] = {{SETDOC_SECTION_DRIVERINFO, TEXT("model"), model, 37},
                          {SETDOC_SECTION_DRIVERINFO, TEXT("version"), version, 16}};
    const Str after[] = {{SETDOC_SECTION_DRIVERINFO, TEXT("system"), system, 32},
                         {SETDOC_SECTION_DRIVERINFO, TEXT("language"), language, 8},
                         {SETDOC_SECTION_EASYSETNAME, TEXT("name"), name, 32},
                         {SETDOC_SECTION_EASYSETNAME, TEXT("comment"), comment, 256}};
    bool failed = false;
    DWORD dwError = 0;
    // Handles one string in the chosen direction. When reading, a key without a value is skipped
    // and counts as success.
    auto str = [&](const Str& s) {
        BOOL ok = TRUE;
        if (bWrite)
            ok = SetFile_SetString(pDoc, s.pszSection, s.pszKey, s.pField);
        else if (SetFile_HasValue(pDoc, s.pszSection, s.pszKey))
            ok = SetFile_GetString(pDoc, s.pszSection, s.pszKey, s.pField, s.cch);
        if (!ok) {
            failed = true;
            dwError = GetLastError();
        }
    };
    for (const Str& s : before)
        str(s);
    DWORD versionnum;
    memcpy(&versionnum, &pHeader->versionnum, 4);
    BOOL ok = TRUE;
    if (bWrite) {
        // The number passes through a signed INT and is cast back on reading, so values from
        // 0x80000000 up appear negative in the text but return with the same bits.
        ok =
            SetFile_SetInt(pDoc, SETDOC_SECTION_DRIVERINFO, TEXT("versionnum"), static_cast<INT>(versionnum));
    } else if (SetFile_HasValue(pDoc, SETDOC_SECTION_DRIVERINFO, TEXT("versionnum"))) {
        INT n = 0;
        ok = SetFile_GetInt(pDoc, SETDOC_SECTION_DRIVERINFO, TEXT("versionnum"), &n);
        if (ok)
            versionnum = static_cast<DWORD>(n);
    }
    if (!ok) {
        failed = true;
        dwError = GetLastError();
    }
    for (const Str& s : after)
        str(s);
    // The defaults fill only what is still empty after the read. A name the header held before
    // also counts, if the document gave none. The flag tells that a default was used, not which
    // one.
    if (!bWrite && pDefaults) {
        if (!name[0] && pDefaults->pszName && pDefaults->pszName[0]) {
            CopyCut(name, 32, pDefaults->pszName, 31);
            if (pbDefaultsUsed)
                *pbDefaultsUsed = 1;
        }
        if (!comment[0] && pDefaults->pszComment && pDefaults->pszComment[0]) {
            CopyCut(comment, 256, pDefaults->pszComment, 255);
            if (pbDefaultsUsed)
                *pbDefaultsUsed = 1;
        }
    }
    if (!bWrite) {
        memcpy(pHeader->model, model, sizeof(model));
        memcpy(pHeader->version, version, sizeof(version));
        memcpy(pHeader->system, system, sizeof(system));
        memcpy(pHeader->language, language, sizeof(language));
        memcpy(pHeader->name, name, sizeof(name));
        memcpy(pHeader->comment, comment, sizeof(comment));
        memcpy(&pHeader->versionnum, &versionnum, 4);
    }
    // The copies and calls since the failure may have touched the last error, so the saved one is
    // set again.
    if (failed) {
        SetLastError(dwError);
        return FALSE;
    }
    return TRUE;
}

// Runs through the key table in order and lets each row's condition decide whether it is
// transferred. A read goes straight into the caller's record and carries on after a failing key,
// so after FALSE the record can hold a mix of old and new values. pbyRestore must have at least
// three bytes.
BOOL SetFile_TransferOEMDev(INT bWrite, PSETDOC pDoc, INT bFullFile, POEMDEV pOemDev, const BYTE* pbyRestore,
                            const FIXSETTING* pFix) {
    if (!pDoc || !pOemDev || !pbyRestore) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // With a table that does not match the record, the offsets could not be relied on, so nothing
    // is moved in either direction.
    if (KeysMismatch() != 0) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    const CMNDCFEATURE& f = GetCmnDcFeatures();
    const bool type2Colour = f.fgDlg_ColorAdjust && f.nDlg_ColorAdjust == 2;
    // A write works on a copy, so it never changes the record; a copy-protected document of the TYPE2 copy
    // protection with its operation 2 is written with bCopyProtect 0.
    OEMDEV copy;
    BYTE* pRec = reinterpret_cast<BYTE*>(pOemDev);
    if (bWrite) {
        memcpy(&copy, pOemDev, sizeof(OEMDEV));
        if (f.nCopyProtect == 2 && copy.bCopyProtect != 0 && copy.nCSE_CopyProtectOp == 2)
            copy.bCopyProtect = 0;
        pRec = reinterpret_cast<BYTE*>(&copy);
    }
    Transfer t{pDoc, bWrite != 0};
    WCHAR szKey[80];
    const DWORD nRows = static_cast<DWORD>(sizeof(kOemDevKeys) / sizeof(kOemDevKeys[0]));
    for (DWORD r = 0; r < nRows; r++) {
        const OEMDEVKEY& k = kOemDevKeys[r];
        // The tray records' keys form one group, transferred tray by tray.
        DWORD nGroup = 1;
        if (IsTrayRow(k)) {
            // Collects the tray rows that follow directly. Rows A and B are then transferred as
            // A[0], B[0], A[1], B[1] and so on. The condition and count of the group's first row
            // stand for all its rows, so they have to be alike.
            while (r + nGroup < nRows && IsTrayRow(kOemDevKeys[r + nGroup]))
                nGroup++;
        }
        const DWORD rNext = r + nGroup - 1;
        bool take = true;
        switch (k.wCond) {
        case OEMDEVKEY_R0:
        case OEMDEVKEY_R1:
        case OEMDEVKEY_R2:
            // The three conditions have consecutive values, so the difference is the index into
            // pbyRestore: OEMDEVKEY_R1 looks at byte 1. Writing ignores these switches.
            take = bWrite || pbyRestore[k.wCond - OEMDEVKEY_R0];
            break;
        case OEMDEVKEY_PRESET:
            // The opposite of the next case: such a row is moved for presets only, and an
            // OEMDEVKEY_FULLFILE row for full settings files only.
            take = !bFullFile;
            break;
        case OEMDEVKEY_FULLFILE:
            take = bFullFile != 0;
            break;
        case OEMDEVKEY_TYPE2:
            take = type2Colour;
            break;
        case OEMDEVKEY_MEDIA:
            // In this case the document's media type is passed over and the type of the default
            // source's tray is used. The source and tray records are taken as they stand at this
            // row, so a table row further down has no influence yet. When no tray index is found,
            // nMediaType stays as it is, and the key is skipped all the same.
            if (!bWrite && !pbyRestore[2] && !f.fgMediaTypeDetail && f.fgPaperSourceTraySetting &&
                pOemDev->nDefaultSource != 7) {
                const INT nTray = GetTrayInfoIndex(GetCmnDcData(), pOemDev->nDefaultSource, pOemDev);
                if (nTray >= 0 && nTray < static_cast<INT>(OEMDEV_TRAY_COUNT))
                    pOemDev->nMediaType = pOemDev->PTInfoEach[nTray].nPaperType2;
                take = false;
            }
            break;
        case OEMDEVKEY_COLOR:
            // A read leaves the colour choice alone when pFix fixes "SelectColor"; a write always
            // includes it.
            take = bWrite || !pFix || !IsFixSettingKey(pFix, "SelectColor");
            break;
        default:
            break;
        }
        if (take) {
            for (UINT i = 0; i < k.nCount; i++) {
                // The element is the outer loop and the row the inner one, which keeps one tray's
                // keys together. For a row outside a group nGroup is 1 and this loop runs once.
                for (DWORD g = 0; g < nGroup; g++) {
                    const OEMDEVKEY& e = kOemDevKeys[r + g];
                    KeyName(e, i, szKey);
                    t.Key(e, szKey, pRec + e.wOffset + static_cast<DWORD>(e.cbStride) * i);
                }
            }
        }
        // Moves to the last row of the group; the loop's own increment then goes on to the row
        // after it.
        r = rNext;
    }
    // For these two output sizes the output dimensions follow the paper's. This has to wait until
    // after the loop, since both the size number and sizPaper may just have been read.
    if (!bWrite && (pOemDev->nOutPaperSize == 356 || pOemDev->nOutPaperSize == 357))
        pOemDev->sizOutPaper = pOemDev->sizPaper;
    if (t.failed) {
        SetLastError(t.dwError);
        return FALSE;
    }
    return TRUE;
}

BOOL SetFile_TransferDevOption(INT bWrite, PSETDOC pDoc, PDEVOPTION pDevOption) {
    if (!pDoc || !pDevOption) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A read works on a copy, taken only when every key was read.
    DEVOPTION work;
    memcpy(&work, pDevOption, sizeof(work));
    BYTE* pRec = reinterpret_cast<BYTE*>(&work);
    Transfer t{pDoc, bWrite != 0, SETDOC_SECTION_DEVOPTION};
    WCHAR szKey[80];
    // Trays outside, keys inside: all lines of tray 0 come before those of tray 1.
    for (UINT i = 0; i < DEVOPTION_TRAY_COUNT; i++) {
        for (const OEMDEVKEY& k : kDevOptionTrayKeys) {
            KeyName(k, i, szKey);
            t.Key(k, szKey, pRec + k.wOffset + static_cast<DWORD>(k.cbStride) * i);
        }
    }
    for (const OEMDEVKEY& k : kDevOptionKeys) {
        // Only the option items the count covers have values.
        const UINT nCount =
            k.nCount == DEVOPTION_MAX_OPTIONS && k.cbStride == 4
                ? (work.nOptionCount < DEVOPTION_MAX_OPTIONS ? work.nOptionCount : DEVOPTION_MAX_OPTIONS)
                : k.nCount;
        // With nOptionCount 3, only nOptionIndex[0] to nOptionIndex[2] are handled, and a count
        // above the array size is cut to it. On a read, the count is the one the document has just
        // supplied through the earlier row.
        for (UINT i = 0; i < nCount; i++) {
            KeyName(k, i, szKey);
            t.Key(k, szKey, pRec + k.wOffset + static_cast<DWORD>(k.cbStride) * i);
        }
    }
    if (t.failed) {
        SetLastError(t.dwError);
        return FALSE;
    }
    if (!bWrite) {
        // The loop bounded its own copy of the count only; the record must not take over a number
        // larger than its array. Items past the count keep their former values.
        if (work.nOptionCount > DEVOPTION_MAX_OPTIONS)
            work.nOptionCount = DEVOPTION_MAX_OPTIONS;
        memcpy(pDevOption, &work, sizeof(work));
    }
    return TRUE;
}

// ---- List sections ---------------------------------------------------------------------------------------

namespace {

// Builds a row for one field of a list record. Count 1 and stride 0 are right here, because the
// record's index is not part of the row: TransferRecords puts it in front, as in "Form[0].szPath".
#define LIST_KEY(record, key, type, field)                                                                   \
    {                                                                                                        \
        key, 1, type, static_cast<WORD>(sizeof(record::field)), static_cast<WORD>(offsetof(record, field)),  \
            0, OEMDEVKEY_ALWAYS                                                                              \
    }
constexpr OEMDEVKEY kFormKeys[] = {
    LIST_KEY(SETFILEFORM, "szPath", OEMDEVFIELD_WIDE, szPath),
};
// Key text and field are separate arguments, so a nested member such as ptWmkPos.x gets its dotted
// name in the document and its true offset in the record.
constexpr OEMDEVKEY kWmKeys[] = {
    LIST_KEY(WMINFO, "szKey", OEMDEVFIELD_ANSI, szKey),
    LIST_KEY(WMINFO, "szWmkTitle", OEMDEVFIELD_WIDE, szWmkTitle),
    LIST_KEY(WMINFO, "szWmkStr", OEMDEVFIELD_WIDE, szWmkStr),
    LIST_KEY(WMINFO, "szFontName", OEMDEVFIELD_WIDE, szFontName),
    LIST_KEY(WMINFO, "nStyle", OEMDEVFIELD_I16, nStyle),
    LIST_KEY(WMINFO, "wSize", OEMDEVFIELD_U16, wSize),
    LIST_KEY(WMINFO, "crColor", OEMDEVFIELD_I32, crColor),
    LIST_KEY(WMINFO, "nAngle", OEMDEVFIELD_I16, nAngle),
    LIST_KEY(WMINFO, "ptWmkPos.x", OEMDEVFIELD_I32, ptWmkPos.x),
    LIST_KEY(WMINFO, "ptWmkPos.y", OEMDEVFIELD_I32, ptWmkPos.y),
    LIST_KEY(WMINFO, "ptStrPOS.x", OEMDEVFIELD_I32, ptStrPOS.x),
    LIST_KEY(WMINFO, "ptStrPOS.y", OEMDEVFIELD_I32, ptStrPOS.y),
    LIST_KEY(WMINFO, "wFrame", OEMDEVFIELD_U16, wFrame),
    LIST_KEY(WMINFO, "bBkGrnd", OEMDEVFIELD_U8, bBkGrnd),
    LIST_KEY(WMINFO, "bFstPg", OEMDEVFIELD_U8, bFstPg),
    LIST_KEY(WMINFO, "bMultiStamp", OEMDEVFIELD_U8, bMultiStamp),
};
constexpr OEMDEVKEY kWmOrderKeys[] = {
    LIST_KEY(WMORDER, "szKey", OEMDEVFIELD_ANSI, szKey),
    LIST_KEY(WMORDER, "bPublic", OEMDEVFIELD_I32, bPublic),
    LIST_KEY(WMORDER, "szName", OEMDEVFIELD_WIDE, szName),
};
constexpr OEMDEVKEY kProfileKeys[] = {
    LIST_KEY(PROFILEITEM, "szProfileName", OEMDEVFIELD_WIDE, szProfileName),
    LIST_KEY(PROFILEITEM, "szDownloadName", OEMDEVFIELD_WIDE, szDownloadName),
    LIST_KEY(PROFILEITEM, "dwSrcType", OEMDEVFIELD_I32, dwSrcType),
};
constexpr OEMDEVKEY kPageKeys[] = {
    LIST_KEY(ISPERPAGE, "szPageNumber", OEMDEVFIELD_WIDE, szPageNumber),
    LIST_KEY(ISPERPAGE, "nPrintType", OEMDEVFIELD_I32, nPrintType),
    LIST_KEY(ISPERPAGE, "nPaperSource", OEMDEVFIELD_I32, nPaperSource),
    LIST_KEY(ISPERPAGE, "nStaple", OEMDEVFIELD_I16, nStaple),
    LIST_KEY(ISPERPAGE, "nHolePunch", OEMDEVFIELD_I16, nHolePunch),
    LIST_KEY(ISPERPAGE, "fgStapleEnd", OEMDEVFIELD_I32, fgStapleEnd),
    LIST_KEY(ISPERPAGE, "fgUseTabPaper", OEMDEVFIELD_I32, fgUseTabPaper),
    LIST_KEY(ISPERPAGE, "TabText.szText", OEMDEVFIELD_WIDE, TabText.szText),
    LIST_KEY(ISPERPAGE, "TabText.nTabPos", OEMDEVFIELD_I32, TabText.nTabPos),
    LIST_KEY(ISPERPAGE, "TabText.nOrient", OEMDEVFIELD_I32, TabText.nOrient),
    LIST_KEY(ISPERPAGE, "TabText.nPositionV", OEMDEVFIELD_I32, TabText.nPositionV),
    LIST_KEY(ISPERPAGE, "TabText.nPositionH", OEMDEVFIELD_I32, TabText.nPositionH),
    LIST_KEY(ISPERPAGE, "TabText.szFontName", OEMDEVFIELD_WIDE, TabText.szFontName),
    LIST_KEY(ISPERPAGE, "TabText.nStyle", OEMDEVFIELD_I32, TabText.nStyle),
    LIST_KEY(ISPERPAGE, "TabText.dwSize", OEMDEVFIELD_I32, TabText.dwSize),
    LIST_KEY(ISPERPAGE, "TabText.nRealTabPos", OEMDEVFIELD_I32, TabText.nRealTabPos),
    LIST_KEY(ISPERPAGE, "nIndex", OEMDEVFIELD_I32, nIndex),
    LIST_KEY(ISPERPAGE, "wSkipMark", OEMDEVFIELD_U16, wSkipMark),
};
// These fields belong to the list's head and exist once per list, so they are written without an
// index, unlike the page keys above.
constexpr OEMDEVKEY kTabKeys[] = {
    LIST_KEY(INTERSHEETLIST, "TabSettingData.nPaperSize", OEMDEVFIELD_I32, TabSettingData.nPaperSize),
    LIST_KEY(INTERSHEETLIST, "TabSettingData.cx", OEMDEVFIELD_I32, TabSettingData.cx),
    LIST_KEY(INTERSHEETLIST, "TabSettingData.cy", OEMDEVFIELD_I32, TabSettingData.cy),
    LIST_KEY(INTERSHEETLIST, "TabSettingData.ofsHorzTab", OEMDEVFIELD_I32, TabSettingData.ofsHorzTab),
    LIST_KEY(INTERSHEETLIST, "TabSettingData.nNumberOfTab", OEMDEVFIELD_I32, TabSettingData.nNumberOfTab),
    LIST_KEY(INTERSHEETLIST, "TabSettingData.nSpaceAbove", OEMDEVFIELD_I32, TabSettingData.nSpaceAbove),
    LIST_KEY(INTERSHEETLIST, "TabSettingData.nSpaceBelow", OEMDEVFIELD_I32, TabSettingData.nSpaceBelow),
    LIST_KEY(INTERSHEETLIST, "TabSettingData.nGap", OEMDEVFIELD_I32, TabSettingData.nGap),
    LIST_KEY(INTERSHEETLIST, "TabSettingData.nTextPosition", OEMDEVFIELD_I32, TabSettingData.nTextPosition),
};
constexpr OEMDEVKEY kCustomPaperKeys[] = {
    LIST_KEY(CUSTOMPAPER, "szName", OEMDEVFIELD_WIDE, szName),
    LIST_KEY(CUSTOMPAPER, "nWidth", OEMDEVFIELD_I32, nWidth),
    LIST_KEY(CUSTOMPAPER, "nLength", OEMDEVFIELD_I32, nLength),
    LIST_KEY(CUSTOMPAPER, "nImageLeft", OEMDEVFIELD_I32, nImageLeft),
    LIST_KEY(CUSTOMPAPER, "nImageTop", OEMDEVFIELD_I32, nImageTop),
    LIST_KEY(CUSTOMPAPER, "nImageRight", OEMDEVFIELD_I32, nImageRight),
    LIST_KEY(CUSTOMPAPER, "nImageBottom", OEMDEVFIELD_I32, nImageBottom),
    LIST_KEY(CUSTOMPAPER, "nPaperId", OEMDEVFIELD_I16, nPaperId),
    LIST_KEY(CUSTOMPAPER, "wUnit", OEMDEVFIELD_U16, wUnit),
};
// A row of its own, since SetFile_TransferPerPageList moves the list's name before the tab
// settings.
constexpr OEMDEVKEY kListNameKey =
    LIST_KEY(INTERSHEETLIST, "InterSheetListName", OEMDEVFIELD_WIDE, InterSheetListName);
#undef LIST_KEY

// The length comes from the array type, so passing a mere pointer does not compile.
template <size_t N> constexpr size_t Count(const OEMDEVKEY (&)[N]) {
    return N;
}

// Widens a finished key name; unlike KeyName it fills in no index. Names are cut at 79 characters.
void WideKey(LPCSTR psz, WCHAR (&szKey)[80]) {
    UINT n = 0;
    for (; psz[n] && n < 79; n++)
        szKey[n] = static_cast<WCHAR>(static_cast<BYTE>(psz[n]));
    szKey[n] = 0;
}

// What TransferRecords needs to know about a kind of list. The key offsets count from the start of
// a record, and cbRecord is the step from one record to the next.
struct ListShape {
    LPCSTR pszRecord; // "WmkInfo" ...
    LPCWSTR pszCount; // the count's key
    const OEMDEVKEY* pKeys;
    size_t nKeys;
    size_t cbRecord;
};

// The records at pRecords under their keys (writing), or the section's records into a new zero-filled array
// (reading; *pOut with *pdwRead records, freed by the caller with LocalFree).
bool TransferRecords(bool bWrite, PSETDOC pDoc, LPCWSTR pszSection, const ListShape& shape, BYTE* pRecords,
                     DWORD dwCount, DWORD nRoom, BYTE** pOut, DWORD* pdwRead, DWORD* pdwError) {
    Transfer t{pDoc, bWrite, pszSection};
    BYTE* pWork = pRecords;
    if (bWrite) {
        // The count goes first; it decides on a later read how many records are looked for.
        if (!SetFile_SetInt(pDoc, pszSection, shape.pszCount, static_cast<INT>(dwCount))) {
            *pdwError = GetLastError();
            return false;
        }
    } else {
        // A section without a count key is read as a list of no records.
        INT n = 0;
        if (SetFile_HasValue(pDoc, pszSection, shape.pszCount) &&
            !SetFile_GetInt(pDoc, pszSection, shape.pszCount, &n)) {
            *pdwError = GetLastError();
            return false;
        }
        // Every record the count covers has at least one key of its own: a count beyond the section's
        // entries is damaged (and would make a small text claim thousands of records).
        DWORD nEntries = 0;
        if (const SETDOCSECTION* pSection = SetFile_FindSection(pDoc, pszSection)) {
            // Counting stops just past nRoom, as a larger count is refused anyway. The count's own
            // line is included: a section with nCount=500 and three more entries has 4 entries,
            // and 500 is refused.
            for (const SETDOCLINE* l = pSection->pFirst; l && nEntries <= nRoom; l = l->pNext)
                nEntries += l->dwKind == 1 ? 1u : 0u;
        }
        // The sign is tested before the casts, which would turn a negative count into a huge one.
        if (n < 0 || static_cast<DWORD>(n) > nRoom || static_cast<DWORD>(n) > nEntries) {
            *pdwError = ERROR_INVALID_DATA;
            return false;
        }
        dwCount = static_cast<DWORD>(n);
        // The extra record keeps the request above zero bytes for an empty list. The block is
        // zero-filled, so a key missing from the document reads as 0 or as empty text.
        pWork = static_cast<BYTE*>(LocalAlloc(LPTR, (dwCount + 1) * shape.cbRecord));
        if (!pWork) {
            *pdwError = ERROR_NOT_ENOUGH_MEMORY;
            return false;
        }
    }
    CHAR sz[96];
    WCHAR szKey[80];
    for (DWORD i = 0; i < dwCount && !t.failed; i++) {
        for (size_t k = 0; k < shape.nKeys && !t.failed; k++) {
            const OEMDEVKEY& key = shape.pKeys[k];
            // Gives names such as "WmkInfo[0].szWmkTitle", with indexes from 0.
            wsprintfA(sz, "%s[%u].%s", shape.pszRecord, static_cast<UINT>(i), key.pszKey);
            WideKey(sz, szKey);
            t.Key(key, szKey, pWork + i * shape.cbRecord + key.wOffset);
        }
    }
    if (t.failed) {
        *pdwError = t.dwError;
        // When writing, pWork is the caller's own array and must not be freed.
        if (!bWrite)
            LocalFree(pWork);
        return false;
    }
    if (!bWrite) {
        *pOut = pWork;
        *pdwRead = dwCount;
    }
    return true;
}

// One list section between a caller's array of nRoom records and the document.
BOOL TransferList(INT bWrite, PSETDOC pDoc, LPCWSTR pszSection, const ListShape& shape, void* pList,
                  DWORD* pdwCount, DWORD nRoom) {
    // A null list is accepted only when there is nothing to move: no records to write, or no room
    // to read into. A count to write may not exceed the room either.
    if (!pDoc || !pdwCount || (!pList && (bWrite ? *pdwCount != 0 : nRoom != 0)) ||
        (bWrite && *pdwCount > nRoom)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A missing section succeeds and leaves the array and *pdwCount untouched. Callers that must
    // tell it from an empty list look for the section themselves, as SetFile_ReadLists does.
    if (!bWrite && !SetFile_FindSection(pDoc, pszSection))
        return TRUE;
    DWORD dwError = 0;
    BYTE* pRead = nullptr;
    DWORD dwRead = 0;
    // Reading goes into a separate array, so a section that fails half-way leaves the caller's
    // records and count as they were.
    if (!TransferRecords(bWrite != 0, pDoc, pszSection, shape, static_cast<BYTE*>(pList), *pdwCount, nRoom,
                         &pRead, &dwRead, &dwError)) {
        SetLastError(dwError);
        return FALSE;
    }
    if (!bWrite) {
        if (dwRead)
            memcpy(pList, pRead, dwRead * shape.cbRecord);
        *pdwCount = dwRead;
        LocalFree(pRead);
    }
    return TRUE;
}

} // namespace

BOOL SetFile_TransferForms(INT bWrite, PSETDOC pDoc, PSETFILEFORM pForms, DWORD* pdwCount, DWORD nRoom) {
    const ListShape shape{"Form", TEXT("nCount"), kFormKeys, Count(kFormKeys), sizeof(SETFILEFORM)};
    return TransferList(bWrite, pDoc, SETDOC_SECTION_FORMS, shape, pForms, pdwCount, nRoom);
}

// Both watermark lists have the same record and key names; bPublic only picks the section.
BOOL SetFile_TransferWatermarks(INT bWrite, PSETDOC pDoc, INT bPublic, WMINFO* pList, DWORD* pdwCount,
                                DWORD nRoom) {
    const ListShape shape{"WmkInfo", TEXT("nCount"), kWmKeys, Count(kWmKeys), sizeof(WMINFO)};
    return TransferList(bWrite, pDoc, bPublic ? SETDOC_SECTION_WMPUBLIC : SETDOC_SECTION_WMUSER, shape, pList,
                        pdwCount, nRoom);
}

BOOL SetFile_TransferWmOrder(INT bWrite, PSETDOC pDoc, WMORDER* pList, DWORD* pdwCount, DWORD nRoom) {
    const ListShape shape{"WmOrder", TEXT("nCount"), kWmOrderKeys, Count(kWmOrderKeys), sizeof(WMORDER)};
    return TransferList(bWrite, pDoc, SETDOC_SECTION_WMORDER, shape, pList, pdwCount, nRoom);
}

BOOL SetFile_TransferProfiles(INT bWrite, PSETDOC pDoc, INT nKind, PROFILEITEM* pList, DWORD* pdwCount,
                              DWORD nRoom) {
    // The kind becomes part of the section's name, so one outside the range is refused before a
    // name is built from it.
    if (nKind < 0 || nKind >= SETDOC_PROFILE_KINDS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WCHAR szSection[32];
    wsprintfW(szSection, SETDOC_SECTION_PROFILES, nKind);
    const ListShape shape{"Profile", TEXT("nCount"), kProfileKeys, Count(kProfileKeys), sizeof(PROFILEITEM)};
    return TransferList(bWrite, pDoc, szSection, shape, pList, pdwCount, nRoom);
}

// Moves one per-page list: its name and tab settings from the head, then the pages as indexed
// records. On a read the list changes only after everything has been read and allocated. The
// former pages are then freed and the list owns the new array. List numbers start at 1.
BOOL SetFile_TransferPerPageList(INT bWrite, PSETDOC pDoc, INT nList, PINTERSHEETLIST pList) {
    if (!pDoc || !pList || nList < 1 || nList > SETDOC_PERPAGE_LISTS ||
        (bWrite && (pList->ISPageListNum > SETDOC_PERPAGE_MAX || (pList->ISPageListNum && !pList->pPages)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WCHAR szSection[32];
    wsprintfW(szSection, SETDOC_SECTION_PERPAGE, nList);
    if (!bWrite && !SetFile_FindSection(pDoc, szSection))
        return TRUE;
    // The list's own keys on a copy of the record, taken only when the pages were read too.
    INTERSHEETLIST head;
    // A flat copy: its pPages is the same pointer as the list's, so only the name and the tab
    // settings may be taken back from it.
    memcpy(&head, pList, sizeof(head));
    BYTE* pHead = reinterpret_cast<BYTE*>(&head);
    Transfer t{pDoc, bWrite != 0, szSection};
    WCHAR szKey[80];
    WideKey(kListNameKey.pszKey, szKey);
    t.Key(kListNameKey, szKey, pHead + kListNameKey.wOffset);
    for (const OEMDEVKEY& k : kTabKeys) {
        WideKey(k.pszKey, szKey);
        t.Key(k, szKey, pHead + k.wOffset);
    }
    if (t.failed) {
        SetLastError(t.dwError);
        return FALSE;
    }
    const ListShape shape{"ISPerPage", TEXT("ISPageListNum"), kPageKeys, Count(kPageKeys), sizeof(ISPERPAGE)};
    DWORD dwError = 0;
    BYTE* pRead = nullptr;
    DWORD dwRead = 0;
    // On a read, the list's present pages and count passed here are not used; the new ones arrive
    // in pRead and dwRead.
    if (!TransferRecords(bWrite != 0, pDoc, szSection, shape, reinterpret_cast<BYTE*>(pList->pPages),
                         pList->ISPageListNum, SETDOC_PERPAGE_MAX, &pRead, &dwRead, &dwError)) {
        SetLastError(dwError);
        return FALSE;
    }
    if (bWrite)
        return TRUE;
    PISPERPAGE pPages = nullptr;
    if (dwRead) {
        // TransferRecords returns a LocalAlloc block, but a list's pages are freed with
        // GlobalFree, so they are copied into a GlobalAlloc block. A list without pages gets a
        // null pointer.
        pPages = static_cast<PISPERPAGE>(GlobalAlloc(GPTR, dwRead * sizeof(ISPERPAGE)));
        if (!pPages) {
            LocalFree(pRead);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        memcpy(pPages, pRead, dwRead * sizeof(ISPERPAGE));
    }
    LocalFree(pRead);
    // Nothing can fail from here on, so the old pages are given up only now.
    if (pList->pPages)
        GlobalFree(pList->pPages);
    memcpy(pList->InterSheetListName, head.InterSheetListName, sizeof(head.InterSheetListName));
    // Ends the name after at most 16 characters, whatever the copied field held.
    pList->InterSheetListName[16] = 0;
    pList->TabSettingData = head.TabSettingData;
    pList->pPages = pPages;
    pList->ISPageListNum = dwRead;
    return TRUE;
}

// Moves the custom paper table. A read replaces the whole record and does not merge, but only when
// every paper has passed the checks; a missing section leaves the record alone and succeeds.
BOOL SetFile_TransferCustomPapers(INT bWrite, PSETDOC pDoc, PCUSTOMPAPERDATA pData) {
    if (!pDoc || !pData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!bWrite && !SetFile_FindSection(pDoc, SETDOC_SECTION_CUSTOMPAPER))
        return TRUE;
    const ListShape shape{"Papers", TEXT("nCount"), kCustomPaperKeys, Count(kCustomPaperKeys),
                          sizeof(CUSTOMPAPER)};
    DWORD dwError = 0;
    if (bWrite) {
        CUSTOMPAPERDATA rec;
        // Normalizing works on a copy, so a write does not alter the caller's record. The count
        // written is the one the copy has afterwards.
        memcpy(&rec, pData, sizeof(rec));
        CustPaper_Normalize(&rec, sizeof(rec));
        if (!TransferRecords(true, pDoc, SETDOC_SECTION_CUSTOMPAPER, shape,
                             reinterpret_cast<BYTE*>(rec.Papers), static_cast<DWORD>(rec.nCount),
                             CUSTOMPAPER_COUNT, nullptr, nullptr, &dwError)) {
            SetLastError(dwError);
            return FALSE;
        }
        return TRUE;
    }
    BYTE* pRead = nullptr;
    DWORD dwRead = 0;
    if (!TransferRecords(false, pDoc, SETDOC_SECTION_CUSTOMPAPER, shape, nullptr, 0, CUSTOMPAPER_COUNT,
                         &pRead, &dwRead, &dwError)) {
        SetLastError(dwError);
        return FALSE;
    }
    CUSTOMPAPERDATA rec;
    // Starting from zero leaves the slots behind the last paper empty. dwRead is at most
    // CUSTOMPAPER_COUNT, the room given above, so the papers fit.
    memset(&rec, 0, sizeof(rec));
    rec.nCount = static_cast<SHORT>(dwRead);
    if (dwRead)
        memcpy(rec.Papers, pRead, dwRead * sizeof(CUSTOMPAPER));
    LocalFree(pRead);
    // A name the record cannot hold is refused rather than cut, and so is a paper without a size or with an
    // id outside the custom papers' range.
    for (DWORD i = 0; i < dwRead; i++) {
        WCHAR szKey[80];
        CHAR sz[96];
        wsprintfA(sz, "Papers[%u].szName", static_cast<UINT>(i));
        WideKey(sz, szKey);
        WCHAR szName[SETDOC_MAX_VALUE + 1] = {};
        // Reads the name a second time into a buffer for the longest possible value, so its full
        // length can be seen and not just what the field could take.
        if (SetFile_HasValue(pDoc, SETDOC_SECTION_CUSTOMPAPER, szKey) &&
            !SetFile_GetString(pDoc, SETDOC_SECTION_CUSTOMPAPER, szKey, szName, SETDOC_MAX_VALUE + 1)) {
            return FALSE;
        }
        const CUSTOMPAPER& e = rec.Papers[i];
        // The length must stay below the array size to leave a place for the NUL. Both ends of the
        // id range are allowed, which makes eleven ids, 512 to 522.
        if (lstrlenW(szName) >= static_cast<INT>(ARRAYSIZE(e.szName)) || e.nWidth <= 0 || e.nLength <= 0 ||
            e.nPaperId < 512 || e.nPaperId > 522) {
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
        }
    }
    CustPaper_Normalize(&rec, sizeof(rec));
    // Reached only when all papers were accepted; each earlier return leaves the caller's data as
    // it was.
    memcpy(pData, &rec, sizeof(rec));
    return TRUE;
}

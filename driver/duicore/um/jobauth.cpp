// Print-time authentication and account track: the decision whether a job needs credentials, the dialogs and
// the device check of the UI procedure library, the records handed to the rendering core, and the credentials
// kept for the first page of a job that another process plays back.
//
// Kept credentials belong to one job: STARTDOC writes them under "PrintJobs\<driver job id>_<process>_<DC>"
// of the user's printer key (a key it creates itself, never one it finds), STARTDOCPOST moves them to a new
// "PrintJobs\Job<spooler job id>", and the first page of the job with that spooler id reads them and deletes
// the key; a stopped job's key is deleted at STARTDOCPOST. The next job's STARTDOC on the printer removes the
// keys nobody will read: a pending key whose process has ended and a job key whose spooler job is gone.
// Each record is written in one registry transaction (the pending record with its key; the job's record with
// its key and the pending key's removal), so that the user's key holds a record whole or not at all.
#include <windows.h>
#include <winspool.h>

#include <ktmw32.h>

#include <cstring>

#include <authcomm.h>
#include <authsetting.h>
#include <drvdefaults.h>
#include <printerkey.h>
#include <udcmsgstr.h>

#include "udcauth.h"
#include "udcdmode.h"
#include "udcjob.h"
#include "udcjobsteps.h"
#include "udcmodule.h"

namespace {

// Obtains a job's credentials before it prints, passes them to the rendering core by escapes, and
// leaves a registry copy for the process that plays the job back. Udc_StartDocAuthentication leads
// the first part: it sends the stored settings, lets Udc_AuthenticateJob run the dialogs and the
// device check, and saves the outcome. Udc_BindJobAuth or Udc_DiscardJobAuth follows at
// STARTDOCPOST, and Udc_RestoreJobAuth on the first page. These steps share no memory but only key
// names, so PendingName must give the same name each time, which needs the same process, DC and
// driver job identifier.
typedef PFN_Bidi_PrintStart_GetAuthCapability PFN_GetAuthCapability;
typedef PFN_Bidi_PrintStart_IsCommunicate PFN_IsCommunicate;
typedef PFN_Bidi_PrintStart_VerifyAndEncryptKey PFN_VerifyAndEncryptKey;
typedef PFN_Bidi_PrintStart_GetEncryptionKey PFN_GetEncryptionKey;
typedef PFN_Popup_AuthenticDlg PFN_Popup;

// One buffer is filled from the stored middle-server record and sent by escape unchanged, so the
// two sizes have to be equal.
static_assert(PRIVESC_MIDDLE_SERVER_SIZE == MSINTERIMUI_SIZE);

constexpr DWORD kAreaSize = 64;
constexpr DWORD kAddressSize = 260;
constexpr DWORD kErrorNameSize = 260;
// Counted in characters: the buffer in Udc_PrintStartAuth takes 520 * 2 = 1040 bytes.
constexpr DWORD kMessageChars = 520;
constexpr size_t kCapabilityPtr = offsetof(VXLKCOM, pCapability);
constexpr size_t kCapabilityName = VXLKCOM_CAP_AUTHTYPE;
// The same number as MiddleServer in the table of CapabilityMode. The two must agree, since
// Udc_PrintStartAuth stores a mode from that table as the authentication type.
constexpr BYTE kAuthTypeMiddleServer = 4;

// An absent entry comes out as null, and the callers then leave out the step it would do. T has to
// match the entry's real signature, as the cast checks nothing.
template <typename T> T ComEntry(UDCCOMENTRY n) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(Udc_GetComEntry(n)));
}

// The device's authentication mode named by the capability cache of the record; 0 without a name.
INT CapabilityMode(LPVOID pVxlkCom) {
    if (!pVxlkCom) {
        return 0;
    }
    const BYTE* pCache = nullptr;
    // The record arrives as an untyped pointer, so the cache pointer is copied out of its bytes at
    // the known offset.
    memcpy(&pCache, static_cast<const BYTE*>(pVxlkCom) + kCapabilityPtr, sizeof(pCache));
    if (!pCache) {
        return 0;
    }
    // One byte more than the 32-byte field, so that a name which fills it is still terminated for
    // strcmp.
    CHAR szName[33] = {};
    memcpy(szName, pCache + kCapabilityName, 32);
    static const struct {
        LPCSTR pszName;
        INT nMode;
    } s_modes[] = {{"None", 1}, {"Server", 2}, {"Device", 3}, {"MiddleServer", 4}};
    for (const auto& m : s_modes) {
        // The comparison is exact and heeds case. An unknown name ends in 0 like a missing cache,
        // and Udc_PrintStartAuth then leaves the stored type alone.
        if (strcmp(szName, m.pszName) == 0) {
            return m.nMode;
        }
    }
    return 0;
}

// The middle-server change check: a change of the user's middle-server situation starts the dialog again with
// the first authentication mode. bThirdCase adds the case of a stored middle server with a device of
// another mode.
VOID MiddleServerChangeCheck(HANDLE hPrinter, LPCWSTR pszVendor, POEMDEV pOem, BOOL bIs, BOOL bStoredMiddle,
                             BOOL bThirdCase) {
    DWORD dwLast = 0;
    Udc_GetLastUpdateCount(hPrinter, pszVendor, &dwLast);
    DWORD dwUpdate = 0;
    // With a middle server both stored and selected, the update counter decides. If the last count
    // is 3 and the current one 5, the mode and user type go back to 0 and 5 is recorded, so the
    // next check finds them equal and changes nothing.
    if (bStoredMiddle && bIs) {
        Udc_GetUpdateCount(hPrinter, pszVendor, &dwUpdate);
        if (dwUpdate != dwLast) {
            pOem->nUserAuthMode = 0;
            Udc_SetUserType(hPrinter, pszVendor, 0);
            Udc_SetLastUpdateCount(hPrinter, pszVendor, dwUpdate);
        }
    } else if (bStoredMiddle != bIs) {
        // Gaining or losing the middle server resets without comparing the counters. The current
        // count is recorded all the same, otherwise a later check with both flags set could find
        // an old count and reset once more.
        pOem->nUserAuthMode = 0;
        Udc_SetUserType(hPrinter, pszVendor, 0);
        Udc_GetUpdateCount(hPrinter, pszVendor, &dwUpdate);
        Udc_SetLastUpdateCount(hPrinter, pszVendor, dwUpdate);
    } else if (bThirdCase) {
        pOem->nUserAuthMode = 0;
        Udc_SetUserType(hPrinter, pszVendor, 0);
    }
}

INT PopupAuthentication(HANDLE hPrinter, POEMDEV pOem, PDEVOPTION pDevOption, HMODULE hUiProc, BOOL bMiddle,
                        LPVOID pVxlkCom) {
    auto pfn = reinterpret_cast<PFN_Popup>(reinterpret_cast<void*>(
        GetProcAddress(hUiProc, bMiddle ? "Popup_MiddleServerAuthenticDlg" : "Popup_UserAuthenticDlg")));
    // A missing dialog gives the same result as a cancelled one, so the job is stopped and not
    // printed without credentials.
    if (!pfn) {
        return 2;
    }
    HANDLE hHeld = hPrinter;
    AUTHPOPUPREQ req = {pOem, pDevOption, &hHeld, pVxlkCom, 0};
    return pfn(&req);
}

// "<error text>\n<closing text>" into the message buffer; FALSE when the error has no text.
BOOL FormatAuthError(LPWSTR pszMessage, INT nCode, LPCSTR pszName, INT nClosing) {
    LPCWSTR pszError = Udc_GetAuthErrorMessage(nCode, pszName);
    if (!pszError || !pszError[0]) {
        return FALSE;
    }
    LPCWSTR pszClosing = Udc_GetMessageStr(nClosing);
    // The texts are arguments, never formats.
    INT n = lstrlenW(pszError);
    lstrcpynW(pszMessage, pszError, static_cast<INT>(kMessageChars));
    // n is the full length of the error text, even if the copy above was cut. A text of 518
    // characters still gets its newline, and the closing text shrinks to a bare terminator; one of
    // 519 fills the 520 places, and both are left out.
    if (n + 1 < static_cast<INT>(kMessageChars)) {
        lstrcatW(pszMessage, TEXT("\n"));
        lstrcpynW(pszMessage + n + 1, pszClosing ? pszClosing : TEXT(""),
                  static_cast<INT>(kMessageChars) - n - 1);
    }
    return TRUE;
}

LPCWSTR TextOrEmpty(INT nNumber) {
    LPCWSTR psz = Udc_GetMessageStr(nNumber);
    return psz ? psz : TEXT("");
}

// The key that keeps a job's credentials: "\PrintJobs\<name>".
VOID JobKeyName(LPWSTR pszSub, LPCWSTR pszName) {
    wsprintfW(pszSub, TEXT("\\PrintJobs\\%s"), pszName);
}

// The longest pending name has 26 identifier characters, two underscores and two hexadecimal
// numbers of up to 8 digits: 44 characters.
constexpr DWORD kJobNameChars = 64;
// Room for the 11 characters of the prefix, a name of up to 63 and the terminator, 75 in all.
constexpr DWORD kJobSubChars = 96;

// The pending record of a job: the identifier's own characters (hexadecimal), the process and the job's DC,
// so that no two jobs of the machine name the same key, even when no identifier could be made.
VOID PendingName(UdcJobContext& ctx, HDC hdc, LPWSTR pszName) {
    CHAR szId[PRIVESC_JOB_ID_SIZE];
    ctx.JobIdText(szId);
    INT n = 0;
    // Other characters are dropped, above all the underscore, which IsStaleJobKey takes as the
    // start of the process number, and the backslash, which would split the key path. {AB-12_C}
    // becomes AB12C.
    for (INT i = 0; szId[i] && n < 26; ++i) {
        CHAR c = szId[i];
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            pszName[n++] = static_cast<WCHAR>(c);
        }
    }
    pszName[n] = 0;
    if (n == 0) {
        lstrcpyW(pszName, TEXT("NoId"));
    }
    n = lstrlenW(pszName);
    // Identifier 12AB in process 4660 with DC value 1F0 gives 12AB_1234_1F0. The numbers must stay
    // in upper case, because IsStaleJobKey reads A to F but not a to f. The DC value is cut to 32
    // bits.
    wsprintfW(pszName + n, TEXT("_%X_%X"), GetCurrentProcessId(),
              static_cast<DWORD>(reinterpret_cast<UINT_PTR>(hdc)));
}

// The transaction of one record's writes; null when none can be made (the writes are then made one by one).
HANDLE BeginRecord() {
    HANDLE hTx = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    return hTx == INVALID_HANDLE_VALUE ? nullptr : hTx;
}

// Writes the record's transaction; FALSE when it failed and nothing of it was written.
BOOL EndRecord(HANDLE hTx) {
    if (!hTx) {
        return TRUE;
    }
    BOOL bCommitted = CommitTransaction(hTx);
    CloseHandle(hTx);
    return bCommitted;
}

// A subkey created or opened, and a subkey deleted, in the record's transaction when there is one.
LONG CreateKeyIn(HKEY hParent, LPCWSTR pszName, HANDLE hTx, PHKEY phKey, LPDWORD pdwDisposition) {
    if (hTx) {
        return RegCreateKeyTransactedW(hParent, pszName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, phKey,
                                       pdwDisposition, hTx, nullptr);
    }
    return RegCreateKeyExW(hParent, pszName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, phKey, pdwDisposition);
}

LONG DeleteKeyIn(HKEY hParent, LPCWSTR pszName, HANDLE hTx) {
    return hTx ? RegDeleteKeyTransactedW(hParent, pszName, 0, 0, hTx, nullptr)
               : RegDeleteKeyW(hParent, pszName);
}

// A new key of that name under "PrintJobs": a key of the name left from before is removed first, so that
// the record written is the job's own and nothing of another job remains in it.
LONG CreateJobKey(HANDLE hPrinter, LPCWSTR pszVendor, LPCWSTR pszName, HANDLE hTx, PHKEY phKey) {
    HKEY hJobs = nullptr;
    LONG rc = Udc_OpenJobUserKey(hPrinter, pszVendor, TEXT("\\PrintJobs"), TRUE, &hJobs);
    if (rc != ERROR_SUCCESS) {
        return rc;
    }
    for (INT attempt = 0; attempt < 2; ++attempt) {
        DWORD dwDisposition = 0;
        rc = CreateKeyIn(hJobs, pszName, hTx, phKey, &dwDisposition);
        if (rc != ERROR_SUCCESS || dwDisposition == REG_CREATED_NEW_KEY) {
            break;
        }
        RegCloseKey(*phKey);
        *phKey = nullptr;
        DeleteKeyIn(hJobs, pszName, hTx);
        rc = ERROR_ALREADY_EXISTS;
    }
    RegCloseKey(hJobs);
    return rc;
}

// Whether a kept record can still be read by its job: a pending one while its process runs, a job's one
// while the spooler has the job. Names of another form are left alone.
BOOL IsStaleJobKey(HANDLE hPrinter, LPCWSTR pszName) {
    if (pszName[0] == 'J' && pszName[1] == 'o' && pszName[2] == 'b' && pszName[3] >= '0' &&
        pszName[3] <= '9') {
        DWORD dwJob = 0;
        for (LPCWSTR p = pszName + 3; *p; ++p) {
            // The limit guards the multiplication: 429496728 * 10 + 9 is 4294967289 and still fits
            // into 32 bits. A larger start, or a character that is no digit, makes the name
            // foreign, and its key is kept.
            if (*p < '0' || *p > '9' || dwJob > 429496728) {
                return FALSE;
            }
            dwJob = dwJob * 10 + static_cast<DWORD>(*p - '0');
        }
        DWORD cbNeeded = 0;
        SetLastError(ERROR_SUCCESS);
        // Both a live and a vanished job fail here, since no buffer is given; the code tells them
        // apart. A live one reports ERROR_INSUFFICIENT_BUFFER, so just ERROR_INVALID_PARAMETER is
        // taken as proof that the job is gone. Another failure of the spooler keeps the key.
        return !GetJobW(hPrinter, dwJob, 1, nullptr, 0, &cbNeeded) &&
               GetLastError() == ERROR_INVALID_PARAMETER;
    }
    LPCWSTR pszFirst = nullptr;
    for (LPCWSTR p = pszName; *p; ++p) {
        if (*p == '_') {
            pszFirst = p + 1;
            break;
        }
    }
    if (!pszFirst) {
        return FALSE;
    }
    DWORD dwPid = 0;
    INT nDigits = 0;
    LPCWSTR p = pszFirst;
    for (; *p && *p != '_'; ++p, ++nDigits) {
        WCHAR c = *p;
        // 16 marks a character that is no upper-case hexadecimal digit. The eight-digit limit
        // keeps dwPid within 32 bits; 1234 is read back as 4660.
        DWORD d = (c >= '0' && c <= '9')   ? static_cast<DWORD>(c - '0')
                  : (c >= 'A' && c <= 'F') ? static_cast<DWORD>(c - 'A' + 10)
                                           : 16;
        if (d == 16 || nDigits >= 8) {
            return FALSE;
        }
        dwPid = dwPid * 16 + d;
    }
    // The number must have a digit and end at a second underscore. Keys of this process are kept,
    // because another of its DCs may still be between STARTDOC and STARTDOCPOST.
    if (*p != '_' || nDigits == 0 || dwPid == GetCurrentProcessId()) {
        return FALSE;
    }
    HANDLE hProcess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dwPid);
    if (hProcess) {
        CloseHandle(hProcess);
        return FALSE;
    }
    // ERROR_INVALID_PARAMETER means that no process has this number. Denied access means that one
    // exists, so the record stays; a number reused by a newer process keeps it as well until that
    // process ends.
    return GetLastError() == ERROR_INVALID_PARAMETER;
}

// The kept records of jobs that ended without taking them.
VOID RemoveStaleJobKeys(HANDLE hPrinter, LPCWSTR pszVendor) {
    HKEY hJobs = nullptr;
    if (Udc_OpenJobUserKey(hPrinter, pszVendor, TEXT("\\PrintJobs"), FALSE, &hJobs) != ERROR_SUCCESS) {
        return;
    }
    WCHAR szName[kJobNameChars];
    DWORD dwIndex = 0;
    for (;;) {
        DWORD cch = kJobNameChars;
        LONG rc = RegEnumKeyExW(hJobs, dwIndex, szName, &cch, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) {
            ++dwIndex; // not a name this library writes
            continue;
        }
        if (rc != ERROR_SUCCESS) {
            break;
        }
        if (IsStaleJobKey(hPrinter, szName) && RegDeleteKeyW(hJobs, szName) == ERROR_SUCCESS) {
            continue; // the next key now has this index
        }
        // Also reached when a stale key could not be deleted. Moving on is what ends the loop
        // then; staying at the index would try the same key without end.
        ++dwIndex;
    }
    RegCloseKey(hJobs);
}

// The parent "PrintJobs" key for deleting one job's key (in the record's transaction when there is one).
VOID DeleteJobKey(HANDLE hPrinter, LPCWSTR pszVendor, LPCWSTR pszName, HANDLE hTx = nullptr) {
    HKEY hJobs = nullptr;
    if (Udc_OpenJobUserKey(hPrinter, pszVendor, TEXT("\\PrintJobs"), FALSE, &hJobs) == ERROR_SUCCESS) {
        DeleteKeyIn(hJobs, pszName, hTx);
        RegCloseKey(hJobs);
    }
}

// The list that Udc_BindJobAuth copies to the job's key. A value added to Udc_SaveJobAuth must be
// added here too, or it is lost before the first page; it must also fit into UDC_MSINTERIMUI_SIZE
// bytes, the size of the copy buffer.
const LPCWSTR kKeptValues[] = {TEXT("UserAuth"), TEXT("UserAuth_MiddleServer"), TEXT("UserAuthSet"),
                               TEXT("DriverJobId"), TEXT("DevOptAuthType")};

// A value of exactly cb bytes and the type.
BOOL ReadExact(HKEY hKey, LPCWSTR pszName, DWORD dwType, VOID* pBuf, DWORD cb) {
    DWORD dwGot = 0;
    DWORD cbGot = cb;
    // A stored value that is too short passes the query, and the length test catches it: with cb
    // 4, two stored bytes fail at cbGot == cb, while eight already fail the query with
    // ERROR_MORE_DATA. pBuf may have been written even when the result is FALSE.
    return RegQueryValueExW(hKey, pszName, nullptr, &dwGot, static_cast<LPBYTE>(pBuf), &cbGot) ==
               ERROR_SUCCESS &&
           dwGot == dwType && cbGot == cb;
}

} // namespace

// ---- Decisions -------------------------------------------------------------------------------------------

BOOL Udc_IsUserAuthEnabled(const CMNDCDATA* pCmnDc, const DEVOPTION* pDevOption, const DEVOPTITEM* pTable) {
    // The middle-server choice counts as enabled just on a model with fgInterimAuthenticSetting;
    // elsewhere DevUserAuthentic_InterSV reads as authentication switched off. Without model data
    // the answer is FALSE.
    return pCmnDc && pCmnDc->Feature.fgUserAuthenticationSetting &&
           !IsDeviceOptionSelected(pDevOption, pTable, "DevUserAuthentication", "DevUserAuthentic_Dis") &&
           !(IsDeviceOptionSelected(pDevOption, pTable, "DevUserAuthentication",
                                    "DevUserAuthentic_InterSV") &&
             !pCmnDc->Feature.fgInterimAuthenticSetting);
}

BOOL Udc_IsAccountTrackEnabled(const CMNDCDATA* pCmnDc, const DEVOPTION* pDevOption,
                               const DEVOPTITEM* pTable) {
    // Any state other than DevAccountTrack_Dis counts as on, provided that the model has the
    // feature.
    return pCmnDc && pCmnDc->Feature.fgAccountTrackSetting &&
           !IsDeviceOptionSelected(pDevOption, pTable, "DevAccountTrack", "DevAccountTrack_Dis");
}

BOOL Udc_IsInterServerAuth(const CMNDCDATA* pCmnDc, const DEVOPTION* pDevOption, const DEVOPTITEM* pTable) {
    return pCmnDc && pCmnDc->Feature.fgInterimAuthenticSetting &&
           IsDeviceOptionSelected(pDevOption, pTable, "DevUserAuthentication", "DevUserAuthentic_InterSV");
}

VOID Udc_GetDeviceAddress(HANDLE hPrinter, const DEVOPTION* pDevOption, LPSTR pszBuf, DWORD cbBuf) {
    if (!pszBuf || cbBuf == 0) {
        return;
    }
    // Failures from here on leave an empty string, which Udc_PrintStartAuth takes as having no
    // device to verify with.
    ZeroMemory(pszBuf, cbBuf);
    if (!pDevOption) {
        return;
    }
    // 0 derives the address from the printer's name and 2 takes the host stored in the options;
    // with another value the address stays empty.
    if (pDevOption->nDestCustomize == 0) {
        DWORD cbNeeded = 0;
        GetPrinterW(hPrinter, 4, nullptr, 0, &cbNeeded);
        auto* pInfo = cbNeeded ? static_cast<BYTE*>(LocalAlloc(LPTR, cbNeeded)) : nullptr;
        if (pInfo && GetPrinterW(hPrinter, 4, pInfo, cbNeeded, &cbNeeded)) {
            LPCWSTR pszName = reinterpret_cast<PRINTER_INFO_4W*>(pInfo)->pPrinterName;
            DWORD cbOut = 0;
            if (!pszName || !Udc_GetPrinterAddressByName(pszName, pszBuf, cbBuf, &cbOut)) {
                // Removes what a failed lookup may have written in part, so that the caller does
                // not use half an address.
                ZeroMemory(pszBuf, cbBuf);
            }
        }
        if (pInfo) {
            LocalFree(pInfo);
        }
    } else if (pDevOption->nDestCustomize == 2) {
        // One character longer than the field, so that a host name filling it completely is still
        // terminated for the conversion.
        WCHAR szHost[ARRAYSIZE(pDevOption->szHostAddress) + 1] = {};
        memcpy(szHost, pDevOption->szHostAddress, sizeof(pDevOption->szHostAddress));
        // Offers one byte less than the buffer has; the last byte is then set to zero and ends the
        // text whatever the conversion wrote.
        WideCharToMultiByte(CP_ACP, 0, szHost, -1, pszBuf, static_cast<INT>(cbBuf) - 1, nullptr, nullptr);
        pszBuf[cbBuf - 1] = 0;
    }
}

// ---- The records -----------------------------------------------------------------------------------------

VOID Udc_BuildUserAuthData(const OEMDEV* pOem, BYTE abData[PRIVESC_USERAUTHDATA_SIZE]) {
    ZeroMemory(abData, PRIVESC_USERAUTHDATA_SIZE);
    if (!pOem) {
        return;
    }
    // Stops at the terminator, so that leftovers behind a shorter text do not get into the record.
    // The terminator itself is not copied; the cleared array supplies the zeros.
    auto copyText = [&](size_t at, const WCHAR* pszSrc, size_t cchCopy) {
        size_t n = 0;
        while (n < cchCopy && pszSrc[n]) {
            ++n;
        }
        memcpy(abData + at, pszSrc, n * sizeof(WCHAR));
    };
    // The record is packed without gaps, each offset being the one before plus that field's size:
    // the name takes 81 * 2 bytes from 1, which puts the password at 163, and 81 bytes more put
    // its length at 244. Fields fall on odd offsets such as 345, so they are written with memcpy.
    abData[0] = pOem->nUserAuthMode;
    copyText(1, pOem->szAuthUserName, 81);
    memcpy(abData + 163, pOem->byAuthPassword, 81);
    memcpy(abData + 244, &pOem->nAuthPasswordLen, 2);
    // Takes 12 characters where 13 fit before offset 272 (246 + 26), which leaves a zero character
    // at the end. The copies to 349 and 511 keep one spare character in the same way.
    copyText(246, pOem->szDepartmentName, 12);
    memcpy(abData + 272, pOem->byDepartmentPassword, 73);
    memcpy(abData + 345, &pOem->nDepartmentPasswordLen, 2);
    memcpy(abData + 347, &pOem->nServerSetting, 2);
    copyText(349, pOem->szTreeDomainName, 80);
    copyText(511, pOem->szExpenseCode, 8);
    memcpy(abData + 529, pOem->byServerPassword, 73);
    memcpy(abData + 602, &pOem->nServerPasswordLen, 2);
}

// ---- STARTDOC --------------------------------------------------------------------------------------------

INT Udc_PrintStartAuth(VOID* pVxlkCom, const CMNDCDATA* pCmnDc, PDEVOPTION pDevOption,
                       const DEVOPTITEM* pTable, HMODULE hUiProc, HANDLE hPrinter, LPCWSTR pszVendor,
                       POEMDEV pOem) {
    auto* pszMessage = static_cast<LPWSTR>(GlobalAlloc(GPTR, kMessageChars * sizeof(WCHAR)));
    if (!pszMessage) {
        return 2;
    }
    // 1 lets the job go on and 2 refuses it. Starting at 1 takes a job with neither authentication
    // nor account track straight to the key request at the end.
    INT nResult = 1;
    LPCWSTR pszTitle = TextOrEmpty(8);
    CHAR szAddress[kAddressSize] = {};
    Udc_GetDeviceAddress(hPrinter, pDevOption, szAddress, kAddressSize);
    BOOL bA = Udc_IsUserAuthEnabled(pCmnDc, pDevOption, pTable);
    BOOL bT = Udc_IsAccountTrackEnabled(pCmnDc, pDevOption, pTable);
    // The address belongs to the condition, because without one there is no device to ask.
    BOOL bV = pDevOption->nVerifyAuthentic != 0 && szAddress[0] != 0;
    BOOL bP = pDevOption->nPopupAuthenticDlg != 0;
    BOOL bIs = Udc_IsInterServerAuth(pCmnDc, pDevOption, pTable);
    BOOL bKeyFetched = FALSE;
    if (bA || bT) {
        BYTE byAuthType = 0;
        Udc_GetAuthType(hPrinter, pszVendor, &byAuthType);
        INT nMode = 0;
        BOOL bD = FALSE;
        if (pVxlkCom) {
            auto pfnCommunicate = ComEntry<PFN_IsCommunicate>(UDC_COM_IS_COMMUNICATE);
            // Sets bD, which tells whether the device check may be used. It becomes TRUE without
            // contacting the device, except when verification is off, the dialog setting is 1 and
            // automatic acquisition is off; then the communication entry decides.
            auto askDevice = [&]() {
                bD = TRUE;
                if (pDevOption->nVerifyAuthentic == 0 && pDevOption->nPopupAuthenticDlg == 1 &&
                    pDevOption->nAutoAcquisition == 0 && pfnCommunicate) {
                    INT nOut = 0;
                    bD = pfnCommunicate(hPrinter, pDevOption, pVxlkCom, szAddress, &nOut) != 0;
                }
            };
            if (bV || bIs) {
                askDevice();
            } else if (pDevOption->nAutoAcquisition == 0 && bP) {
                askDevice();
            }
            // Read after askDevice, because the communication entry is handed the same record and
            // may change what its cache says.
            nMode = CapabilityMode(pVxlkCom);
        }
        if (pCmnDc && pCmnDc->Feature.fgInterimAuthenticSetting) {
            // Has to precede the dialog, so that a reset authentication mode is what the dialog
            // starts with.
            MiddleServerChangeCheck(hPrinter, pszVendor, pOem, bIs, byAuthType == kAuthTypeMiddleServer,
                                    byAuthType == kAuthTypeMiddleServer && !bIs && nMode != 0);
            // Stored after the change check, whose arguments rest on the type read earlier. An
            // unknown mode, 0, is not stored, as it would replace a usable type.
            if (pDevOption->nAutoAcquisition != 0 && nMode != 0) {
                Udc_SetAuthType(hPrinter, pszVendor, static_cast<DWORD>(nMode));
            }
        }
        auto pfnVerify = ComEntry<PFN_VerifyAndEncryptKey>(UDC_COM_VERIFY_AND_ENCRYPT_KEY);
        CHAR szErrorName[kErrorNameSize];
        if (bP) {
            // Dialog and device check repeat until the check passes or the user gives up, by
            // closing the dialog or answering No. When the device cannot be checked, an accepted
            // dialog is enough.
            for (;;) {
                if (PopupAuthentication(hPrinter, pOem, pDevOption, hUiProc, bIs, pVxlkCom) != 1) {
                    nResult = 2;
                    break;
                }
                nResult = 1;
                if (!(bV && bD) || !pfnVerify) {
                    break;
                }
                // Cleared for each try, so that the name from an earlier error does not show up
                // with the next one. The last byte is set to zero after the call, since the entry
                // fills the buffer itself.
                ZeroMemory(szErrorName, sizeof(szErrorName));
                INT nCode = pfnVerify(hPrinter, szAddress, pVxlkCom, pOem, pDevOption, szErrorName,
                                      kErrorNameSize, bIs);
                szErrorName[kErrorNameSize - 1] = 0;
                if (nCode == 0) {
                    // Keeps the separate key request at the end from running, as the successful
                    // check has dealt with the key.
                    bKeyFetched = TRUE;
                    break;
                }
                // Yes goes back to the dialog and No refuses the job. An error without a text
                // shows no box, and the dialog simply opens again.
                if (FormatAuthError(pszMessage, nCode, szErrorName, 350) &&
                    MessageBoxW(GetActiveWindow(), pszMessage, pszTitle, MB_YESNO | MB_ICONINFORMATION) ==
                        IDNO) {
                    nResult = 2;
                    break;
                }
            }
        } else if (bV && bD && pfnVerify) {
            // Without a dialog the credentials in pOem are checked as they stand. The user has no
            // chance to correct them here, so one failure is final and the box offers just OK.
            ZeroMemory(szErrorName, sizeof(szErrorName));
            INT nCode =
                pfnVerify(hPrinter, szAddress, pVxlkCom, pOem, pDevOption, szErrorName, kErrorNameSize, bIs);
            szErrorName[kErrorNameSize - 1] = 0;
            if (nCode == 0) {
                bKeyFetched = TRUE;
            } else {
                if (FormatAuthError(pszMessage, nCode, szErrorName, 442)) {
                    MessageBoxW(GetActiveWindow(), pszMessage, pszTitle, MB_OK | MB_ICONINFORMATION);
                }
                nResult = 2;
            }
        }
    }
    // Also runs for a job with authentication and account track off, whose result is still 1. A
    // refused job asks for no key.
    if (nResult == 1 && !bKeyFetched) {
        if (auto pfnKey = ComEntry<PFN_GetEncryptionKey>(UDC_COM_GET_ENCRYPTION_KEY)) {
            pfnKey(hPrinter, szAddress, pVxlkCom, pOem, pDevOption);
        }
    }
    GlobalFree(pszMessage);
    return nResult;
}

// Gives -1 without a context, 5 when no reference to the UI procedure library could be taken, and
// otherwise the 1 or 2 of Udc_PrintStartAuth. The caller stops the job on 2 alone, so these
// numbers must stay distinct.
INT Udc_AuthenticateJob(HANDLE hPrinter, HDC hdc, VOID* pVxlkCom, BYTE* pArea, DWORD cbArea) {
    UdcJobContext ctx;
    if (!ctx.Fetch(hdc)) {
        return -1;
    }
    const CMNDCDATA* pCmnDc = Udc_GetCmnDcData();
    const DEVOPTITEM* pTable = Udc_GetDevOptItemTable();
    POEMDEV pOem = ctx.OemDev();
    PDEVOPTION pDevOption = ctx.DevOption();
    INT nResult = 5;
    BOOL bInterim = pCmnDc && pCmnDc->Feature.fgInterimAuthenticSetting;
    // A reference of its own keeps the library loaded while its dialogs and entries run;
    // FreeLibrary below gives it back.
    HMODULE hOwn = Udc_TakeUiProcReference();
    WCHAR szVendor[PRINTERKEY_NAME_CHARS] = {};
    if (hOwn) {
        Udc_GetUiVendorName(szVendor);
        BYTE byAuthType = 0;
        Udc_GetAuthType(hPrinter, szVendor, &byAuthType);
        WCHAR szPrinter[PRINTERKEY_NAME_CHARS] = {};
        auto pfnCapability = ComEntry<PFN_GetAuthCapability>(UDC_COM_GET_AUTH_CAPABILITY);
        // Has to come before Udc_PrintStartAuth: it is handed the same record from which that
        // function reads the device's mode. Its result is not looked at, and a cache left empty
        // reads as mode 0.
        if (pfnCapability && Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS)) {
            pfnCapability(hPrinter, szPrinter, pVxlkCom, pDevOption, pArea, cbArea);
        }
        if (bInterim) {
            MiddleServerChangeCheck(hPrinter, szVendor, pOem,
                                    Udc_IsInterServerAuth(pCmnDc, pDevOption, pTable),
                                    byAuthType == kAuthTypeMiddleServer, FALSE);
        }
        nResult = Udc_PrintStartAuth(pVxlkCom, pCmnDc, pDevOption, pTable, hOwn, hPrinter, szVendor, pOem);
        // The record goes back just on success, so what was typed into a cancelled dialog remains
        // in this local copy.
        if (nResult == 1) {
            // The credentials changed the copy: it is signed again so that the rendering core takes it.
            Udc_SetOemDevChecksum(pOem);
            Udc_Escape(hdc, PRIVESC_SET_OEMDEV, sizeof(OEMDEV), pOem);
        }
        FreeLibrary(hOwn);
    }
    BOOL bOff = IsDeviceOptionSelected(pDevOption, pTable, "DevUserAuthentication", "DevUserAuthentic_Dis");
    BOOL bIs2 =
        IsDeviceOptionSelected(pDevOption, pTable, "DevUserAuthentication", "DevUserAuthentic_InterSV");
    if (!bOff && bIs2 && !bInterim) {
        bOff = TRUE;
    }
    // szVendor is still empty when the library reference could not be taken, so the name is asked
    // for here in that case.
    if (pCmnDc && pCmnDc->Feature.fgUserAuthentication_M && !bOff && bIs2 &&
        (szVendor[0] || Udc_GetUiVendorName(szVendor))) {
        auto* pRecord = static_cast<BYTE*>(LocalAlloc(LPTR, UDC_MSINTERIMUI_SIZE));
        // Reads the temporary record that Udc_StartDocAuthentication set from the stored one;
        // without it no escape is sent.
        if (pRecord && Udc_GetInterimUITmp(hPrinter, szVendor, pRecord)) {
            Udc_Escape(hdc, PRIVESC_SET_MIDDLE_SERVER_AUTH, UDC_MSINTERIMUI_SIZE, pRecord);
        }
        if (pRecord) {
            LocalFree(pRecord);
        }
    }
    // Sent whatever the result, because the calls above were given a writable pDevOption and may
    // have changed it.
    Udc_Escape(hdc, PRIVESC_SET_DEVICE_OPTION, sizeof(DEVOPTION), pDevOption);
    return nResult;
}

INT Udc_SendAuthSetting(HANDLE hPrinter, HDC hdc) {
    // SaveDC returns 0 on failure, and RestoreDC below runs just for a real saved state.
    INT nSaved = SaveDC(hdc);
    WCHAR szVendor[PRINTERKEY_NAME_CHARS] = {};
    UdcJobContext ctx;
    if (Udc_GetUiVendorName(szVendor) && ctx.Fetch(hdc)) {
        const CMNDCDATA* pCmnDc = Udc_GetCmnDcData();
        const DEVOPTITEM* pTable = Udc_GetDevOptItemTable();
        AUTHSETTING auth;
        // The defaults go in first, so that a reader which finds nothing can leave its field
        // alone. The comparison of nOutputMethod with the built-in default relies on this.
        Udc_InitAuthSetting(&auth);
        Udc_ReadAuthentication(hPrinter, szVendor, &auth);
        Udc_ReadAccountTrack(hPrinter, szVendor, &auth);
        Udc_ReadSecurePrint(hPrinter, szVendor, &auth);
        BOOL bMethodRead = Udc_ReadOutputMethodForced(
            hPrinter, szVendor, &auth, pCmnDc ? pCmnDc->Feature.nFixedFeature6 : 0, ctx.DevOption(), pTable);
        // Both conditions are required: if the read failed but the field holds something other
        // than the default, that value is kept.
        if (!bMethodRead && auth.nOutputMethod == GetBuiltinDefaultOEMDev()->nOutputMethod) {
            // No stored choice can be read (none stored, or the user's settings are damaged): the job keeps
            // the output method its own settings ask for; a hold it asks for is never dropped here.
            auth.nOutputMethod = ctx.OemDev()->nOutputMethod;
        }
        Udc_ReadPassCopy(hPrinter, szVendor, &auth);
        Udc_Escape(hdc, PRIVESC_SET_AUTH_SETTING, sizeof(auth), &auth);
    }
    if (nSaved) {
        RestoreDC(hdc, nSaved);
    }
    return 1;
}

// The order matters. The temporary middle-server record is set first, because the authentication
// and the save both read it. The stored settings are sent even when bSkip leaves the
// authentication out. The save comes last, since it fetches the context anew and so picks up the
// credentials sent by PRIVESC_SET_OEMDEV.
VOID Udc_StartDocAuthentication(HANDLE hPrinter, HDC hdc, const CMNDCDATA* pCmnDc, BOOL bSkip) {
    LPVOID pVxlkCom = nullptr;
    BYTE abArea[kAreaSize] = {};
    if (auto pfnCreate = ComEntry<PFN_VXLKCom_Create>(UDC_COM_CREATE)) {
        pVxlkCom = pfnCreate();
    }
    if (pCmnDc && pCmnDc->Feature.fgInterimAuthenticSetting) {
        WCHAR szVendor[PRINTERKEY_NAME_CHARS] = {};
        auto* pRecord = static_cast<BYTE*>(LocalAlloc(LPTR, UDC_MSINTERIMUI_SIZE));
        if (pRecord && Udc_GetUiVendorName(szVendor) && Udc_GetInterimUI(hPrinter, szVendor, pRecord)) {
            Udc_SetInterimUITmp(hPrinter, szVendor, pRecord);
        }
        if (pRecord) {
            LocalFree(pRecord);
        }
    }
    Udc_SendAuthSetting(hPrinter, hdc);
    if (!bSkip && Udc_AuthenticateJob(hPrinter, hdc, pVxlkCom, abArea, kAreaSize) == 2) {
        Udc_Escape(hdc, PRIVESC_STOP_JOB);
    }
    if (pVxlkCom) {
        // The record comes from the library, so the library's own entry has to release it; neither
        // LocalFree nor GlobalFree fits.
        if (auto pfnDelete = ComEntry<PFN_VXLKCom_Delete>(UDC_COM_DELETE)) {
            pfnDelete(pVxlkCom);
        }
    }
    Udc_SaveJobAuth(hPrinter, hdc);
}

// ---- Credentials for the first page ----------------------------------------------------------------------

VOID Udc_SaveJobAuth(HANDLE hPrinter, HDC hdc) {
    WCHAR szVendor[PRINTERKEY_NAME_CHARS] = {};
    UdcJobContext ctx;
    if (!Udc_GetUiVendorName(szVendor) || !ctx.Fetch(hdc)) {
        return;
    }
    BYTE abUserAuth[PRIVESC_USERAUTHDATA_SIZE];
    Udc_BuildUserAuthData(ctx.OemDev(), abUserAuth);
    auto* pMiddle = static_cast<BYTE*>(LocalAlloc(LPTR, UDC_MSINTERIMUI_SIZE));
    if (!pMiddle) {
        return;
    }
    if (!Udc_GetInterimUITmp(hPrinter, szVendor, pMiddle)) {
        ZeroMemory(pMiddle, UDC_MSINTERIMUI_SIZE);
    }
    RemoveStaleJobKeys(hPrinter, szVendor);
    WCHAR szName[kJobNameChars] = {};
    PendingName(ctx, hdc, szName);
    HKEY hKey = nullptr;
    HANDLE hTx = BeginRecord();
    if (CreateJobKey(hPrinter, szVendor, szName, hTx, &hKey) == ERROR_SUCCESS) {
        BOOL bAuth = RegSetValueExW(hKey, TEXT("UserAuth"), 0, REG_BINARY, abUserAuth, sizeof(abUserAuth)) ==
                     ERROR_SUCCESS;
        BOOL bMiddle = RegSetValueExW(hKey, TEXT("UserAuth_MiddleServer"), 0, REG_BINARY, pMiddle,
                                      UDC_MSINTERIMUI_SIZE) == ERROR_SUCCESS;
        DWORD dwSet = (bAuth || bMiddle) ? 1 : 0;
        RegSetValueExW(hKey, TEXT("UserAuthSet"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&dwSet),
                       sizeof(dwSet));
        CHAR szJobId[PRIVESC_JOB_ID_SIZE];
        ctx.JobIdText(szJobId);
        RegSetValueExW(hKey, TEXT("DriverJobId"), 0, REG_BINARY, reinterpret_cast<BYTE*>(szJobId),
                       PRIVESC_JOB_ID_SIZE);
        LONG nIndex = GetDeviceOptionIndexByKey(ctx.DevOption()->nOptionIndex, Udc_GetDevOptItemTable(),
                                                "DevUserAuthentication");
        DWORD dwIndex = static_cast<DWORD>(nIndex);
        RegSetValueExW(hKey, TEXT("DevOptAuthType"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&dwIndex),
                       sizeof(dwIndex));
        RegCloseKey(hKey);
    }
    // A failed commit writes nothing: the job then has no record, as when its key cannot be made.
    EndRecord(hTx);
    SecureZeroMemory(abUserAuth, sizeof(abUserAuth));
    LocalFree(pMiddle);
}

VOID Udc_BindJobAuth(HANDLE hPrinter, HDC hdc, DWORD dwJobId) {
    WCHAR szVendor[PRINTERKEY_NAME_CHARS] = {};
    UdcJobContext ctx;
    if (dwJobId == 0 || !Udc_GetUiVendorName(szVendor) || !ctx.Fetch(hdc)) {
        return;
    }
    WCHAR szName[kJobNameChars] = {};
    WCHAR szSub[kJobSubChars] = {};
    PendingName(ctx, hdc, szName);
    JobKeyName(szSub, szName);
    HKEY hPending = nullptr;
    if (Udc_OpenJobUserKey(hPrinter, szVendor, szSub, FALSE, &hPending) != ERROR_SUCCESS) {
        return;
    }
    WCHAR szJobName[kJobNameChars] = {};
    wsprintfW(szJobName, TEXT("Job%u"), dwJobId);
    HKEY hJob = nullptr;
    HANDLE hTx = BeginRecord();
    if (CreateJobKey(hPrinter, szVendor, szJobName, hTx, &hJob) == ERROR_SUCCESS) {
        auto* pBuf = static_cast<BYTE*>(LocalAlloc(LPTR, UDC_MSINTERIMUI_SIZE));
        for (LPCWSTR pszValue : kKeptValues) {
            DWORD dwType = 0;
            DWORD cb = UDC_MSINTERIMUI_SIZE;
            if (pBuf && RegQueryValueExW(hPending, pszValue, nullptr, &dwType, pBuf, &cb) == ERROR_SUCCESS) {
                RegSetValueExW(hJob, pszValue, 0, dwType, pBuf, cb);
            }
        }
        if (pBuf) {
            SecureZeroMemory(pBuf, UDC_MSINTERIMUI_SIZE);
            LocalFree(pBuf);
        }
        RegCloseKey(hJob);
    }
    RegCloseKey(hPending);
    DeleteJobKey(hPrinter, szVendor, szName, hTx);
    if (!EndRecord(hTx)) {
        // Nothing of the transaction was written: the pending record goes as it does when the job's key
        // cannot be made.
        DeleteJobKey(hPrinter, szVendor, szName);
    }
}

VOID Udc_DiscardJobAuth(HANDLE hPrinter, HDC hdc) {
    WCHAR szVendor[PRINTERKEY_NAME_CHARS] = {};
    UdcJobContext ctx;
    if (!Udc_GetUiVendorName(szVendor) || !ctx.Fetch(hdc)) {
        return;
    }
    WCHAR szName[kJobNameChars] = {};
    // Works from the process, the DC and the driver's identifier, so the key is found even though
    // the event may have carried no spooler identifier.
    PendingName(ctx, hdc, szName);
    DeleteJobKey(hPrinter, szVendor, szName);
}

INT Udc_RestoreJobAuth(HANDLE hPrinter, HDC hdc) {
    WCHAR szVendor[PRINTERKEY_NAME_CHARS] = {};
    UdcJobContext ctx;
    if (!Udc_LoadUiProcDll() || !Udc_GetUiVendorName(szVendor) || !ctx.Fetch(hdc)) {
        return 1;
    }
    WCHAR szName[kJobNameChars] = {};
    WCHAR szSub[kJobSubChars] = {};
    // Has to match the name Udc_BindJobAuth gave the key: spooler identifier 27 makes Job27 in
    // both.
    wsprintfW(szName, TEXT("Job%u"), ctx.JobId());
    JobKeyName(szSub, szName);
    HKEY hKey = nullptr;
    // Only the record kept for this very job is taken.
    if (ctx.JobId() == 0 || Udc_OpenJobUserKey(hPrinter, szVendor, szSub, FALSE, &hKey) != ERROR_SUCCESS) {
        return -1;
    }
    // Two marks are kept apart. bFailed means no memory or a refused escape, and the remaining
    // steps are skipped. nResult -1 means a missing value, and the later steps still run, so that
    // what is there reaches the rendering core. The caller sees -1 for both.
    INT nResult = 1;
    DWORD dwSet = 0;
    auto* pBuf = static_cast<BYTE*>(LocalAlloc(LPTR, UDC_MSINTERIMUI_SIZE));
    BOOL bFailed = !pBuf;
    if (!bFailed && !ReadExact(hKey, TEXT("UserAuthSet"), REG_DWORD, &dwSet, sizeof(dwSet))) {
        nResult = -1;
    } else if (!bFailed && dwSet != 0) {
        // A record that is absent or of another length is passed over without counting as a
        // failure; a refused escape does count.
        if (ReadExact(hKey, TEXT("UserAuth"), REG_BINARY, pBuf, PRIVESC_USERAUTHDATA_SIZE) &&
            Udc_Escape(hdc, PRIVESC_SET_USER_AUTH, PRIVESC_USERAUTHDATA_SIZE, pBuf) <= 0) {
            bFailed = TRUE;
        }
        if (!bFailed &&
            ReadExact(hKey, TEXT("UserAuth_MiddleServer"), REG_BINARY, pBuf, UDC_MSINTERIMUI_SIZE) &&
            Udc_Escape(hdc, PRIVESC_SET_MIDDLE_SERVER_AUTH, UDC_MSINTERIMUI_SIZE, pBuf) <= 0) {
            bFailed = TRUE;
        }
    }
    if (!bFailed) {
        CHAR szJobId[PRIVESC_JOB_ID_SIZE] = {};
        if (!ReadExact(hKey, TEXT("DriverJobId"), REG_BINARY, szJobId, PRIVESC_JOB_ID_SIZE)) {
            nResult = -1;
        } else {
            // The text comes from the registry as raw bytes, so its end is set here and not taken
            // for granted.
            szJobId[PRIVESC_JOB_ID_SIZE - 1] = 0;
            if (Udc_Escape(hdc, PRIVESC_SET_JOB_ID, PRIVESC_JOB_ID_SIZE, szJobId) <= 0) {
                bFailed = TRUE;
            }
        }
    }
    const CMNDCDATA* pCmnDc = Udc_GetCmnDcData();
    // The authentication type is compared just when both the model and the job use EMF spooling;
    // for other jobs a missing DevOptAuthType does no harm.
    if (!bFailed && pCmnDc && pCmnDc->Feature.fgEMFSpool && ctx.DevOption()->nEmfSpool) {
        DWORD dwType = 0;
        if (!ReadExact(hKey, TEXT("DevOptAuthType"), REG_DWORD, &dwType, sizeof(dwType))) {
            nResult = -1;
        } else if (static_cast<LONG>(dwType) != GetDeviceOptionIndexByKey(ctx.DevOption()->nOptionIndex,
                                                                          Udc_GetDevOptItemTable(),
                                                                          "DevUserAuthentication") &&
                   Udc_Escape(hdc, PRIVESC_SET_AUTH_TYPE, sizeof(dwType), &dwType) <= 0) {
            // The type the job already has is not sent again: the rendering core refuses to switch the
            // authentication off by this escape, and an unchanged type needs no change.
            nResult = -1;
        }
    }
    // Every path after the key was opened leads here, so the buffer is cleared and the key closed
    // and deleted after a failure as well.
    if (pBuf) {
        SecureZeroMemory(pBuf, UDC_MSINTERIMUI_SIZE);
        LocalFree(pBuf);
    }
    RegCloseKey(hKey);
    DeleteJobKey(hPrinter, szVendor, szName); // used once
    return bFailed ? -1 : nResult;
}

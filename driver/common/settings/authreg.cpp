// Authentication settings in the per-user registry.
#include <windows.h>

#include <drvdefaults.h>
#include <printerkey.h>

#include <authreg.h>

namespace {

// Replaces the stored output method in Udc_ReadOutputMethodForced, and so ends up in the OEMDEV
// that Udc_LoadAuthSetting fills.
constexpr DWORD kSecurePrintForced = 3;

// Builds the printer's per-user key path, appends the group name with its leading backslash, and
// opens the result. Every group opener here comes through this function, so they share its path
// check and its status codes. On ERROR_SUCCESS the caller owns the key and must close it. The out
// handle is cleared first, so a path that cannot be built never leaves an old handle behind.
LONG OpenGroup(HANDLE hPrinter, LPCWSTR pszCompany, LPCWSTR pszGroup, PHKEY phKey) {
    if (!phKey) {
        return ERROR_INVALID_PARAMETER;
    }
    *phKey = nullptr;
    WCHAR szPath[PRINTERKEY_PATH_CHARS] = {};
    if (!Udc_MakeUserPrinterKeyPath(hPrinter, pszCompany, szPath)) {
        return ERROR_INVALID_PARAMETER;
    }
    int cch = lstrlenW(szPath);
    int cchGroup = lstrlenW(pszGroup);
    // The extra 1 is the terminating NUL, which lstrlenW does not count. A 20-character path plus
    // the 9 characters of "\PassCopy" needs 30 in the buffer. The check must precede lstrcatW,
    // which knows nothing of the buffer size.
    if (cch + cchGroup + 1 > static_cast<int>(PRINTERKEY_PATH_CHARS)) {
        return ERROR_INVALID_PARAMETER;
    }
    lstrcatW(szPath, pszGroup);
    return Udc_OpenUserRegKey(TRUE, szPath, phKey);
}

// A value of the type into a scratch block, copied to the field only when it fits: its size, or -1.
LONG ReadValue(HKEY hKey, LPCWSTR pszName, DWORD dwType, LPVOID pField, DWORD cbField) {
    BYTE abValue[256] = {};
    DWORD dwGot = 0;
    DWORD cb = sizeof(abValue);
    // A value over 256 bytes already fails in the query, while one that fits the scratch block but
    // not the field is caught by the size test. Either way the field keeps its former content,
    // which lets callers preload defaults.
    if (RegQueryValueExW(hKey, pszName, nullptr, &dwGot, abValue, &cb) != ERROR_SUCCESS || dwGot != dwType ||
        cb > cbField) {
        return -1;
    }
    // Only the bytes found are copied, so the tail of the field keeps what it held. An empty value
    // is a success with size 0, distinct from the -1 of a failure.
    CopyMemory(pField, abValue, cb);
    return static_cast<LONG>(cb);
}

BOOL ReadDword(HKEY hKey, LPCWSTR pszName, DWORD* pdw) {
    DWORD dw = 0;
    // Insists on all four bytes, since a registry value can carry the REG_DWORD type with a
    // shorter length. The output is left alone on failure.
    if (ReadValue(hKey, pszName, REG_DWORD, &dw, sizeof(dw)) != static_cast<LONG>(sizeof(dw))) {
        return FALSE;
    }
    *pdw = dw;
    return TRUE;
}

// Reads into a local buffer first, so the field is cleared only once the value is known to be
// good. A missing or oversized value leaves the old text in place.
BOOL ReadText(HKEY hKey, LPCWSTR pszName, LPWSTR pszField, DWORD cbField) {
    WCHAR szText[128] = {};
    LONG cb = ReadValue(hKey, pszName, REG_SZ, szText, cbField);
    if (cb < 0) {
        return FALSE;
    }
    ZeroMemory(pszField, cbField);
    CopyMemory(pszField, szText, static_cast<DWORD>(cb));
    // The registry does not guarantee that a REG_SZ ends in a NUL. The zero fill terminates
    // shorter text, and this line terminates text that fills the whole field, at the cost of its
    // last character.
    pszField[cbField / sizeof(WCHAR) - 1] = 0;
    return TRUE;
}

// The length is set only together with the bytes, so the two stay in step when the read fails. An
// empty value succeeds with length 0. The size is at most 256, so the cast to SHORT loses nothing.
BOOL ReadPassword(HKEY hKey, LPCWSTR pszName, BYTE* pField, DWORD cbField, SHORT* pnLen) {
    LONG cb = ReadValue(hKey, pszName, REG_BINARY, pField, cbField);
    if (cb < 0) {
        return FALSE;
    }
    *pnLen = static_cast<SHORT>(cb);
    return TRUE;
}

// A group of one password value "Pass".
BOOL ReadPasswordGroup(LONG (*pfnOpen)(HANDLE, LPCWSTR, PHKEY), HANDLE hPrinter, LPCWSTR pszCompany,
                       BYTE* pField, DWORD cbField, SHORT* pnLen) {
    HKEY hKey = nullptr;
    if (pfnOpen(hPrinter, pszCompany, &hKey) != ERROR_SUCCESS) {
        return FALSE;
    }
    // The secure print and copy protection groups both name their value "Pass", so the opener
    // passed in is all that tells the two passwords apart.
    BOOL bPass = ReadPassword(hKey, TEXT("Pass"), pField, cbField, pnLen);
    RegCloseKey(hKey);
    return bPass;
}

} // namespace

VOID Udc_InitAuthSetting(PAUTHSETTING pAuth) {
    if (!pAuth) {
        return;
    }
    ZeroMemory(pAuth, sizeof(*pAuth));
    // Together with the zero fill, these are the values that remain for anything the registry does
    // not supply.
    pAuth->nServerSetting = 1;
    pAuth->nOutputMethod = GetBuiltinDefaultOEMDev()->nOutputMethod;
}

// The five openers share one signature so that they can be handed to the helpers that take a
// pfnOpen. They return a Win32 status, and the caller closes the key.
LONG Udc_OpenAuthenticationKey(HANDLE hPrinter, LPCWSTR pszCompany, PHKEY phKey) {
    return OpenGroup(hPrinter, pszCompany, TEXT("\\Authentication"), phKey);
}
LONG Udc_OpenAccountTrackKey(HANDLE hPrinter, LPCWSTR pszCompany, PHKEY phKey) {
    return OpenGroup(hPrinter, pszCompany, TEXT("\\AccountTrack"), phKey);
}
LONG Udc_OpenSecurePrintKey(HANDLE hPrinter, LPCWSTR pszCompany, PHKEY phKey) {
    return OpenGroup(hPrinter, pszCompany, TEXT("\\SecurePrint"), phKey);
}
LONG Udc_OpenOutputMethodKey(HANDLE hPrinter, LPCWSTR pszCompany, PHKEY phKey) {
    return OpenGroup(hPrinter, pszCompany, TEXT("\\OutputMethod"), phKey);
}
LONG Udc_OpenPassCopyKey(HANDLE hPrinter, LPCWSTR pszCompany, PHKEY phKey) {
    return OpenGroup(hPrinter, pszCompany, TEXT("\\PassCopy"), phKey);
}

// Reads the four values independently, so one that is missing does not stop the others. Fields
// whose value could not be read stay as the caller set them, and TRUE means that all four were
// found. A FALSE result can therefore still come with a partly updated record.
BOOL Udc_ReadAuthentication(HANDLE hPrinter, LPCWSTR pszCompany, PAUTHSETTING pAuth) {
    HKEY hKey = nullptr;
    if (!pAuth || Udc_OpenAuthenticationKey(hPrinter, pszCompany, &hKey) != ERROR_SUCCESS) {
        return FALSE;
    }
    DWORD dwType = 0, dwServer = 0;
    BOOL bType = ReadDword(hKey, TEXT("UserType"), &dwType);
    if (bType) {
        pAuth->nUserAuthMode = LOBYTE(dwType);
    }
    BOOL bName = ReadText(hKey, TEXT("UserName"), pAuth->szUserName, sizeof(pAuth->szUserName));
    BOOL bPass = ReadPassword(hKey, TEXT("UserPass"), pAuth->byUserPassword, sizeof(pAuth->byUserPassword),
                              &pAuth->nUserPasswordLen);
    BOOL bServer = ReadDword(hKey, TEXT("UserServerSetting"), &dwServer);
    if (bServer) {
        // Only the low word counts and is taken as signed, matching the writer: a stored
        // 0x0000FFFF comes back as -1.
        pAuth->nServerSetting = static_cast<SHORT>(LOWORD(dwServer));
    }
    RegCloseKey(hKey);
    return bType && bName && bPass && bServer;
}

BOOL Udc_ReadAccountTrack(HANDLE hPrinter, LPCWSTR pszCompany, PAUTHSETTING pAuth) {
    HKEY hKey = nullptr;
    if (!pAuth || Udc_OpenAccountTrackKey(hPrinter, pszCompany, &hKey) != ERROR_SUCCESS) {
        return FALSE;
    }
    BOOL bName =
        ReadText(hKey, TEXT("DepartmentName"), pAuth->szDepartmentName, sizeof(pAuth->szDepartmentName));
    BOOL bPass = ReadPassword(hKey, TEXT("DepartmentPass"), pAuth->byDepartmentPassword,
                              sizeof(pAuth->byDepartmentPassword), &pAuth->nDepartmentPasswordLen);
    RegCloseKey(hKey);
    return bName && bPass;
}

BOOL Udc_ReadSecurePrint(HANDLE hPrinter, LPCWSTR pszCompany, PAUTHSETTING pAuth) {
    return pAuth &&
           ReadPasswordGroup(Udc_OpenSecurePrintKey, hPrinter, pszCompany, pAuth->bySecurePrintPassword,
                             sizeof(pAuth->bySecurePrintPassword), &pAuth->nSecurePrintPasswordLen);
}

BOOL Udc_ReadOutputMethod(HANDLE hPrinter, LPCWSTR pszCompany, PAUTHSETTING pAuth) {
    HKEY hKey = nullptr;
    if (!pAuth || Udc_OpenOutputMethodKey(hPrinter, pszCompany, &hKey) != ERROR_SUCCESS) {
        return FALSE;
    }
    BYTE byMethod = 0;
    // Comparing with 1 rejects both a failed read (-1) and an empty value (0), so the method
    // changes only when a byte was really there.
    BOOL bRead = ReadValue(hKey, TEXT("OutputMethodValue"), REG_BINARY, &byMethod, 1) == 1;
    if (bRead) {
        pAuth->nOutputMethod = byMethod;
    }
    RegCloseKey(hKey);
    return bRead;
}

BOOL Udc_ReadPassCopy(HANDLE hPrinter, LPCWSTR pszCompany, PAUTHSETTING pAuth) {
    return pAuth && ReadPasswordGroup(Udc_OpenPassCopyKey, hPrinter, pszCompany, pAuth->byCopyProtectPassword,
                                      sizeof(pAuth->byCopyProtectPassword), &pAuth->nCopyProtectPasswordLen);
}

BOOL Udc_ReadOutputMethodForced(HANDLE hPrinter, LPCWSTR pszCompany, PAUTHSETTING pAuth, INT nSecurePrintMode,
                                const DEVOPTION* pDevOption, const DEVOPTITEM* pTable) {
    // The stored method must be read first, because the read would otherwise overwrite the forced
    // one. The result tells only whether the value was read: a missing value gives FALSE even when
    // the forced method is set. The registry itself is not changed.
    BOOL bRead = Udc_ReadOutputMethod(hPrinter, pszCompany, pAuth);
    if (pAuth && IsSecurePrintForcedOnPrinter(nSecurePrintMode, pDevOption, pTable, hPrinter)) {
        pAuth->nOutputMethod = kSecurePrintForced;
    }
    return bRead;
}

BOOL Udc_LoadAuthSetting(HANDLE hPrinter, LPCWSTR pszCompany, POEMDEV pOemDev, INT nSecurePrintMode,
                         const DEVOPTION* pDevOption, const DEVOPTITEM* pTable) {
    if (!pOemDev) {
        return FALSE;
    }
    // Starts from the defaults, so a group that cannot be opened or is incomplete still yields
    // usable fields.
    AUTHSETTING auth;
    Udc_InitAuthSetting(&auth);
    BOOL bAll = Udc_ReadAuthentication(hPrinter, pszCompany, &auth);
    // The call stands before bAll so that short-circuiting cannot skip it. Written the other way
    // round, one failed group would keep the later ones from being read.
    bAll = Udc_ReadAccountTrack(hPrinter, pszCompany, &auth) && bAll;
    bAll = Udc_ReadSecurePrint(hPrinter, pszCompany, &auth) && bAll;
    bAll =
        Udc_ReadOutputMethodForced(hPrinter, pszCompany, &auth, nSecurePrintMode, pDevOption, pTable) && bAll;
    bAll = Udc_ReadPassCopy(hPrinter, pszCompany, &auth) && bAll;
    // The OEMDEV is filled even when some reads failed, so FALSE means that some settings may be
    // defaults, not that the structure is untouched.
    Udc_CopyAuthToOemDev(pOemDev, &auth);
    // Assigned after the copy, so the method settled above, forced or stored, is the one that
    // stands.
    pOemDev->nOutputMethod = auth.nOutputMethod;
    return bAll;
}

// ---- Authentication type and the middle-server record -----------------------------------------------------

namespace {

LONG OpenMiddleServerKey(HANDLE hPrinter, LPCWSTR pszCompany, PHKEY phKey) {
    return OpenGroup(hPrinter, pszCompany, TEXT("\\Middle Server Setting"), phKey);
}

// A value of exactly cb bytes of the type from the group.
BOOL ReadExact(LONG (*pfnOpen)(HANDLE, LPCWSTR, PHKEY), HANDLE hPrinter, LPCWSTR pszCompany, LPCWSTR pszName,
               DWORD dwType, LPVOID pBuf, DWORD cb) {
    HKEY hKey = nullptr;
    if (pfnOpen(hPrinter, pszCompany, &hKey) != ERROR_SUCCESS) {
        return FALSE;
    }
    DWORD dwGot = 0;
    DWORD cbGot = cb;
    // Unlike ReadValue, this queries straight into the caller's buffer, so records larger than 256
    // bytes are possible. A larger value fails in the query and a shorter one fails the size
    // comparison. A value of the wrong type or a shorter length may already have been copied by
    // then, so the buffer means nothing after FALSE.
    LONG lResult = RegQueryValueExW(hKey, pszName, nullptr, &dwGot, static_cast<LPBYTE>(pBuf), &cbGot);
    RegCloseKey(hKey);
    return lResult == ERROR_SUCCESS && dwGot == dwType && cbGot == cb;
}

BOOL WriteValue(LONG (*pfnOpen)(HANDLE, LPCWSTR, PHKEY), HANDLE hPrinter, LPCWSTR pszCompany, LPCWSTR pszName,
                DWORD dwType, const VOID* pData, DWORD cb) {
    HKEY hKey = nullptr;
    if (pfnOpen(hPrinter, pszCompany, &hKey) != ERROR_SUCCESS) {
        return FALSE;
    }
    // Opens and closes the group for each value, so setting several values this way is not one
    // atomic step.
    LONG lResult = RegSetValueExW(hKey, pszName, 0, dwType, static_cast<const BYTE*>(pData), cb);
    RegCloseKey(hKey);
    return lResult == ERROR_SUCCESS;
}

// A count of the middle-server group; the out pointer may be null.
BOOL ReadCount(HANDLE hPrinter, LPCWSTR pszCompany, LPCWSTR pszName, DWORD* pdwCount) {
    DWORD dw = 0;
    if (!ReadExact(OpenMiddleServerKey, hPrinter, pszCompany, pszName, REG_DWORD, &dw, 4)) {
        return FALSE;
    }
    // With a null pointer the call still tells whether a well-formed count exists.
    if (pdwCount) {
        *pdwCount = dw;
    }
    return TRUE;
}

} // namespace

BOOL Udc_SetUserType(HANDLE hPrinter, LPCWSTR pszCompany, DWORD dwType) {
    // Only the low byte is kept, as the reader does, so 0x0102 is stored as 2. The value still
    // takes up a full REG_DWORD, which the readers require.
    DWORD dw = LOBYTE(dwType);
    return WriteValue(Udc_OpenAuthenticationKey, hPrinter, pszCompany, TEXT("UserType"), REG_DWORD, &dw,
                      sizeof(dw));
}

BOOL Udc_GetAuthType(HANDLE hPrinter, LPCWSTR pszCompany, BYTE* pbyType) {
    // Reads into a local, so the caller's byte changes only on success.
    DWORD dw = 0;
    if (!pbyType ||
        !ReadExact(Udc_OpenAuthenticationKey, hPrinter, pszCompany, TEXT("AuthType"), REG_DWORD, &dw, 4)) {
        return FALSE;
    }
    *pbyType = LOBYTE(dw);
    return TRUE;
}

BOOL Udc_SetAuthType(HANDLE hPrinter, LPCWSTR pszCompany, DWORD dwType) {
    DWORD dw = LOBYTE(dwType);
    return WriteValue(Udc_OpenAuthenticationKey, hPrinter, pszCompany, TEXT("AuthType"), REG_DWORD, &dw,
                      sizeof(dw));
}

BOOL Udc_GetInterimUI(HANDLE hPrinter, LPCWSTR pszCompany, BYTE* pBuf) {
    // The stored record must be exactly UDC_MSINTERIMUI_SIZE bytes; one of another size counts as
    // absent.
    return pBuf && ReadExact(OpenMiddleServerKey, hPrinter, pszCompany, TEXT("InterimUI"), REG_BINARY, pBuf,
                             UDC_MSINTERIMUI_SIZE);
}

BOOL Udc_GetInterimUITmp(HANDLE hPrinter, LPCWSTR pszCompany, BYTE* pBuf) {
    return pBuf && ReadExact(OpenMiddleServerKey, hPrinter, pszCompany, TEXT("InterimUITmp"), REG_BINARY,
                             pBuf, UDC_MSINTERIMUI_SIZE);
}

BOOL Udc_SetInterimUITmp(HANDLE hPrinter, LPCWSTR pszCompany, const BYTE* pBuf) {
    // The caller's buffer must hold the full UDC_MSINTERIMUI_SIZE bytes, since no length is
    // passed. This value is separate from "InterimUI", so writing it leaves that record as it was.
    return pBuf && WriteValue(OpenMiddleServerKey, hPrinter, pszCompany, TEXT("InterimUITmp"), REG_BINARY,
                              pBuf, UDC_MSINTERIMUI_SIZE);
}

BOOL Udc_GetUpdateCount(HANDLE hPrinter, LPCWSTR pszCompany, DWORD* pdwCount) {
    return ReadCount(hPrinter, pszCompany, TEXT("UpdateCount"), pdwCount);
}

BOOL Udc_GetLastUpdateCount(HANDLE hPrinter, LPCWSTR pszCompany, DWORD* pdwCount) {
    return ReadCount(hPrinter, pszCompany, TEXT("LastUpdateCount"), pdwCount);
}

BOOL Udc_SetLastUpdateCount(HANDLE hPrinter, LPCWSTR pszCompany, DWORD dwCount) {
    return WriteValue(OpenMiddleServerKey, hPrinter, pszCompany, TEXT("LastUpdateCount"), REG_DWORD, &dwCount,
                      sizeof(dwCount));
}

// ---- Writers of the UI procedure library -----------------------------------------------------------------

namespace {

// A name field written up to its NUL, which the field always holds.
BOOL WriteText(HKEY hKey, LPCWSTR pszName, const WCHAR* pszField, DWORD cchField) {
    DWORD cch = 0;
    // Stops one short of the field's end, so text without a NUL is cut to leave room for one. The
    // field may be at most 128 characters long, the size of the scratch buffer.
    while (cch + 1 < cchField && pszField[cch] != 0) {
        ++cch;
    }
    WCHAR szText[128] = {};
    CopyMemory(szText, pszField, cch * sizeof(WCHAR));
    // The byte count includes the NUL: "abc" is written as 8 bytes. It never exceeds the field's
    // own size, so ReadText accepts it back into a field of the same size.
    return RegSetValueExW(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(szText),
                          (cch + 1) * sizeof(WCHAR)) == ERROR_SUCCESS;
}

// A password's cipher bytes of its stored length, clamped to its field.
BOOL WritePassword(HKEY hKey, LPCWSTR pszName, const BYTE* pField, DWORD cbField, SHORT nLen) {
    // The sign is tested before the cast, because -1 as a DWORD would be huge and clamp to the
    // whole field. For a 64-byte field, -1 gives 0, 10 gives 10 and 100 gives 64. Length 0 still
    // writes an empty value, which ReadPassword reads back as a password of length 0.
    DWORD cb = nLen <= 0 ? 0 : static_cast<DWORD>(nLen) > cbField ? cbField : static_cast<DWORD>(nLen);
    return RegSetValueExW(hKey, pszName, 0, REG_BINARY, pField, cb) == ERROR_SUCCESS;
}

BOOL WriteDword(HKEY hKey, LPCWSTR pszName, DWORD dw) {
    return RegSetValueExW(hKey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof(dw)) ==
           ERROR_SUCCESS;
}

} // namespace

VOID AuthReg_BuildFromOemDev(const OEMDEV* pOemDev, PAUTHSETTING pAuth) {
    if (!pAuth) {
        return;
    }
    // Runs before the null check on the source, so a null OEMDEV yields the default record.
    Udc_InitAuthSetting(pAuth);
    if (!pOemDev) {
        return;
    }
    // Brings a length into the range 0 to the field size, so later code can use it as a byte
    // count. The negative case comes first, since the cast to size_t would turn it into a very
    // large number.
    auto clamp = [](SHORT n, size_t cb) {
        return static_cast<SHORT>(n < 0 ? 0 : static_cast<size_t>(n) > cb ? cb : n);
    };
    pAuth->nUserAuthMode = pOemDev->nUserAuthMode;
    // Copies are sized by the destination, so each OEMDEV field must be at least as large as its
    // counterpart. The last character is then forced to NUL, in case the source text fills the
    // field.
    CopyMemory(pAuth->szUserName, pOemDev->szAuthUserName, sizeof(pAuth->szUserName));
    pAuth->szUserName[ARRAYSIZE(pAuth->szUserName) - 1] = 0;
    CopyMemory(pAuth->byUserPassword, pOemDev->byAuthPassword, sizeof(pAuth->byUserPassword));
    pAuth->nUserPasswordLen = clamp(pOemDev->nAuthPasswordLen, sizeof(pAuth->byUserPassword));
    CopyMemory(pAuth->szDepartmentName, pOemDev->szDepartmentName, sizeof(pAuth->szDepartmentName));
    pAuth->szDepartmentName[ARRAYSIZE(pAuth->szDepartmentName) - 1] = 0;
    CopyMemory(pAuth->byDepartmentPassword, pOemDev->byDepartmentPassword,
               sizeof(pAuth->byDepartmentPassword));
    pAuth->nDepartmentPasswordLen =
        clamp(pOemDev->nDepartmentPasswordLen, sizeof(pAuth->byDepartmentPassword));
    pAuth->nServerSetting = pOemDev->nServerSetting;
    // The OEMDEV's job password is what the record and the "\SecurePrint" group hold as the secure
    // print password.
    CopyMemory(pAuth->bySecurePrintPassword, pOemDev->byJobPassword, sizeof(pAuth->bySecurePrintPassword));
    pAuth->nSecurePrintPasswordLen = clamp(pOemDev->nJobPasswordLen, sizeof(pAuth->bySecurePrintPassword));
    CopyMemory(pAuth->byCopyProtectPassword, pOemDev->byCopyProtectPassword,
               sizeof(pAuth->byCopyProtectPassword));
    pAuth->nCopyProtectPasswordLen =
        clamp(pOemDev->nCopyProtectPasswordLen, sizeof(pAuth->byCopyProtectPassword));
    pAuth->nOutputMethod = pOemDev->nOutputMethod;
}

// Writes the settings that Udc_LoadAuthSetting reads, under the same groups, names and types. Each
// group is tried even after another has failed, and nothing is rolled back, so FALSE can leave the
// registry partly updated.
BOOL AuthReg_WriteRecord(HANDLE hPrinter, LPCWSTR pszCompany, const OEMDEV* pOemDev) {
    if (!pOemDev) {
        return FALSE;
    }
    AUTHSETTING auth;
    AuthReg_BuildFromOemDev(pOemDev, &auth);
    BOOL bAll = TRUE;
    HKEY hKey = nullptr;
    if (Udc_OpenAuthenticationKey(hPrinter, pszCompany, &hKey) == ERROR_SUCCESS) {
        // As in the loader, the write comes before bAll, so an earlier failure does not skip it.
        bAll = WriteDword(hKey, TEXT("UserType"), auth.nUserAuthMode) && bAll;
        bAll = WriteText(hKey, TEXT("UserName"), auth.szUserName, ARRAYSIZE(auth.szUserName)) && bAll;
        bAll = WritePassword(hKey, TEXT("UserPass"), auth.byUserPassword, sizeof(auth.byUserPassword),
                             auth.nUserPasswordLen) &&
               bAll;
        // Going through WORD stops sign extension: -1 is stored as 0x0000FFFF, not 0xFFFFFFFF.
        bAll = WriteDword(hKey, TEXT("UserServerSetting"), static_cast<WORD>(auth.nServerSetting)) && bAll;
        RegCloseKey(hKey);
    } else {
        bAll = FALSE;
    }
    if (Udc_OpenAccountTrackKey(hPrinter, pszCompany, &hKey) == ERROR_SUCCESS) {
        bAll = WriteText(hKey, TEXT("DepartmentName"), auth.szDepartmentName,
                         ARRAYSIZE(auth.szDepartmentName)) &&
               bAll;
        bAll = WritePassword(hKey, TEXT("DepartmentPass"), auth.byDepartmentPassword,
                             sizeof(auth.byDepartmentPassword), auth.nDepartmentPasswordLen) &&
               bAll;
        RegCloseKey(hKey);
    } else {
        bAll = FALSE;
    }
    if (Udc_OpenSecurePrintKey(hPrinter, pszCompany, &hKey) == ERROR_SUCCESS) {
        bAll = WritePassword(hKey, TEXT("Pass"), auth.bySecurePrintPassword,
                             sizeof(auth.bySecurePrintPassword), auth.nSecurePrintPasswordLen) &&
               bAll;
        RegCloseKey(hKey);
    } else {
        bAll = FALSE;
    }
    if (Udc_OpenPassCopyKey(hPrinter, pszCompany, &hKey) == ERROR_SUCCESS) {
        bAll = WritePassword(hKey, TEXT("Pass"), auth.byCopyProtectPassword,
                             sizeof(auth.byCopyProtectPassword), auth.nCopyProtectPasswordLen) &&
               bAll;
        RegCloseKey(hKey);
    } else {
        bAll = FALSE;
    }
    if (Udc_OpenOutputMethodKey(hPrinter, pszCompany, &hKey) == ERROR_SUCCESS) {
        // Stored as a single binary byte, the exact form Udc_ReadOutputMethod asks for.
        bAll = RegSetValueExW(hKey, TEXT("OutputMethodValue"), 0, REG_BINARY, &auth.nOutputMethod, 1) ==
                   ERROR_SUCCESS &&
               bAll;
        RegCloseKey(hKey);
    } else {
        bAll = FALSE;
    }
    // The record holds password bytes, so it is wiped before the stack is released.
    // SecureZeroMemory is used because the compiler may drop a plain clear of a variable that is
    // not read again.
    SecureZeroMemory(&auth, sizeof(auth));
    return bAll;
}

BOOL AuthReg_SetAuthType(HANDLE hPrinter, LPCWSTR pszCompany, DWORD dwValue) {
    return Udc_SetAuthType(hPrinter, pszCompany, dwValue);
}

BOOL AuthReg_SetUserType(HANDLE hPrinter, LPCWSTR pszCompany, DWORD dwValue) {
    return Udc_SetUserType(hPrinter, pszCompany, dwValue);
}

BOOL Udc_MsDeleteValue(HANDLE hPrinter, LPCWSTR pszCompany, LPCWSTR pszName) {
    HKEY hKey = nullptr;
    if (OpenMiddleServerKey(hPrinter, pszCompany, &hKey) != ERROR_SUCCESS) {
        return FALSE;
    }
    LONG lResult = RegDeleteValueW(hKey, pszName);
    RegCloseKey(hKey);
    // A value that was not there counts as deleted, so the call can be repeated without error.
    return lResult == ERROR_SUCCESS || lResult == ERROR_FILE_NOT_FOUND;
}

// The caller picks the value name. A count written this way has the type and size that ReadCount
// expects.
BOOL Udc_MsSetDword(HANDLE hPrinter, LPCWSTR pszCompany, LPCWSTR pszName, DWORD dwValue) {
    return WriteValue(OpenMiddleServerKey, hPrinter, pszCompany, pszName, REG_DWORD, &dwValue,
                      sizeof(dwValue));
}

BOOL Udc_SetInterimUI(HANDLE hPrinter, LPCWSTR pszCompany, const BYTE* pBuf) {
    return pBuf && WriteValue(OpenMiddleServerKey, hPrinter, pszCompany, TEXT("InterimUI"), REG_BINARY, pBuf,
                              UDC_MSINTERIMUI_SIZE);
}

// The vendor name and the stored-password cipher settings of the device description.
#include <uidata.h>

#include <cstring>

namespace {

// Turns two key/value sections of a description file into process-wide state: a vendor name and
// the cipher settings. Both loaders find their section through FindRecords, walk its fixed-size
// records and match keys without regard to case. They start from defaults, so a missing file,
// section or key still leaves usable values. The getters hand out whatever the last load, set or
// reset stored.
WCHAR g_szVendorName[UDC_VENDOR_NAME_CHARS] = UDC_DEFAULT_VENDOR_NAME;
UICRYPTSETTINGS g_CryptSettings = {UICRYPT_MODE_NONE, UICRYPT_DEFAULT_KEYID, UICRYPT_DEFAULT_MODELID};

// lstrcpynW stops at the terminator, so the buffer is zeroed first to keep the tail of a longer
// earlier name from staying behind it.
VOID SetDefaultVendorName() {
    memset(g_szVendorName, 0, sizeof(g_szVendorName));
    lstrcpynW(g_szVendorName, UDC_DEFAULT_VENDOR_NAME, UDC_VENDOR_NAME_CHARS);
}

// A fixed-size narrow field of a record, terminated.
template <SIZE_T N> VOID CopyField(CHAR (&szDst)[N + 1], const CHAR (&szSrc)[N]) {
    memcpy(szDst, szSrc, N);
    szDst[N] = 0;
}

// The records of a key/value section; FALSE without the section.
BOOL FindRecords(PXPDFILE pFile, LPCSTR pszSection, DWORD cbRecord, DWORD* pdwCount, DWORD* pdwRecords) {
    // An offset of 0 means the section was not found.
    DWORD dwSection = XpdFindSection(pFile, pszSection);
    XPDSECTIONHEADER header;
    if (dwSection == 0 || !XpdReadSectionHeader(pFile, dwSection, &header) ||
        !XpdReadKeyValueBlock(pFile, dwSection, pszSection, pdwCount, pdwRecords)) {
        return FALSE;
    }
    *pdwCount = XpdClampCount(pFile, *pdwCount, cbRecord);
    // A record offset of 0 means "none". A count of 0 with a valid offset still returns TRUE, and
    // the callers' loops then do nothing.
    return *pdwRecords != 0;
}

} // namespace

VOID Udc_LoadVendorName(PXPDFILE pFile) {
    SetDefaultVendorName();
    DWORD cRecords = 0;
    DWORD dwRecords = 0;
    if (pFile == nullptr ||
        !FindRecords(pFile, "RegistryKeySetting", sizeof(XPDLONGKEYVALUE), &cRecords, &dwRecords)) {
        return;
    }
    CHAR szVendor[257] = {};
    CHAR szRegistryVendor[257] = {};
    for (DWORD i = 0; i < cRecords; ++i) {
        XPDLONGKEYVALUE record;
        // Formed in 64 bits so that a large record offset from the file shows up as out of range
        // instead of wrapping to a low offset.
        ULONGLONG at = dwRecords + static_cast<ULONGLONG>(i) * sizeof(record);
        if (at > 0xFFFFFFFFu || !XpdReadBlock(pFile, static_cast<DWORD>(at), sizeof(record), &record)) {
            // Values taken from earlier records are kept. When a key occurs twice, the later
            // record wins.
            break;
        }
        CHAR szKey[33];
        CopyField(szKey, record.szKey);
        if (XpdKeyEquals(szKey, "VendorName")) {
            CopyField(szVendor, record.szValue);
        } else if (XpdKeyEquals(szKey, "RegistryKeyVendorName")) {
            CopyField(szRegistryVendor, record.szValue);
        }
    }
    // The registry name has priority whatever the record order; if it is absent or empty,
    // VendorName is used.
    const CHAR* pszName = szRegistryVendor[0] != 0 ? szRegistryVendor : szVendor;
    if (pszName[0] == 0) {
        return;
    }
    // Widened whole into a buffer twice the field, then cut to the name's room.
    WCHAR szWide[257] = {};
    // The source holds at most 256 characters and a terminator, which is why 257 wide characters
    // are enough. A failed conversion leaves the default name in place.
    int cch = MultiByteToWideChar(CP_ACP, 0, pszName, -1, szWide, 257);
    if (cch <= 0) {
        return;
    }
    szWide[256] = 0;
    memset(g_szVendorName, 0, sizeof(g_szVendorName));
    lstrcpynW(g_szVendorName, szWide, UDC_VENDOR_NAME_CHARS);
}

// Returns the shared buffer itself, not a copy, so a later load or reset changes the text behind
// the pointer.
LPCWSTR Udc_GetVendorName() {
    return g_szVendorName;
}

VOID UiCrypt_LoadSettings(PXPDFILE pFile) {
    UICRYPTSETTINGS settings = {UICRYPT_MODE_NONE, UICRYPT_DEFAULT_KEYID, UICRYPT_DEFAULT_MODELID};
    DWORD cRecords = 0;
    DWORD dwRecords = 0;
    if (pFile != nullptr && FindRecords(pFile, "UI_Encryption", sizeof(XPDKEYVALUE), &cRecords, &dwRecords)) {
        for (DWORD i = 0; i < cRecords; ++i) {
            XPDKEYVALUE record;
            ULONGLONG at = dwRecords + static_cast<ULONGLONG>(i) * sizeof(record);
            if (at > 0xFFFFFFFFu || !XpdReadBlock(pFile, static_cast<DWORD>(at), sizeof(record), &record)) {
                break;
            }
            CHAR szKey[33];
            CHAR szValue[33];
            CopyField(szKey, record.szKey);
            CopyField(szValue, record.szValue);
            if (XpdKeyEquals(szKey, "Encryption")) {
                // A value other than AES or DES turns encryption off rather than keeping an
                // earlier mode.
                settings.nMode = XpdKeyEquals(szValue, "AES")   ? UICRYPT_MODE_AES
                                 : XpdKeyEquals(szValue, "DES") ? UICRYPT_MODE_DES
                                                                : UICRYPT_MODE_NONE;
            } else if (XpdKeyEquals(szKey, "EncKeyID")) {
                INT n = XpdAtoi(szValue);
                // XpdAtoi gives 0 for text without a leading number, so "abc", "0" and "-3" all
                // keep the default id and leave fOwnKeyId unset.
                if (n > 0) {
                    settings.nKeyId = n;
                    settings.fOwnKeyId = TRUE;
                }
            } else if (XpdKeyEquals(szKey, "ModelID")) {
                INT n = XpdAtoi(szValue);
                if (n > 0) {
                    settings.nModelId = n;
                }
            }
        }
    }
    // Stored even when nothing was found, so settings from a previously loaded description do not
    // survive.
    g_CryptSettings = settings;
}

VOID UiCrypt_GetSettings(UICRYPTSETTINGS* pSettings) {
    if (pSettings != nullptr) {
        *pSettings = g_CryptSettings;
    }
}

VOID UiCrypt_SetSettings(const UICRYPTSETTINGS* pSettings) {
    if (pSettings != nullptr) {
        g_CryptSettings = *pSettings;
    }
}

VOID UdcResetDescriptionValues() {
    SetDefaultVendorName();
    g_CryptSettings = {UICRYPT_MODE_NONE, UICRYPT_DEFAULT_KEYID, UICRYPT_DEFAULT_MODELID};
}

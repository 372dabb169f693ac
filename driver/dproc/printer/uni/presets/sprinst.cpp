// Settings import and export for management tools.
#include "sprinst.h"

#include <string.h>

#include <drvdefaults.h>
#include <drvrecords.h>
#include <printerkey.h>
#include <udcprinter.h>
#include <winspool.h>

#include <vector>

#include "../auth/authexports.h"
#include "../devmode/devmode.h"
#include "../framework/uieditrules.h"
#include "../framework/uiident.h"
#include "../framework/uimytabstore.h"
#include "../startup/startup_internal.h"
#include "../startup/uniglobals.h"
#include "easyset.h"
#include "setfilelists.h"
#include "setsections.h"
#include "sprinst_messages.h"

namespace {

const BYTE kAllRestore[EASYSET_RESTORE_ITEMS] = {1, 1, 1, 1, 1, 1, 1, 1};

// The two ANSI arguments in UTF-16, each cut at MAX_PATH - 1 characters; false for a missing or empty one.
bool WideArgs(LPCSTR pszPrinter, LPCSTR pszPath, WCHAR (&szPrinter)[MAX_PATH], WCHAR (&szPath)[MAX_PATH]) {
    if (!pszPrinter || !*pszPrinter || !pszPath || !*pszPath)
        return false;
    CHAR a[MAX_PATH];
    lstrcpynA(a, pszPrinter, MAX_PATH);
    if (MultiByteToWideChar(CP_ACP, 0, a, -1, szPrinter, MAX_PATH) <= 0)
        return false;
    lstrcpynA(a, pszPath, MAX_PATH);
    return MultiByteToWideChar(CP_ACP, 0, a, -1, szPath, MAX_PATH) > 0;
}

// The offset of the private settings inside a DEVMODE: the first place after the public part that starts
// with their twelve-byte header {7664, "RAZI", 1}; 0 when there is none.
DWORD PrivateOffset(const DEVMODEW* pdm, DWORD cbTotal) {
    if (!pdm || cbTotal < offsetof(DEVMODEW, dmFields))
        return 0;
    const DWORD cbPublic = pdm->dmSize;
    const DWORD cbAll = cbPublic + pdm->dmDriverExtra;
    if (cbPublic < offsetof(DEVMODEW, dmFields) || cbAll > cbTotal)
        return 0;
    const BYTE* p = reinterpret_cast<const BYTE*>(pdm);
    for (DWORD at = cbPublic; at + OEMDEV_SIZE <= cbAll && at <= cbPublic + 16; at++) {
        DWORD dwSize, dwVersion;
        memcpy(&dwSize, p + at, 4);
        memcpy(&dwVersion, p + at + 8, 4);
        if (dwSize == OEMDEV_SIZE && memcmp(p + at + 4, OEMDEV_SIGNATURE, 4) == 0 && dwVersion == 1)
            return at;
    }
    return 0;
}

bool PrivateOf(const DEVMODEW* pdm, DWORD cbTotal, POEMDEV pOut) {
    const DWORD at = PrivateOffset(pdm, cbTotal);
    if (!at)
        return false;
    memcpy(pOut, reinterpret_cast<const BYTE*>(pdm) + at, OEMDEV_SIZE);
    return true;
}

// The DEVMODE of a printer level (9: the user's default, 2: the printer's default), or empty.
std::vector<BYTE> LevelDevMode(HANDLE hPrinter, DWORD dwLevel) {
    DWORD cb = 0;
    GetPrinterW(hPrinter, dwLevel, nullptr, 0, &cb);
    std::vector<BYTE> buf(cb);
    if (cb == 0 || !GetPrinterW(hPrinter, dwLevel, buf.data(), cb, &cb))
        return {};
    const DEVMODEW* pdm = dwLevel == 9 ? reinterpret_cast<PRINTER_INFO_9W*>(buf.data())->pDevMode
                                       : reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pDevMode;
    if (!pdm)
        return {};
    const DWORD cbDm = static_cast<DWORD>(pdm->dmSize) + pdm->dmDriverExtra;
    const BYTE* b = reinterpret_cast<const BYTE*>(pdm);
    if (b < buf.data() || b + cbDm > buf.data() + buf.size())
        return {};
    return std::vector<BYTE>(b, b + cbDm);
}

// The user's settings of the printer: the user's default, else the printer's, else the built-in record.
std::vector<BYTE> UserDevMode(HANDLE hPrinter, POEMDEV pOemDev) {
    for (DWORD level : {9u, 2u}) {
        std::vector<BYTE> dm = LevelDevMode(hPrinter, level);
        if (!dm.empty() &&
            PrivateOf(reinterpret_cast<const DEVMODEW*>(dm.data()), static_cast<DWORD>(dm.size()), pOemDev))
            return dm;
    }
    // No stored default: the driver's own default settings.
    WCHAR szName[MAX_PATH];
    if (Cmn_GetPrinterName(hPrinter, szName, MAX_PATH)) {
        LONG cb = DocumentPropertiesW(nullptr, hPrinter, szName, nullptr, nullptr, 0);
        if (cb > 0) {
            std::vector<BYTE> dm(static_cast<size_t>(cb));
            if (DocumentPropertiesW(nullptr, hPrinter, szName, reinterpret_cast<PDEVMODEW>(dm.data()),
                                    nullptr, DM_OUT_BUFFER) == IDOK &&
                PrivateOf(reinterpret_cast<const DEVMODEW*>(dm.data()), static_cast<DWORD>(dm.size()),
                          pOemDev))
                return dm;
        }
    }
    const OEMDEV* pBuiltin = GetBuiltinDefaultOEMDev();
    if (pBuiltin)
        memcpy(pOemDev, pBuiltin, sizeof(OEMDEV));
    return {};
}

DWORD CheckHeader(PSETDOC pDoc, HANDLE hPrinter) {
    EASYSETHEADER h;
    memset(&h, 0, sizeof(h));
    memcpy(h.szMagic, EASYSET_MAGIC, 4);
    if (!SetFile_FindSection(pDoc, SETDOC_SECTION_DRIVERINFO) ||
        !SetFile_TransferDriverInfo(0, pDoc, nullptr, &h, nullptr))
        return SPRINST_ERR_NOTSETTINGS;
    WCHAR szDriver[64];
    if (!Cmn_GetDriverName(hPrinter, szDriver, 64))
        return SPRINST_ERR_PRINTER;
    switch (EasySet_CheckFileHeader(&h, szDriver, IsMonoDriver(hPrinter, nullptr))) {
    case EASYSETCHECK_OK:
        return SPRINST_OK;
    case EASYSETCHECK_LANGUAGE:
        return SPRINST_ERR_LANGUAGE;
    case EASYSETCHECK_MODEL:
        return SPRINST_ERR_MODEL;
    case EASYSETCHECK_SYSTEM:
        return SPRINST_ERR_SYSTEM;
    case EASYSETCHECK_VERSION:
        return SPRINST_ERR_VERSION;
    default:
        return SPRINST_ERR_NOTSETTINGS;
    }
}

// The string keys of the OEMDEV section that have an input rule, with their rule's key.
struct RuledKey {
    LPCWSTR pszKey;
    LPCSTR pszRule;
    UINT cchMax;
};
const RuledKey kRuledKeys[] = {
    {TEXT("szOVUserName"), "RecipientUserName", 192},
    {TEXT("szOVSectionName"), "DepartmentName", 8},
    {TEXT("szChapterPage"), "PerPageNumber", 511},
};

// The values of the file that an input rule refuses.
bool ValuesAccepted(const SETDOC* pDoc, LPCWSTR pszSection, const RuledKey* pKeys, size_t nKeys) {
    for (size_t i = 0; i < nKeys; i++) {
        WCHAR sz[SETDOC_MAX_VALUE + 1] = {};
        if (!SetFile_HasValue(pDoc, pszSection, pKeys[i].pszKey))
            continue;
        if (!SetFile_GetString(pDoc, pszSection, pKeys[i].pszKey, sz, SETDOC_MAX_VALUE + 1) ||
            !UiEditCheckImportText(pKeys[i].pszRule, sz, pKeys[i].cchMax))
            return false;
    }
    return true;
}

// Reads and checks a settings file into pOemDev (full form, every restore byte) and, when pDevOption is
// given and the file has a DEVOPTION section, that section into pDevOption (*pbDevOption 1); with ppLists,
// its list sections into *ppLists (the public watermark list with bPublicLists); with pPapers and a
// CustomPaper section, the custom paper record into pPapers (*pbPapers 1). Nothing is stored here.
DWORD ReadSettingsFile(LPCWSTR pszPath, HANDLE hPrinter, POEMDEV pOemDev, PDEVOPTION pDevOption = nullptr,
                       BOOL* pbDevOption = nullptr, PSETFILELISTS* ppLists = nullptr,
                       BOOL bPublicLists = FALSE, PCUSTOMPAPERDATA pPapers = nullptr,
                       BOOL* pbPapers = nullptr) {
    if (pbDevOption)
        *pbDevOption = FALSE;
    if (ppLists)
        *ppLists = nullptr;
    if (pbPapers)
        *pbPapers = FALSE;
    PSETDOC pDoc = SetFile_Load(pszPath);
    if (!pDoc)
        return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? SPRINST_ERR_MEMORY : SPRINST_ERR_READ;
    DWORD code = CheckHeader(pDoc, hPrinter);
    if (code == SPRINST_OK && !SetFile_FindSection(pDoc, SETDOC_SECTION_OEMDEV))
        code = SPRINST_ERR_NOTHING;
    if (code == SPRINST_OK &&
        !ValuesAccepted(pDoc, SETDOC_SECTION_OEMDEV, kRuledKeys, sizeof(kRuledKeys) / sizeof(kRuledKeys[0])))
        code = SPRINST_ERR_VALUE;
    if (code == SPRINST_OK) {
        OEMDEV work;
        memcpy(&work, pOemDev, sizeof(work));
        if (SetFile_TransferOEMDev(0, pDoc, 1, &work, kAllRestore, nullptr))
            memcpy(pOemDev, &work, sizeof(work));
        else
            code = GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? SPRINST_ERR_MEMORY : SPRINST_ERR_VALUE;
    }
    if (code == SPRINST_OK && pDevOption && SetFile_FindSection(pDoc, SETDOC_SECTION_DEVOPTION)) {
        if (!SetFile_TransferDevOption(0, pDoc, pDevOption))
            code = GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? SPRINST_ERR_MEMORY : SPRINST_ERR_VALUE;
        else if (pbDevOption)
            *pbDevOption = TRUE;
    }
    if (code == SPRINST_OK && ppLists) {
        *ppLists = SetFile_ReadLists(pDoc, bPublicLists);
        if (!*ppLists)
            code = GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? SPRINST_ERR_MEMORY : SPRINST_ERR_VALUE;
    }
    if (code == SPRINST_OK && pPapers && SetFile_FindSection(pDoc, SETDOC_SECTION_CUSTOMPAPER)) {
        if (!SetFile_TransferCustomPapers(0, pDoc, pPapers))
            code = GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? SPRINST_ERR_MEMORY : SPRINST_ERR_VALUE;
        else if (pbPapers)
            *pbPapers = TRUE;
    }
    SetFile_Destroy(pDoc);
    return code;
}

// TRUE when the caller may administer the printer.
BOOL MayAdminister(LPCWSTR pszPrinter) {
    PRINTER_DEFAULTSW pd = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinter), &h, &pd))
        return FALSE;
    ClosePrinter(h);
    return TRUE;
}

// The user's default DEVMODE with pOemDev in its private part, stored as printer level 9.
DWORD StoreUserDefault(HANDLE hPrinter, std::vector<BYTE>& dm, const OEMDEV& oemDev) {
    if (dm.empty())
        return SPRINST_ERR_NOTHING;
    auto* pdm = reinterpret_cast<DEVMODEW*>(dm.data());
    const DWORD at = PrivateOffset(pdm, static_cast<DWORD>(dm.size()));
    if (!at)
        return SPRINST_ERR_NOTHING;
    memcpy(dm.data() + at, &oemDev, sizeof(OEMDEV));
    // The public part follows the private settings (paper, copies, source, colour, duplex).
    WCHAR szName[MAX_PATH];
    Prc_UpdateCmnDModeArea(pdm, reinterpret_cast<POEMDEV>(dm.data() + at), nullptr, nullptr,
                           Cmn_GetPrinterName(hPrinter, szName, MAX_PATH) ? szName : nullptr);
    // The private settings carry their checksum again: without it the UI core and the rendering core take
    // the stored default for damaged and fall back to the printer's.
    OEMDEV signedDev;
    memcpy(&signedDev, dm.data() + at, sizeof(signedDev));
    SetOemDevChecksum(&signedDev);
    memcpy(dm.data() + at, &signedDev, sizeof(signedDev));
    PRINTER_INFO_9W info = {pdm};
    if (!SetPrinterW(hPrinter, 9, reinterpret_cast<LPBYTE>(&info), 0))
        return SPRINST_ERR_STORE;
    // The UI core serves the user's default from its machine-wide cache: emptied, so that the next sheet or
    // conversion reads the imported settings.
    Udc_ClearPrinterInfoCache();
    return SPRINST_OK;
}

HANDLE OpenNamed(LPCWSTR pszPrinter, ACCESS_MASK access) {
    PRINTER_DEFAULTSW pd = {nullptr, nullptr, access};
    HANDLE h = nullptr;
    return OpenPrinterW(const_cast<LPWSTR>(pszPrinter), &h, access ? &pd : nullptr) ? h : nullptr;
}

} // namespace

DWORD WINAPI SPRINST_SettingExport(LPCSTR pszPrinter, LPCSTR pszPath) {
    WCHAR szPrinter[MAX_PATH], szPath[MAX_PATH];
    if (!WideArgs(pszPrinter, pszPath, szPrinter, szPath))
        return SPRINST_ERR_ARGUMENT;
    HANDLE hPrinter = OpenNamed(szPrinter, 0);
    if (!hPrinter)
        return SPRINST_ERR_PRINTER;
    DWORD code = SPRINST_OK;
    WCHAR szDriver[64];
    OEMDEV oemDev;
    memset(&oemDev, 0, sizeof(oemDev));
    UserDevMode(hPrinter, &oemDev);
    EASYSETHEADER h;
    PSETDOC pDoc = SetFile_Create();
    if (!pDoc) {
        code = SPRINST_ERR_MEMORY;
    } else if (!Cmn_GetDriverName(hPrinter, szDriver, 64)) {
        code = SPRINST_ERR_PRINTER;
    } else {
        memset(&h, 0, sizeof(h));
        memcpy(h.szMagic, EASYSET_MAGIC, 4);
        h.versionnum = EASYSET_VERSION;
        lstrcpynW(h.model, szDriver, 37);
        lstrcpynW(h.version, EASYSET_DRIVER_VERSION, 16);
        lstrcpynW(h.system, UiGetPlatformName(nullptr), 32);
        lstrcpynW(h.language, UiGetDriverLanguageTag(), 8);
        lstrcpynW(h.name, SPRINST_FILE_NAME, 32);
        DEVOPTION devOption;
        FillDefaultDevOption(hPrinter, &devOption);
        // The custom paper record follows the lists; a printer without one exports none (count 0).
        CUSTOMPAPERDATA papers;
        CustPaper_ReadPrinterData(hPrinter, &papers);
        if (!SetFile_TransferDriverInfo(1, pDoc, nullptr, &h, nullptr) ||
            !SetFile_TransferOEMDev(1, pDoc, 1, &oemDev, kAllRestore, nullptr) ||
            !SetFile_TransferDevOption(1, pDoc, &devOption) || !SetFile_WritePrinterLists(pDoc, hPrinter) ||
            !SetFile_TransferCustomPapers(1, pDoc, &papers))
            code = SPRINST_ERR_MEMORY;
        else if (!SetFile_Save(pDoc, szPath))
            code = SPRINST_ERR_WRITE;
        else
            MyTabExportIni(hPrinter, hPrinter, szPath, &devOption);
    }
    SetFile_Destroy(pDoc);
    ClosePrinter(hPrinter);
    return code;
}

DWORD WINAPI SPRINST_SettingImport(LPCSTR pszPrinter, LPCSTR pszPath) {
    WCHAR szPrinter[MAX_PATH], szPath[MAX_PATH];
    if (!WideArgs(pszPrinter, pszPath, szPrinter, szPath))
        return SPRINST_ERR_ARGUMENT;
    HANDLE hPrinter = OpenNamed(szPrinter, 0);
    if (!hPrinter)
        return SPRINST_ERR_PRINTER;
    OEMDEV oemDev;
    memset(&oemDev, 0, sizeof(oemDev));
    std::vector<BYTE> dm = UserDevMode(hPrinter, &oemDev);
    // The printer's device settings are the administrator's (SPRINST_DefaultSetting): a user's import reads
    // the file's DEVOPTION section only for the My Tab arrangement's permissions and stores none of it.
    DEVOPTION devOption;
    FillDefaultDevOption(hPrinter, &devOption);
    // The file's lists replace the user's (the public watermarks only for a user who may administer the
    // printer), after the settings.
    // The custom papers are the printer's, defined by its administrator: the file's record (read and checked
    // for everyone) replaces the printer's only for a user who may administer it.
    PSETFILELISTS pLists = nullptr;
    const BOOL bAdmin = MayAdminister(szPrinter);
    CUSTOMPAPERDATA papers;
    memset(&papers, 0, sizeof(papers));
    BOOL bPapers = FALSE;
    DWORD code =
        ReadSettingsFile(szPath, hPrinter, &oemDev, &devOption, nullptr, &pLists, bAdmin, &papers, &bPapers);
    if (code == SPRINST_OK)
        code = StoreUserDefault(hPrinter, dm, oemDev);
    if (code == SPRINST_OK && !SetFile_StoreLists(pLists, hPrinter))
        code = SPRINST_ERR_STORE;
    SetFile_FreeLists(pLists);
    if (code == SPRINST_OK && bPapers && bAdmin) {
        HANDLE hAdmin = OpenNamed(szPrinter, PRINTER_ACCESS_ADMINISTER);
        if (!hAdmin || !CustPaper_WritePrinterData(hAdmin, &papers))
            code = SPRINST_ERR_STORE;
        if (hAdmin)
            ClosePrinter(hAdmin);
    }
    if (code == SPRINST_OK)
        MyTabImportIni(hPrinter, hPrinter, szPath, &devOption);
    ClosePrinter(hPrinter);
    return code;
}

DWORD WINAPI SPRINST_DefaultSetting(LPCSTR pszPrinter, LPCSTR pszPath) {
    WCHAR szPrinter[MAX_PATH], szPath[MAX_PATH];
    if (!WideArgs(pszPrinter, pszPath, szPrinter, szPath))
        return SPRINST_ERR_ARGUMENT;
    HANDLE hCheck = OpenNamed(szPrinter, 0);
    if (!hCheck)
        return SPRINST_ERR_PRINTER;
    ClosePrinter(hCheck);
    HANDLE hPrinter = OpenNamed(szPrinter, PRINTER_ACCESS_ADMINISTER);
    if (!hPrinter)
        return SPRINST_ERR_RIGHT;
    OEMDEV oemDev;
    if (!ReadDefaultOEMDev(hPrinter, &oemDev)) {
        const OEMDEV* pBuiltin = GetBuiltinDefaultOEMDev();
        if (pBuiltin)
            memcpy(&oemDev, pBuiltin, sizeof(oemDev));
        else
            memset(&oemDev, 0, sizeof(oemDev));
    }
    DEVOPTION devOption;
    FillDefaultDevOption(hPrinter, &devOption);
    BOOL bDevOption = FALSE;
    DWORD code = ReadSettingsFile(szPath, hPrinter, &oemDev, &devOption, &bDevOption);
    if (code == SPRINST_OK &&
        SetPrinterDataW(hPrinter, const_cast<LPWSTR>(PRINTERDATA_DEFAULTOEMDEV), REG_BINARY,
                        reinterpret_cast<LPBYTE>(&oemDev), sizeof(oemDev)) != ERROR_SUCCESS)
        code = SPRINST_ERR_STORE;
    // The file's device settings over the printer's, when it has them.
    if (code == SPRINST_OK && bDevOption &&
        SetPrinterDataW(hPrinter, const_cast<LPWSTR>(PRINTERDATA_DEFAULTDEVOPTION), REG_BINARY,
                        reinterpret_cast<LPBYTE>(&devOption), sizeof(devOption)) != ERROR_SUCCESS)
        code = SPRINST_ERR_STORE;
    ClosePrinter(hPrinter);
    return code;
}

DWORD WINAPI SPRINST_PersonalInfoImport(LPCSTR pszPrinter, LPCSTR pszPath) {
    WCHAR szPrinter[MAX_PATH], szPath[MAX_PATH];
    if (!WideArgs(pszPrinter, pszPath, szPrinter, szPath))
        return SPRINST_ERR_ARGUMENT;
    HANDLE hPrinter = OpenNamed(szPrinter, 0);
    if (!hPrinter)
        return SPRINST_ERR_PRINTER;
    static const WCHAR kSection[] = TEXT("PersonalInfo");
    // The user and department names into the user's settings; the two passwords go to the user's
    // authentication store.
    static const RuledKey kNames[] = {
        {TEXT("RecipientUserName"), "RecipientUserName", 192},
        {TEXT("DepartmentName"), "DepartmentName", 8},
    };
    static const RuledKey kPasswords[] = {
        {TEXT("RecipientPassword"), "RecipientPassword", 72},
        {TEXT("DepartmentPassword"), "DepartmentPassword", 16},
    };
    DWORD code = SPRINST_OK;
    PSETDOC pDoc = SetFile_Load(szPath);
    if (!pDoc)
        code = GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? SPRINST_ERR_MEMORY : SPRINST_ERR_READ;
    else if (!SetFile_FindSection(pDoc, kSection))
        code = SPRINST_ERR_NOTSETTINGS;
    else if (!ValuesAccepted(pDoc, kSection, kNames, 2) || !ValuesAccepted(pDoc, kSection, kPasswords, 2))
        code = SPRINST_ERR_VALUE;
    if (code == SPRINST_OK) {
        OEMDEV oemDev;
        memset(&oemDev, 0, sizeof(oemDev));
        std::vector<BYTE> dm = UserDevMode(hPrinter, &oemDev);
        bool found = false;
        CHAR sz[193];
        if (SetFile_HasValue(pDoc, kSection, kNames[0].pszKey)) {
            if (SetFile_GetStringA(pDoc, kSection, kNames[0].pszKey, sz, sizeof(oemDev.szOVUserName))) {
                memset(oemDev.szOVUserName, 0, sizeof(oemDev.szOVUserName));
                memcpy(oemDev.szOVUserName, sz, strlen(sz));
                found = true;
            } else {
                code = SPRINST_ERR_VALUE;
            }
        }
        if (code == SPRINST_OK && SetFile_HasValue(pDoc, kSection, kNames[1].pszKey)) {
            if (SetFile_GetStringA(pDoc, kSection, kNames[1].pszKey, sz, sizeof(oemDev.szOVSectionName))) {
                memset(oemDev.szOVSectionName, 0, sizeof(oemDev.szOVSectionName));
                memcpy(oemDev.szOVSectionName, sz, strlen(sz));
                found = true;
            } else {
                code = SPRINST_ERR_VALUE;
            }
        }
        bool havePassword = false;
        for (const RuledKey& k : kPasswords)
            havePassword = havePassword || SetFile_HasValue(pDoc, kSection, k.pszKey);
        if (code == SPRINST_OK && havePassword) {
            // Each password enciphered into its field (never kept in the clear), then the user's
            // authentication store written from the settings.
            struct PasswordField {
                BYTE* pField;
                INT cbField;
                SHORT* pnLen;
            } const fields[] = {
                {oemDev.byAuthPassword, static_cast<INT>(sizeof(oemDev.byAuthPassword)),
                 &oemDev.nAuthPasswordLen},
                {oemDev.byDepartmentPassword, static_cast<INT>(sizeof(oemDev.byDepartmentPassword)),
                 &oemDev.nDepartmentPasswordLen},
            };
            for (int i = 0; i < 2 && code == SPRINST_OK; i++) {
                if (!SetFile_HasValue(pDoc, kSection, kPasswords[i].pszKey))
                    continue;
                BYTE plain[96] = {};
                if (!SetFile_GetStringA(pDoc, kSection, kPasswords[i].pszKey, reinterpret_cast<CHAR*>(plain),
                                        sizeof(plain)))
                    code = SPRINST_ERR_VALUE;
                else if (plain[0] == 0) {
                    memset(fields[i].pField, 0, static_cast<size_t>(fields[i].cbField));
                    *fields[i].pnLen = 0;
                } else {
                    memcpy(fields[i].pField, plain,
                           static_cast<size_t>(fields[i].cbField) < sizeof(plain)
                               ? static_cast<size_t>(fields[i].cbField)
                               : sizeof(plain));
                    fields[i].pField[fields[i].cbField - 1] = 0;
                    const INT cb = UiCrypt_EncryptPassword(hPrinter, fields[i].pField, fields[i].cbField);
                    if (cb > 0)
                        *fields[i].pnLen = static_cast<SHORT>(cb);
                    else
                        code = SPRINST_ERR_STORE; // no cipher, or a password the cipher cannot keep
                }
                SecureZeroMemory(plain, sizeof(plain));
            }
            if (code == SPRINST_OK && !AuthReg_SaveFromDMode(hPrinter, GetVendorName(), &oemDev))
                code = SPRINST_ERR_STORE;
            found = found || code == SPRINST_OK;
        }
        if (code == SPRINST_OK && !found)
            code = SPRINST_ERR_NOTHING;
        if (code == SPRINST_OK)
            code = StoreUserDefault(hPrinter, dm, oemDev);
    }
    SetFile_Destroy(pDoc);
    ClosePrinter(hPrinter);
    return code;
}

LPCSTR WINAPI SPRINST_GetErrorMsg(DWORD dwCode) {
    return Sprinst_GetErrorText(dwCode);
}

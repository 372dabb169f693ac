// The PJL job header and trailer: the walk over the command groups of the file, the rules of the job's
// identity groups, the per-user backup of the device options and the colour-setting rows.
#include <cstring>

#include <winspool.h>

#include <printerkey.h>
#include <uidata.h>

#include "pclxl/xlpage.h"
#include "pjl/pjlcmd.h"
#include "pjl/pjlgroups.h"
#include "render/description.h"
#include "render/printername.h"
#include "render/sink.h"

namespace {

// Drives the PJL output at the start and end of a job. PjlStartJob leads to PjlWriteJobHeader,
// which applies the user's stored options, then walks pStartCommandGroups in table order;
// HandleGroup writes a group's items or passes the group to PjlHandleSettingGroup. If the job asks
// for holding, authentication or account track, the lines collect in a heap buffer swapped in for
// the spool buffer and are spooled once the check shows the request was carried. Refusals are
// reported through dwSpoolError and RDST_FAILED. PjlEndJob writes the trailer groups.
#define PJL_DEVOPTION_SIZE 1504u
// ApplyUserBackup copies a stored block of this size over the live structure, so a change to
// DEVOPTION must stop the build here.
static_assert(sizeof(DEVOPTION) == PJL_DEVOPTION_SIZE);

constexpr DWORD kHeaderBuffer = 64 * 1024; // far more than the lines of any header

// Lives for one walk over the groups; it owns neither pointer.
struct HeaderContext {
    RDPDEV* pdev;
    const COLORCMDITEM* pColorRows; // rows of the job's colour setting, null when none
};

// The write step: the item of that name of the group, expanded and written (a missing item writes nothing).
VOID WriteItem(RDPDEV* pdev, const PJLCMDLINEGROUP& group, LPCSTR pszItem) {
    if (group.pItems == nullptr) {
        return;
    }
    UINT i = PjlFindCommandItem(group.pItems, pszItem);
    PjlWriteCommandLine(pdev, group.pItems[i].szText);
}

struct LanguageRow {
    DWORD dwCountry;
    LPCSTR pszItem;
};

// Full codes, language and region together, for languages whose item depends on the region: 0x0416
// and 0x0816 are both Portuguese but name different items.
const LanguageRow kFullLanguages[] = {
    {0x0404, "DrvLanguageChinese_tw"},    {0x0804, "DrvLanguageChinese"},
    {0x0409, "DrvLanguageEnglishUSA"},    {0x0809, "DrvLanguageEnglishUK"},
    {0x0416, "DrvLanguagePortuguese_br"}, {0x0816, "DrvLanguagePortuguese_pt"},
    {0x042D, "DrvLanguageEuskal"},
};

// Primary language numbers without a region; PjlLanguageItem reaches this table only for codes
// below 0x0404.
const LanguageRow kPrimaryLanguages[] = {
    {1, "DrvLanguageArabic"},     {2, "DrvLanguageBulgarian"},   {3, "DrvLanguageCatalan"},
    {5, "DrvLanguageCzech"},      {6, "DrvLanguageDanish"},      {7, "DrvLanguageGerman"},
    {8, "DrvLanguageGreek"},      {9, "DrvLanguageUSA"},         {10, "DrvLanguageSpanish"},
    {11, "DrvLanguageFinnish"},   {12, "DrvLanguageFrench"},     {13, "DrvLanguageHebrew"},
    {14, "DrvLanguageHungarian"}, {15, "DrvLanguageIcelandic"},  {16, "DrvLanguageItalian"},
    {17, "DrvLanguageJapanese"},  {18, "DrvLanguageKorean"},     {19, "DrvLanguageDutch"},
    {20, "DrvLanguageNorwegian"}, {21, "DrvLanguagePolish"},     {22, "DrvLanguagePortuguese"},
    {24, "DrvLanguageRomanian"},  {25, "DrvLanguageRussian"},    {26, "DrvLanguageCroatian"},
    {27, "DrvLanguageSlovak"},    {29, "DrvLanguageSwedish"},    {30, "DrvLanguageThai"},
    {31, "DrvLanguageTurkish"},   {32, "DrvLanguageUrdu"},       {33, "DrvLanguageIndonesian"},
    {34, "DrvLanguageUkrainian"}, {35, "DrvLanguageBelarusian"}, {36, "DrvLanguageSlovenian"},
    {37, "DrvLanguageEstonian"},  {38, "DrvLanguageLatvian"},    {39, "DrvLanguageLithuanian"},
    {41, "DrvLanguagePersian"},   {42, "DrvLanguageVietnamese"}, {54, "DrvLanguageAfrikaans"},
    {57, "DrvLanguageHindi"},     {58, "DrvLanguageMaltese"},    {62, "DrvLanguageMalay"},
    {80, "DrvLanguageMongolian"},
};

// Replaces the job's whole DEVOPTION with the copy stored for the user, when automatic acquisition
// is on, the stored block reads back with result 1 and the printer is not on a USB port. In other
// cases the job's own options stay as they are.
VOID ApplyUserBackup(RDPDEV* pdev, DEVOPTION* pDevOption) {
    if (pDevOption->nAutoAcquisition == 0) {
        return;
    }
    HANDLE hPrinter = pdev->Device.hPrinter;
    WCHAR szPrinter[MAX_PATH] = {};
    WCHAR szDriver[MAX_PATH] = {};
    Cmn_GetPrinterName(hPrinter, szPrinter, MAX_PATH);
    Cmn_GetDriverName(hPrinter, szDriver, MAX_PATH);
    HKEY hRoot = nullptr;
    HKEY hKey = PjlOpenUserPrinterKey(&hRoot, 0, nullptr, Udc_GetVendorName(), szPrinter, szDriver);
    if (hKey != nullptr) {
        BYTE abBackup[PJL_DEVOPTION_SIZE];
        if (PjlReadUserDevOption(hPrinter, abBackup, hKey, sizeof(abBackup)) == 1 &&
            PjlIsPrinterOnUsbPort(hPrinter) == 0) {
            memcpy(pDevOption, abBackup, sizeof(abBackup));
        }
        SecureZeroMemory(abBackup, sizeof(abBackup));
        RegCloseKey(hKey);
    }
    // The root can be open even though no subkey was found, so it is closed on its own test.
    if (hRoot != nullptr) {
        RegCloseKey(hRoot);
    }
}

// Modes other than 2, 3 and 9 take Color_Auto. The table ends at an empty name; a null result
// means that no rows of that name were loaded.
const COLORCMDITEM* ChooseColorRows(RDPDEV* pdev, const OEMDEV& oem) {
    LPCSTR pszName = oem.nColorMatch == 2   ? "Color_Photo"
                     : oem.nColorMatch == 3 ? "Color_Presen"
                     : oem.nColorMatch == 9 ? "Color_Disable"
                                            : "Color_Auto";
    for (const COLORSETTINGGROUP* p = pdev->pColorSettingGroups; p != nullptr && p->szName[0] != 0; ++p) {
        if (strcmp(p->szName, pszName) == 0) {
            return p->pItems;
        }
    }
    return nullptr;
}

VOID HandleGroup(HeaderContext& ctx, const PJLCMDLINEGROUP& group, UINT iGroup) {
    RDPDEV* pdev = ctx.pdev;
    const CHAR* pszName = group.szName;
    // The prefix test claims these groups entirely: the return below keeps them from the setting
    // rules even when they have no underscore or a slot out of range.
    if (strncmp(pszName, "Embeded", 7) == 0) {
        const CHAR* pszUnderscore = strchr(pszName, '_');
        if (pszUnderscore != nullptr) {
            // The number after the underscore counts from 1 and the slot from 0, so _3 gives slot
            // 2. A 0 wraps to 255 in the BYTE and fails the test below, which leaves 1 to 10 as
            // usable numbers.
            BYTE bSlot = static_cast<BYTE>((XlParseDecimal(pszUnderscore + 1) & 0xFF) - 1);
            if (bSlot < 10) {
                PjlEmbeddedHookNoop(pdev, iGroup);
            }
        }
        return;
    }
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    const OEMDEV& oem = pJob->DrvDevMode.OemDev;
    if (strcmp(pszName, "NonUI1") == 0) {
        // The list sets the order of the lines in the header, whatever order the group's items
        // have in the command file.
        for (LPCSTR pszItem :
             {"StartJob", "Comment", "UserName", "OVCOE", "DriverJobId", "StringCodeSet", "DateStamp"}) {
            WriteItem(pdev, group, pszItem);
        }
    } else if (strcmp(pszName, "NonUI2") == 0) {
        WriteItem(pdev, group, "OsType64bit");
        WriteItem(pdev, group, "DrvVersion");
        PCMNDCDATA pCmnDc = RdGetCmnDevCap();
        // Without the device data, or with a code PjlLanguageItem does not know, the language line
        // is left out and EnterLang still follows.
        LPCSTR pszLanguage = pCmnDc != nullptr ? PjlLanguageItem(pCmnDc->nCountry) : nullptr;
        if (pszLanguage != nullptr) {
            WriteItem(pdev, group, pszLanguage);
        }
        WriteItem(pdev, group, "EnterLang");
    } else if (strcmp(pszName, "JobName") == 0) {
        WriteItem(pdev, group, oem.nJobNameMode == 1 ? "JobNameCustom" : "JobNameAuto");
    } else if (strcmp(pszName, "HostName") == 0) {
        WriteItem(pdev, group, "HostName");
    } else if (strcmp(pszName, "AccessNumber") == 0) {
        WriteItem(pdev, group, "AccessNumber");
    } else {
        // "OvDriver" is recognised and writes nothing; the job's setting groups have rules of their own.
        PjlHandleSettingGroup(pdev, group, iGroup, ctx.pColorRows);
    }
}

// A job that asks for holding, authentication or account track and whose header cannot carry the request is
// not printed: printed without it the job would come out in the open at the device. Nothing of the job
// reaches the spooler; the job's status and the debug output say why, and the page and the document fail
// with ERROR_INVALID_DATA.
VOID RefuseUncarriedJob(RDPDEV* pdev, DWORD dwLost, LPCSTR pszItem) {
    // A job may have lost several requests; the message names one, with holding before
    // authentication before account track.
    LPCWSTR pszWhat = (dwLost & PJLREQ_HOLD) != 0   ? TEXT("holding (secure print)")
                      : (dwLost & PJLREQ_AUTH) != 0 ? TEXT("user authentication")
                                                    : TEXT("account track");
    WCHAR szItem[64] = {};
    for (INT i = 0; pszItem != nullptr && pszItem[i] != 0 && i < 63; ++i) {
        // Widened through BYTE so that a character above 0x7F does not become sign-extended. The
        // limit of 63 leaves the terminator in place and keeps the finished message within
        // szReason, which wsprintfW does not check.
        szItem[i] = static_cast<WCHAR>(static_cast<BYTE>(pszItem[i]));
    }
    WCHAR szReason[320];
    if (lstrcmpW(szItem, TEXT("SecPassword")) == 0) {
        wsprintfW(
            szReason,
            TEXT("The job asks for %s, but its PIN (command \"%s\") cannot be read: none is stored, or ")
                TEXT("the user's settings or the printer's key file WDRX7T_K.KEY are damaged: not printed"),
            pszWhat, szItem);
    } else if (szItem[0] != 0) {
        wsprintfW(
            szReason,
            TEXT("The job asks for %s, but its command \"%s\" cannot be written (the printer's command ")
                TEXT("file WDRX7T_M.XPD or key file WDRX7T_K.KEY is missing or damaged): not printed"),
            pszWhat, szItem);
    } else {
        wsprintfW(szReason,
                  TEXT("The job asks for %s, but the printer's command file WDRX7T_M.XPD has no commands ")
                      TEXT("for it (missing or damaged): not printed"),
                  pszWhat);
    }
    OutputDebugStringW(szReason);
    JOB_INFO_1W info = {};
    info.Priority = NO_PRIORITY;
    info.pStatus = szReason;
    DWORD dwJob = RdGetJobId(pdev);
    // Without a job id there is no status to set; the failure below is recorded all the same.
    if (dwJob != 0) {
        SetJobW(pdev->Device.hPrinter, dwJob, 1, reinterpret_cast<LPBYTE>(&info), 0);
    }
    pdev->Device.dwSpoolError = ERROR_INVALID_DATA;
    // The error code and the state flag are set together: one gives the reason, the other marks
    // the device as failed.
    pdev->Device.dwState |= RDST_FAILED;
}

// A command file that failed its checks as it loaded could write a malformed header: no job is printed
// with it. The job's status and the debug output name the file; the document fails with ERROR_INVALID_DATA.
VOID RefuseDamagedCommandFile(RDPDEV* pdev) {
    WCHAR szReason[] = TEXT("The printer's command file WDRX7T_M.XPD is damaged (a command template is ")
        TEXT("malformed): the job is not printed. Reinstall the printer driver.");
    OutputDebugStringW(szReason);
    JOB_INFO_1W info = {};
    info.Priority = NO_PRIORITY;
    info.pStatus = szReason;
    DWORD dwJob = RdGetJobId(pdev);
    if (dwJob != 0) {
        SetJobW(pdev->Device.hPrinter, dwJob, 1, reinterpret_cast<LPBYTE>(&info), 0);
    }
    pdev->Device.dwSpoolError = ERROR_INVALID_DATA;
    pdev->Device.dwState |= RDST_FAILED;
}

} // namespace

// Tries the full code first, then the primary number. 0x0409 gives DrvLanguageEnglishUSA and 7
// gives DrvLanguageGerman; a code of 0x0404 or more that is not in the first table gives null.
LPCSTR PjlLanguageItem(DWORD dwCountry) {
    for (const LanguageRow& row : kFullLanguages) {
        if (row.dwCountry == dwCountry) {
            return row.pszItem;
        }
    }
    if (dwCountry < 0x0404) {
        for (const LanguageRow& row : kPrimaryLanguages) {
            if (row.dwCountry == dwCountry) {
                return row.pszItem;
            }
        }
    }
    return nullptr;
}

// Opens Software\maker\driver\printer under the current user. The caller closes both the returned
// key and *phRoot, and *phRoot may be open when the result is null. With a null argument *phRoot
// is not touched, so the caller should set it to null beforehand.
HKEY PjlOpenUserPrinterKey(HKEY* phRoot, DWORD, LPCWSTR pszServer, LPCWSTR pszMaker, LPCWSTR pszPrinter,
                           LPCWSTR pszDriver) {
    if (phRoot == nullptr || pszMaker == nullptr || pszPrinter == nullptr || pszDriver == nullptr) {
        return nullptr;
    }
    *phRoot = nullptr;
    // A backslash separates registry keys, so the leading ones of a \\server\printer name are
    // taken off before the name is resolved.
    while (*pszPrinter == u'\\') {
        ++pszPrinter;
    }
    WCHAR szResolved[MAX_PATH] = {};
    if (RdResolveServerPrinterName(pszPrinter, pszServer, szResolved, MAX_PATH) != ERROR_SUCCESS) {
        return nullptr;
    }
    // The 12 covers "Software\" with 9 characters, the two separators and the terminator, so the
    // path formatted below fits szSubKey.
    if (lstrlenW(pszMaker) + lstrlenW(pszDriver) + lstrlenW(szResolved) + 12 > 1024) {
        return nullptr;
    }
    WCHAR szSubKey[1024];
    wsprintfW(szSubKey, TEXT("Software\\%s\\%s\\%s"), pszMaker, pszDriver, szResolved);
    // RegOpenCurrentUser follows the user the thread impersonates, where the predefined
    // HKEY_CURRENT_USER could stand for the account of the process.
    if (RegOpenCurrentUser(KEY_READ, phRoot) != ERROR_SUCCESS) {
        *phRoot = nullptr;
        return nullptr;
    }
    HKEY hKey = nullptr;
    if (RegOpenKeyW(*phRoot, szSubKey, &hKey) != ERROR_SUCCESS) {
        return nullptr;
    }
    return hKey;
}

VOID PjlWriteJobHeader(RDPDEV* pdev) {
    SELFDMODE* pJob = pdev != nullptr ? RdGetJobDevmode(pdev) : nullptr;
    if (pJob == nullptr) {
        return;
    }
    if (pdev->bPjlFileRefused != 0) {
        RefuseDamagedCommandFile(pdev);
        return;
    }
    // Has to come before the walk, because enciphered fields are built from this same DevOption.
    ApplyUserBackup(pdev, &pJob->DevDMode.DevOption);
    HeaderContext ctx = {pdev, ChooseColorRows(pdev, pJob->DrvDevMode.OemDev)};
    DWORD dwRequests = PjlSecureRequests(pdev);
    PJLSECURECHECK check = {};
    // Registers a pointer to a local variable, so it must be taken back before this function
    // returns; that happens right after the walk.
    PjlSetSecureCheck(dwRequests != 0 ? &check : nullptr);
    // The header of such a job is kept whole until it is known to carry the request: the spool buffer is
    // smaller than a header, and no line of a refused job may reach the spooler.
    RDDEVICE& dev = pdev->Device;
    BYTE* pKept = nullptr;
    BYTE* pSpoolBuffer = dev.pSpoolBuffer;
    DWORD cbSpoolCapacity = dev.cbSpoolCapacity;
    // Output already waiting is flushed first, so the kept buffer holds header lines alone and
    // earlier bytes keep their place in front.
    if (dwRequests != 0 && pdev->Xl.bCapture == 0 && pSpoolBuffer != nullptr && RdFlushOutput(pdev)) {
        pKept = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, kHeaderBuffer));
        if (pKept != nullptr) {
            dev.pSpoolBuffer = pKept;
            dev.cbSpoolCapacity = kHeaderBuffer;
            dev.cbSpoolFill = 0;
        }
    }
    const PJLCMDLINEGROUP* pGroups = pdev->pStartCommandGroups;
    for (UINT i = 0; pGroups != nullptr && pGroups[i].szName[0] != 0; ++i) {
        HandleGroup(ctx, pGroups[i], i);
    }
    PjlSetSecureCheck(nullptr);
    DWORD cbKept = 0;
    if (pKept != nullptr) {
        // The fill count is saved before the reset, as it is the only record of the header's
        // length. The real buffer goes back before anything is spooled and before pKept is freed.
        cbKept = dev.cbSpoolFill;
        dev.pSpoolBuffer = pSpoolBuffer;
        dev.cbSpoolCapacity = cbSpoolCapacity;
        dev.cbSpoolFill = 0;
    }
    // Requests whose groups never ran: with holding and authentication asked for and only the
    // holding group run, authentication remains. This catches a command file that has no such
    // group.
    DWORD dwUnhandled = dwRequests & ~check.dwGroupsRun;
    // A lost command is reported first because its name is known; an unhandled request has no item
    // to name.
    if (check.dwLost != 0) {
        RefuseUncarriedJob(pdev, check.dwLost, check.szLostItem);
    } else if (dwUnhandled != 0) {
        RefuseUncarriedJob(pdev, dwUnhandled, nullptr);
    } else if (cbKept != 0) {
        RdSpoolWrite(pdev, pKept, cbKept);
    }
    if (pKept != nullptr) {
        // The kept lines can hold PINs and passwords, so they are wiped before the memory goes
        // back to the heap, for refused jobs too.
        SecureZeroMemory(pKept, cbKept);
        HeapFree(GetProcessHeap(), 0, pKept);
    }
}

VOID PjlWriteJobTrailer(RDPDEV* pdev) {
    // A job refused for its command file got no header, so it gets no trailer either.
    const PJLCMDLINEGROUP* pGroups =
        pdev != nullptr && pdev->bPjlFileRefused == 0 ? pdev->pEndCommandGroups : nullptr;
    for (UINT i = 0; pGroups != nullptr && pGroups[i].szName[0] != 0; ++i) {
        if (strcmp(pGroups[i].szName, "Trailer") == 0) {
            WriteItem(pdev, pGroups[i], "EndJob");
        }
    }
}

VOID PjlStartJob(RDPDEV* pdev) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (xl != nullptr) {
        // Cleared before the header is written, so that no group rule meets the value of an
        // earlier job.
        xl->wCopyOverride = 0;
    }
    PjlWriteJobHeader(pdev);
}

VOID PjlEndJob(RDPDEV* pdev) {
    PjlWriteJobTrailer(pdev);
}

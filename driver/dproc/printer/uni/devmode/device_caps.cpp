// Device capabilities: the answers behind DeviceCapabilities, and the resolution, media-type and tray lists
// that the merge of a public DEVMODE consults.
#include <windows.h>

#include <drvdefaults.h>
#include <xpdfile.h>

#include "../framework/uisheet.h"
#include "devmode.h"
#include "dm_context.h"

namespace {

// Slot size, in characters, of the name lists that DeviceCapabilities fills: name 2 starts at
// character 128 of the buffer.
constexpr INT kNameChars = 64;

// Null without a capability record. GetResolutionCount turns that into 0, so code that checks the
// count or an index first does not dereference it.
const CMNDCRESOLUTION* Resolutions() {
    const CMNDCDATA* p = DmCmnDc();
    return p ? p->pResolution : nullptr;
}

const CMNDCCMDOPTION* MediaTypes() {
    const CMNDCDATA* p = DmCmnDc();
    return p ? p->pMediaType : nullptr;
}

// Agreement of a group name and the value key over the length of the shorter one.
BOOL PrefixAgrees(LPCSTR pszA, LPCSTR pszB) {
    int n = lstrlenA(pszA);
    int m = lstrlenA(pszB);
    // Comparing over the shorter length lets either string be the prefix: "AB10" agrees with
    // "AB100" and the other way round, while "AB20" agrees with neither.
    int k = n < m ? n : m;
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, pszA, k, pszB, k) == CSTR_EQUAL;
}

BOOL StartsWithI(LPCSTR psz, LPCSTR pszPrefix) {
    int k = lstrlenA(pszPrefix);
    // The length test comes first, because a string shorter than the prefix has fewer than k
    // characters to compare.
    return lstrlenA(psz) >= k &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, psz, k, pszPrefix, k) == CSTR_EQUAL;
}

// Walks the machine-information groups that agree with the selected machine.
template <typename F> void ForAgreeingGroups(const CMNDCDATA* pCmnDc, const DEVDMODE* pDevDMode, F pfn) {
    // Without device settings, a machine table or a selected machine the callback is not called,
    // so the values the caller preset from the capability record stand.
    CHAR szMachine[32];
    if (!pDevDMode || !pCmnDc->pMachineInfo ||
        !Dev_GetSelectedMachine(&pDevDMode->DevOption, DmDevOptItems(), szMachine, ARRAYSIZE(szMachine))) {
        return;
    }
    // The table ends at its count or at the first empty name, whichever comes first.
    for (DWORD g = 0; g < pCmnDc->nMachineInfoCount && pCmnDc->pMachineInfo[g].szName[0] != 0; ++g) {
        const CMNDCMACHINEINFO& group = pCmnDc->pMachineInfo[g];
        CHAR szName[32];
        lstrcpynA(szName, group.szName, ARRAYSIZE(szName));
        if (!PrefixAgrees(szName, szMachine) || !group.pItems) {
            continue;
        }
        // The callback decides: TRUE ends the walk, FALSE goes on to the next group that agrees
        // with the machine name.
        if (pfn(group)) {
            return;
        }
    }
}

// The distinct resolution pairs; nullptr on an allocation failure. *pnPairs the count.
BOOL CollectResolutionPairs(LONG* pOutput, INT* pnPairs) {
    *pnPairs = 0;
    INT nCount = GetResolutionCount(nullptr, nullptr, nullptr);
    if (nCount == 0) {
        return TRUE;
    }
    // Sized for the worst case in which no pair repeats; the two arrays remember the pairs already
    // seen, so the test works without an output buffer too.
    LONG* pX = static_cast<LONG*>(LocalAlloc(LPTR, sizeof(LONG) * nCount));
    LONG* pY = static_cast<LONG*>(LocalAlloc(LPTR, sizeof(LONG) * nCount));
    // If either allocation fails, the result is FALSE with a count of 0, and whichever array was
    // obtained is still freed below.
    BOOL bOk = pX && pY;
    if (bOk) {
        const CMNDCRESOLUTION* pRes = Resolutions();
        INT n = 0;
        for (INT i = 0; i < nCount; ++i) {
            LONG x = pRes[i].nResoH;
            LONG y = pRes[i].nResoV;
            BOOL bSeen = FALSE;
            for (INT k = 0; k < n; ++k) {
                if (pX[k] == x && pY[k] == y) {
                    bSeen = TRUE;
                    break;
                }
            }
            // Only a new pair advances n, so the output has no gaps: 600x600, 1200x600, 600x600
            // gives n = 2 and the values 600, 600, 1200, 600.
            if (!bSeen) {
                pX[n] = x;
                pY[n] = y;
                // With a null pOutput the pairs are only counted, so a caller's sizing call and
                // its filling call arrive at the same number.
                if (pOutput) {
                    pOutput[2 * n] = x;
                    pOutput[2 * n + 1] = y;
                }
                ++n;
            }
        }
        *pnPairs = n;
    }
    if (pX) {
        LocalFree(pX);
    }
    if (pY) {
        LocalFree(pY);
    }
    return bOk;
}

// Returns the length in the high word and the width in the low word: 2100 by 2970 gives
// 0x0B9A0834. The optional POINT receives both values before they are cut to 16 bits.
LONG PackExtent(ULONGLONG q, LPVOID pOutput) {
    LONG w = static_cast<LONG>(USERPAPER_WIDTH(q));
    LONG l = static_cast<LONG>(USERPAPER_LENGTH(q));
    if (pOutput) {
        POINT* pt = static_cast<POINT*>(pOutput);
        pt->x = w;
        pt->y = l;
    }
    return static_cast<LONG>((static_cast<DWORD>(l & 0xFFFF) << 16) | static_cast<DWORD>(w & 0xFFFF));
}

// Paper names of 64 characters each.
LONG PaperNames(const OEMDEV* pOemDev, const DEVDMODE* pDevDMode, LPVOID pOutput, HANDLE hPrinter) {
    // The same hPrinter must serve the count and the names, since the list can hold papers read
    // from that printer.
    INT nCount = GetPaperListCount(nullptr, pOemDev, pDevDMode, nullptr, hPrinter);
    if (pOutput) {
        LPWSTR pszOut = static_cast<LPWSTR>(pOutput);
        for (INT i = 0; i < nCount; ++i) {
            LPWSTR pszName = pszOut + i * kNameChars;
            // The result of GetPaperListName is not checked; the zeroed slot reads as an empty
            // name if nothing is written to it.
            ZeroMemory(pszName, kNameChars * sizeof(WCHAR));
            GetPaperListName(nullptr, pOemDev, pDevDMode, nullptr, i, pszName, kNameChars, hPrinter);
        }
    }
    return nCount;
}

} // namespace

INT GetMaxCopies(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved) {
    UNREFERENCED_PARAMETER(pdm);
    UNREFERENCED_PARAMETER(pOemDev);
    UNREFERENCED_PARAMETER(pReserved);
    const CMNDCDATA* p = DmCmnDc();
    // One copy is the answer without a capability record.
    return p ? p->nCopies_Max : 1;
}

INT GetResolutionCount(const DEVMODEW*, const OEMDEV*, LPVOID) {
    const CMNDCRESOLUTION* p = Resolutions();
    INT n = 0;
    // The table carries no count; an entry with an empty key ends it. The walk is repeated on each
    // call.
    while (p && p[n].head.szKey[0] != 0) {
        ++n;
    }
    return n;
}

INT GetResolutionX(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved, INT nIndex) {
    // The range test doubles as the null test: without a table the count is 0, so no index reaches
    // Resolutions().
    return nIndex >= 0 && nIndex < GetResolutionCount(pdm, pOemDev, pReserved) ? Resolutions()[nIndex].nResoH
                                                                               : 0;
}

INT GetResolutionY(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved, INT nIndex) {
    return nIndex >= 0 && nIndex < GetResolutionCount(pdm, pOemDev, pReserved) ? Resolutions()[nIndex].nResoV
                                                                               : 0;
}

INT GetResolutionHV(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved, INT nIndex) {
    return nIndex >= 0 && nIndex < GetResolutionCount(pdm, pOemDev, pReserved) ? Resolutions()[nIndex].nResoHV
                                                                               : 0;
}

INT GetMediaTypeCount(const DEVMODEW*, const OEMDEV*, LPVOID) {
    const CMNDCCMDOPTION* p = MediaTypes();
    INT n = 0;
    // An id of 0 ends this table, so the 0 that GetMediaTypeId returns for a bad index cannot be
    // mistaken for a listed medium.
    while (p && p[n].head.nId != 0) {
        ++n;
    }
    return n;
}

INT GetMediaTypeId(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved, INT nIndex) {
    return nIndex >= 0 && nIndex < GetMediaTypeCount(pdm, pOemDev, pReserved) ? MediaTypes()[nIndex].head.nId
                                                                              : 0;
}

BOOL GetMediaTypeName(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved, INT nIndex,
                      LPWSTR pszName, INT cchName) {
    if (!pszName || cchName <= 0 || nIndex < 0 || nIndex >= GetMediaTypeCount(pdm, pOemDev, pReserved)) {
        return FALSE;
    }
    // The name is cut twice: to 31 characters by the local buffer, then to cchName - 1 by the
    // caller's. Both copies are NUL-terminated.
    WCHAR szName[32];
    lstrcpynW(szName, MediaTypes()[nIndex].szDispName, ARRAYSIZE(szName));
    lstrcpynW(pszName, szName, cchName);
    return TRUE;
}

INT FindMediaTypeIndex(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved, INT nId) {
    INT n = GetMediaTypeCount(pdm, pOemDev, pReserved);
    for (INT i = 0; i < n; ++i) {
        if (MediaTypes()[i].head.nId == nId) {
            return i;
        }
    }
    return -1;
}

INT FindInTrayIndex(const DEVMODEW*, const OEMDEV*, LPVOID, INT nTrayId) {
    const CMNDCDATA* pCmnDc = DmCmnDc();
    const CMNDCINTRAY* p = pCmnDc ? pCmnDc->pInTray : nullptr;
    // Ends at id 0, so a request for tray 0 gives -1, as does a missing capability record.
    for (INT i = 0; p && p[i].head.nId != 0; ++i) {
        if (p[i].head.nId == nTrayId) {
            return i;
        }
    }
    return -1;
}

INT GetPrintRateInfo(const DEVMODEW*, const OEMDEV*, const DEVDMODE* pDevDMode, LPVOID, LONG* pnRate,
                     LONG* pnUnit) {
    const CMNDCDATA* pCmnDc = DmCmnDc();
    // On this return the two outputs are left unwritten; callers must test the result before using
    // them.
    if (UiGetOsVersionClass() < 1 || !pCmnDc) {
        return 0;
    }
    LONG nRate = static_cast<LONG>(pCmnDc->nDevInfo_PrintRate);
    BYTE byUnit = pCmnDc->byDevInfo_PrintRateUnit;
    // Units are 1 PPM, 2 CPS, 3 LPM and 4 IPM, as in the value names below. Any other stored byte
    // counts as PPM.
    LONG nUnit = (byUnit == 2 || byUnit == 3 || byUnit == 4) ? byUnit : 1;
    ForAgreeingGroups(pCmnDc, pDevDMode, [&](const CMNDCMACHINEINFO& group) {
        BOOL bSet = FALSE;
        // Testing k + 1 rather than nItems - 1 avoids the unsigned wrap when nItems is 0. The last
        // counted item is not examined.
        for (DWORD k = 0; k + 1 < group.nItems && group.pItems[k].szName[0] != 0; ++k) {
            CHAR szName[32];
            CHAR szValue[128];
            lstrcpynA(szName, group.pItems[k].szName, ARRAYSIZE(szName));
            lstrcpynA(szValue, group.pItems[k].szValue, ARRAYSIZE(szValue));
            // The rate needs the whole name, because "PrintRateUnit" and "PrintRatePPM" begin with
            // the same letters. The unit is matched by prefix, so a longer name that starts with
            // it also counts.
            if (lstrcmpiA(szName, "PrintRate") == 0) {
                nRate = XpdAtoi(szValue);
                bSet = TRUE;
            } else if (StartsWithI(szName, "PrintRateUnit")) {
                // An unknown unit text neither changes nUnit nor marks the group as having set
                // something.
                if (lstrcmpiA(szValue, "CPS") == 0) {
                    nUnit = 2, bSet = TRUE;
                } else if (lstrcmpiA(szValue, "LPM") == 0) {
                    nUnit = 3, bSet = TRUE;
                } else if (lstrcmpiA(szValue, "IPM") == 0) {
                    nUnit = 4, bSet = TRUE;
                } else if (lstrcmpiA(szValue, "PPM") == 0) {
                    nUnit = 1, bSet = TRUE;
                }
            }
        }
        // The first agreeing group that sets a rate or a unit ends the search; a group with
        // neither leaves the decision to the next. Inside one group a later item overrides an
        // earlier one.
        return bSet;
    });
    if (pnRate) {
        *pnRate = nRate;
    }
    if (pnUnit) {
        *pnUnit = nUnit;
    }
    return 1;
}

INT GetPrintRatePpm(const DEVMODEW*, const OEMDEV*, const DEVDMODE* pDevDMode, LPVOID, LONG* pnRate) {
    const CMNDCDATA* pCmnDc = DmCmnDc();
    if (UiGetOsVersionClass() < 1 || !pCmnDc) {
        return 0;
    }
    LONG nRate = static_cast<LONG>(pCmnDc->nDevInfo_PrintRatePPM);
    // Unlike the search in GetPrintRateInfo, this one stops at the first matching item. If no
    // group has one, the rate of the capability record stands.
    ForAgreeingGroups(pCmnDc, pDevDMode, [&](const CMNDCMACHINEINFO& group) {
        for (DWORD k = 0; k + 1 < group.nItems && group.pItems[k].szName[0] != 0; ++k) {
            CHAR szName[32];
            lstrcpynA(szName, group.pItems[k].szName, ARRAYSIZE(szName));
            if (StartsWithI(szName, "PrintRatePPM")) {
                CHAR szValue[128];
                lstrcpynA(szValue, group.pItems[k].szValue, ARRAYSIZE(szValue));
                nRate = XpdAtoi(szValue);
                return TRUE;
            }
        }
        return FALSE;
    });
    if (pnRate) {
        *pnRate = nRate;
    }
    return 1;
}

extern "C" __declspec(dllexport) LONG WINAPI
    Prc_DeviceCapabilities(PDEVMODEW pdm, POEMDEV pOemDev, PDEVDMODE pDevDMode, LPVOID pReserved,
                           WORD wCapability, LPVOID pOutput, HANDLE hPrinter) {
    UNREFERENCED_PARAMETER(pReserved);
    // -1 is the failure answer of DeviceCapabilities, also used below for an unknown capability.
    if (!pdm || !pOemDev) {
        return -1;
    }
    const CMNDCDATA* pCmnDc = DmCmnDc();
    auto pfnDD = reinterpret_cast<PFN_DDProc_DeviceCapabilities>(DmDDProc(DDPROC_DeviceCapabilities));
    // This procedure is asked before the built-in answers. A nonzero result means it has dealt
    // with the capability, and nAnswer is then final even when it is -1; a zero result falls
    // through to the switch.
    if (pfnDD) {
        LONG nAnswer = -1;
        if (pfnDD(const_cast<PCMNDCDATA>(pCmnDc), const_cast<PDEVOPTITEM>(DmDevOptItems()), pOemDev,
                  pDevDMode ? &pDevDMode->DevOption : nullptr, wCapability, pOutput, &nAnswer)) {
            return nAnswer;
        }
    }
    switch (wCapability) {
    case DC_FIELDS:
        return static_cast<LONG>(pdm->dmFields);
    case DC_PAPERS:
    case DC_PAPERSIZE: {
        INT nCount = GetPaperListCount(pdm, pOemDev, pDevDMode, nullptr, hPrinter);
        // A null pOutput asks only for the count. Otherwise the buffer must hold nCount WORD ids
        // for DC_PAPERS, or nCount POINTs in 0.1 mm for DC_PAPERSIZE.
        for (INT i = 0; pOutput && i < nCount; ++i) {
            if (wCapability == DC_PAPERS) {
                static_cast<WORD*>(pOutput)[i] =
                    static_cast<WORD>(GetPaperListId(pdm, pOemDev, pDevDMode, nullptr, i, hPrinter));
            } else {
                // Preset to zero because the result of GetPaperListSize is not checked.
                LONG size[2] = {0, 0};
                GetPaperListSize(pdm, pOemDev, pDevDMode, nullptr, i, size, hPrinter);
                static_cast<POINT*>(pOutput)[i].x = size[0];
                static_cast<POINT*>(pOutput)[i].y = size[1];
            }
        }
        return nCount;
    }
    case DC_MINEXTENT:
    case DC_MAXEXTENT: {
        ULONGLONG qMin = 0;
        ULONGLONG qMax = 0;
        // Both limits are fetched together and one is picked afterwards; the option pointer is
        // null when there are no device settings.
        GetUserPaperLargeLimits(pDevDMode ? &pDevDMode->DevOption : nullptr, pCmnDc, &qMin, &qMax);
        return PackExtent(wCapability == DC_MINEXTENT ? qMin : qMax, pOutput);
    }
    case DC_DUPLEX:
    case DC_COLLATE:
        return 1;
    case DC_SIZE:
        return pdm->dmSize;
    case DC_EXTRA:
        return pdm->dmDriverExtra;
    case DC_VERSION:
        return pdm->dmSpecVersion;
    case DC_DRIVER:
        return pdm->dmDriverVersion;
    case DC_ENUMRESOLUTIONS: {
        INT nPairs = 0;
        // An allocation failure is reported as 0 resolutions, not as -1.
        if (!CollectResolutionPairs(static_cast<LONG*>(pOutput), &nPairs)) {
            return 0;
        }
        return nPairs;
    }
    case DC_TRUETYPE: {
        BYTE n = pOemDev->nTTFont;
        return n == 0 ? DCTT_SUBDEV : (n == 1 ? DCTT_DOWNLOAD : 0);
    }
    case DC_PAPERNAMES:
        return PaperNames(pOemDev, pDevDMode, pOutput, hPrinter);
    case DC_ORIENTATION:
        // The answer is the angle in degrees by which landscape is turned from portrait.
        return pOemDev->byRenderOption != 0 ? 270 : 90;
    case DC_COPIES:
        return GetMaxCopies(pdm, pOemDev, nullptr);
    case DC_PRINTRATE:
    case DC_PRINTRATEUNIT: {
        LONG nRate = 0;
        LONG nUnit = 0;
        // One call yields rate and unit, so both capabilities are answered from the same machine
        // group. A refusal becomes -1.
        if (!GetPrintRateInfo(pdm, pOemDev, pDevDMode, nullptr, &nRate, &nUnit)) {
            return -1;
        }
        return wCapability == DC_PRINTRATE ? nRate : nUnit;
    }
    case DC_MEDIAREADY:
        // The list of the settings' own printer, whatever handle the caller gave.
        return PaperNames(pOemDev, pDevDMode, pOutput, nullptr);
    case DC_STAPLE:
        // Staple and colour support are answered 0, not -1, when the OS class is below 1 or there
        // is no capability record.
        return UiGetOsVersionClass() >= 1 && pCmnDc && pCmnDc->nDevInfo_Staple != 0 ? 1 : 0;
    case DC_PRINTRATEPPM: {
        LONG nRate = 0;
        return GetPrintRatePpm(pdm, pOemDev, pDevDMode, nullptr, &nRate) ? nRate : -1;
    }
    case DC_COLORDEVICE:
        return UiGetOsVersionClass() >= 1 && pCmnDc && pCmnDc->nDevInfo_ColorDevice != 0 ? 1 : 0;
    case DC_MEDIATYPENAMES:
    case DC_MEDIATYPES: {
        INT nCount = GetMediaTypeCount(pdm, pOemDev, nullptr);
        // Follows the same count-only rule as the papers: DWORD ids for DC_MEDIATYPES, else slots
        // of kNameChars characters, zeroed first so that the rest of each slot is clean.
        for (INT i = 0; pOutput && i < nCount; ++i) {
            if (wCapability == DC_MEDIATYPES) {
                static_cast<DWORD*>(pOutput)[i] =
                    static_cast<DWORD>(GetMediaTypeId(pdm, pOemDev, nullptr, i));
            } else {
                LPWSTR pszName = static_cast<LPWSTR>(pOutput) + i * kNameChars;
                ZeroMemory(pszName, kNameChars * sizeof(WCHAR));
                GetMediaTypeName(pdm, pOemDev, nullptr, i, pszName, kNameChars);
            }
        }
        return nCount;
    }
    default:
        return -1;
    }
}

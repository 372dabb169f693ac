// The render-state events: the writer state and the tables a job needs, set up and torn down at the six
// points of a render context's life.
#include <cstring>

#include "pclxl/xlgstate.h"
#include "pclxl/xlpage.h"
#include "pjl/pjljob.h"
#include "render/description.h"
#include "render/framing.h"

namespace {

// Compares only as many characters as the shorter string has, so either string may be the prefix:
// "ABC" and "abcdef" match on three characters. The one caller passes non-empty strings only.
BOOL PrefixEqualsNoCase(LPCSTR a, LPCSTR b) {
    size_t n = strlen(a) < strlen(b) ? strlen(a) : strlen(b);
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, static_cast<INT>(n), b,
                          static_cast<INT>(n)) == CSTR_EQUAL;
}

// Runs when the context is enabled and again for each surface, so it frees what the previous run
// left before setting up anew. pJob must be valid: resolution, compression and the font budget
// come from it.
VOID ResetWriter(RDPDEV* pdev, SELFDMODE* pJob) {
    const OEMDEV* p = RdGetPrivateDevmode(pJob);
    XLSTATE& xl = pdev->Xl;
    XlFreeWriterState(pdev);
    xl.wResoH = static_cast<WORD>(p->nResoH);
    xl.wResoV = static_cast<WORD>(p->nResoV);
    XlInitWriterState(pdev);
    xl.dwPageMarks = 0;
    // A fresh download-font list of 20 records.
    RdReleaseDownloadList(pdev);
    RDDOWNLOADLIST list{};
    // If this allocation fails, the list is stored with a null pRecords and a count of 0, and
    // StartSession tries again at the first page.
    list.pRecords = static_cast<BYTE*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, RD_DOWNLOAD_RECORDS * RD_DOWNLOAD_RECORD_SIZE));
    list.sCurFont = -1;
    list.sCurPage = -1;
    RdSetDownloadList(pdev, list);
    xl.dwFontBudget = RdGetFontMemoryBudget(RdGetCmnDevCap(), RdGetDeviceOptionTable(),
                                            &RdGetDevmodeExtra(pJob)->DevOption);
    xl.dwDownloadBytes = 0;
    memset(xl.abEscape2436, 0, sizeof(xl.abEscape2436)); // the text switch of the private escape
    XlSetCompressionSettings(pdev, p->nCompressMode, p->nJpegSamplingRate, p->nJpegCompressRatio);
    xl.hJpegModule = nullptr;
    // All bits set reads as INVALID_HANDLE_VALUE, the mark for no open file; zero would not.
    memset(xl.abOverlayHandle, 0xFF, sizeof(xl.abOverlayHandle));
}

} // namespace

// Returns a copy, so changes to its fields count only after RdSetDownloadList. The record array
// behind pRecords is still the shared one.
RDDOWNLOADLIST RdGetDownloadList(RDPDEV* pdev) {
    static_assert(sizeof(RDDOWNLOADLIST) <= sizeof(pdev->Xl.abDownloadList));
    RDDOWNLOADLIST list;
    memcpy(&list, pdev->Xl.abDownloadList, sizeof(list));
    return list;
}

VOID RdSetDownloadList(RDPDEV* pdev, const RDDOWNLOADLIST& list) {
    memcpy(pdev->Xl.abDownloadList, &list, sizeof(list));
}

// Frees memory only; RdFreeDownloadFonts is the one that also writes the font removals to the job.
// The final clearing leaves pRecords null, so a second call frees nothing.
VOID RdReleaseDownloadList(RDPDEV* pdev) {
    RDDOWNLOADLIST list = RdGetDownloadList(pdev);
    if (list.pRecords != nullptr) {
        auto* pRecords = reinterpret_cast<DLFONTREC*>(list.pRecords);
        for (WORD i = 0; i < list.cRecords; ++i) {
            RdFreeDownloadRecord(&pRecords[i]);
        }
        HeapFree(GetProcessHeap(), 0, list.pRecords);
    }
    memset(pdev->Xl.abDownloadList, 0, sizeof(pdev->Xl.abDownloadList));
}

// Works in two steps: the value selected for the OpMachine option gives a machine name, and the
// machine group matching that name gives FontMemorySize. Returns 0 when any link is missing.
DWORD RdGetFontMemoryBudget(const CMNDCDATA* pCmnDc, const DEVOPTITEM* pTable, const DEVOPTION* pDevOption) {
    if (pCmnDc == nullptr || pTable == nullptr || pDevOption == nullptr || pCmnDc->pMachineInfo == nullptr) {
        return 0;
    }
    CHAR szMachine[33] = {};
    BOOL bFound = FALSE;
    DWORD cCovered =
        pDevOption->nOptionCount < DEVOPTION_MAX_OPTIONS ? pDevOption->nOptionCount : DEVOPTION_MAX_OPTIONS;
    for (DWORD i = 0; pTable[i].szKey[0] != 0 && !bFound; ++i) {
        // One byte more than the 32 copied, so a key that fills its whole field still ends in NUL.
        CHAR szKey[33] = {};
        memcpy(szKey, pTable[i].szKey, 32);
        if (lstrcmpiA(szKey, "OpMachine") != 0) {
            continue;
        }
        // Table entry i belongs to nOptionIndex[i], so an entry beyond the stored options has no
        // selection to read.
        if (i >= cCovered || pTable[i].pValues == nullptr) {
            return 0;
        }
        LONG nSel = pDevOption->nOptionIndex[i];
        // Walks to the selection instead of indexing, because the list ends at an empty key: with
        // three values and nSel 5 the loop stops at v = 3 and the budget is 0.
        for (LONG v = 0; nSel >= 0 && pTable[i].pValues[v].szKey[0] != 0; ++v) {
            if (v == nSel) {
                memcpy(szMachine, pTable[i].pValues[v].szKey, 32);
                bFound = TRUE;
                break;
            }
        }
        if (!bFound) {
            return 0;
        }
    }
    if (!bFound || szMachine[0] == 0) {
        return 0;
    }
    DWORD dwBudget = 0;
    DWORD cGroups = pCmnDc->nMachineInfoCount;
    for (DWORD g = 0; g < cGroups && pCmnDc->pMachineInfo[g].szName[0] != 0; ++g) {
        const CMNDCMACHINEINFO& group = pCmnDc->pMachineInfo[g];
        CHAR szGroup[33] = {};
        memcpy(szGroup, group.szName, 32);
        if (!PrefixEqualsNoCase(szGroup, szMachine) || group.pItems == nullptr) {
            continue;
        }
        for (DWORD k = 0; k < group.nItems && group.pItems[k].szName[0] != 0; ++k) {
            CHAR szName[33] = {};
            memcpy(szName, group.pItems[k].szName, 32);
            // Only 14 characters are compared, so a longer name beginning with FontMemorySize
            // matches too.
            if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, szName, 14, "FontMemorySize", 14) ==
                CSTR_EQUAL) {
                CHAR szValue[129] = {};
                memcpy(szValue, group.pItems[k].szValue, 128);
                // The search goes on after a hit, so the last matching item of the last matching
                // group wins.
                dwBudget = XlParseDecimal(szValue);
            }
        }
    }
    return dwBudget;
}

INT RdRenderStateEvent(RDPDEV* pdev, SELFDMODE* pJob, DWORD dwEvent) {
    XLSTATE& xl = pdev->Xl;
    switch (dwEvent) {
    case RDEVENT_ENABLEPDEV:
        ResetWriter(pdev, pJob);
        memset(xl.abClipCache, 0, sizeof(xl.abClipCache));
        xl.lNupScale = 1000000;
        xl.bSheetBreak = 0;
        RdLoadJobWatermarks(pdev, pJob);
        xl.bOutputOff = 0;
        xl.bNoCompose = 0;
        PjlLoadCommandTables(pdev);
        RdLoadColorSettingTables(pdev);
        break;
    case RDEVENT_ENABLESURFACE:
        // Watermarks, command tables and color tables stay as RDEVENT_ENABLEPDEV loaded them.
        ResetWriter(pdev, pJob);
        break;
    case RDEVENT_DISABLEPDEV:
    case RDEVENT_DISABLESURFACE:
        RdReleaseDownloadList(pdev);
        memset(xl.abClipCache, 0, sizeof(xl.abClipCache));
        // These last as long as the context, so ending a surface must leave them for the next one.
        if (dwEvent == RDEVENT_DISABLEPDEV) {
            RdFreeJobWatermarks(pdev);
            xl.bOutputOff = 0;
            xl.bNoCompose = 0;
            PjlFreeCommandTables(pdev);
            RdFreeColorSettingTables(pdev);
            XlFreeWriterState(pdev);
        }
        break;
    default:
        break;
    }
    return 1;
}

// The dispatch of the setting groups of the job header, and the job queries that their rules share.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "pjl/pjlgroups.h"
#include "render/rdpdev.h"

namespace {

// Offsets in the PCL XL state of the fields that the header shares with the UI core's chapter data and the
// middle-server lines.
constexpr SIZE_T kXlChapterData = 1280;
// These two words lie side by side; PjlSetInterimCounters writes them as a pair. The offsets must
// follow any change in the layout of the PCL XL state.
constexpr SIZE_T kXlInterimControl = 1364;
constexpr SIZE_T kXlInterimSubItem = 1366;

// Offsets in the middle-server input record.
constexpr SIZE_T kInterimCount = 36;
constexpr SIZE_T kInterimControls = 40;

// The raw bytes of the state; the accessors below copy with memcpy, so no field type or alignment
// is assumed.
BYTE* XlBytes(RDPDEV* pdev) {
    return reinterpret_cast<BYTE*>(&pdev->Xl);
}

// Searched in this order, and the first match wins: a group named in two tables is served by the
// earlier one.
const PJLGROUPRULE* const kFamilies[] = {PjlColourGroupRules, PjlOutputGroupRules, PjlPaperGroupRules,
                                         PjlStampGroupRules};

// Every rule by its name, sorted; of rules of the same name the first in family order comes first. Built once
// from the constant family tables.
struct RuleIndex {
    std::vector<std::pair<std::string_view, const PJLGROUPRULE*>> rules;
    RuleIndex() {
        for (const PJLGROUPRULE* pFamily : kFamilies) {
            for (const PJLGROUPRULE* p = pFamily; p->pszName != nullptr; ++p) {
                rules.emplace_back(p->pszName, p);
            }
        }
        std::stable_sort(rules.begin(), rules.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
};

} // namespace

const PJLGROUPRULE* PjlFindGroupRule(LPCSTR pszName) {
    static const RuleIndex index;
    const std::string_view name(pszName);
    auto it = std::lower_bound(index.rules.begin(), index.rules.end(), name,
                               [](const auto& rule, std::string_view n) { return rule.first < n; });
    return it != index.rules.end() && it->first == name ? it->second : nullptr;
}

// TRUE only when bytes reached the output, so an empty or omitted line gives FALSE. A name that is
// not found selects the terminating item, whose text goes through the line writer in the same way.
BOOL PjlWriteGroupItem(const PJLGROUPCTX& g, LPCSTR pszItem) {
    if (g.pGroup->pItems == nullptr || pszItem == nullptr) {
        return FALSE;
    }
    UINT i = PjlFindCommandItem(g.pGroup->pItems, pszItem);
    BOOL fWritten = FALSE;
    PjlWriteCommandLineEx(g.pdev, g.pGroup->pItems[i].szText, &fWritten);
    return fWritten;
}

BOOL PjlHandleSettingGroup(RDPDEV* pdev, const PJLCMDLINEGROUP& group, UINT iGroup,
                           const COLORCMDITEM* pColorRows) {
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    PCMNDCDATA pCmn = RdGetCmnDevCap();
    if (pJob == nullptr || pCmn == nullptr) {
        return FALSE;
    }
    const PJLGROUPRULE* pRule = PjlFindGroupRule(group.szName);
    if (pRule == nullptr) {
        return FALSE;
    }
    PJLGROUPCTX g = {pdev, &group, iGroup, pColorRows, &pJob->DrvDevMode.OemDev, pCmn};
    pRule->pfn(g);
    return TRUE;
}

BOOL PjlIsOptionValue(RDPDEV* pdev, LPCSTR pszItem, LPCSTR pszValue) {
    const DEVOPTITEM* pTable = RdGetDeviceOptionTable();
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    if (pTable == nullptr || pJob == nullptr) {
        return FALSE;
    }
    const DEVOPTION& opt = pJob->DevDMode.DevOption;
    // Option i of the table belongs to nOptionIndex[i], so the search stays within both the job's
    // count and the array.
    DWORD cCovered = opt.nOptionCount < DEVOPTION_MAX_OPTIONS ? opt.nOptionCount : DEVOPTION_MAX_OPTIONS;
    for (DWORD i = 0; i < cCovered && pTable[i].szKey[0] != 0; ++i) {
        if (strncmp(pTable[i].szKey, pszItem, sizeof(pTable[i].szKey)) != 0) {
            continue;
        }
        const OPTLISTITEM* pValues = pTable[i].pValues;
        LONG nSelected = opt.nOptionIndex[i];
        // Walks to the selected value instead of indexing it, so an index behind the end of the
        // list, such as 5 with two values, gives FALSE and reads nothing past the terminator.
        for (LONG v = 0; pValues != nullptr && nSelected >= 0 && pValues[v].szKey[0] != 0; ++v) {
            if (v == nSelected) {
                return strncmp(pValues[v].szKey, pszValue, sizeof(pValues[v].szKey)) == 0;
            }
        }
        return FALSE;
    }
    return FALSE;
}

// TRUE only when neither a hard disk nor a memory card is enabled. Without a job the answer is
// FALSE, the same as with storage.
BOOL PjlNoJobStorage(RDPDEV* pdev) {
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    // As the render core's capture decision reads them: storage is there only when it is installed.
    return pJob != nullptr && !RdIsHddEnabled(RdGetDeviceOptionTable(), &pJob->DevDMode.DevOption) &&
           !RdIsMemoryCardEnabled(RdGetDeviceOptionTable(), &pJob->DevDMode.DevOption);
}

// Either the public devmode field or the driver's own flag is enough.
BOOL PjlIsCollated(RDPDEV* pdev) {
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    return pJob != nullptr &&
           (pJob->DrvDevMode.dmPublic.dmCollate == 1 || pJob->DrvDevMode.OemDev.bCollate != 0);
}

BOOL PjlIsSeparatorPageOn(const PJLGROUPCTX& g) {
    return g.pCmn->Feature.fgSeparatePagePrint != 0 && g.pOem->CoverPrinter.bSeparator != 0;
}

// Reads the device feature alone; whether the job wants the page is for PjlIsSeparatorPageOn to
// tell.
BOOL PjlDriverDrawsSeparatorPage(const PJLGROUPCTX& g) {
    return g.pCmn->Feature.fgSeparatePagePrintDriver != 0;
}

WORD PjlGetInterimControl(RDPDEV* pdev) {
    WORD w;
    memcpy(&w, XlBytes(pdev) + kXlInterimControl, sizeof(w));
    return w;
}

WORD PjlGetInterimSubItem(RDPDEV* pdev) {
    WORD w;
    memcpy(&w, XlBytes(pdev) + kXlInterimSubItem, sizeof(w));
    return w;
}

VOID PjlSetInterimCounters(RDPDEV* pdev, WORD wControl, WORD wSubItem) {
    memcpy(XlBytes(pdev) + kXlInterimControl, &wControl, sizeof(wControl));
    memcpy(XlBytes(pdev) + kXlInterimSubItem, &wSubItem, sizeof(wSubItem));
}

INTERSHEETLIST* PjlGetXlChapterData(RDPDEV* pdev) {
    INTERSHEETLIST* p;
    memcpy(&p, XlBytes(pdev) + kXlChapterData, sizeof(p));
    return p;
}

// Stores the pointer, not the list: the caller's list must outlive its use here, and a pointer
// that was there before is overwritten without being freed.
VOID PjlSetXlChapterData(RDPDEV* pdev, INTERSHEETLIST* pList) {
    memcpy(XlBytes(pdev) + kXlChapterData, &pList, sizeof(pList));
}

// The count comes from the record and is clamped to 0 through PJL_INTERIM_MAX_CONTROLS, so a loop
// up to it passes only indexes that PjlInterimControl accepts.
INT PjlInterimControlCount(RDPDEV* pdev) {
    SHORT n;
    memcpy(&n, pdev->JobState.abData + kInterimCount, sizeof(n));
    return n < 0 ? 0 : (n > PJL_INTERIM_MAX_CONTROLS ? PJL_INTERIM_MAX_CONTROLS : n);
}

// Checks against the array's capacity, not the current count, so callers have to stop at
// PjlInterimControlCount themselves. The result points into the job state and is not a copy.
const BYTE* PjlInterimControl(RDPDEV* pdev, INT i) {
    if (i < 0 || i >= PJL_INTERIM_MAX_CONTROLS) {
        return nullptr;
    }
    return pdev->JobState.abData + kInterimControls + static_cast<SIZE_T>(i) * PJL_INTERIM_CONTROL_SIZE;
}

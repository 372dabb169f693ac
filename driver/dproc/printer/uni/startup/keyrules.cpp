// Lists built by key rules at start-up: key-map lists, position-valued and colour-matching lists, the
// destination lists, the derived N-up lists and the finishing substitutes of the capability record.
#include <windows.h>

#include <string.h>

#include <optionkeys.h>

#include "finishpositions.h"
#include "startup_internal.h"

namespace {

// The maps of the key-map lists and the key-to-id tables of the colour lists are the option key tables;
// the rules look a key up in them, so the row order of a table does not matter here.
struct KeyMap {
    // Names both the section in the description and the option list it fills.
    const char* pszSection;
    const OPTIONKEY* pMap;
    UINT nMap;
    // The most rows the list takes; known keys after that are dropped.
    UINT nMaxItems;
};

// Expands to two arguments, the array and its row count. It needs a real array: with a pointer the
// sizeof division would give a wrong count.
#define MAP(a) a, static_cast<UINT>(sizeof(a) / sizeof(a[0]))

const KeyMap kKeyMaps[] = {
    {"Overlay_Switch", MAP(kOverlaySwitchKeys), 5},
    {"PrintWithBlack_op", MAP(kPrintWithBlackKeys), 3},
    {"BlackOverPrint_op", MAP(kBlackOverPrintKeys), 2},
    {"ChkBlankRatio_op", MAP(kChkBlankRatioKeys), 2},
    {"BindingEdge_PRN_Portrait", MAP(kBindingPortraitKeys), 4},
    {"BindingEdge_PRN_Landscape", MAP(kBindingLandscapeKeys), 4},
    {"ColAdj_PureBlack", MAP(kPureBlackKeys), 3},
    {"SimulationProf", MAP(kSimulationProfKeys), 7},
};

// A view of one option list's storage, which it does not own. Records are addressed as pList + i *
// cbRecord, since the record size differs from the size of any one C type here. nRecords counts
// the zeroed record that ends the list as well.
struct ListRef {
    LPBYTE pList;
    DWORD cbRecord;
    UINT nRecords;
};

// nIndex picks one of several lists stored under the same name, such as the two copies of
// "Text_RGBProf".
ListRef List(LPCSTR pszName, UINT nIndex = 0) {
    ListRef r = {};
    r.pList = OptionListStorage(pszName, nIndex, &r.cbRecord, &r.nRecords);
    return r;
}

// Writes one record: a 48-byte head with the size at 0, the key at 4 and the value at 36, then the
// text from byte 48 to the end. A key too long for its field is cut.
void SetItem(LPBYTE pRecord, DWORD cbRecord, LPCSTR pszKey, LONG nValue, LPCWSTR pszText) {
    OPTLISTITEM head = {};
    head.cbSize = cbRecord;
    lstrcpynA(head.szKey, pszKey, sizeof(head.szKey));
    head.nId = nValue;
    head.wIconId = OPTLISTITEM_ICONID;
    memcpy(pRecord, &head, 48);
    // The text room follows from the record size. With room for 48 units, a text of 60 keeps its
    // first 47; the area is zeroed before the copy, so the last unit is the terminator.
    UINT cch = ItemTextUnits(cbRecord);
    UINT n = static_cast<UINT>(lstrlenW(pszText));
    if (n >= cch)
        n = cch - 1;
    memset(pRecord + 48, 0, cch * sizeof(WCHAR));
    memcpy(pRecord + 48, pszText, n * sizeof(WCHAR));
}

// The key field is 32 bytes long; the 33rd byte of the buffer stays zero, so a key that fills its
// field still ends.
void ReadKey(const BYTE* pRecord, CHAR (&szKey)[33]) {
    memset(szKey, 0, sizeof(szKey));
    memcpy(szKey, pRecord + 4, 32);
}

// ---- Key-map lists ----
struct KeyMapContext {
    const KeyMap* pMap;
    ListRef list;
    // Rows filled so far, and so the index of the next free one.
    UINT nItems;
    // When FALSE, the entry Ovl_Host_CreateShare is left out of the list.
    BOOL bShareEnabled;
};

// Packs the known keys without gaps and ignores the position it is given. If the section holds a
// known, an unknown and another known key, they land in rows 0 and 1, although the last stood at
// position 2. Rows keep the order of the section, not of the map.
BOOL AddKeyMapItem(const STARTUPENTRY* pEntry, UINT, LPVOID pContext) {
    KeyMapContext* pCtx = static_cast<KeyMapContext*>(pContext);
    if (pCtx->nItems >= pCtx->pMap->nMaxItems)
        return FALSE;
    for (UINT i = 0; i < pCtx->pMap->nMap; i++) {
        const OPTIONKEY& kv = pCtx->pMap->pMap[i];
        if (lstrcmpiA(pEntry->szKey, kv.pszKey) != 0)
            continue;
        // Returns TRUE so that the walk goes on: the entry is passed over and uses no row.
        if (!pCtx->bShareEnabled && lstrcmpA(kv.pszKey, "Ovl_Host_CreateShare") == 0)
            return TRUE;
        SetItem(pCtx->list.pList + pCtx->nItems * pCtx->list.cbRecord, pCtx->list.cbRecord, pEntry->szKey,
                kv.nValue, pEntry->szText);
        pCtx->nItems++;
        // FALSE ends the walk as soon as the list is full.
        return pCtx->nItems < pCtx->pMap->nMaxItems;
    }
    return TRUE;
}

// ---- Position-valued and colour lists ----
struct PositionContext {
    ListRef list;
    // One less than the records of the list, so that its last record stays zero.
    UINT nMaxItems;
    const OPTIONKEY* pIds; // null: the value is the position
    UINT nIds;
    // Put before each key of pIds for the comparison; the id tables hold their keys without it.
    LPCSTR pszPrefix;
};

// With the prefix "Text_", a table key K is compared as "Text_K", without regard to case. A key
// that is not found gets 0, the same value a table row may carry.
LONG IdOfKey(const PositionContext* pCtx, LPCSTR pszKey) {
    for (UINT i = 0; i < pCtx->nIds; i++) {
        CHAR szFull[80];
        wsprintfA(szFull, "%s%s", pCtx->pszPrefix, pCtx->pIds[i].pszKey);
        if (lstrcmpiA(szFull, pszKey) == 0)
            return pCtx->pIds[i].nValue;
    }
    return 0;
}

// Here the row is the entry's position, so unlike in AddKeyMapItem an unknown key still takes its
// row, with the value 0. Without an id table the third entry goes to row 2 with the value 2.
BOOL AddPositionItem(const STARTUPENTRY* pEntry, UINT nIndex, LPVOID pContext) {
    const PositionContext* pCtx = static_cast<const PositionContext*>(pContext);
    if (nIndex >= pCtx->nMaxItems)
        return FALSE;
    LONG nValue = pCtx->pIds != nullptr ? IdOfKey(pCtx, pEntry->szKey) : static_cast<LONG>(nIndex);
    SetItem(pCtx->list.pList + nIndex * pCtx->list.cbRecord, pCtx->list.cbRecord, pEntry->szKey, nValue,
            pEntry->szText);
    return TRUE;
}

// Replaces a list from its section (zeroed first); FALSE (the list untouched) when the section is missing.
BOOL LoadPositionList(PXPDFILE pFile, LPCSTR pszSection, ListRef list, const OPTIONKEY* pIds, UINT nIds,
                      LPCSTR pszPrefix) {
    if (list.pList == nullptr || pFile == nullptr || XpdFindSection(pFile, pszSection) == 0)
        return FALSE;
    memset(list.pList, 0, list.nRecords * list.cbRecord);
    // Both the context and the walk stop one short of the list: a list of 8 records takes 7
    // entries, and the eighth stays zero as its end.
    PositionContext ctx = {list, list.nRecords - 1, pIds, nIds, pszPrefix};
    WalkSectionArray(pFile, pszSection, list.nRecords - 1, AddPositionItem, &ctx);
    return TRUE;
}

// ---- Destination lists ----
struct DestinationContext {
    ListRef list;
    // The list as it was before it was zeroed; the ids and fallback texts come from here.
    const BYTE* pSaved;
};

// The description decides the order and may give a new text, while key and id come from the saved
// row whose key matches. KeyMatchPrefix does the matching, so a longer or shorter form of a key
// also finds its row, and the first match wins.
BOOL AddDestinationItem(const STARTUPENTRY* pEntry, UINT nIndex, LPVOID pContext) {
    const DestinationContext* pCtx = static_cast<const DestinationContext*>(pContext);
    if (nIndex >= pCtx->list.nRecords)
        return FALSE;
    const DWORD cb = pCtx->list.cbRecord;
    for (UINT i = 0; i < pCtx->list.nRecords; i++) {
        const BYTE* pSaved = pCtx->pSaved + i * cb;
        CHAR szKey[33];
        ReadKey(pSaved, szKey);
        // An empty saved key would match any entry, so the ending record has to be skipped.
        if (szKey[0] == 0 || !KeyMatchPrefix(szKey, pEntry->szKey))
            continue;
        LONG nValue = 0;
        memcpy(&nValue, pSaved + 36, sizeof(nValue));
        // One unit more than is copied, so a saved text that fills all 48 units still ends. The
        // copy reads up to byte 144 of the record.
        WCHAR szSavedText[49] = {};
        memcpy(szSavedText, pSaved + 48, 48 * sizeof(WCHAR));
        // Stores the saved spelling of the key, not the one in the description.
        SetItem(pCtx->list.pList + nIndex * cb, cb, szKey, nValue,
                pEntry->szText[0] != 0 ? pEntry->szText : szSavedText);
        break;
    }
    return TRUE;
}

} // namespace

// Finds the map by section name and refills that list. An unknown name, a missing file or a
// missing section leaves the list as it was, because the memset comes after those tests. A null
// record counts as sharing switched off.
void LoadKeyMapList(PXPDFILE pFile, LPCSTR pszSection, const CMNDCDATA* pCmnDc) {
    for (const KeyMap& map : kKeyMaps) {
        if (lstrcmpiA(map.pszSection, pszSection) != 0)
            continue;
        ListRef list = List(map.pszSection);
        if (list.pList == nullptr || pFile == nullptr || XpdFindSection(pFile, map.pszSection) == 0)
            return;
        memset(list.pList, 0, list.nRecords * list.cbRecord);
        KeyMapContext ctx = {&map, list, 0, pCmnDc != nullptr && pCmnDc->Feature.fgOverlay_Shared != 0};
        // No limit on the entries walked: AddKeyMapItem counts the rows it keeps, and a limit here
        // would also count the unknown keys it passes over.
        WalkSectionArray(pFile, map.pszSection, 0xFFFFFFFFu, AddKeyMapItem, &ctx);
        return;
    }
}

void LoadBindingEdgeLists(PXPDFILE pFile) {
    // Both lists are cleared before either section is looked for: without the sections they stay empty.
    ListRef portrait = List("BindingEdge_PRN_Portrait");
    ListRef landscape = List("BindingEdge_PRN_Landscape");
    memset(portrait.pList, 0, portrait.nRecords * portrait.cbRecord);
    memset(landscape.pList, 0, landscape.nRecords * landscape.cbRecord);
    LoadKeyMapList(pFile, "BindingEdge_PRN_Portrait", nullptr);
    LoadKeyMapList(pFile, "BindingEdge_PRN_Landscape", nullptr);
}

// The three lists are leading parts of "Nup". The copy is one block, so they must have its record
// size, and "Nup" must hold at least as many rows as are copied. Call it after "Nup" has its final
// content.
void LoadNupLists(void) {
    ListRef base = List("Nup");
    for (LPCSTR pszName : {"Nup_Poster", "Nup_NoPoster1", "Nup_NoPoster2"}) {
        ListRef list = List(pszName);
        // Row by row over the list's own length; the ending record stays.
        memcpy(list.pList, base.pList, (list.nRecords - 1) * list.cbRecord);
    }
}

// Takes over the texts of "NupStyle" rows with the same key, compared with case. A row without a
// match keeps its own text. "NupStyle" must have its final texts before this runs.
void LoadNupDirectionLists(void) {
    ListRef style = List("NupStyle");
    for (LPCSTR pszName : {"NupDirection_LR", "NupDirection_TB", "NupDirection_Corner"}) {
        ListRef list = List(pszName);
        // Written as i + 1 < nRecords because the count is unsigned: nRecords - 1 would wrap round
        // for an empty list.
        for (UINT i = 0; i + 1 < list.nRecords; i++) {
            LPBYTE pItem = list.pList + i * list.cbRecord;
            CHAR szKey[33];
            ReadKey(pItem, szKey);
            for (UINT k = 0; k + 1 < style.nRecords; k++) {
                const BYTE* pStyle = style.pList + k * style.cbRecord;
                CHAR szStyleKey[33];
                ReadKey(pStyle, szStyleKey);
                if (szStyleKey[0] != 0 && lstrcmpA(szStyleKey, szKey) == 0) {
                    // Only the 96 bytes of text are copied; size, key and value of the direction
                    // row stay.
                    memcpy(pItem + 48, pStyle + 48, 48 * sizeof(WCHAR));
                    break;
                }
            }
        }
    }
}

void LoadColorSettingList(PXPDFILE pFile) {
    // Every row maps a section entry, Color_Disable too (the built-in list stops before it).
    LoadPositionList(pFile, "ColorSetting", List("ColorSetting"), MAP(kColorSettingKeys), "");
}

// Each of the three kinds has four sections whose keys carry the kind's prefix, which IdOfKey adds
// to the table keys. A missing section normally leaves the built-in rows in place; the RGB
// profiles of "Graph_" are the exception.
void LoadColorMatchLists(PXPDFILE pFile) {
    LoadPositionList(pFile, "RGBProf", List("RGBProf"), nullptr, 0, "");
    struct Kind {
        LPCSTR pszPrefix;
        LPCSTR apszSections[4];
    };
    const Kind kinds[] = {
        {"Text_", {"Text_RGBProf", "Text_RGBColorMatch", "Text_RGBGray", "Text_Halftone"}},
        {"Img_", {"Img_RGBProf", "Img_RGBColorMatch", "Img_RGBGray", "Img_Halftone"}},
        {"Graph_", {"Graph_RGBProf", "Graph_RGBColorMatch", "Graph_RGBGray", "Graph_Halftone"}}};
    for (const Kind& k : kinds) {
        BOOL bGraph = lstrcmpA(k.pszPrefix, "Graph_") == 0;
        BOOL bRGB = LoadPositionList(pFile, k.apszSections[0], List(k.apszSections[0], 0), MAP(kRGBProfKeys),
                                     k.pszPrefix);
        // The profile section fills two lists, so the same entries are loaded into the second copy
        // as well.
        LoadPositionList(pFile, k.apszSections[0], List(k.apszSections[0], 1), MAP(kRGBProfKeys),
                         k.pszPrefix);
        // Without a profile section the "Graph_" lists are emptied, whereas "Text_" and "Img_"
        // keep their built-in rows.
        if (!bRGB && bGraph) {
            for (UINT i = 0; i < 2; i++) {
                ListRef list = List(k.apszSections[0], i);
                memset(list.pList, 0, list.nRecords * list.cbRecord);
            }
        }
        LoadPositionList(pFile, k.apszSections[1], List(k.apszSections[1]), MAP(kColorMatchKeys),
                         k.pszPrefix);
        LoadPositionList(pFile, k.apszSections[2], List(k.apszSections[2]), MAP(kGrayKeys), k.pszPrefix);
        if (bGraph)
            LoadPositionList(pFile, k.apszSections[3], List(k.apszSections[3]), MAP(kGraphHalftoneKeys),
                             k.pszPrefix);
        else
            LoadPositionList(pFile, k.apszSections[3], List(k.apszSections[3]), MAP(kHalftoneKeys),
                             k.pszPrefix);
    }
    // Goes through the key map, so unknown keys are dropped and no more than 7 rows are kept,
    // while the two lists after it take their values from the position.
    LoadKeyMapList(pFile, "SimulationProf", nullptr);
    LoadPositionList(pFile, "DestinationProf", List("DestinationProf"), nullptr, 0, "");
    LoadPositionList(pFile, "Simu_CMYKGray", List("Simu_CMYKGray"), nullptr, 0, "");
}

// Rebuilds each list in place from its own old rows, hence the copy: the list is zeroed before
// AddDestinationItem looks up the ids. If the copy cannot be allocated or the section is missing,
// the list stays as it was.
void LoadDestinationLists(PXPDFILE pFile) {
    for (LPCSTR pszSection : {"Text_Destination", "Img_Destination", "Graph_Destination"}) {
        ListRef list = List(pszSection);
        if (list.pList == nullptr)
            continue;
        const DWORD cbSaved = list.nRecords * list.cbRecord;
        HGLOBAL hSaved = GlobalAlloc(GMEM_FIXED, cbSaved);
        if (hSaved == NULL)
            continue;
        LPBYTE pSaved = static_cast<LPBYTE>(GlobalLock(hSaved));
        memcpy(pSaved, list.pList, cbSaved);
        if (pFile != nullptr && XpdFindSection(pFile, pszSection) != 0) {
            memset(list.pList, 0, cbSaved);
            DestinationContext ctx = {list, pSaved};
            WalkSectionArray(pFile, pszSection, list.nRecords, AddDestinationItem, &ctx);
        }
        GlobalUnlock(hSaved);
        GlobalFree(hSaved);
    }
}

// ---- Finishing substitutes ----
namespace {

// Each group reads mark, hint, replacement value, change message, for edges 15, 16 and 17.
// OneStapleLeftTop has zeros for 15 and 17; under edge 16 it shows hint 110, gives way to option
// value 4 and reports message 110. A group of zeros holds no substitute, as in all of
// TwoStaplesCenter.
const FINISHPOSITION kStaplePositions[] = {
    {"OneStapleLeftTop", {{0, 0, 0, 0}, {1, 110, 4, 110}, {0, 0, 0, 0}}},
    {"OneStapleRightTop", {{1, 111, 3, 111}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {"TwoStaplesLeft", {{0, 0, 0, 0}, {1, 112, 6, 112}, {1, 112, 7, 113}}},
    {"TwoStaplesRight", {{1, 113, 5, 114}, {0, 0, 0, 0}, {1, 113, 7, 113}}},
    {"TwoStaplesTop", {{1, 114, 5, 114}, {1, 114, 6, 112}, {0, 0, 0, 0}}},
    {"TwoStaplesCenter", {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
};

// A replacement keeps the number of holes and moves them to the bound edge: values 4, 5, 6 for two
// holes, 7, 8, 9 for three and 10, 11, 12 for four, in the order of edges 15, 16, 17.
// ThreeHolesLeft under edge 17 thus becomes 9 with message 125. A changed value has to be changed
// in the sibling rows too.
const FINISHPOSITION kPunchPositions[] = {
    {"TwoHolesLeft", {{0, 0, 0, 0}, {1, 112, 5, 121}, {1, 112, 6, 124}}},
    {"TwoHolesRight", {{1, 113, 4, 118}, {0, 0, 0, 0}, {1, 113, 6, 124}}},
    {"TwoHolesTop", {{1, 114, 4, 118}, {1, 114, 5, 121}, {0, 0, 0, 0}}},
    {"ThreeHolesLeft", {{0, 0, 0, 0}, {1, 112, 8, 122}, {1, 112, 9, 125}}},
    {"ThreeHolesRight", {{1, 113, 7, 119}, {0, 0, 0, 0}, {1, 113, 9, 125}}},
    {"ThreeHolesTop", {{1, 114, 7, 119}, {1, 114, 8, 122}, {0, 0, 0, 0}}},
    {"FourHolesLeft", {{0, 0, 0, 0}, {1, 112, 11, 123}, {1, 112, 12, 126}}},
    {"FourHolesRight", {{1, 113, 10, 120}, {0, 0, 0, 0}, {1, 113, 12, 126}}},
    {"FourHolesTop", {{1, 114, 10, 120}, {1, 114, 11, 123}, {0, 0, 0, 0}}},
};

// The option rows end with an empty key. TRUE means the key was found and its row changed, which
// tells the caller not to try the other list.
BOOL ApplySubstituteTo(PCMNDCFINISHOPTION pRows, const FINISHPOSITION& s) {
    if (pRows == nullptr)
        return FALSE;
    for (PCMNDCFINISHOPTION p = pRows; p->head.szKey[0] != 0; p++) {
        // The length limit covers a key that fills its field and has no terminator.
        if (strncmp(p->head.szKey, s.pszName, sizeof(p->head.szKey)) == 0) {
            // Replaces the groups of all three edges at once and nothing else in the row, so both
            // aBind arrays must have the same layout.
            memcpy(reinterpret_cast<LPBYTE>(p) + offsetof(CMNDCFINISHOPTION, aBind), s.aBind,
                   sizeof(s.aBind));
            return TRUE;
        }
    }
    return FALSE;
}

} // namespace

const FINISHPOSITION* Finish_StaplePositions(size_t* pnRows) {
    if (pnRows)
        *pnRows = sizeof(kStaplePositions) / sizeof(kStaplePositions[0]);
    return kStaplePositions;
}

const FINISHPOSITION* Finish_PunchPositions(size_t* pnRows) {
    if (pnRows)
        *pnRows = sizeof(kPunchPositions) / sizeof(kPunchPositions[0]);
    return kPunchPositions;
}

// Returns a pointer into the static table, which the caller must not free. nRows has to be the
// count belonging to the same table.
const FINISHPOSITION* Finish_FindPosition(const FINISHPOSITION* pRows, size_t nRows, const char* pszKey) {
    if (pRows == nullptr || pszKey == nullptr)
        return nullptr;
    for (size_t i = 0; i < nRows; i++)
        if (strncmp(pRows[i].pszName, pszKey, CMNDC_KEY_CHARS) == 0)
            return &pRows[i];
    return nullptr;
}

// Fills the built-in substitutes into the record's staple and punch rows. A nonzero fgBindingEdge
// leaves the record's own values in place.
void ApplyFinishingSubstitutes(PCMNDCDATA pCmnDc) {
    if (pCmnDc == nullptr || pCmnDc->Feature.fgBindingEdge != 0)
        return;
    PCMNDCFINISHOPTION pStaple = pCmnDc->pStaple;
    PCMNDCFINISHOPTION pPunch = pCmnDc->pHolePunch;
    // The parameter is generic because the two tables are arrays of different lengths, 6 and 9
    // rows, and the loop takes its bounds from the type. The punch rows are tried only when the
    // staple rows lack the key.
    auto applyAll = [&](const auto& table) {
        for (const FINISHPOSITION& s : table) {
            if (!ApplySubstituteTo(pStaple, s))
                ApplySubstituteTo(pPunch, s);
        }
    };
    applyAll(kStaplePositions);
    applyAll(kPunchPositions);
}

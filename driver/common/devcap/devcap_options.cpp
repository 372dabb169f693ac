// Choice-list readers: option lists, tray and media tables, special trays, lists with derived ids and
// resolutions.
#include "devcap_internal.hpp"

namespace devcap {

namespace {

// True for item types that have a command text field. ReadOptionTable tests it at compile time, so
// one template serves items with and without the field: for the latter the copy is discarded and
// the missing member is not an error.
template <typename Item>
concept HasCmdValue = requires(Item item) {
    item.szCmdValue;
};

// Reads an option list of 148-byte records into a table of Item.
template <typename Item>
Item* ReadOptionTable(PXPDFILE pFile, LPCSTR pszSection, BOOL bMark, BOOL bStopAtNoKey = FALSE) {
    // A null result means that the section is absent or that memory ran out; the callers store it
    // as it is. Otherwise the caller owns the table.
    SectionList s;
    if (!OpenSection(pFile, pszSection, &s))
        return NULL;
    Item* pItems = (Item*)AllocItems(s.dwCount, sizeof(Item));
    if (pItems == NULL)
        return NULL;
    // AllocItems returns zeroed memory with one item more than dwCount. This loop does not touch
    // that last item, so its cbSize stays 0, unlike the end item of ReadItemTable. The
    // JobRetention step finds its end by that zero.
    for (DWORD i = 0; i < s.dwCount; i++) {
        Item& item = pItems[i];
        XPDOPTIONRECORD record = {};
        XpdReadOptionRecord(pFile, ArrayOffset(pFile, s, i), &record);
        // With this option a record without a key offset ends the table early. For key offsets A,
        // B, 0, C the items 0 and 1 are filled, item 2 stays zeroed and becomes the end, and C is
        // not read.
        if (bStopAtNoKey && record.dwKey == 0)
            break;
        item.head.cbSize = sizeof(Item);
        // An unreadable key leaves the zeroed field empty, and a walk that stops at the first
        // empty key then ends at this item.
        ReadKey(pFile, record.dwKey, item.head.szKey);
        ReadText(pFile, record.dwText, item.szDispName);
        item.head.nId = (INT)record.dwId;
        if (bMark)
            item.head.wMark = CMNDC_ITEM_MARK;
        if constexpr (HasCmdValue<Item>)
            CopyField(item.szCmdValue, record.szCmdValue);
    }
    return pItems;
}

// The last digit of a key and what follows it as a decimal number; 0 without a digit.
INT LastDigitValue(LPCSTR pszKey) {
    // Each digit found moves the pointer on, so the number starts at the final digit and not at
    // the start of a digit run: for a key ending in "12" the parse begins at the 2.
    LPCSTR pLast = NULL;
    for (LPCSTR p = pszKey; *p != 0; p++) {
        if (*p >= '0' && *p <= '9')
            pLast = p;
    }
    return pLast != NULL ? XpdAtoi(pLast) : 0;
}

} // namespace

// Loads the group of option tables that belongs to one step of Load_CmnDevCap; other step numbers
// do nothing. Pointers are assigned directly, with NULL for an absent section, and a table from an
// earlier call is not released, so each step is meant to run once per record.
void ReadOptionLists(PXPDFILE pFile, PCMNDCDATA pData, int nStep) {
    if (pData == NULL)
        return;
    switch (nStep) {
    case 6:
        pData->pOutputTray = ReadOptionTable<CMNDCLONGOPTION>(pFile, "OutputTray", TRUE);
        pData->pMediaWeight = ReadOptionTable<CMNDCMEDIAWEIGHT>(pFile, "MediaWeight", TRUE);
        pData->pMediaColor = ReadOptionTable<CMNDCCMDOPTION>(pFile, "MediaColor", TRUE);
        break;
    case 7:
        // Combination and Folding are read without the mark, so wMark stays 0 in their items,
        // while the other tables of this step carry CMNDC_ITEM_MARK.
        pData->pCombination = ReadOptionTable<CMNDCCMDOPTION>(pFile, "Combination", FALSE);
        pData->pFolding = ReadOptionTable<CMNDCLONGOPTION>(pFile, "Folding", FALSE);
        pData->pHolePunch = ReadOptionTable<CMNDCFINISHOPTION>(pFile, "HolePunch", TRUE);
        pData->pOutputOrder = ReadOptionTable<CMNDCCMDOPTION>(pFile, "OutputOrder", TRUE);
        pData->pPerPageListPrintType = ReadOptionTable<CMNDCCMDOPTION>(pFile, "PerPageListPrintType", TRUE);
        pData->pMediaPrePunched = ReadOptionTable<CMNDCCMDOPTION>(pFile, "MediaPrePunched", TRUE);
        pData->pStaple = ReadOptionTable<CMNDCFINISHOPTION>(pFile, "Staple", TRUE);
        pData->pPerPageListStaple = ReadOptionTable<CMNDCCMDOPTION>(pFile, "PerPageListStaple", TRUE);
        break;
    case 8: {
        pData->pOutputMethod = ReadOptionTable<CMNDCLONGOPTION>(pFile, "OutputMethod", TRUE);
        pData->pJobRetention = NULL;
        PCMNDCOPTION pJob = ReadOptionTable<CMNDCOPTION>(pFile, "JobRetention", TRUE);
        if (pJob != NULL) {
            // Counts the filled items. Each of them has a nonzero cbSize, even one with an
            // unreadable key, so the scan passes over gaps and stops at the zeroed end item: with
            // 3 records n becomes 3, the index of the end item.
            DWORD n = 0;
            while (pJob[n].head.cbSize != 0)
                n++;
            // The end item is a complete item of its own: size, empty key, id 0, the mark.
            pJob[n].head.cbSize = sizeof(CMNDCOPTION);
            pJob[n].head.nId = 0;
            pJob[n].head.dwDisabled = 0;
            pJob[n].head.wMark = CMNDC_ITEM_MARK;
        }
        pData->pJobRetention = pJob;
        pData->pOvlFormLocation = ReadOptionTable<CMNDCLONGOPTION>(pFile, "OvlForm_Location", TRUE);
        pData->pProfLocation = ReadOptionTable<CMNDCLONGOPTION>(pFile, "Prof_Location", TRUE);
        break;
    }
    case 10:
        pData->pOHPInterleave = ReadOptionTable<CMNDCLONGOPTION>(pFile, "OHP_Interleave", TRUE);
        // The last argument makes a record without a key end this table, whatever count the
        // section gives.
        pData->pPaperArrangement = ReadOptionTable<CMNDCLONGOPTION>(pFile, "PaperArrangement", TRUE, TRUE);
        break;
    case 12: {
        pData->pDoubleSides = ReadOptionTable<CMNDCOPTION>(pFile, "DoubleSides", TRUE);
        pData->pSelectColor = ReadOptionTable<CMNDCOPTION>(pFile, "SelectColor", TRUE);
        // Cleared even when the section is absent, so a value from the feature settings does not
        // survive this step. The flag becomes 1 only through a "2Color" key in the table.
        pData->Feature.fgSelectColor2Color = 0;
        // Covers both a missing table (null pointer) and the end item (empty key). The extra
        // zeroed item from AllocItems is what stops the walk.
        for (PCMNDCOPTION p = pData->pSelectColor; p != NULL && p->head.szKey[0] != 0; p++) {
            if (XpdKeyEquals(p->head.szKey, "2Color"))
                pData->Feature.fgSelectColor2Color = 1;
        }
        break;
    }
    default:
        break;
    }
}

// Fills the table through ReadItemTable, which also sets the size of each item and of the end
// item. The record is read as a plain block and its dwListed value is not consulted, in contrast
// to ReadInTray. When no table results, pMediaType is left as it was.
void ReadMediaType(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    PCMNDCCMDOPTION pItems =
        ReadItemTable<CMNDCCMDOPTION>(pFile, "MediaType", [&](DWORD, DWORD dwOffset, CMNDCCMDOPTION& item) {
            XPDTRAYRECORD record = {};
            XpdReadBlock(pFile, dwOffset, sizeof(record), &record);
            ReadKey(pFile, record.dwKey, item.head.szKey);
            ReadText(pFile, record.dwText, item.szDispName);
            item.head.nId = (INT)record.dwId;
            item.head.wMark = CMNDC_ITEM_MARK;
            CopyField(item.szCmdValue, record.szCmdValue);
        });
    if (pItems != NULL)
        pData->pMediaType = pItems;
}

// Builds the tray table that ReadMediaTypeListTray later copies. Each record keeps its place in
// the table, listed or not.
void ReadInTray(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    PCMNDCINTRAY pItems =
        ReadItemTable<CMNDCINTRAY>(pFile, "InTray", [&](DWORD, DWORD dwOffset, CMNDCINTRAY& item) {
            XPDTRAYRECORD record = {};
            XpdReadTrayRecord(pFile, dwOffset, &record);
            // An unlisted tray gets only its size and command text. Its key stays empty, its id 0
            // and its mark unset, so code that walks to the first empty key stops there.
            if (record.dwListed != 0) {
                ReadKey(pFile, record.dwKey, item.head.szKey);
                ReadText(pFile, record.dwText, item.szDispName);
                item.head.nId = (INT)record.dwId;
                item.head.wMark = CMNDC_ITEM_MARK;
            }
            CopyField(item.szCmdValue, record.szCmdValue);
        });
    if (pItems != NULL)
        pData->pInTray = pItems;
}

// Reuses the tray record layout for collate choices: dwListed is stored as a plain value here
// instead of deciding whether the item is filled.
void ReadCollate(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    PCMNDCCOLLATE pItems =
        ReadItemTable<CMNDCCOLLATE>(pFile, "Collate", [&](DWORD, DWORD dwOffset, CMNDCCOLLATE& item) {
            XPDTRAYRECORD record = {};
            XpdReadTrayRecord(pFile, dwOffset, &record);
            ReadKey(pFile, record.dwKey, item.head.szKey);
            item.head.nId = (INT)record.dwId;
            item.dwValue = record.dwListed;
            // The command field holds two texts of 64 bytes each, at bytes 0 to 63 and 64 to 127.
            // Either may fill its half without a NUL, so the source length is passed explicitly;
            // otherwise the first copy could run on into the second text.
            CopyField(item.szCmdValue1, sizeof(item.szCmdValue1), record.szCmdValue, 64);
            CopyField(item.szCmdValue2, sizeof(item.szCmdValue2), record.szCmdValue + 64, 64);
            item.head.wMark = CMNDC_ITEM_MARK;
        });
    if (pItems != NULL)
        pData->pCollate = pItems;
}

// Stores nothing in the record. It passes key, id and command text of each entry to the shared
// tray table, which CmnDevCap_ResetTrayTable put back to the built-in ids at the start of the
// load. Without the section those built-in ids stay in force.
void ReadAllInTray(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    SectionList s;
    if (!OpenSection(pFile, "ALL_InTray", &s))
        return;
    for (DWORD i = 0; i < s.dwCount; i++) {
        XPDTRAYRECORD record = {};
        XpdReadTrayRecord(pFile, ArrayOffset(pFile, s, i), &record);
        // Both buffers start out zeroed, because ReadKey leaves its target untouched when the key
        // cannot be read; the entry is then set with an empty key instead of stack contents. A key
        // is cut to 31 characters here.
        CHAR szKey[32] = {};
        ReadKey(pFile, record.dwKey, szKey);
        CHAR szText[129] = {};
        CopyField(szText, record.szCmdValue);
        CmnDevCap_SetTrayTableEntry(szKey, record.dwId, szText);
    }
}

// Makes a second tray table whose heads start as copies of the InTray heads, then renames the
// trays for which the section has a longer key. It needs ReadInTray to have run. The tray count
// comes from pInTray, while the number of section entries only limits the chain walk.
void ReadMediaTypeListTray(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL || pData->pInTray == NULL)
        return;
    SectionList s;
    if (!OpenSection(pFile, "MediaTypeList_Tray", &s))
        return;
    // Counts trays up to the first empty key, which is the end item or an unlisted tray, whichever
    // comes first.
    DWORD n = 0;
    while (pData->pInTray[n].head.szKey[0] != 0)
        n++;
    PCMNDCMEDIATRAY pItems = (PCMNDCMEDIATRAY)AllocItems(n, sizeof(CMNDCMEDIATRAY));
    if (pItems == NULL)
        return;
    // Runs to n inclusive so that the end item is copied as well; AllocItems(n) provides that
    // extra item. The copied cbSize is that of CMNDCINTRAY and has to be replaced by the size of
    // the new item type.
    for (DWORD i = 0; i <= n; i++) {
        pItems[i].head = pData->pInTray[i].head;
        pItems[i].head.cbSize = sizeof(CMNDCMEDIATRAY);
    }
    // The entry chain, bounded by the count (each step one 16-byte entry of the file).
    DWORD dwCount = XpdClampCount(pFile, s.list.dwCount, sizeof(XPDENTRY));
    DWORD dwEntry = s.header.dwFirstEntry;
    // Entries are linked by offsets from the file, and a damaged link could lead back to an
    // earlier entry. The step limit ends such a loop, and a zero offset ends a normal chain.
    for (DWORD e = 0; e < dwCount && dwEntry != 0; e++) {
        XPDENTRY entry = {};
        XpdReadEntry(pFile, dwEntry, &entry);
        CHAR szKey[128] = {};
        ReadKey(pFile, entry.dwKey, szKey);
        size_t cchKey = strlen(szKey);
        // An entry belongs to the first tray whose key is a proper suffix of the entry's key. For
        // "PlainTray1" (10 characters) and tray "Tray1" (5) the comparison starts at character 5
        // and matches. An entry key equal to the tray key is skipped, as the length test requires
        // a longer one.
        for (DWORD t = 0; cchKey != 0 && t < n; t++) {
            LPCSTR pszTray = pItems[t].head.szKey;
            size_t cchTray = strlen(pszTray);
            if (cchTray == 0 || cchTray >= cchKey || !XpdKeyEquals(szKey + cchKey - cchTray, pszTray))
                continue;
            // The match replaces the tray's key, so later entries are compared with the new name.
            // After "PlainTray1" has taken "Tray1", an entry "ThickTray1" no longer matches that
            // tray: the first match in chain order stays.
            CopyField(pItems[t].head.szKey, szKey);
            ReadText(pFile, entry.dwText, pItems[t].szDispName);
            break;
        }
        dwEntry = entry.dwNext;
    }
    pData->pMediaTypeListTray = pItems;
}

// Reads one special tray list and stores it in the member chosen by nKind. The ids are not taken
// from the file entries but looked up by section and key, so the tray table must be complete
// before this runs. An absent section or a failed allocation leaves the member unchanged.
void ReadSpecialTray(PXPDFILE pFile, PCMNDCDATA pData, LPCSTR pszSection, int nKind) {
    if (pData == NULL)
        return;
    SectionList s;
    if (!OpenSection(pFile, pszSection, &s))
        return;
    PCMNDCOPTION pItems = (PCMNDCOPTION)AllocItems(s.dwCount, sizeof(CMNDCOPTION));
    if (pItems == NULL)
        return;
    for (DWORD i = 0; i < s.dwCount; i++) {
        XPDENTRY entry = {};
        XpdReadEntry(pFile, ArrayOffset(pFile, s, i), &entry);
        CMNDCOPTION& item = pItems[i];
        item.head.cbSize = sizeof(item);
        ReadKey(pFile, entry.dwKey, item.head.szKey);
        ReadText(pFile, entry.dwText, item.szDispName);
        // The id is handed out as a byte address computed from the head, so no typed pointer to
        // nId is formed.
        CmnDevCap_GetSpecialTrayId(pszSection, item.head.szKey,
                                   (BYTE*)&item.head + offsetof(CMNDCITEMHEAD, nId));
        item.head.wMark = CMNDC_ITEM_MARK;
    }
    size_t cbAt = 0;
    // The table is already built at this point. An unknown kind has no member to own it, so the
    // default branch must free it before leaving.
    switch (nKind) {
    case CMNDC_TRAY_FCOVER:
        cbAt = offsetof(CMNDCDATA, pFCoverTray);
        break;
    case CMNDC_TRAY_BCOVER:
        cbAt = offsetof(CMNDCDATA, pBCoverTray);
        break;
    case CMNDC_TRAY_SEPARATEPAGE:
        cbAt = offsetof(CMNDCDATA, pSeparatePageTray);
        break;
    case CMNDC_TRAY_OHPINT:
        cbAt = offsetof(CMNDCDATA, pOHPIntTray);
        break;
    case CMNDC_TRAY_PIFRONTCOVER:
        cbAt = offsetof(CMNDCDATA, pPIFrontCover);
        break;
    case CMNDC_TRAY_PIBACKCOVER:
        cbAt = offsetof(CMNDCDATA, pPIBackCover);
        break;
    case CMNDC_TRAY_PERPAGELIST:
        cbAt = offsetof(CMNDCDATA, pPerPageListPaperSrc);
        break;
    default:
        FreeBlock(pItems);
        return;
    }
    FreeBlock(TakeTable(pData, cbAt)); // a table of an earlier call with the same kind
    SetTable(pData, cbAt, pItems);
}

// Kept as a separate entry point so that the loader can run it as step 3, well before the other
// derived-id lists.
void ReadNMEDensity(PXPDFILE pFile, PCMNDCDATA pData) {
    ReadDerivedIdList(pFile, pData, "NME_Density");
}

// Reads lists whose ids are computed from the key text instead of being read from the file. The
// section name selects both the target member and the id rule: 1 for a fixed density mapping, 2
// for the final digit of the key, 3 for a lookup in the binding edge table. An unknown name
// returns before the file is touched.
void ReadDerivedIdList(PXPDFILE pFile, PCMNDCDATA pData, LPCSTR pszSection) {
    if (pData == NULL)
        return;
    size_t cbAt = 0;
    int nRule = 0;
    if (XpdKeyEquals(pszSection, "NME_Density")) {
        cbAt = offsetof(CMNDCDATA, pNMEDensity);
        nRule = 1;
    } else if (XpdKeyEquals(pszSection, "Smoothing_op")) {
        cbAt = offsetof(CMNDCDATA, pSmoothingOp);
        nRule = 2;
    } else if (XpdKeyEquals(pszSection, "Thinning_op")) {
        cbAt = offsetof(CMNDCDATA, pThinningOp);
        nRule = 2;
    } else if (XpdKeyEquals(pszSection, "BindingEdge_MFP")) {
        cbAt = offsetof(CMNDCDATA, pBindingEdgeMFP);
        nRule = 3;
    } else {
        return;
    }
    SectionList s;
    if (!OpenSection(pFile, pszSection, &s))
        return;
    PCMNDCOPTION pItems = (PCMNDCOPTION)AllocItems(s.dwCount, sizeof(CMNDCOPTION));
    if (pItems == NULL)
        return;
    for (DWORD i = 0; i < s.dwCount; i++) {
        XPDENTRY entry = {};
        XpdReadEntry(pFile, ArrayOffset(pFile, s, i), &entry);
        CMNDCOPTION& item = pItems[i];
        item.head.cbSize = sizeof(item);
        ReadKey(pFile, entry.dwKey, item.head.szKey);
        ReadText(pFile, entry.dwText, item.szDispName);
        item.head.wMark = CMNDC_ITEM_MARK;
        LPCSTR pszKey = item.head.szKey;
        // Dark gives 3, Light gives 1 and everything else 2, including a key that could not be
        // read.
        if (nRule == 1) {
            item.head.nId = XpdKeyEquals(pszKey, "NME_Density_Dark")    ? 3
                            : XpdKeyEquals(pszKey, "NME_Density_Light") ? 1
                                                                        : 2;
        } else if (nRule == 2) {
            item.head.nId = LastDigitValue(pszKey);
        } else {
#if defined(WDRX7T_DEVCAP_UI)
            // Takes the id of the first entry with the same key; the built-in table ends with an
            // empty key. Without a match, or in a build without this block, the id stays 0 from
            // the zeroed allocation.
            for (const CMNDCOPTION* p = CmnDevCap_BindingEdgeTable(); p->head.szKey[0] != 0; p++) {
                if (XpdKeyEquals(p->head.szKey, pszKey)) {
                    item.head.nId = p->head.nId;
                    break;
                }
            }
#endif
        }
    }
    // The old table is released only after the new one is complete, so the early returns above
    // leave an existing list in place.
    FreeBlock(TakeTable(pData, cbAt));
    SetTable(pData, cbAt, pItems);
}

// Builds the resolution table and narrows the file values to the forms that the items allow.
// pResolution is not changed when the section is missing or memory runs out.
void ReadResolution(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    PCMNDCRESOLUTION pItems = ReadItemTable<CMNDCRESOLUTION>(
        pFile, "Resolution", [&](DWORD i, DWORD dwOffset, CMNDCRESOLUTION& item) {
            XPDRESOLUTIONRECORD record = {};
            XpdReadResolutionRecord(pFile, dwOffset, &record);
            ReadKey(pFile, record.dwKey, item.head.szKey);
            ReadText(pFile, record.dwText, item.szDispName);
            // The id is the position in the section, so the first resolution has id 0 and
            // reordering the section changes the ids.
            item.head.nId = (INT)i;
            item.head.wMark = CMNDC_ITEM_MARK;
            item.nResoH = (WORD)(record.dwResoX & 0xFFFF);
            item.nResoV = (WORD)(record.dwResoY & 0xFFFF);
            item.nResoHV = (WORD)(record.dwResoHV & 0xFFFF);
            // Just two depths are kept: 1 stays 1 and 24 stays 24, while others such as 0, 8 or 32
            // become 24.
            item.nBitsPixel = (record.dwBitsPerPixel == 1 || record.dwBitsPerPixel == 24)
                                  ? (WORD)record.dwBitsPerPixel
                                  : (WORD)24;
            // Same idea for the scale: 8 stays 8, and any other value, including a missing one
            // read as 0, becomes 4.
            item.nPatternScale = record.dwPatternScale == 8 ? 8 : 4;
        });
    if (pItems != NULL)
        pData->pResolution = pItems;
}

} // namespace devcap

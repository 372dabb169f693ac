// Paper, output-size and tab-paper tables, numeric ranges, size pairs, device and machine information,
// the figure type and the language code.
#include "devcap_internal.hpp"

namespace devcap {

namespace {

// Turns one file record into a paper item. It expects a zeroed item, because optional blocks are
// copied only when their flag in the record is set and are otherwise left alone. The "UserPaper"
// item has a second effect: it also supplies the custom paper limits of the whole record.
void FillPaper(PXPDFILE pFile, PCMNDCDATA pData, const XPDPAPERRECORD& r, CMNDCPAPERSIZE& e) {
    e.head.cbSize = sizeof(CMNDCPAPERSIZE);
    ReadKey(pFile, r.dwKey, e.head.szKey);
    // Two texts feed four name fields: the first two names come from dwText, the other two from
    // dwText2.
    ReadText(pFile, r.dwText, e.szDispName);
    ReadText(pFile, r.dwText, e.szDispName2);
    ReadText(pFile, r.dwText2, e.szDispName3);
    ReadText(pFile, r.dwText2, e.szDispName4);
    e.head.nId = (INT)r.dwId;
    e.nPaperWidth = r.dwWidth;
    e.nPaperLength = r.dwLength;
    // The ordinary width and length of this record serve as the minimum of the custom range, and
    // dwMaxWidth and dwMaxLength as its maximum. The item itself therefore carries the minimum
    // size. Should the key occur twice, the later record overwrites these limits.
    if (XpdKeyEquals(e.head.szKey, "UserPaper")) {
        pData->nUserPaperMinWidth = r.dwWidth;
        pData->nUserPaperMinLength = r.dwLength;
        pData->nUserPaperMaxWidth = r.dwMaxWidth;
        pData->nUserPaperMaxLength = r.dwMaxLength;
        if (r.bMargin != 0)
            memcpy(&pData->rcUserPaperMargin, r.adwMargin, sizeof(pData->rcUserPaperMargin));
        if (r.bResMargin != 0)
            memcpy(pData->UserPaperResMargin, r.aResMargin, sizeof(pData->UserPaperResMargin));
        if (r.bValues3 != 0)
            memcpy(pData->nUserPaperValues3, r.adwValues3, sizeof(pData->nUserPaperValues3));
    }
    // The flags are copied along with the data so that a reader of the item can tell an absent
    // block from one that holds zeros.
    e.bPixelExtents = r.bPixelExtents;
    if (r.bPixelExtents != 0)
        memcpy(e.aPixelExtent, r.aPixelExtent, sizeof(e.aPixelExtent));
    e.bValues2 = r.bValues2;
    if (r.bValues2 != 0)
        memcpy(e.adwValues2, r.adwValues2, sizeof(e.adwValues2));
    e.bMargin = r.bMargin;
    e.bResMargin = r.bResMargin;
    e.bValues3 = r.bValues3;
    if (r.bMargin != 0)
        memcpy(&e.rcPaperMargin, r.adwMargin, sizeof(e.rcPaperMargin));
    if (r.bResMargin != 0)
        memcpy(e.aResMargin, r.aResMargin, sizeof(e.aResMargin));
    if (r.bValues3 != 0)
        memcpy(e.adwValues3, r.adwValues3, sizeof(e.adwValues3));
    CopyField(e.szCmdValue, r.szCmdValue);
    e.head.wMark = CMNDC_ITEM_MARK;
    e.nFeedCode = r.dwFeedCode;
    e.nPrintPosition = r.bPrintPosition;
    CopyField(e.szDoubleKey, r.szDoubleKey);
    e.nDoubleId = r.dwDoubleId;
    e.nDoubleWidth = r.dwDoubleWidth;
    e.nDoubleLength = r.dwDoubleLength;
    CopyField(e.szDoubleCmdValue, r.szDoubleCmdValue);
    e.bEntries = r.bEntries;
    if (r.bEntries != 0)
        memcpy(e.abEntries, r.abEntries, sizeof(e.abEntries));
    memset(e.nCountryList, 0, sizeof(e.nCountryList));
    memcpy(e.nCountryList, r.adwCountry, sizeof(e.nCountryList));
    // The double-size data counts as present only when key, id, width, length and command text are
    // all set. With a width of 0, bDouble is 0 although the other double fields still hold what
    // was read.
    e.bDouble = (e.szDoubleKey[0] != 0 && e.nDoubleId != 0 && e.nDoubleWidth != 0 && e.nDoubleLength != 0 &&
                 e.szDoubleCmdValue[0] != 0)
                    ? 1
                    : 0;
}

// Members of the byte-packed record by their offsets.
void PutWord(PCMNDCDATA pData, size_t cbAt, DWORD dw) {
    // Keeps the low 16 bits without clamping: 9999 stays 9999, but 70000 (0x11170) is stored as
    // 4464 (0x1170).
    WORD w = (WORD)(dw & 0xFFFF);
    memcpy((BYTE*)pData + cbAt, &w, sizeof(w));
}
// Copied as bytes, since a member of the packed record may lie at an address that is not aligned
// for an INT.
void PutInt(PCMNDCDATA pData, size_t cbAt, INT n) {
    memcpy((BYTE*)pData + cbAt, &n, sizeof(n));
}

// A "Copies"-like range: the low 16 bits of whatever the range read left.
void ReadWordRange(PXPDFILE pFile, LPCSTR pszSection, PCMNDCDATA pData, size_t cbMax, size_t cbMin) {
    // Needs no initial value: CmnDevCap_ReadRangeSection clears the range before it looks for the
    // section. An absent section leaves both members as they were, while a section whose range
    // cannot be read stores what the cleared range holds.
    XPDRANGE range;
    if (CmnDevCap_ReadRangeSection(pFile, pszSection, &range) == 0)
        return;
    PutWord(pData, cbMax, (DWORD)range.nMax);
    PutWord(pData, cbMin, (DWORD)range.nMin);
}

// Reads a minimum and a maximum that sit directly at the record offset of the section. Mind the
// parameters: the minimum offset comes first here, whereas ReadWordRange and ReadIntRange take the
// maximum first. All are plain size_t, so the compiler does not notice a swap.
void ReadSizePair(PXPDFILE pFile, LPCSTR pszSection, PCMNDCDATA pData, size_t cbMin, size_t cbMax) {
    DWORD dwSection = XpdFindSection(pFile, pszSection);
    XPDSECTIONHEADER header = {};
    if (dwSection == 0 || !XpdReadSectionHeader(pFile, dwSection, &header))
        return;
    XPDSIZEPAIR pair = {};
    // Prevents the 32-bit sum from wrapping to a small offset near the start of the file. When it
    // would wrap, the read is skipped and the zeroed pair is stored.
    if (dwSection <= 0xFFFFFFFFu - XPD_RECORD_OFFSET)
        XpdReadBlock(pFile, dwSection + XPD_RECORD_OFFSET, sizeof(pair), &pair);
    PutWord(pData, cbMin, pair.dwMin);
    PutWord(pData, cbMax, pair.dwMax);
}

// A range stored only when its section exists.
void ReadIntRange(PXPDFILE pFile, LPCSTR pszSection, PCMNDCDATA pData, size_t cbMax, size_t cbMin,
                  BOOL bZeroWhenAbsent) {
    XPDRANGE range;
    // Returns early only if the section is absent and the caller wants its earlier values kept.
    // With bZeroWhenAbsent set, the zeros left by CmnDevCap_ReadRangeSection are written, so an
    // absent section gives 0 and 0.
    if (CmnDevCap_ReadRangeSection(pFile, pszSection, &range) == 0 && !bZeroWhenAbsent)
        return;
    PutInt(pData, cbMax, range.nMax);
    PutInt(pData, cbMin, range.nMin);
}

} // namespace

// Builds the paper table in the same shape as ReadItemTable would, but with one scratch record on
// the heap that all iterations share. The custom paper limits go into the record while the loop
// runs; pPaperSize is set at the end.
void ReadPaperSize(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    SectionList s;
    if (!OpenSection(pFile, "PaperSize", &s))
        return;
    PCMNDCPAPERSIZE pItems = (PCMNDCPAPERSIZE)AllocItems(s.dwCount, sizeof(CMNDCPAPERSIZE));
    if (pItems == NULL)
        return;
    XPDPAPERRECORD* pRecord = (XPDPAPERRECORD*)HeapAlloc(GetProcessHeap(), 0, sizeof(XPDPAPERRECORD));
    // Nothing owns the item table yet, so it has to be released here.
    if (pRecord == NULL) {
        FreeBlock(pItems);
        return;
    }
    for (DWORD i = 0; i < s.dwCount; i++) {
        // The scratch record still holds the previous paper. Without this reset, a record that is
        // read only in part would take over the sizes or flags of the one before it.
        memset(pRecord, 0, sizeof(*pRecord));
        XpdReadPaperRecord(pFile, ArrayOffset(pFile, s, i), pRecord);
        FillPaper(pFile, pData, *pRecord, pItems[i]);
    }
    FreeBlock(pRecord);
    // Only the size of the end item is set. Its key stays empty from the zeroed allocation and
    // marks the end of the table.
    pItems[s.dwCount].head.cbSize = sizeof(CMNDCPAPERSIZE);
    pData->pPaperSize = pItems;
}

// As in FillPaper, two texts fill the four name fields. The two values are copied as read, and a
// missing section leaves pOutPaperSize unchanged.
void ReadOutPaperSize(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    PCMNDCOUTPAPER pItems =
        ReadItemTable<CMNDCOUTPAPER>(pFile, "OutPaperSize", [&](DWORD, DWORD dwOffset, CMNDCOUTPAPER& e) {
            XPDOUTPAPERRECORD r = {};
            XpdReadOutPaperRecord(pFile, dwOffset, &r);
            ReadKey(pFile, r.dwKey, e.head.szKey);
            ReadText(pFile, r.dwText, e.szDispName);
            ReadText(pFile, r.dwText, e.szDispName2);
            ReadText(pFile, r.dwText2, e.szDispName3);
            ReadText(pFile, r.dwText2, e.szDispName4);
            e.head.nId = (INT)r.dwId;
            e.head.wMark = CMNDC_ITEM_MARK;
            e.dwValue1 = r.dwValue1;
            e.dwValue2 = r.dwValue2;
        });
    if (pItems != NULL)
        pData->pOutPaperSize = pItems;
}

// The record is read as a plain block into a zeroed structure, and the item's id is taken from
// dwValue.
void ReadTabPaperPaperSize(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    PCMNDCTABPAPER pItems = ReadItemTable<CMNDCTABPAPER>(
        pFile, "TabPaperPaperSize", [&](DWORD, DWORD dwOffset, CMNDCTABPAPER& e) {
            XPDTABPAPERRECORD r = {};
            XpdReadBlock(pFile, dwOffset, sizeof(r), &r);
            ReadKey(pFile, r.dwKey, e.head.szKey);
            ReadText(pFile, r.dwText, e.szDispName);
            e.head.nId = (INT)r.dwValue;
            memcpy(e.adwValue, r.adwValue, sizeof(e.adwValue));
            e.head.wMark = CMNDC_ITEM_MARK;
        });
    if (pItems != NULL)
        pData->pTabPaperPaperSize = pItems;
}

// Loads the 16-bit limits. Mind the two argument orders: the ReadWordRange calls pass maximum then
// minimum, the ReadSizePair calls minimum then maximum. Sections that are absent leave their
// members alone.
void ReadCopiesAndUserRanges(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    ReadWordRange(pFile, "Copies", pData, offsetof(CMNDCDATA, nCopies_Max), offsetof(CMNDCDATA, nCopies_Min));
    ReadWordRange(pFile, "UserPaper_Width", pData, offsetof(CMNDCDATA, nUserPaper_WidthMax),
                  offsetof(CMNDCDATA, nUserPaper_WidthMin));
    ReadWordRange(pFile, "UserPaper_Length", pData, offsetof(CMNDCDATA, nUserPaper_LengthMax),
                  offsetof(CMNDCDATA, nUserPaper_LengthMin));
    ReadSizePair(pFile, "UserLongLengthPaper_Width", pData,
                 offsetof(CMNDCDATA, nUserLongLengthPaper_WidthMin),
                 offsetof(CMNDCDATA, nUserLongLengthPaper_WidthMax));
    ReadSizePair(pFile, "UserLongLengthPaper_Length", pData,
                 offsetof(CMNDCDATA, nUserLongLengthPaper_LengthMin),
                 offsetof(CMNDCDATA, nUserLongLengthPaper_LengthMax));
    ReadSizePair(pFile, "UserLargePaper_Width", pData, offsetof(CMNDCDATA, nUserLargePaper_WidthMin),
                 offsetof(CMNDCDATA, nUserLargePaper_WidthMax));
    ReadSizePair(pFile, "UserLargePaper_Length", pData, offsetof(CMNDCDATA, nUserLargePaper_LengthMin),
                 offsetof(CMNDCDATA, nUserLargePaper_LengthMax));
    ReadWordRange(pFile, "NME_StartNumber", pData, offsetof(CMNDCDATA, nNME_StartNumberMax),
                  offsetof(CMNDCDATA, nNME_StartNumberMin));
}

// Loads the limits that are kept as full INT values. The three density and colour ranges become 0
// and 0 without their section, so TRUE and FALSE in the last argument are not interchangeable
// here.
void ReadLaterRanges(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    ReadIntRange(pFile, "Dnst_Density", pData, offsetof(CMNDCDATA, nDnst_DensityMax),
                 offsetof(CMNDCDATA, nDnst_DensityMin), TRUE);
    ReadIntRange(pFile, "ColAdj_Brightness", pData, offsetof(CMNDCDATA, nColAdj_BrightnessMax),
                 offsetof(CMNDCDATA, nColAdj_BrightnessMin), TRUE);
    ReadIntRange(pFile, "ColAdj_Contrast", pData, offsetof(CMNDCDATA, nColAdj_ContrastMax),
                 offsetof(CMNDCDATA, nColAdj_ContrastMin), TRUE);
    ReadIntRange(pFile, "DPE_PageNumStartNum", pData, offsetof(CMNDCDATA, nDPE_PageNumStartNumMax),
                 offsetof(CMNDCDATA, nDPE_PageNumStartNumMin), FALSE);
    ReadIntRange(pFile, "DPE_NumberingStartNum", pData, offsetof(CMNDCDATA, nDPE_NumberingStartNumMax),
                 offsetof(CMNDCDATA, nDPE_NumberingStartNumMin), FALSE);
}

// Reads the zoom limits and makes sure that both end up positive.
void ReadZoom(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    ReadIntRange(pFile, "Zoom", pData, offsetof(CMNDCDATA, nZoomMax), offsetof(CMNDCDATA, nZoomMin), TRUE);
    // Each limit is repaired on its own. An absent section reads as 0 and 0 and gives 400 and 25;
    // a file with maximum 200 and minimum 0 gives 200 and 25. The two are not compared with each
    // other.
    if (pData->nZoomMax <= 0)
        pData->nZoomMax = 400;
    if (pData->nZoomMin <= 0)
        pData->nZoomMin = 25;
}

// Stores 0 and 0 when the section is absent, so no earlier value of these two members survives the
// call.
void ReadCPEStartNumber(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    ReadIntRange(pFile, "CPE_StartNumber", pData, offsetof(CMNDCDATA, nCPE_StartNumberMax),
                 offsetof(CMNDCDATA, nCPE_StartNumberMin), TRUE);
}

// Walks the key/value records of the section and translates the texts into numeric codes. Unknown
// keys are skipped, a member whose key is missing keeps its value, and of two records with the
// same key the later one wins.
void ReadDevInfo(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    // Set before the section is looked up, so the default of 1 also holds for a file without
    // "DevInfo" or without a "dmColor" record.
    pData->byDevInfo_dmColor = 1;
    KeyValueWalk walk;
    if (!OpenKeyValueSection(pFile, "DevInfo", &walk))
        return;
    for (DWORD i = 0; i < walk.dwCount; i++) {
        CHAR szKey[33], szValue[33];
        ReadKeyValue(pFile, walk, i, szKey, szValue);
        if (XpdKeyEquals(szKey, "PrintRatePPM")) {
            pData->nDevInfo_PrintRatePPM = (DWORD)XpdAtoi(szValue);
        } else if (XpdKeyEquals(szKey, "PrintRate")) {
            pData->nDevInfo_PrintRate = (DWORD)XpdAtoi(szValue);
        } else if (XpdKeyEquals(szKey, "PrintRateUnit")) {
            // CPS gives 2, LPM 3, IPM 4, and any other text 1. This fallback needs the key to be
            // present; without it the member is not written.
            pData->byDevInfo_PrintRateUnit = XpdKeyEquals(szValue, "CPS")   ? 2
                                             : XpdKeyEquals(szValue, "LPM") ? 3
                                             : XpdKeyEquals(szValue, "IPM") ? 4
                                                                            : 1;
        } else if (XpdKeyEquals(szKey, "MachineEncryption")) {
            // Two codes only: "AES" gives 1 and any other text, even an empty one, gives 2.
            pData->byDevInfo_MachineEncryption = XpdKeyEquals(szValue, "AES") ? 1 : 2;
        } else if (XpdKeyEquals(szKey, "dmColor")) {
            pData->byDevInfo_dmColor = XpdKeyEquals(szValue, "UI_SelectColor")       ? 3
                                       : XpdKeyEquals(szValue, "DMCOLOR_MONOCHROME") ? 2
                                                                                     : 1;
        } else if (XpdKeyEquals(szKey, "Staple")) {
            pData->nDevInfo_Staple = XpdKeyEquals(szValue, "TRUE") ? 1 : 0;
        } else if (XpdKeyEquals(szKey, "ColorDevice")) {
            pData->nDevInfo_ColorDevice = XpdKeyEquals(szValue, "TRUE") ? 1 : 0;
        } else if (XpdKeyEquals(szKey, "PDLType")) {
            // Both parts start at 0, so a value that the parser does not fill in is stored as 0
            // and not as stack contents.
            WORD wMajor = 0, wMinor = 0;
            XpdParseVersionPair(szValue, &wMajor, &wMinor);
            pData->nDevInfo_PDLTypeMajor = (SHORT)wMajor;
            pData->nDevInfo_PDLTypeMinor = (SHORT)wMinor;
        } else if (XpdKeyEquals(szKey, "PrintableWidth")) {
            pData->nDevInfo_PrintableWidth = (DWORD)XpdAtoi(szValue);
        }
    }
}

// Builds a two-level table: an array of groups, each owning its own item block. Both levels have
// one zeroed element at the end, and both stored counts include it. Delete_CmnDevCap relies on
// this layout to free the item blocks before the array.
void ReadMachineInfo(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    SectionList s;
    if (!OpenSection(pFile, "MachineInfo", &s))
        return;
    PCMNDCMACHINEINFO pGroups = (PCMNDCMACHINEINFO)AllocItems(s.dwCount, sizeof(CMNDCMACHINEINFO));
    if (pGroups == NULL)
        return;
    // Attached before the groups are filled. The unfilled ones are zeroed, so the table can be
    // released by Delete_CmnDevCap whatever happens in the loop.
    pData->pMachineInfo = pGroups;
    pData->nMachineInfoCount = s.dwCount + 1;
    for (DWORD g = 0; g < s.dwCount; g++) {
        XPDMACHINEGROUP group = {};
        XpdReadBlock(pFile, ArrayOffset(pFile, s, g), sizeof(group), &group);
        CMNDCMACHINEINFO& info = pGroups[g];
        CopyField(info.szName, group.szName);
        // The group's count comes straight from the file, so it is cut to what the file can hold
        // before it sizes an allocation. A group with 3 items gets nItems 4, the last one empty.
        DWORD dwItems = XpdClampCount(pFile, group.dwCount, sizeof(XPDMACHINEITEM));
        info.nItems = dwItems + 1;
        info.pItems = (PCMNDCMACHINEITEM)AllocItems(dwItems, sizeof(CMNDCMACHINEITEM));
        // A failed allocation costs only this group's items. The count must drop to 0, as it would
        // otherwise promise entries behind a null pointer; the name is kept and the next groups
        // are still read.
        if (info.pItems == NULL) {
            info.nItems = 0;
            continue;
        }
        for (DWORD i = 0; i < dwItems; i++) {
            // Computed in 64 bits because the start offset comes from the file and a 32-bit sum
            // could wrap to a low offset. Once the position passes 0xFFFFFFFF the loop ends, and
            // the remaining items stay empty while still being counted in nItems.
            ULONGLONG at = (ULONGLONG)group.dwItems + (ULONGLONG)i * sizeof(XPDMACHINEITEM);
            if (at > 0xFFFFFFFFu)
                break;
            XPDMACHINEITEM item = {};
            XpdReadBlock(pFile, (DWORD)at, sizeof(item), &item);
            CopyField(info.pItems[i].szName, item.szName);
            CopyField(info.pItems[i].szValue, item.szValue);
        }
    }
}

// Resets the figure type to 0 first, so an absent section yields 0 as well.
void ReadPaperSizeFigure(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    pData->nPaperSizeFigure = 0;
    KeyValueWalk walk;
    if (!OpenKeyValueSection(pFile, "PaperSizeFigure", &walk))
        return;
    for (DWORD i = 0; i < walk.dwCount; i++) {
        CHAR szKey[33], szValue[33];
        ReadKeyValue(pFile, walk, i, szKey, szValue);
        // Key and value must match in the same record. No branch sets the value back to 0, so one
        // "MFP" record is enough, whatever records follow it.
        if (XpdKeyEquals(szKey, "FigureType") && XpdKeyEquals(szValue, "MFP"))
            pData->nPaperSizeFigure = 1;
    }
}

// Uses only the first element of the section and takes the first of its two DWORDs as the country.
// Without the section nCountry is not changed.
void ReadCountry(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    SectionList s;
    if (!OpenSection(pFile, "Country", &s))
        return;
    DWORD adw[2] = {};
    XpdReadBlock(pFile, ArrayOffset(pFile, s, 0), sizeof(adw), adw);
    pData->nCountry = adw[0];
}

} // namespace devcap

// Tells whether the section exists, not whether its range was readable: 1 can come with a range of
// zeros. ReadIntRange and ReadWordRange build on this to choose between keeping and replacing a
// value. A null pOut gives 0.
int CmnDevCap_ReadRangeSection(PXPDFILE pFile, LPCSTR pszSection, PXPDRANGE pOut) {
    if (pOut == NULL)
        return 0;
    // Cleared before any lookup because callers pass an uninitialised range and may use it even
    // after a result of 0.
    memset(pOut, 0, sizeof(*pOut));
    DWORD dwSection = XpdFindSection(pFile, pszSection);
    XPDSECTIONHEADER header = {};
    if (dwSection == 0 || !XpdReadSectionHeader(pFile, dwSection, &header))
        return 0;
    // The section is there, but its range would lie beyond the 32-bit offset space. It is reported
    // as present with the zeroed range, because adding the offset would wrap.
    if (dwSection > 0xFFFFFFFFu - XPD_RECORD_OFFSET)
        return 1;
    XPDLISTHEADER list = {};
    XpdReadListHeader(pFile, dwSection + XPD_LIST_OFFSET, &list);
    XpdReadRange(pFile, dwSection + XPD_RECORD_OFFSET, pOut);
    return 1;
}

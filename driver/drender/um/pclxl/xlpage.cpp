// Session, page and stream operators.
#include "pclxl/xlpage.h"

#include <cstring>

#include "pclxl/xlgstate.h"
#include "pclxl/xltoken.h"

namespace {

// Writes the PCL XL operators that frame a print job: session, data source, page, page
// transformation, graphics state and user streams. Most of the work is in starting a page, which
// settles paper, tray, media type, orientation and duplex, looks up their names in the printer's
// template groups, and writes them as attributes ahead of BeginPage. A template value may be a
// number, a PCL XL name or vendor text that is written out directly. XLSTATE remembers the last
// tray, media type and duplex so that unchanged ones are not repeated, and carries the page's
// duplex setting on to the end of the page.
struct XLNAMEVALUE {
    CHAR szName[32];
    BYTE bValue;
};

// The empty name ends the search, so new entries go before it. Spelling and case must match the
// template text exactly.
const XLNAMEVALUE kMediaSizeNames[] = {
    {"eLetterPaper", 0},      {"eLegalPaper", 1},
    {"eA4Paper", 2},          {"eExecPaper", 3},
    {"eLedgerPaper", 4},      {"eA3Paper", 5},
    {"eCOM10Envelope", 6},    {"eMonarchEnvelope", 7},
    {"eC5Envelope", 8},       {"eDLEnvelope", 9},
    {"eJB4Paper", 10},        {"eJB5Paper", 11},
    {"eB5Envelope", 12},      {"eJPostcard", 14},
    {"eJDoublePostcard", 15}, {"eA5Paper", 16},
    {"eA6Paper", 17},         {"eJB6Paper", 18},
    {"JIS16K", 20},           {"JISExec", 21},
    {"e4x6inchPaper", 42},    {"e11x14inchPaper", 70},
    {"eDK8Paper", 140},       {"eYoukei4Paper", 151},
    {"eA3WidePaper", 185},    {"eSPFolio", 195},
    {"eEnvelopeChou3", 196},  {"eEnvelopeChou4", 197},
    {"eKAI_32", 198},         {"eKAI_16", 199},
    {"eKAI_8", 200},          {"eC6Envelope", 202},
    {"eISOB5Paper", 226},     {"eStatementPaper", 232},
    {"eFolioPaper", 233},     {"eFoolscapPaper", 234},
    {"eQuartoPaper", 235},    {"eUSGovtLetterPaper", 239},
    {"e12x18inchPaper", 246}, {"", 0},
};

// The first entry doubles as the fallback for unknown tray names in XlWriteBeginPage and must stay
// first.
const XLNAMEVALUE kMediaSourceNames[] = {
    {"eAutoSelect", 1},    {"eManualFeed", 2},    {"eMultiPurposeTray", 3},
    {"eUpperCassette", 4}, {"eLowerCassette", 5}, {"eEnvelopeTray", 6},
    {"eThirdCassette", 7}, {"eTray5", 255},       {"", 0},
};

// Looks for an exact, case-sensitive match. If there is none, *pbValue keeps what the caller put
// in.
BOOL FindNameValue(const XLNAMEVALUE* pTable, const CHAR* pszName, BYTE* pbValue) {
    for (; pTable->szName[0] != '\0'; pTable++) {
        if (strncmp(pTable->szName, pszName, sizeof(pTable->szName)) == 0) {
            *pbValue = pTable->bValue;
            return TRUE;
        }
    }
    return FALSE;
}

// Writes a bounded text as a ubyte_array attribute value.
VOID WriteName(RDPDEV* pdev, const CHAR* psz, size_t cchMax) {
    // A null text becomes an array of length 0, and cchMax bounds the scan of a text without
    // terminator.
    size_t cch = psz != nullptr ? strnlen(psz, cchMax) : 0;
    // The length is passed as a WORD; without the limit 0x10000 would turn into 0.
    if (cch > 0xFFFF) {
        cch = 0xFFFF;
    }
    XlWriteUByteArray(pdev, reinterpret_cast<const BYTE*>(psz), static_cast<WORD>(cch));
}

VOID WriteStreamNameOp(RDPDEV* pdev, const CHAR* pszName, BYTE nOp) {
    // The name goes out ahead of the token buffer, which gives the order PCL XL needs: value,
    // attribute id, operator.
    WriteName(pdev, pszName, 0xFFFF);
    XLTOKENBUF t;
    t.Attr(XLA_STREAMNAME);
    t.Op(nOp);
    t.Flush(pdev);
}

// What a template item stands for.
enum ITEMKIND { ITEM_NONE, ITEM_NUMBER, ITEM_NAME, ITEM_VENDOR };

// Copies the item's value and sorts it by content. Vendor text is written to the output right
// here, so the caller must not write its own attribute for ITEM_VENDOR.
ITEMKIND ClassifyItem(RDPDEV* pdev, const PJLCMDITEM* pItem, CHAR* pszValue) {
    if (pItem == nullptr) {
        return ITEM_NONE;
    }
    memcpy(pszValue, pItem->szValue, sizeof(pItem->szValue));
    // The terminator goes one past the field, so pszValue needs room for sizeof(szValue) + 1
    // characters.
    pszValue[sizeof(pItem->szValue)] = '\0';
    // An empty value contains no non-digit and is therefore taken as a number, which later parses
    // to 0.
    if (!XlHasNonDigit(pszValue)) {
        return ITEM_NUMBER;
    }
    if (XlIsVduText(pszValue)) {
        XlWriteVduItems(pdev, pszValue);
        return ITEM_VENDOR;
    }
    return ITEM_NAME;
}

const PJLCMDITEM* LookupItem(const PJLCMDITEM* pItems, const CHAR* pszName) {
    // A missing group arrives as null and comes back as -1, then null, then ITEM_NONE, so the
    // lookups can be chained without checks in between.
    LONG i = XlFindTemplateItem(pItems, pszName);
    return i >= 0 ? &pItems[i] : nullptr;
}

} // namespace

LONG XlGetNupKind(const XLJOBINFO& info) {
    if (!info.bNup) {
        return 0;
    }
    // Kinds 7, 8 and 9 are treated as no n-up, so such pages keep their own orientation and scale.
    return info.nNup == 7 || info.nNup == 8 || info.nNup == 9 ? 0 : info.nNup;
}

BOOL XlIsBookletJob(const XLJOBINFO& info) {
    return (info.nDuplex == 3 || info.nDuplex == 4) && info.bBookletCapable;
}

VOID XlWriteBeginSession(RDPDEV* pdev) {
    XLSTATE* xl = RdGetXlState(pdev);
    // User streams live in one session: the copy-protect pattern is defined again in the new one.
    xl->cxCopyProtectTile = 0;
    xl->cyCopyProtectTile = 0;
    XLTOKENBUF t;
    // Coordinates that follow are in device dots: with 600 by 600 per inch, one unit is 1/600
    // inch.
    t.UInt16XY(xl->wResoH, xl->wResoV);
    t.Attr(XLA_UNITSPERMEASURE);
    t.UByte(0); // eInch
    t.Attr(XLA_MEASURE);
    t.UByte(2); // eErrorPage
    t.Attr(XLA_ERRORREPORT);
    t.Op(XLOP_BEGINSESSION);
    t.Flush(pdev);
}

VOID XlWriteEndSession(RDPDEV* pdev) {
    XlWriteOperator(pdev, XLOP_ENDSESSION);
}

VOID XlWriteOpenDataSource(RDPDEV* pdev) {
    XLTOKENBUF t;
    t.UByte(0); // eDefaultDataSource
    t.Attr(XLA_SOURCETYPE);
    // Declares low byte first for the binary data in the stream; multi-byte values written later
    // must agree with it.
    t.UByte(1); // eBinaryLowByteFirst
    t.Attr(XLA_DATAORG);
    t.Op(XLOP_OPENDATASOURCE);
    t.Flush(pdev);
}

VOID XlWriteCloseDataSource(RDPDEV* pdev) {
    XlWriteOperator(pdev, XLOP_CLOSEDATASOURCE);
}

VOID XlBeginPage(RDPDEV* pdev) {
    RDPAGESETUP setup{};
    RdGetPageSetup(pdev, &setup);
    XlWriteBeginPage(pdev, &setup);
}

// Returns the PCL XL orientation: 0 portrait, 1 landscape, and 2 or 3 for the same turned by 180
// degrees. It also changes the layout state, so it is not a plain query.
BYTE XlGetPageOrientation(RDPDEV* pdev, const RDPAGESETUP* pSetup) {
    XLSTATE* xl = RdGetXlState(pdev);
    XLJOBINFO info{};
    RdGetXlJobInfo(pdev, &info);
    BYTE bOrientation;
    if (XlGetNupKind(info) != 0 || XlIsBookletJob(info)) {
        // In n-up and booklet jobs the first page, seen by a marker of 0, fixes the orientation.
        // Later pages reuse it until the marker is 0 again, even if their own setup differs.
        if (xl->wLayoutMarker == 0) {
            bOrientation = pSetup->nOrientation;
            xl->bLayoutOrientation = bOrientation;
        } else {
            bOrientation = xl->bLayoutOrientation;
        }
    } else {
        bOrientation = pSetup->nOrientation;
        xl->bLayoutOrientation = bOrientation;
    }
    xl->wLayoutMarker = bOrientation;
    if (bOrientation == 1) {
        return pSetup->bRotate180 ? 2 : 0;
    }
    return pSetup->bRotate180 ? 3 : 1;
}

// Attributes belong to the next operator in the stream, so everything written by the steps below
// must come before the BeginPage operator. The steps also depend on each other: paper and media
// type are settled before the template lookup, and orientation before duplex.
VOID XlWriteBeginPage(RDPDEV* pdev, const RDPAGESETUP* pSetupIn) {
    XLSTATE* xl = RdGetXlState(pdev);
    XLJOBINFO info{};
    RdGetXlJobInfo(pdev, &info);
    // Works on a copy, so the fallback paper and media type chosen below do not change the
    // caller's setup.
    RDPAGESETUP setup = *pSetupIn;
    const PJLCMDGROUP* pGroups = RdGetBeginPageGroups(pdev);

    // 1. Template groups present.
    const PJLCMDITEM* pMediaGroup = XlFindTemplateGroup("BP_MediaType", pdev);
    BOOL bDuplexGroup = XlFindTemplateGroup("BP_DoubleSides", pdev) != nullptr;

    // 2. Paper fallback to the printer's default input paper.
    // A user-defined size (256, 512 to 522, a spooler form) is printed as it is, never as the default paper.
    if (info.nOutPaperSize == 357 && (info.nPaperSize & 0x1000) == 0 && info.nPaperSize != 256 &&
        !(info.nPaperSize >= 512 && info.nPaperSize <= 522) && info.nDefaultInPaper != -1) {
        CHAR szKey[33];
        // The default paper replaces only a size for which the printer has no option key. If the
        // paper table has no dimensions for the default, the page's own are kept.
        if (!RdXlFindOptionKey(pdev, XLOPT_OUTPAPERSIZE, info.nPaperSize, szKey, sizeof(szKey))) {
            setup.nPaperSize = static_cast<SHORT>(info.nDefaultInPaper);
            LONG cx, cy;
            if (RdXlGetPaperTableSize(pdev, info.nDefaultInPaper, &cx, &cy)) {
                setup.cxPaper = static_cast<SHORT>(cx);
                setup.cyPaper = static_cast<SHORT>(cy);
            }
        }
    }

    // 3. Paper information.
    XLPAGEPAPER paper{};
    if (!RdXlGetPagePaperInfo(pdev, &setup, &paper)) {
        // Cleared again so that nothing half filled remains. The empty key skips the paper lookup,
        // and id 256 leads to a custom size in step 8.
        paper = XLPAGEPAPER{};
        paper.nPaperId = 256;
        paper.cx = setup.cxPaper;
        paper.cy = setup.cyPaper;
    }
    paper.szKey[sizeof(paper.szKey) - 1] = '\0';
    // Limits the length only; the width stays as it is.
    if (info.nMaxCustomLength > 0 && paper.cy > info.nMaxCustomLength) {
        paper.cy = info.nMaxCustomLength;
    }

    // 4. Media type from the tray.
    if (info.bMediaTypeDetail) {
        if (setup.nDefaultSource == 7) {
            setup.nMediaType = static_cast<SHORT>(info.nPaperTypeAuto);
        } else if (setup.nDefaultSource >= 257 && setup.nDefaultSource <= 266) {
            setup.nMediaType = static_cast<SHORT>(info.anPaperTypeEach[setup.nDefaultSource - 257]);
        }
    }

    // 5. Template items.
    CHAR szTray[513] = {};
    CHAR szPaper[513] = {};
    CHAR szMedia[513] = {};
    ITEMKIND kTray = ITEM_NONE;
    ITEMKIND kPaper = ITEM_NONE;
    ITEMKIND kMedia = ITEM_NONE;
    // Classification may write vendor text, which ends in its own VendorUnique operator. It is
    // finished before steps 6 to 10, because an attribute already written would be taken by that
    // operator instead of BeginPage.
    if (pGroups != nullptr) {
        CHAR szKey[33];
        if (RdXlFindOptionKey(pdev, XLOPT_INTRAY, setup.nDefaultSource, szKey, sizeof(szKey))) {
            kTray = ClassifyItem(pdev, LookupItem(XlFindTemplateGroup("BP_InTray", pdev), szKey), szTray);
        }
        if (paper.szKey[0] != '\0') {
            kPaper = ClassifyItem(pdev, LookupItem(XlFindTemplateGroup("BP_OutPaperSize", pdev), paper.szKey),
                                  szPaper);
        }
        if (pMediaGroup != nullptr &&
            RdXlFindOptionKey(pdev, XLOPT_MEDIATYPE, setup.nMediaType, szKey, sizeof(szKey))) {
            kMedia = ClassifyItem(pdev, LookupItem(pMediaGroup, szKey), szMedia);
        }
    }

    // 6. MediaSource, when the tray changed.
    if (setup.nDefaultSource != xl->sLastTray && kTray != ITEM_VENDOR) {
        xl->sLastTray = setup.nDefaultSource;
        // Value 1, eAutoSelect, also holds when no template item was found for the tray.
        BYTE bSource = 1;
        if (kTray == ITEM_NUMBER) {
            // Only the low byte is kept: "300" would give 44.
            bSource = static_cast<BYTE>(XlParseDecimal(szTray));
        } else if (kTray == ITEM_NAME && !FindNameValue(kMediaSourceNames, szTray, &bSource)) {
            bSource = kMediaSourceNames[0].bValue;
        }
        XLTOKENBUF t;
        t.UByte(bSource);
        t.Attr(XLA_MEDIASOURCE);
        t.Flush(pdev);
    }

    // 7. Orientation.
    {
        XLTOKENBUF t;
        // Called once per page, because it moves the layout state on. Step 10 reads
        // bLayoutOrientation, which this call sets.
        t.UByte(XlGetPageOrientation(pdev, &setup));
        t.Attr(XLA_ORIENTATION);
        t.Flush(pdev);
    }

    // 8. Paper size.
    if (kPaper != ITEM_VENDOR) {
        // A custom size is the fallback when there is no template item, the name is not in the
        // table, or the paper id is 256.
        BOOL bCustom = TRUE;
        BYTE bSize = 0;
        if (kPaper != ITEM_NONE && paper.nPaperId != 256) {
            if (kPaper == ITEM_NUMBER) {
                bSize = static_cast<BYTE>(XlParseDecimal(szPaper));
                bCustom = FALSE;
            } else if (FindNameValue(kMediaSizeNames, szPaper, &bSize)) {
                bCustom = FALSE;
            }
        }
        XLTOKENBUF t;
        if (bCustom) {
            t.UByte(2); // eTenthsOfAMillimeter
            t.Attr(XLA_CUSTOMMEDIASIZEUNITS);
            // The size must be in tenths of a millimetre to match the unit above: A4 would be 2100
            // by 2970.
            t.UInt16XY(static_cast<WORD>(paper.cx), static_cast<WORD>(paper.cy));
            t.Attr(XLA_CUSTOMMEDIASIZE);
        } else {
            t.UByte(bSize);
            t.Attr(XLA_MEDIASIZE);
        }
        t.Flush(pdev);
    }

    // 9. MediaType, when it changed and a media name was found.
    if (setup.nMediaType != xl->sLastMediaType && kMedia == ITEM_NAME) {
        xl->sLastMediaType = setup.nMediaType;
        WriteName(pdev, szMedia, 512);
        XLTOKENBUF t;
        t.Attr(XLA_MEDIATYPE);
        t.Flush(pdev);
    }

    // 10. Duplex.
    {
        BOOL bBooklet = XlIsBookletJob(info);
        // A booklet uses the orientation fixed for the layout; other jobs use the page's own.
        BYTE bOrient = bBooklet ? xl->bLayoutOrientation : setup.nOrientation;
        BYTE bAttr = XLA_SIMPLEXPAGEMODE;
        BYTE bValue = 0; // eSimplexFrontSide
        if (setup.nDuplex != 1) {
            bAttr = XLA_DUPLEXPAGEMODE;
            if (bOrient == 1) {
                // The binding edge is 0 for horizontal and 1 for vertical. Portrait takes vertical
                // when the feed is allowed and horizontal when not; other orientations do the
                // reverse.
                bValue = RdIsPaperFeedAllowed(bBooklet, 1, &setup) ? 1 : 0;
            } else {
                bValue = RdIsPaperFeedAllowed(bBooklet, bOrient, &setup) ? 0 : 1;
            }
        }
        BOOL bWrite;
        // When RdIsLargePaper returns false the page is forced to simplex, and the attribute is
        // written every time. Otherwise it is written only when the duplex setting differs from
        // the last page.
        if (!RdIsLargePaper(pdev, &setup)) {
            xl->bPageDuplex = 1;
            xl->bLastDuplex = 1;
            bAttr = XLA_SIMPLEXPAGEMODE;
            bValue = 0;
            bWrite = TRUE;
        } else {
            xl->bPageDuplex = setup.nDuplex;
            bWrite = xl->bPageDuplex != xl->bLastDuplex;
            xl->bLastDuplex = xl->bPageDuplex;
        }
        // Without a BP_DoubleSides group nothing is written, although the duplex state above has
        // still been updated.
        if (bDuplexGroup && bWrite) {
            XLTOKENBUF t;
            t.UByte(bValue);
            t.Attr(bAttr);
            t.Flush(pdev);
        }
    }

    // 11. BeginPage and the copy-protect tiles.
    XlWriteOperator(pdev, XLOP_BEGINPAGE);
    // The tiles are page content, so they follow BeginPage; the matching call in XlWriteEndPage
    // precedes EndPage for the same reason.
    GrTileCopyProtect(pdev, 1);
}

VOID XlEndPageJobCopies(RDPDEV* pdev) {
    XLJOBINFO info{};
    RdGetXlJobInfo(pdev, &info);
    // A collated job writes each page with one copy; otherwise the printer repeats the page
    // nCopies times.
    XlWriteEndPage(pdev, static_cast<WORD>(info.bCollate ? 1 : info.nCopies));
}

VOID XlWriteEndPage(RDPDEV* pdev, WORD wCopies) {
    XLSTATE* xl = RdGetXlState(pdev);
    GrTileCopyProtect(pdev, 0);
    LONG nSide;
    // Relies on bPageDuplex as left by XlWriteBeginPage for this page.
    if (xl->bPageDuplex == 1 || !RdIsLargePaper(pdev, &xl->PageSetup)) {
        nSide = RdIsOddSide(pdev) ? 3 : 2;
    } else if (xl->bSheetBreak) {
        nSide = RdIsOddSide(pdev) ? 1 : 2;
    } else {
        nSide = 1;
    }
    // The output count is multiplied by the copies, the page count is not: nSide 2 with 3 copies
    // adds 6 and 2.
    RdAddOutputSides(pdev, nSide * wCopies);
    RdAddPageSides(pdev, nSide);
    xl->wLastCopies = wCopies;
    // A non-zero override replaces only the number sent to the printer. The counters above and
    // wLastCopies still use wCopies.
    WORD wWritten = xl->wCopyOverride != 0 ? xl->wCopyOverride : wCopies;
    XLTOKENBUF t;
    t.UInt16(wWritten);
    t.Attr(XLA_PAGECOPIES);
    t.Op(XLOP_ENDPAGE);
    t.Flush(pdev);
}

VOID XlWriteSetPageOrigin(RDPDEV* pdev) {
    XLSTATE* xl = RdGetXlState(pdev);
    XLTOKENBUF t;
    t.SInt16XY(xl->sPageOriginX, xl->sPageOriginY);
    t.Attr(XLA_PAGEORIGIN);
    t.Op(XLOP_SETPAGEORIGIN);
    t.Flush(pdev);
}

VOID XlWriteSetPageRotation(RDPDEV* pdev, SHORT sAngle) {
    XLTOKENBUF t;
    t.SInt16(sAngle);
    t.Attr(XLA_PAGEANGLE);
    t.Op(XLOP_SETPAGEROTATION);
    t.Flush(pdev);
}

VOID XlWriteSetPageScale(RDPDEV* pdev, LONG lScaleX, LONG lScaleY) {
    XLTOKENBUF t;
    // Scales arrive as whole millionths, so callers pass 1000000 for full size.
    t.Real32XY(XlMicroToReal32(lScaleX), XlMicroToReal32(lScaleY));
    t.Attr(XLA_PAGESCALE);
    t.Op(XLOP_SETPAGESCALE);
    t.Flush(pdev);
}

// Drops the origin, rotation and scale set so far; a caller that still needs them must write them
// again.
VOID XlWriteSetPageDefaultCTM(RDPDEV* pdev) {
    XlWriteOperator(pdev, XLOP_SETPAGEDEFAULTCTM);
}

VOID XlWritePushGS(RDPDEV* pdev) {
    XlWriteOperator(pdev, XLOP_PUSHGS);
}

VOID XlWritePopGS(RDPDEV* pdev) {
    // PopGS brings back the printer settings of the matching PushGS, so what the driver has noted
    // since then may no longer hold. The reset therefore goes with every pop.
    RdResetXlGraphicsState(pdev);
    XlWriteOperator(pdev, XLOP_POPGS);
}

VOID XlWriteBeginStream(RDPDEV* pdev, const CHAR* pszName) {
    WriteStreamNameOp(pdev, pszName, XLOP_BEGINSTREAM);
}

VOID XlWriteReadStream(RDPDEV* pdev, DWORD cbLength) {
    XLTOKENBUF t;
    // The length is given twice, as attribute and as data length, and no data is written here. The
    // caller must send exactly cbLength bytes next.
    t.UInt32(cbLength);
    t.Attr(XLA_STREAMDATALENGTH);
    t.Op(XLOP_READSTREAM);
    t.DataLength(cbLength, FALSE);
    t.Flush(pdev);
}

VOID XlWriteEndStream(RDPDEV* pdev) {
    XlWriteOperator(pdev, XLOP_ENDSTREAM);
}

VOID XlWriteExecStream(RDPDEV* pdev, const CHAR* pszName) {
    WriteStreamNameOp(pdev, pszName, XLOP_EXECSTREAM);
}

VOID XlWriteRemoveStream(RDPDEV* pdev, const CHAR* pszName) {
    WriteStreamNameOp(pdev, pszName, XLOP_REMOVESTREAM);
}

const PJLCMDITEM* XlFindTemplateGroup(const CHAR* pszGroup, RDPDEV* pdev) {
    const PJLCMDGROUP* pGroup = RdGetBeginPageGroups(pdev);
    if (pGroup == nullptr || pszGroup == nullptr) {
        return nullptr;
    }
    for (; pGroup->szName[0] != '\0'; pGroup++) {
        // Comparing over the field size matches the whole name and does not run past a name that
        // fills its field.
        if (strncmp(pGroup->szName, pszGroup, sizeof(pGroup->szName)) == 0) {
            return pGroup->pItems;
        }
    }
    return nullptr;
}

// Returns the index, or -1 for a null list, a null name or no match. The list ends at an item with
// an empty name.
LONG XlFindTemplateItem(const PJLCMDITEM* pItems, const CHAR* pszItem) {
    if (pItems == nullptr || pszItem == nullptr) {
        return -1;
    }
    for (LONG i = 0; pItems[i].szName[0] != '\0'; i++) {
        if (strncmp(pItems[i].szName, pszItem, sizeof(pItems[i].szName)) == 0) {
            return i;
        }
    }
    return -1;
}

LONG XlHasNonDigit(const CHAR* psz) {
    if (psz == nullptr) {
        return 0;
    }
    for (; *psz != '\0'; psz++) {
        if (*psz < '0' || *psz > '9') {
            return 1;
        }
    }
    return 0;
}

BOOL XlIsVduText(const CHAR* psz) {
    // "VDU/" alone already counts; XlWriteVduItems then writes just the operator.
    return psz != nullptr && strlen(psz) > 3 && strncmp(psz, "VDU/", 4) == 0;
}

// Adds up from the last character: "42" gives 2 * 1 + 4 * 10. Non-digits are not rejected: the low
// four bits count if they are 9 or less, so "A" (0x41) adds 1, while larger ones are skipped but
// still take a place. Results beyond 32 bits wrap.
DWORD XlParseDecimal(const CHAR* psz) {
    if (psz == nullptr) {
        return 0;
    }
    size_t cch = strlen(psz);
    DWORD dwTotal = 0;
    DWORD dwPower = 1;
    for (size_t i = cch; i > 0; i--) {
        DWORD v = static_cast<BYTE>(psz[i - 1]) & 0x0F;
        if (v <= 9) {
            dwTotal += v * dwPower;
        }
        dwPower *= 10;
    }
    return dwTotal;
}

// Reads items of the form type_value/ after the prefix, where the type is a PCL XL tag in decimal.
// "VDU/194_100/248_5/" writes the uint32 100, then attribute id 5, then the VendorUnique operator,
// so the text must list a value before its attribute.
VOID XlWriteVduItems(RDPDEV* pdev, const CHAR* psz) {
    size_t cch = psz != nullptr ? strnlen(psz, 512) : 0;
    // Starts behind the four characters of "VDU/", which the caller has already checked with
    // XlIsVduText.
    size_t i = 4;
    while (i < cch) {
        size_t iStart = i;
        while (i < cch && psz[i] != '_') {
            i++;
        }
        if (i >= cch) {
            break;
        }
        size_t cchType = i - iStart;
        size_t iValue = i + 1;
        size_t iEnd = iValue;
        while (iEnd < cch && psz[iEnd] != '/') {
            iEnd++;
        }
        if (iEnd >= cch) {
            break; // no "/" after the "_": nothing more
        }
        size_t cchValue = iEnd - iValue;
        // Moved past the item before the checks, so that skipping one with continue cannot loop
        // forever.
        i = iEnd + 1;
        // A type has at most 3 digits and a value at most 31 characters; longer items are skipped whole.
        if (cchType == 0 || cchType > 3 || cchValue > 31) {
            continue;
        }
        CHAR szType[4] = {};
        CHAR szValue[32] = {};
        memcpy(szType, psz + iStart, cchType);
        memcpy(szValue, psz + iValue, cchValue);
        // Kept as a byte, so a type above 255 wraps: "450" is handled as 194.
        BYTE bType = static_cast<BYTE>(XlParseDecimal(szType));
        switch (bType) {
        case 194:
            XlWriteUInt32(pdev, XlParseDecimal(szValue));
            break;
        case 200:
            XlWriteUByteArray(pdev, reinterpret_cast<const BYTE*>(szValue), static_cast<WORD>(cchValue));
            break;
        case 248:
            // 248 is the tag for a one-byte attribute id, which is why this call passes TRUE.
            XlWriteUByte(pdev, static_cast<BYTE>(XlParseDecimal(szValue)), TRUE);
            break;
        default:
            break;
        }
    }
    // Written even if no item was usable, and after all items, since they are its attributes.
    XlWriteOperator(pdev, XLOP_VENDORUNIQUE);
}

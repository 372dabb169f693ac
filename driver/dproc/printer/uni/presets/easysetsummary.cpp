// Presets: the summary of a preset in the Edit dialog.
//
// Each tab lists the main settings its page shows, one row each: the caption (description section
// "Easy_ShowSetting"), Value1 the text the page shows for the option (its list entry or its own label, "On"
// or "Off" for a switch), Value2 a detail (the tray of a cover, the watermark's name, the zoom, ...), and the
// row's check box set when a switch is on (rows of a choice without a switch carry no box).
#include "easysetsummary.h"

#include <commctrl.h>
#include <drvdefaults.h>
#include <stddef.h>
#include <string.h>

#include <cmndcdata.h>

#include "../devmode/devmode.h"
#include "../printer/custpaperlists.h"
#include "../startup/uniglobals.h"
#include "../view/viewpreview.h"

namespace {

// Size of every text buffer in this file. Copy relies on it for its bound, so a buffer passed to
// Copy, Text, Caption or TableName must hold this many characters.
constexpr INT kValueChars = 96;

// What one row shows.
struct RowOut {
    WCHAR szValue1[kValueChars];
    WCHAR szValue2[kValueChars];
    INT nCheck; // -1 no box, 0 off, 1 on
};

// What a row function gets: the sheet, the settings with the preset applied, and the output. The
// output arrives zeroed and without a box, so a row writes only what it shows.
struct RowCtx {
    LPCPROPSHEETPAGEW pSheet;
    const OEMDEV* p;
    RowOut* pOut;
};

// A plain function pointer: the lambdas of kRows can't capture and take all they need from the
// context.
typedef void (*PFN_ROW)(RowCtx& c);

struct SummaryRow {
    INT nTab;
    LPCSTR pszCaption; // key of section Easy_ShowSetting
    PFN_ROW pfn;
};

// Borrowed from the display-string table, not owned. While it is null, Caption gives empty texts,
// and with them blank row captions and blank "On" and "Off" values.
const DLGDISPSTR* s_pCaptions = nullptr;

// Up to cchIn characters of a text that may sit at an odd address (packed records), terminated.
void Copy(WCHAR* pszOut, const void* pIn, size_t cchIn) {
    const BYTE* b = static_cast<const BYTE*>(pIn);
    size_t n = 0;
    // Two limits: the source field, which may be full without a NUL, and the output, where n stops
    // at 95 so that the terminator fits.
    for (; n < cchIn && n + 1 < kValueChars; n++) {
        WCHAR c;
        memcpy(&c, b + n * sizeof(WCHAR), sizeof(c));
        if (!c)
            break;
        pszOut[n] = c;
    }
    pszOut[n] = 0;
}

// A text of a display-string section by key (empty when the section or the key is missing).
void Text(LPCSTR pszSection, LPCSTR pszKey, WCHAR* pszOut) {
    pszOut[0] = 0;
    const DLGDISPSTR* pTable = GetDispStrTable(pszSection, 0);
    // A record with an empty key ends the table; a null table skips the loop.
    for (const DLGDISPSTR* r = pTable; r && r->szKey[0]; r++) {
        // Bounded by the field size, so a key that fills its field without a NUL is still compared
        // correctly.
        if (strncmp(r->szKey, pszKey, sizeof(r->szKey)) == 0) {
            Copy(pszOut, r->szText, 96);
            return;
        }
    }
}

// Any page text keeps its trailing colon out of a value.
void PageText(LPCSTR pszSection, LPCSTR pszKey, WCHAR* pszOut) {
    Text(pszSection, pszKey, pszOut);
    size_t n = lstrlenW(pszOut);
    if (n > 0 && pszOut[n - 1] == TEXT(':'))
        pszOut[n - 1] = 0;
}

// Works like Text, but on the table EasySet_LoadSummaryCaptions has kept, so the section isn't
// looked up again for each row.
void Caption(LPCSTR pszKey, WCHAR* pszOut) {
    pszOut[0] = 0;
    for (const DLGDISPSTR* r = s_pCaptions; r && r->szKey[0]; r++) {
        if (strncmp(r->szKey, pszKey, sizeof(r->szKey)) == 0) {
            Copy(pszOut, r->szText, 96);
            return;
        }
    }
}

// The name of the entry with the id in a description table whose records (of cbItem bytes) begin with the
// common item head and carry the name right after it (cchName characters); nothing for a missing entry.
void TableName(const void* pTable, size_t cbItem, size_t cchName, LONG nId, WCHAR* pszOut) {
    // Stepped in bytes because the record size differs from table to table; cbItem must be the
    // size of the table's real record type.
    const BYTE* b = static_cast<const BYTE*>(pTable);
    // The limit of 512 records ends the walk even if no record with an empty key turns up. When
    // nothing matches, pszOut is left as it was, not cleared.
    for (INT i = 0; b && i < 512; i++, b += cbItem) {
        const auto* h = reinterpret_cast<const CMNDCITEMHEAD*>(b);
        if (h->szKey[0] == 0)
            return;
        LONG id;
        // Copied out bytewise because the id may sit at an odd address in a packed record.
        memcpy(&id, b + offsetof(CMNDCITEMHEAD, nId), sizeof(id));
        if (id == nId) {
            Copy(pszOut, b + sizeof(CMNDCITEMHEAD), cchName);
            return;
        }
    }
}

// A switch: its box, "On" / "Off" as Value1.
void Switch(RowCtx& c, BOOL bOn) {
    c.pOut->nCheck = bOn ? 1 : 0;
    Caption(bOn ? "Show_ValOn" : "Show_ValOff", c.pOut->szValue1);
}

// wsprintfW knows nothing of the buffer's size. The formats used here with one INT stay far below
// 96 characters, "-2147483648%" being 12; a longer format needs that check again.
void Number(WCHAR* pszOut, LPCWSTR pszFormat, INT n) {
    wsprintfW(pszOut, pszFormat, n);
}

// Can be null, so the rows test it before they reach for one of its tables.
const CMNDCDATA* Cmn() {
    return GetCmnDcData();
}

// The rows of each tab, in the order the tab lists them.
const SummaryRow kRows[] = {
    // Basic.
    {EASYSET_SUMMARY_BASIC, "Show_PaperSize",
     [](RowCtx& c) {
         // The sheet's own paper list comes first. TableName leaves the zeroed Value1 empty when
         // the id isn't there, and that is the sign to try the common table.
         TableName(CustPaper_GetPaperSizeList(c.pSheet), sizeof(PAPERLISTITEM), 48, c.p->nPaperSize,
                   c.pOut->szValue1);
         if (!c.pOut->szValue1[0] && Cmn())
             TableName(Cmn()->pPaperSize, sizeof(CMNDCPAPERSIZE), 48, c.p->nPaperSize, c.pOut->szValue1);
     }},
    {EASYSET_SUMMARY_BASIC, "Show_OutPaperSize",
     [](RowCtx& c) {
         TableName(CustPaper_GetOutPaperSizeList(c.pSheet), sizeof(PAPERLISTITEM), 48, c.p->nOutPaperSize,
                   c.pOut->szValue1);
         // Value2 is the zoom: the page's text for automatic scaling, otherwise the number, so an
         // nScale of 71 shows as "71%". The doubled percent sign in the format prints one.
         if (c.p->bScaleAuto)
             PageText("Property_1", "ZoomAuto", c.pOut->szValue2);
         else
             Number(c.pOut->szValue2, TEXT("%d%%"), c.p->nScale);
     }},
    {EASYSET_SUMMARY_BASIC, "Show_Orientation",
     [](RowCtx& c) {
         // Only 2 is landscape; any other value shows as portrait.
         PageText("Property_1", c.p->nOrientation == 2 ? "Landscape" : "Portrait", c.pOut->szValue1);
     }},
    {EASYSET_SUMMARY_BASIC, "Show_InTray",
     [](RowCtx& c) {
         if (Cmn())
             TableName(Cmn()->pInTray, sizeof(CMNDCINTRAY), 32, c.p->nDefaultSource, c.pOut->szValue1);
     }},
    {EASYSET_SUMMARY_BASIC, "Show_MediaType",
     [](RowCtx& c) {
         if (Cmn())
             TableName(Cmn()->pMediaType, sizeof(CMNDCCMDOPTION), 32, c.p->nMediaType, c.pOut->szValue1);
     }},
    {EASYSET_SUMMARY_BASIC, "Show_Copies",
     [](RowCtx& c) { Number(c.pOut->szValue1, TEXT("%d"), c.p->nCopies); }},
    {EASYSET_SUMMARY_BASIC, "Show_Collate", [](RowCtx& c) { Switch(c, c.p->bCollate); }},
    {EASYSET_SUMMARY_BASIC, "Show_OutputMethod",
     [](RowCtx& c) {
         if (Cmn())
             TableName(Cmn()->pJobRetention, sizeof(CMNDCOPTION), 48, c.p->nOutputMethod, c.pOut->szValue1);
     }},
    // Layout.
    {EASYSET_SUMMARY_LAYOUT, "Show_PagesPerSheet",
     [](RowCtx& c) {
         // The layout's name appears only while the switch is on, so a stored nNup doesn't show
         // next to "Off".
         Switch(c, c.p->bNup);
         if (c.p->bNup)
             TableName(GetNupItemTable(c.pSheet, FALSE), sizeof(NUPITEM), 49, c.p->nNup, c.pOut->szValue2);
     }},
    {EASYSET_SUMMARY_LAYOUT, "Show_DoubleSides",
     [](RowCtx& c) {
         // nDuplex has no separate switch: 1 is off, any other value on. Value2 names the entry in
         // both cases, unlike the rows that fill it only when on.
         Switch(c, c.p->nDuplex != 1);
         if (Cmn())
             TableName(Cmn()->pDoubleSides, sizeof(CMNDCOPTION), 48, c.p->nDuplex, c.pOut->szValue2);
     }},
    {EASYSET_SUMMARY_LAYOUT, "Show_Booklet", [](RowCtx& c) { Switch(c, View_IsBooklet(c.p)); }},
    {EASYSET_SUMMARY_LAYOUT, "Show_Rotate180", [](RowCtx& c) { Switch(c, c.p->bRotate180); }},
    {EASYSET_SUMMARY_LAYOUT, "Show_SaveBlankPaper", [](RowCtx& c) { Switch(c, c.p->bStopBlankPaper); }},
    {EASYSET_SUMMARY_LAYOUT, "Show_BindingMargin",
     [](RowCtx& c) {
         Switch(c, c.p->bBinding);
         if (c.p->bBinding)
             Number(c.pOut->szValue2, TEXT("%d mm"), c.p->nBindingUp);
     }},
    {EASYSET_SUMMARY_LAYOUT, "Show_ImageShift", [](RowCtx& c) { Switch(c, c.p->bImgShift); }},
    // Cover page.
    {EASYSET_SUMMARY_COVER, "Show_FrontCover",
     [](RowCtx& c) {
         // The tray is looked up only for a cover that is on; the back cover and OHP rows do the
         // same.
         Switch(c, c.p->bFrontCover);
         if (c.p->bFrontCover && Cmn())
             TableName(Cmn()->pFCoverTray, sizeof(CMNDCOPTION), 48, c.p->nFrontCoverTray, c.pOut->szValue2);
     }},
    {EASYSET_SUMMARY_COVER, "Show_BackCover",
     [](RowCtx& c) {
         Switch(c, c.p->bBackCover);
         if (c.p->bBackCover && Cmn())
             TableName(Cmn()->pBCoverTray, sizeof(CMNDCOPTION), 48, c.p->nBackCoverTray, c.pOut->szValue2);
     }},
    {EASYSET_SUMMARY_COVER, "Show_OHPInterleave",
     [](RowCtx& c) {
         Switch(c, c.p->bOHP);
         if (c.p->bOHP && Cmn())
             TableName(Cmn()->pOHPIntTray, sizeof(CMNDCOPTION), 48, c.p->nOHPTray, c.pOut->szValue2);
     }},
    // Watermark and overlay.
    {EASYSET_SUMMARY_WMFORMS, "Show_Watermark",
     [](RowCtx& c) {
         Switch(c, c.p->bWmk);
         // The title comes from the settings themselves, not from a table, and is limited to 32
         // characters in case the field has no NUL.
         if (c.p->bWmk)
             Copy(c.pOut->szValue2, c.p->WmkInfo.szWmkTitle, 32);
     }},
    {EASYSET_SUMMARY_WMFORMS, "Show_Overlay", [](RowCtx& c) { Switch(c, c.p->bOverlay); }},
    {EASYSET_SUMMARY_WMFORMS, "Show_HeaderFooter", [](RowCtx& c) { Switch(c, c.p->bHeadFooter); }},
    {EASYSET_SUMMARY_WMFORMS, "Show_Numbering", [](RowCtx& c) { Switch(c, c.p->bNumbering); }},
    {EASYSET_SUMMARY_WMFORMS, "Show_DateTime", [](RowCtx& c) { Switch(c, c.p->bDateStamp); }},
    {EASYSET_SUMMARY_WMFORMS, "Show_PageNumber", [](RowCtx& c) { Switch(c, c.p->bPageStamp); }},
    {EASYSET_SUMMARY_WMFORMS, "Show_CopyProtect", [](RowCtx& c) { Switch(c, c.p->bCopyProtect); }},
    // Quality.
    {EASYSET_SUMMARY_QUALITY, "Show_ColorMode",
     [](RowCtx& c) {
         // 0 and 1 take their texts from the captions section; other modes are looked up in the
         // common table by id.
         if (c.p->nColorMode == 0 || c.p->nColorMode == 1)
             Caption(c.p->nColorMode == 0 ? "Show_ValColor" : "Show_ValGray", c.pOut->szValue1);
         else if (Cmn())
             TableName(Cmn()->pSelectColor, sizeof(CMNDCOPTION), 48, c.p->nColorMode, c.pOut->szValue1);
     }},
    {EASYSET_SUMMARY_QUALITY, "Show_Resolution",
     [](RowCtx& c) {
         if (Cmn())
             TableName(Cmn()->pResolution, sizeof(CMNDCRESOLUTION), 32, c.p->byResolution, c.pOut->szValue1);
     }},
    {EASYSET_SUMMARY_QUALITY, "Show_TonerSave", [](RowCtx& c) { Switch(c, c.p->bTonerSave); }},
    {EASYSET_SUMMARY_QUALITY, "Show_AutoTrapping", [](RowCtx& c) { Switch(c, c.p->bAutoTrapping); }},
    {EASYSET_SUMMARY_QUALITY, "Show_BlackOverPrint", [](RowCtx& c) { Switch(c, c.p->bBlackOverPrint); }},
    {EASYSET_SUMMARY_QUALITY, "Show_LusterMode", [](RowCtx& c) { Switch(c, c.p->bGlossyMode); }},
    {EASYSET_SUMMARY_QUALITY, "Show_ColorSeparation", [](RowCtx& c) { Switch(c, c.p->bColorSeparation); }},
    // Other.
    {EASYSET_SUMMARY_OTHER, "Show_EmailNotify", [](RowCtx& c) { Switch(c, c.p->nEmailNotify != 0); }},
    {EASYSET_SUMMARY_OTHER, "Show_RectOutMode", [](RowCtx& c) { Switch(c, c.p->bRectOutMode); }},
    {EASYSET_SUMMARY_OTHER, "Show_TwoColorGradation", [](RowCtx& c) { Switch(c, c.p->b2ColorGradation); }},
    {EASYSET_SUMMARY_OTHER, "Show_CheckBlankRatio",
     [](RowCtx& c) {
         Switch(c, c.p->bChkBlankRatio);
         if (c.p->bChkBlankRatio)
             Number(c.pOut->szValue2, TEXT("%d%%"), c.p->nChkBlankRatio);
     }},
};

} // namespace

// Applies the preset to a private copy of the settings and returns it for EasySet_ShowSummaryRows;
// neither pItem nor pOemDev is changed. The caller releases the result with SettingData_Free. Null
// means a missing argument, no memory or a preset that could not be applied.
PSETTINGDATA EasySet_BuildSummary(HANDLE hPrinter, const EASYSETITEM* pItem, const OEMDEV* pOemDev) {
    if (!pItem || !pOemDev)
        return nullptr;
    auto* pData = static_cast<PSETTINGDATA>(LocalAlloc(LPTR, sizeof(SETTINGDATA)));
    auto* pDev = static_cast<POEMDEV>(LocalAlloc(LPTR, sizeof(OEMDEV)));
    // Allocated only when the first two succeeded, so the one test of pAll covers all three.
    // LocalFree accepts null, which lets the failure path free both others without asking which
    // one is missing.
    EASYSETITEM* pAll =
        pData && pDev ? static_cast<EASYSETITEM*>(LocalAlloc(LPTR, sizeof(EASYSETITEM))) : nullptr;
    if (!pAll) {
        LocalFree(pDev);
        LocalFree(pData);
        return nullptr;
    }
    memcpy(pDev, pOemDev, sizeof(OEMDEV));
    // Every restore item: the summary shows all that the preset holds. The copy shares the preset's text.
    memcpy(pAll, pItem, sizeof(EASYSETITEM));
    // Done on the copy, so the preset's own restore choices survive. With byte 0 clear, for
    // instance, the paper size and orientation would be those of pOemDev and not the preset's.
    memset(pAll->Header.byRestoreItem, 1, sizeof(pAll->Header.byRestoreItem));
    FIXSETTING fix;
    // No fixed settings are passed on when the printer handle is unusable or the read fails; the
    // preset is then applied without them. The pointer refers to the local fix, so it is good only
    // within this call.
    const FIXSETTING* pFix =
        hPrinter && hPrinter != INVALID_HANDLE_VALUE && ReadFixSetting(hPrinter, &fix) ? &fix : nullptr;
    const BOOL bOk = EasySet_ApplyToOemDev(pAll, pDev, pFix);
    // Frees the record alone; the text it points to still belongs to pItem.
    LocalFree(pAll);
    if (!bOk) {
        LocalFree(pDev);
        LocalFree(pData);
        return nullptr;
    }
    // From here pData owns the settings, and SettingData_Free releases both.
    pData->pOemDev = pDev;
    return pData;
}

// Takes null. The settings go first, since their pointer is read from the block freed after them.
void SettingData_Free(PSETTINGDATA pData) {
    if (!pData)
        return;
    LocalFree(pData->pOemDev);
    LocalFree(pData);
}

// Each tab carries its EASYSET_SUMMARY_ number as item data. That number, not the tab's position,
// is what EasySet_ShowSummaryRows expects as nTab.
void EasySet_InitSummaryTabs(HWND hTab) {
    static const struct {
        LPCSTR pszSection;
        LPCSTR pszKey;
        INT nTab;
    } kTabs[] = {{"Property_1", "Prop_Basic", EASYSET_SUMMARY_BASIC},
                 {"Property_2", "Prop_Layout", EASYSET_SUMMARY_LAYOUT},
                 {"Property_3", "Prop_CoverPage", EASYSET_SUMMARY_COVER},
                 {"Property_4", "Prop_WatermarksForms", EASYSET_SUMMARY_WMFORMS},
                 {"Property_6", "Prop_Quality", EASYSET_SUMMARY_QUALITY},
                 {"Property_Other", "Prop_Other", EASYSET_SUMMARY_OTHER}};
    if (!hTab)
        return;
    // Clearing first lets the tabs be filled again without doubling them.
    SendMessageW(hTab, TCM_DELETEALLITEMS, 0, 0);
    INT n = 0;
    for (const auto& t : kTabs) {
        WCHAR szText[kValueChars];
        Text(t.pszSection, t.pszKey, szText);
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = szText;
        item.lParam = t.nTab;
        // The position advances only after a successful insert, so a tab that fails leaves no gap:
        // if the third fails, the fourth is inserted at position 2.
        if (SendMessageW(hTab, TCM_INSERTITEMW, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&item)) >= 0)
            n++;
    }
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the first tab's rows have to be shown by a call of
    // their own.
    SendMessageW(hTab, TCM_SETCURSEL, 0, 0);
}

// Meant for one call per list: the columns are added without removing earlier ones, so a second
// call would give six.
void EasySet_InitSummaryList(HWND hList) {
    if (!hList)
        return;
    // The first argument is the mask, so other extended styles of the list stay as they are.
    SendMessageW(hList, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    RECT rc{};
    GetClientRect(hList, &rc);
    // The remaining width leaves room for the vertical scroll bar of a long tab.
    const INT nWidth = rc.right - rc.left - GetSystemMetrics(SM_CXVSCROLL) - 250;
    // The 250 taken off above are the first two columns, 150 and 100. A client width of 500 with a
    // 17 pixel scroll bar leaves 233 for Value2; a narrow list still gets 50. A change of either
    // fixed width must be made in both places.
    const INT nRest = nWidth > 50 ? nWidth : 50;
    const struct {
        LPCSTR pszKey;
        INT cx;
    } kColumns[] = {{"EditEasy_Control", 150}, {"EditEasy_Value1", 100}, {"EditEasy_Value2", nRest}};
    for (INT i = 0; i < 3; i++) {
        WCHAR szText[kValueChars];
        Text("Dlg_EditEasySet", kColumns[i].pszKey, szText);
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        col.pszText = szText;
        col.cx = kColumns[i].cx;
        // Ties the column to the text index: 1 is Value1 and 2 is Value2, the indexes under which
        // EasySet_ShowSummaryRows sets them.
        col.iSubItem = i;
        SendMessageW(hList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
    }
}

// Has to run before the first EasySet_ShowSummaryRows, which takes the captions and the "On" and
// "Off" texts from this table.
void EasySet_LoadSummaryCaptions(void) {
    s_pCaptions = GetDispStrTable("Easy_ShowSetting", 0);
}

// Releases no memory, it only drops the borrowed pointer. Rows shown afterwards have empty
// captions until the table is loaded again.
void EasySet_FreeSummaryCaptions(void) {
    s_pCaptions = nullptr;
}

// Replaces the list's content with the rows of one tab and returns how many were inserted. Without
// data the list ends up empty and the result is 0.
INT EasySet_ShowSummaryRows(LPCPROPSHEETPAGEW pSheet, HWND hList, INT nTab, const SETTINGDATA* pData) {
    if (!hList)
        return 0;
    // Drawing is held back while the rows are replaced, so every path from here must reach the
    // WM_SETREDRAW that turns it on again.
    SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);
    INT n = 0;
    for (const SummaryRow& r : kRows) {
        // Missing data is tested inside the loop rather than by an early return, so that the old
        // rows are still removed and drawing is switched back on.
        if (!pData || !pData->pOemDev || r.nTab != nTab)
            continue;
        RowOut out{};
        // -1 stands for no box; only Switch changes it, so a row that never calls Switch stays
        // without one.
        out.nCheck = -1;
        RowCtx c{pSheet, pData->pOemDev, &out};
        r.pfn(c);
        WCHAR szCaption[kValueChars];
        Caption(r.pszCaption, szCaption);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = n;
        item.pszText = szCaption;
        // The returned index is used for the texts and the box, as the list may place the item
        // elsewhere than at n, for example when it sorts.
        const LRESULT at = SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        if (at < 0)
            continue;
        // The insert sets only the first column; the two values are subitems and need a message
        // each.
        for (INT s = 1; s <= 2; s++) {
            LVITEMW sub{};
            sub.iSubItem = s;
            sub.pszText = s == 1 ? out.szValue1 : out.szValue2;
            SendMessageW(hList, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
        }
        LVITEMW state{};
        state.stateMask = LVIS_STATEIMAGEMASK;
        // State image 0 shows no box, 1 an empty and 2 a checked one; the macro shifts the index
        // into bits 12 to 15, so 2 becomes 0x2000. This is sent after the insert because a list
        // with LVS_EX_CHECKBOXES gives each new item the empty box, which rows without a switch
        // must lose again.
        state.state = out.nCheck < 0 ? 0 : INDEXTOSTATEIMAGEMASK(out.nCheck ? 2 : 1);
        SendMessageW(hList, LVM_SETITEMSTATE, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&state));
        n++;
    }
    SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
    // Turning drawing on again doesn't repaint what changed meanwhile, so the whole list is
    // invalidated.
    InvalidateRect(hList, nullptr, TRUE);
    return n;
}

// UI framework: the hosted area of the My Tab page.
#include "uimytabchild.h"

#include <commctrl.h>
#include <winspool.h>

#include <cmndcdata.h>
#include <printerkey.h>

#include <limits.h>
#include <string.h>

#include <algorithm>

#include "../overlay/worefresh.h"
#include "../pages/pagerefresh.h"
#include "../presets/easysethooks.h"
#include "../printer/custpaperhook.h"
#include "../quality/qualityrefresh.h"
#include "../startup/uniglobals.h"
#include "uicombo.h"
#include "uictrlavail.h"
#include "uidlgctl.h"
#include "uihelp.h"
#include "uihints.h"
#include "uimsgbox.h"
#include "uimytabgroups.h"
#include "uimytabload.h"
#include "uimytabmenu.h"
#include "uimytabpage.h"
#include "uirights.h"
#include "uisheet.h"
#include "uisheetwork.h"

namespace {

// Builds and runs a dialog that hosts controls taken from other property pages. On WM_INITDIALOG
// it makes the state record, filters the group table, loads the layout, lists the controls in
// layout order, parses private template copies and creates the windows in two columns. Later
// messages reach the hosted pages' own dialog procedures through MyTabDispatch. The record hangs
// on the sheet's work area, and its control list, window array and procedure array share one row
// index. WM_DESTROY undoes the build, keeping the record when a rebuild is flagged.
const MYTABPAGEROW s_aPages[MYTAB_MAX_PAGES] = {
    {100, "Prc_DocPaper1Proc", "Prop_Basic"},          {101, "Prc_DocPaper2Proc", "Prop_Layout"},
    {109, "Prc_DocFinishingProc_T1", "Prop_Finisher"}, {105, "Prc_DocQualityProc", "Prop_Quality"},
    {112, "Prc_DocCoverPageProc", "Prop_CoverPage"},   {190, "Prc_DocWOProc", "Prop_WatermarksForms"},
    {187, "Prc_DocOtherProc", "Prop_Other"},
};

// Class codes written over the first word of an item's class in a template copy.
constexpr WORD kClassButton = 0x80, kClassEdit = 0x81, kClassStatic = 0x82, kClassListBox = 0x83,
               kClassScrollBar = 0x84, kClassComboBox = 0x85;
// The names must be in lower case: ParseTemplate lowers the template's letters before comparing,
// not these.
struct NamedClass {
    LPCWSTR pszName;
    WORD wCode;
};
// The standard classes by name as well as by ordinal, then the common controls the pages use.
const NamedClass s_aNamedClasses[] = {
    {u"button", kClassButton},    {u"edit", kClassEdit},           {u"static", kClassStatic},
    {u"listbox", kClassListBox},  {u"scrollbar", kClassScrollBar}, {u"combobox", kClassComboBox},
    {u"msctls_updown32", 144},    {u"msctls_trackbar32", 145},     {u"msctls_progress32", 146},
    {u"msctls_statusbar32", 147}, {u"msctls_hotkey32", 148}};
LPCWSTR ClassName(WORD wCode) {
    switch (wCode) {
    case kClassButton:
        return u"Button";
    case kClassEdit:
        return u"Edit";
    case kClassStatic:
        return u"Static";
    case kClassListBox:
        return u"ListBox";
    case kClassScrollBar:
        return u"ScrollBar";
    case kClassComboBox:
        return u"ComboBox";
    case 144:
        return u"msctls_updown32";
    case 145:
        return u"msctls_trackbar32";
    case 146:
        return u"msctls_progress32";
    // CreateControls passes over an item whose code has no name here. That covers 0, which
    // ParseTemplate writes for an unknown class, and also 147 and 148.
    default:
        return nullptr;
    }
}

// Column marks.
constexpr WORD kMarkFirst = 1, kMarkRight = 2;

// Layout constants (dialog units).
constexpr INT kColX[2] = {17, 149};
// Both columns are 115 units wide (132 - 17 and 264 - 149). The right-alignment value cached in
// s_anRightAlignedX relies on that, as it serves either column.
constexpr INT kColRight[2] = {132, 264};
constexpr INT kGroupGap = 4;

// A nudge in dialog units for one control id. Lookup returns zeros for an id without an entry, so
// callers can add the result without a test.
struct Offset {
    INT nId;
    INT x, y;
};
const Offset s_aGroupOffsets[] = {{1036, 12, 0}, {1014, 46, 5}, {1018, 46, 5}};
// Groups that take (0, 5) only as the first group of their column.
const INT s_aFirstOnly[] = {1298, 2213, 1310, 1009, 1167, 1168, 2256, 2257, 2258, 2259};
// Groups aligned to the column's right edge.
const INT s_aRightAligned[] = {1295, 1834, 2355};
INT s_anRightAlignedX[3] = {INT_MIN, INT_MIN, INT_MIN}; // computed on first use, kept for later builds
const Offset s_aCtrlOffsets[] = {{2264, 5, 1}, {2262, 5, 1}, {2501, 5, 1}, {2528, 5, 1},
                                 {2596, 5, 1}, {3298, 5, 1}, {2354, 0, 5}};

template <size_t N> bool In(const INT (&a)[N], INT v) {
    return std::find(a, a + N, v) != a + N;
}
Offset Lookup(const Offset* p, size_t n, INT nId) {
    for (size_t i = 0; i < n; i++) {
        if (p[i].nId == nId)
            return p[i];
    }
    return {nId, 0, 0};
}

// The run-time help table's fixed pairs.
const DWORD s_aFixedHelp[] = {1135, (DWORD)-1, 812, (DWORD)-1, 815, 202, 816, 202, 813, 202, 814, 203};

// Owns the template copies. The pItem pointers in the control rows point into them, so the copies
// may go only together with those pointers.
struct TemplateList {
    INT nCount;
    LPBYTE apCopies[MYTAB_MAX_PAGES];
};
// Borrowed pointers into s_aPages, in the order in which MyTabDispatch calls the pages. An entry
// may be null, and MyTabPageProc then gives no procedure.
struct HostedPages {
    const MYTABPAGEROW* apRows[MYTAB_MAX_PAGES];
};

PSHEETWORK WorkOf(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetSheetWork(pSheet) : nullptr;
}

// ---- The template copies ----------------------------------------------------------------------------------

// Reads a WORD at p within [begin, end); false when it does not fit.
bool Word(const BYTE* p, const BYTE* end, WORD* pw) {
    if (p + 2 > end)
        return false;
    memcpy(pw, p, 2);
    return true;
}
// Skips a field that is 0xFFFF and an ordinal, or a NUL-terminated UTF-16 string; null when it runs out.
const BYTE* SkipField(const BYTE* p, const BYTE* end) {
    WORD w = 0;
    if (!Word(p, end, &w))
        return nullptr;
    // The ordinal form takes two words, so 4 bytes. Anything else is a string, and an empty one is
    // a single zero word.
    if (w == 0xFFFF)
        return p + 4 <= end ? p + 4 : nullptr;
    for (;;) {
        if (!Word(p, end, &w))
            return nullptr;
        p += 2;
        if (w == 0)
            return p;
    }
}
const BYTE* Align4(const BYTE* base, const BYTE* p) {
    // Rounds the offset from the template's start and not the address: offset 18 becomes 20, and
    // 24 stays 24.
    size_t off = static_cast<size_t>(p - base);
    return base + ((off + 3) & ~static_cast<size_t>(3));
}

PMYTABCTRLLIST CtrlList(PMYTABSTATE s) {
    return static_cast<PMYTABCTRLLIST>(s->pCtrlList);
}

// Column mark of a control id in the arrangement: first-of-group and right column bits.
WORD MarkOf(const INT* pLayout, INT nId) {
    // The layout lists the lead id of each group, left column first, and ends with 0. For {A,
    // separator, B} the lead A gets 1, the lead B gets 3, and an id that leads no group gets 0.
    bool bRight = false;
    for (const INT* p = pLayout; p && *p != 0; ++p) {
        if (*p == MYTAB_LAYOUT_SEPARATOR) {
            bRight = true;
            continue;
        }
        if (*p == nId)
            return static_cast<WORD>(kMarkFirst | (bRight ? kMarkRight : 0));
    }
    return 0;
}

// Walks one template copy and links each listed control's row to its item. The class field of a
// listed item is overwritten in place with a code and a column mark, so the copy can't serve as a
// dialog template afterwards. A field that runs past the end stops the walk, and rows not linked
// by then keep their null pItem, which CreateControls skips.
void ParseTemplate(PMYTABSTATE s, LPBYTE pCopy, DWORD cbCopy) {
    const BYTE* base = pCopy;
    const BYTE* end = pCopy + cbCopy;
    if (cbCopy < sizeof(DLGTEMPLATE))
        return;
    DLGTEMPLATE head;
    memcpy(&head, base, sizeof(head));
    // An extended template starts with version 1 and signature 0xFFFF, which read through this
    // structure show up as the low and high words of the style.
    if (HIWORD(head.style) == 0xFFFF && LOWORD(head.style) == 1)
        return; // the extended form is not a page template
    const BYTE* p = base + sizeof(DLGTEMPLATE);
    // The header is followed by three fields of variable length: menu, window class and title.
    for (int i = 0; i < 3 && p; i++)
        p = SkipField(p, end);
    if (p && (head.style & DS_SETFONT)) {
        // With DS_SETFONT a point size word comes next, then the face name.
        p = p + 2 <= end ? p + 2 : nullptr;
        if (p) {
            const BYTE* q = SkipField(p, end);
            WORD w = 0;
            if (q && Word(p, end, &w) && w == 0xFFFF)
                q = nullptr; // a face name is a string
            p = q;
        }
    }
    PMYTABCTRLLIST pList = CtrlList(s);
    const INT* pLayout = static_cast<const INT*>(s->pLayout);
    for (WORD n = 0; p && n < head.cdit; n++) {
        // Each item starts on a 4-byte boundary counted from the start of the template, so the
        // padding after the previous item has to be skipped.
        p = Align4(base, p);
        if (p + sizeof(DLGITEMTEMPLATE) > end)
            return;
        LPBYTE pItem = const_cast<LPBYTE>(p);
        DLGITEMTEMPLATE item;
        memcpy(&item, pItem, sizeof(item));
        LPBYTE pClass = pItem + sizeof(DLGITEMTEMPLATE);
        const BYTE* pTitle = SkipField(pClass, end);
        const BYTE* pData = pTitle ? SkipField(pTitle, end) : nullptr;
        WORD cbData = 0;
        if (!pData || !Word(pData, end, &cbData))
            return;
        const BYTE* pNext = pData + 2 + cbData;
        if (pNext > end)
            return;
        // The class code: an ordinal of the standard classes, or one of the named common controls.
        WORD wFirst = 0, wCode = 0;
        Word(pClass, end, &wFirst);
        if (wFirst == 0xFFFF) {
            WORD wOrd = 0;
            Word(pClass + 2, end, &wOrd);
            if (wOrd >= kClassButton && wOrd <= kClassComboBox)
                wCode = wOrd;
        } else {
            for (const NamedClass& c : s_aNamedClasses) {
                size_t cch = static_cast<size_t>(lstrlenW(c.pszName));
                // The field's byte length includes the terminator, so "button" must take exactly
                // 14 bytes. Checking this first rules out names that merely begin alike.
                if (static_cast<size_t>(pTitle - pClass) != (cch + 1) * 2)
                    continue;
                bool bSame = true;
                for (size_t k = 0; k < cch && bSame; k++) {
                    WORD w = 0;
                    Word(pClass + 2 * k, end, &w);
                    WCHAR a = static_cast<WCHAR>(w), b = c.pszName[k];
                    if (a >= 'A' && a <= 'Z')
                        a = static_cast<WCHAR>(a - 'A' + 'a');
                    bSame = a == b;
                }
                if (bSame)
                    wCode = c.wCode;
            }
        }
        // Only items of a known class carry the code and the mark (the class field has at least two words).
        for (DWORD r = 0; r < pList->cRows; r++) {
            if (pList->aRows[r].nId != static_cast<INT>(item.id))
                continue;
            if (wCode != 0) {
                WORD wMark = MarkOf(pLayout, item.id);
                // The code replaces the first class word and the mark the second. ItemCode and
                // ItemMark read them back from these two places.
                memcpy(pClass, &wCode, 2);
                memcpy(pClass + 2, &wMark, 2);
            } else {
                WORD wNone = 0;
                memcpy(pClass, &wNone, 2);
            }
            pList->aRows[r].pItem = reinterpret_cast<DLGITEMTEMPLATE*>(pItem);
            // Only the first row with this id is linked. A repeated row keeps its null pItem.
            break;
        }
        p = pNext;
    }
}

WORD ItemCode(const DLGITEMTEMPLATE* pItem) {
    WORD w = 0;
    // Valid only after ParseTemplate has run on the item; until then these bytes are still the
    // template's own class field.
    memcpy(&w, reinterpret_cast<const BYTE*>(pItem) + sizeof(DLGITEMTEMPLATE), 2);
    return w;
}
WORD ItemMark(const DLGITEMTEMPLATE* pItem) {
    WORD w = 0;
    memcpy(&w, reinterpret_cast<const BYTE*>(pItem) + sizeof(DLGITEMTEMPLATE) + 2, 2);
    return w;
}

// ---- Access and guide
// ---------------------------------------------------------------------------------------

bool GuideHidden(LPCPROPSHEETPAGEW pSheet, PMYTABSTATE s) {
    // The guide shows only when access bytes 0 and 1 are both 1. If the access can't be
    // determined, this test is passed over and the later ones decide.
    BYTE access[3] = {};
    if (MyTabGetAccess(pSheet, access, 3) && !(access[0] == 1 && access[1] == 1))
        return true;
    PDEVOPTION pOption = UiGetDevOption(pSheet);
    if (pOption && pOption->bShareMyTab != 0)
        return true;
    PSHEETWORK pWork = WorkOf(pSheet);
    if (pWork && SheetWork_Read<DWORD>(pWork, SHEETWORK_MYTAB_ONLY) == 1)
        return true;
    // The buffer starts as zeros, so a read that leaves it untouched counts as a guide that is not
    // hidden.
    BYTE flag[4] = {};
    MyTabReadGuideFlag(pSheet, flag, 4);
    DWORD dw = 0;
    memcpy(&dw, flag, 4);
    UNREFERENCED_PARAMETER(s);
    return dw != 0;
}

// ---- Creating the controls --------------------------------------------------------------------------------

void CreateControls(HWND hChild, LPCPROPSHEETPAGEW pSheet, PMYTABSTATE s) {
    PMYTABCTRLLIST pList = CtrlList(s);
    const DWORD cRows = pList->cRows;
    // Both arrays start zeroed, and a null window marks a row without a control, which is what
    // SwapProcs, ScrollGroupIntoView and MyTabFreeBuild test for. The extra entry keeps the size
    // above zero for an empty list.
    s->phCtrlWnds = static_cast<HWND*>(GlobalAlloc(GPTR, (cRows + 1) * sizeof(HWND)));
    s->ppfnPrevProcs = static_cast<WNDPROC*>(GlobalAlloc(GPTR, (cRows + 1) * sizeof(WNDPROC)));
    if (!s->phCtrlWnds || !s->ppfnPrevProcs)
        return;
    PSHEETWORK pWork = WorkOf(pSheet);

    INT nGuide = 0;
    RECT rcGuide = {};
    if (GuideHidden(pSheet, s)) {
        for (INT id : {812, 815, 816, 813, 814})
            DlgShowItem(hChild, id, FALSE);
    } else {
        nGuide = MYTAB_GUIDE_HEIGHT;
        WCHAR szText[512] = {};
        UiGetHintText(20, szText, 512);
        SetDlgItemTextW(hChild, 816, szText);
        // Control 812 just supplies the frame's place and is then hidden, because WM_PAINT draws
        // the frame itself. The rectangle is converted to client coordinates for that purpose.
        // When the guide is hidden it stays empty, and WM_PAINT takes that as nothing to draw.
        if (HWND h812 = GetDlgItem(hChild, 812)) {
            GetWindowRect(h812, &rcGuide);
            MapWindowPoints(nullptr, hChild, reinterpret_cast<LPPOINT>(&rcGuide), 2);
            ShowWindow(h812, SW_HIDE);
        }
    }
    if (pWork)
        SheetWork_Write(pWork, SHEETWORK_MYTAB_GUIDE, rcGuide);

    // The run-time help table: the fixed pairs, then one per created control.
    const DWORD cPairs = cRows + 7;
    // The room is six fixed pairs, one pair per row and a final pair of zeros as the end mark.
    // With one row that makes 8 pairs or 16 values: the fixed ones fill 12, the control fills 2
    // and the last 2 stay 0.
    auto* pHelp = static_cast<DWORD*>(GlobalAlloc(GPTR, cPairs * 2 * sizeof(DWORD)));
    DWORD nHelp = 0;
    if (pHelp) {
        memcpy(pHelp, s_aFixedHelp, sizeof(s_aFixedHelp));
        nHelp = sizeof(s_aFixedHelp) / sizeof(DWORD);
    }
    if (pWork) {
        // The work area owns the help table, so the one from an earlier build is freed before its
        // pointer is replaced.
        if (auto* pOld = SheetWork_Read<DWORD*>(pWork, SHEETWORK_MYTAB_HELPTABLE))
            GlobalFree(pOld);
        SheetWork_Write(pWork, SHEETWORK_MYTAB_HELPTABLE, pHelp);
    }

    const INT nStart = 1 + nGuide;
    INT bottom[2] = {nStart, nStart};
    // State of the walk: cur is the column, h the height given up by unavailable controls in the
    // current group, gy the top of that group. The values in bottom ignore h until the group ends.
    INT cur = 0, h = 0, gy = nStart + kGroupGap;
    POINT base = {};
    Offset gOff = {};
    POEMDEV pDev = UiGetPrivDevmode(pSheet);
    BYTE* pSaved = static_cast<BYTE*>(GlobalAlloc(GPTR, sizeof(OEMDEV)));
    for (DWORD r = 0; r < cRows; r++) {
        DLGITEMTEMPLATE* pItem = pList->aRows[r].pItem;
        if (!pItem)
            continue;
        const INT nId = pList->aRows[r].nId;
        // A control listed twice (in two groups) is created for its first row only.
        bool bSeen = false;
        for (DWORD q = 0; q < r && !bSeen; q++)
            bSeen = pList->aRows[q].nId == nId && s->phCtrlWnds[q] != nullptr;
        const WORD wCode = ItemCode(pItem);
        LPCWSTR pszClass = ClassName(wCode);
        if (!pszClass || bSeen)
            continue;
        const WORD wMark = ItemMark(pItem);
        POINT rel = {};
        if (wMark & kMarkFirst) {
            // Closes the previous group before switching columns: h belongs to the old column and
            // would otherwise be taken from the wrong one. A bottom of 60 with h at 16 becomes 44,
            // and the next group in that column starts at 48.
            bottom[cur] -= h;
            h = 0;
            cur = (wMark & kMarkRight) ? 1 : 0;
            gy = bottom[cur] + kGroupGap;
            // The lead's template position becomes the origin of its group. The members that
            // follow keep their distance to it, whatever column and height the group lands on.
            base = {pItem->x, pItem->y};
            gOff = Lookup(s_aGroupOffsets, std::size(s_aGroupOffsets), nId);
            // gy equals nStart + kGroupGap only while nothing has been placed in the column yet.
            if (In(s_aFirstOnly, nId))
                gOff = gy > nStart + kGroupGap ? Offset{nId, 0, 0} : Offset{nId, 0, 5};
        } else {
            rel = {pItem->x - base.x, pItem->y - base.y};
        }
        const Offset cOff = Lookup(s_aCtrlOffsets, std::size(s_aCtrlOffsets), nId);
        if ((wMark & kMarkFirst) && In(s_aRightAligned, nId)) {
            INT k = static_cast<INT>(std::find(std::begin(s_aRightAligned), std::end(s_aRightAligned), nId) -
                                     std::begin(s_aRightAligned));
            // Gives the distance that puts the control's right edge on the column's edge. For a
            // width of 40 in the left column it is 132 - (40 + 17) = 75, so the control runs from
            // 17 + 75 = 92 to 132.
            if (s_anRightAlignedX[k] == INT_MIN)
                s_anRightAlignedX[k] = kColRight[cur] - (pItem->cx + kColX[cur] + cOff.x);
            gOff = {nId, s_anRightAlignedX[k], 0};
        }
        RECT rc;
        rc.left = kColX[cur] + gOff.x + cOff.x + rel.x;
        rc.top = gy + gOff.y + cOff.y + rel.y;
        // Clamped to the column; a control that starts past the column's limit gets no width.
        rc.right = std::max<LONG>(rc.left, std::min<LONG>(rc.left + pItem->cx, kColRight[cur]));
        rc.bottom = rc.top + pItem->cy;
        INT nLayout = pItem->cy;
        // A combo box's template height includes its dropped list. The layout counts just the
        // closed box, or each combo box would push the controls below it down by the length of its
        // list.
        if (wCode == kClassComboBox)
            nLayout = nId == 1053 || (pItem->style & CBS_OWNERDRAWVARIABLE) ? 27 : 16;
        // An unavailable control is still created, but what it would add to the column goes into h
        // and moves later members up. With the bottom at 40, a top of 44 and a height of 16, h
        // grows by 20.
        const bool bAvailable = UiIsCtrlAvailable(pSheet, nId) != 0;
        if (!bAvailable)
            h += std::max<INT>(0, rc.top + nLayout - bottom[cur]);
        // The colour combo box 1833 (with the description's dmColor "UI_SelectColor") and control 3107 keep
        // the space of what stands before them.
        const PCMNDCDATA pCmn = GetCmnDcData();
        if ((nId == 1833 && wCode == kClassComboBox && bAvailable && pCmn &&
             pCmn->byDevInfo_dmColor == DEVINFO_DMCOLOR_SELECTCOLOR) ||
            (nId == 3107 && wCode != kClassComboBox))
            h = 0;
        bottom[cur] = std::max<INT>(bottom[cur], rc.top + nLayout);
        // The shift comes after bottom has been updated, because bottom holds positions without it
        // and h is taken off once, at the end of the group.
        OffsetRect(&rc, 0, -h);
        // From here on rc is in pixels, and so are the positions and sizes written back to the
        // item further down.
        MapDialogRect(hChild, &rc);

        DWORD style = pItem->style, ex = pItem->dwExtendedStyle;
        if (wCode == kClassEdit || wCode == kClassListBox) {
            style &= ~static_cast<DWORD>(WS_BORDER);
            ex |= WS_EX_CLIENTEDGE;
        }
        style &= ~static_cast<DWORD>(WS_GROUP);
        pItem->style = style;
        pItem->dwExtendedStyle = ex;

        // The private devmode is copied before the window is created and put back afterwards, so
        // whatever gets written to it during creation is undone. Without a buffer for the copy
        // this is left out.
        if (pDev && pSaved)
            memcpy(pSaved, pDev, sizeof(OEMDEV));
        HWND hCtrl = CreateWindowExW(ex, pszClass, u"", style | WS_CHILD | WS_VISIBLE, rc.left, rc.top,
                                     rc.right - rc.left, rc.bottom - rc.top, hChild,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(nId)), GetDlgResInst(),
                                     const_cast<PROPSHEETPAGEW*>(pSheet));
        if (pDev && pSaved)
            memcpy(pDev, pSaved, sizeof(OEMDEV));
        // Stored before the window is subclassed, since MyTabCtrlSubclassProc finds its row by
        // this handle and answers 0 for a window it can't find.
        s->phCtrlWnds[r] = hCtrl;
        if (!hCtrl)
            continue;
        SendMessageW(hCtrl, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
        // The strict comparison keeps the last pair free for the zero end mark.
        if (pHelp && nHelp + 2 < cPairs * 2) {
            const DWORD* apTables[] = {Basic_GetHelpTable(), Layout_GetHelpTable(),  Finish_GetHelpTable(),
                                       Cover_GetHelpTable(), Quality_GetHelpTable(), Wo_GetHelpTable(),
                                       Other_GetHelpTable()};
            MyTabLookupHelpId(pHelp + nHelp, apTables, sizeof(apTables) / sizeof(apTables[0]), nId);
            nHelp += 2;
        }
        pItem->x = static_cast<short>(rc.left);
        pItem->y = static_cast<short>(rc.top);
        pItem->cx = static_cast<short>(rc.right - rc.left);
        pItem->cy = static_cast<short>(rc.bottom - rc.top);
        // The previous procedure is kept per row, both for passing messages on and for SwapProcs.
        s->ppfnPrevProcs[r] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hCtrl, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MyTabCtrlSubclassProc)));
    }
    if (pSaved)
        GlobalFree(pSaved);
    // The last group has no successor to take off its h, so it is done here before the content
    // height is measured.
    bottom[cur] -= h;
    const INT nContent = std::max(bottom[0], bottom[1]);
    // The dividing line stands at 139 to 140, between the left column's edge at 132 and the right
    // column's start at 149.
    RECT rcDiv = {139, nGuide + 4, 139 + 1, nGuide + 4 + (nContent - nGuide)};
    MapDialogRect(hChild, &rcDiv);
    if (HWND hDiv = GetDlgItem(hChild, 1135))
        MoveWindow(hDiv, rcDiv.left, rcDiv.top, rcDiv.right - rcDiv.left, rcDiv.bottom - rcDiv.top, TRUE);
    // Still in dialog units; SetScrollRange converts it.
    s->nContentHeight = nContent + 4;
    HWND hPage = GetParent(hChild);
    // Puts the hosted area directly behind control 1069 in the window order without moving or
    // resizing it.
    if (HWND hRule = hPage ? GetDlgItem(hPage, 1069) : nullptr)
        SetWindowPos(hChild, hRule, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void SetScrollRange(HWND hChild, PMYTABSTATE s) {
    s->nScrollPos = 0;
    HWND hBar = GetDlgItem(GetParent(hChild), 836);
    if (s->nContentHeight > MYTAB_VISIBLE_HEIGHT) {
        // The rectangle serves only to turn two heights into pixels in one call: the visible
        // height in top and the content height in bottom.
        RECT rc = {0, MYTAB_VISIBLE_HEIGHT, 0, s->nContentHeight + 2};
        MapDialogRect(hChild, &rc);
        s->nPageSize = rc.top;
        s->nScrollMax = rc.bottom;
        // A page step is four fifths of the visible height, so some of the old view stays on
        // screen, but no more than what is left to scroll. With a page of 200 and a range of 500
        // it is the smaller of 300 and 160.
        s->nPageStep = std::min(s->nScrollMax - s->nPageSize, s->nPageSize - s->nPageSize / 5);
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        si.nMax = s->nScrollMax;
        si.nPage = static_cast<UINT>(s->nPageSize);
        si.nPos = 0;
        if (hBar) {
            SetScrollInfo(hBar, SB_CTL, &si, FALSE);
            ShowWindow(hBar, SW_SHOW);
        }
    } else if (hBar) {
        ShowWindow(hBar, SW_HIDE);
    }
}

PMYTABSTATE EnsureRecord(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = WorkOf(pSheet);
    if (!pWork)
        return nullptr;
    // A record kept through a rebuild is used again with its tables. A new one starts zeroed,
    // which the null tests on its pointers depend on.
    PMYTABSTATE s = SheetWork_GetMyTabState(pWork);
    if (!s) {
        s = static_cast<PMYTABSTATE>(GlobalAlloc(GPTR, sizeof(MYTABSTATE)));
        SheetWork_SetMyTabState(pWork, s);
    }
    return s;
}

// With bOwn true the controls get their own procedures back, with false the subclass.
// MyTabDispatch calls it in that order around the hosted pages.
void SwapProcs(PMYTABSTATE s, bool bOwn) {
    PMYTABCTRLLIST pList = CtrlList(s);
    if (!pList || !s->phCtrlWnds || !s->ppfnPrevProcs)
        return;
    for (DWORD r = 0; r < pList->cRows; r++) {
        if (!s->phCtrlWnds[r])
            continue;
        LONG_PTR p = bOwn ? reinterpret_cast<LONG_PTR>(s->ppfnPrevProcs[r])
                          : reinterpret_cast<LONG_PTR>(MyTabCtrlSubclassProc);
        SetWindowLongPtrW(s->phCtrlWnds[r], GWLP_WNDPROC, p);
    }
}

void RefreshEnables(HWND hChild, LPCPROPSHEETPAGEW pSheet) {
    Basic_RefreshEnable(hChild, pSheet);
    Layout_RefreshEnable(hChild, pSheet);
    Quality_RefreshEnable(hChild, pSheet);
    Wo_RefreshEnableState(hChild, pSheet);
    Other_RefreshEnable(hChild, pSheet);
}

// Scrolls the hosted area so that the focused control's whole group is visible.
void ScrollGroupIntoView(HWND hCtrl, PMYTABSTATE s) {
    PMYTABCTRLLIST pList = CtrlList(s);
    if (!pList || !s->phCtrlWnds)
        return;
    // Finds the row of the control, then the rows of its group: back to the nearest lead and
    // forward to just before the next one. With leads at rows 2 and 5, row 3 gives rows 2 to 4.
    DWORD r = 0;
    while (r < pList->cRows && s->phCtrlWnds[r] != hCtrl)
        r++;
    if (r == pList->cRows)
        return;
    auto first = [&](DWORD i) {
        return pList->aRows[i].pItem && (ItemMark(pList->aRows[i].pItem) & kMarkFirst);
    };
    DWORD a = r;
    while (a > 0 && !first(a))
        a--;
    // With no lead at or above the row, the group shrinks to the control alone.
    if (!first(a))
        a = r;
    DWORD b = r + 1;
    while (b < pList->cRows && !first(b))
        b++;
    if (a == r && !first(a))
        b = r + 1;
    RECT u = {};
    bool bAny = false;
    for (DWORD i = a; i < b; i++) {
        if (!s->phCtrlWnds[i])
            continue;
        RECT rc;
        GetWindowRect(s->phCtrlWnds[i], &rc);
        // The first rectangle is copied and not united with the empty start value.
        if (!bAny)
            u = rc;
        else
            UnionRect(&u, &u, &rc);
        bAny = true;
    }
    HWND hChild = s->hChildDlg;
    RECT rcChild;
    GetWindowRect(hChild, &rcChild);
    // Both rectangles are in screen coordinates, so their differences can be added to the scroll
    // position directly. With the group's bottom at 510, the area's bottom at 500 and position
    // 100, the new position is 114. The lower edge is tested first, so it wins when a group sticks
    // out at both ends.
    INT p = s->nScrollPos;
    if (u.bottom + 4 > rcChild.bottom)
        p += u.bottom - rcChild.bottom + 4;
    else if (u.top < rcChild.top + 4)
        p -= rcChild.top - u.top + 4;
    p = std::max(0, std::min(p, s->nScrollMax));
    MyTabScrollTo(GetParent(hChild), GetDlgItem(GetParent(hChild), 836), s, p);
}

} // namespace

// Lets an optional driver entry take over a dialog message. The result is written only when that
// entry reports the message as handled; otherwise the return is FALSE and the caller's value stays
// as it was.
BOOL MyTabDeviceHook(INT nDialogId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, INT_PTR* pResult) {
    auto pfn = reinterpret_cast<PFN_DDProc_DlgProc>(GetDDProc(DDPROC_DlgProc));
    if (!pfn)
        return FALSE;
    INT nHandled = 0;
    INT_PTR r = pfn(nDialogId, hDlg, uMsg, wParam, lParam, &nHandled);
    if (!nHandled)
        return FALSE;
    *pResult = r;
    return TRUE;
}

const MYTABPAGEROW* MyTabPageTable(void) {
    return s_aPages;
}

// Looks the procedure up by name, so it has to be exported under exactly the name in the table. A
// name that isn't found gives null, and MyTabDispatch then passes over the page.
DLGPROC MyTabPageProc(const MYTABPAGEROW* pRow) {
    if (!pRow || !pRow->pszProc)
        return nullptr;
    return reinterpret_cast<DLGPROC>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleInstance(), pRow->pszProc)));
}

// Works out three access bytes once and keeps them in the record until WM_DESTROY frees them. At
// most 3 bytes are copied out, and a null pOut only fills the cache. The return is 0 when there is
// no record, no description data or no memory.
INT MyTabGetAccess(LPCPROPSHEETPAGEW pSheet, LPBYTE pOut, DWORD cb) {
    PMYTABSTATE s = MyTabGetRecord(nullptr, pSheet);
    if (!s)
        return 0;
    if (!s->pAccess) {
        PCMNDCDATA pCmn = GetCmnDcData();
        if (!pCmn)
            return 0;
        auto* p = static_cast<LPBYTE>(GlobalAlloc(GPTR, 3));
        if (!p)
            return 0;
        HANDLE hPrinter = UiGetPrinterHandle(pSheet);
        WCHAR szName[PRINTERKEY_NAME_CHARS] = {};
        Cmn_GetPrinterName(hPrinter, szName, PRINTERKEY_NAME_CHARS);
        const CMNDCFEATURE& f = pCmn->Feature;
        // The connection test comes first, so an administrator of a connected printer still gets
        // the client settings. Byte 2 records the case: 2 for a connection, 0 for an
        // administrator, 1 for other users.
        if (IsConnectionPrinter(hPrinter) == 1) {
            p[0] = f.byMyTab_Open_Client;
            p[1] = f.byMyTab_Edit_Client;
            p[2] = 2;
        } else if (UiCanAdministerPrinter(szName)) {
            p[0] = f.byMyTab_Open;
            p[1] = f.byMyTab_Edit;
            p[2] = 0;
        } else {
            p[0] = f.byMyTab_Open_User;
            p[1] = f.byMyTab_Edit_User;
            p[2] = 1;
        }
        s->pAccess = p;
    }
    if (pOut)
        memcpy(pOut, s->pAccess, std::min<DWORD>(cb, 3));
    return 1;
}

// Copies the group table without the groups whose lead control is unavailable, and allocates the
// blocks the later steps need. A table already in the record is kept, so after a rebuild the call
// returns at once.
INT MyTabBuildGroupTable(LPCPROPSHEETPAGEW pSheet, PMYTABSTATE s) {
    if (!s)
        return 0;
    if (s->pGroupTable)
        return 1;
    auto* pTable = static_cast<INT*>(GlobalAlloc(GPTR, MYTAB_GROUP_TABLE_ROOM * sizeof(INT)));
    if (!pTable)
        return 0;
    const INT* src = UiMyTabGroupTable();
    DWORD n = 0, cIds = 0, cPages = 0, i = 0;
    while (i < MYTAB_GROUP_TABLE_ENTRIES && src[i] != 0) {
        const INT nPage = src[i++];
        bool bPage = false;
        while (i < MYTAB_GROUP_TABLE_ENTRIES && src[i] != MYTAB_PAGE_END && src[i] != 0) {
            DWORD g = i;
            while (i < MYTAB_GROUP_TABLE_ENTRIES && src[i] != MYTAB_GROUP_END)
                i++;
            // Only the lead decides; the other ids are copied whether or not they are available
            // themselves.
            if (g < i && UiIsCtrlAvailable(pSheet, src[g])) {
                // The page id is written with the first group that stays, so a page with none
                // leaves no trace. {P, A, B, -1, C, -1, -2, 0} with C unavailable becomes {P, A,
                // B, -1, -2, 0}.
                if (!bPage)
                    pTable[n++] = nPage;
                bPage = true;
                for (DWORD k = g; k < i; k++)
                    pTable[n++] = src[k];
                cIds += i - g;
                pTable[n++] = MYTAB_GROUP_END;
            }
            i++; // the group's -1
        }
        if (bPage) {
            pTable[n++] = MYTAB_PAGE_END;
            cPages++;
        }
        i++; // the page's -2
    }
    pTable[n] = 0;
    s->pGroupTable = pTable;
    // Room for every id as a lead, plus the column separator and the closing 0.
    s->pLayout = GlobalAlloc(GPTR, (cIds + 2) * sizeof(INT));
    s->pTemplateList = GlobalAlloc(GPTR, sizeof(TemplateList));
    s->pHostedPages = GlobalAlloc(GPTR, sizeof(HostedPages));
    UNREFERENCED_PARAMETER(cPages);
    return s->pLayout && s->pTemplateList && s->pHostedPages ? 1 : 0;
}

// Turns the loaded layout into control rows and then into windows. It needs the tables from
// MyTabBuildGroupTable and the layout in place. One pass over the layout counts the ids and
// collects the pages, a second one fills the rows, and the templates are parsed last because
// parsing looks controls up in those rows.
void MyTabBuildControlList(HWND hChild, LPCPROPSHEETPAGEW pSheet) {
    PMYTABSTATE s = MyTabGetRecord(hChild, pSheet);
    if (!s || !s->pGroupTable || !s->pLayout || !s->pTemplateList || !s->pHostedPages)
        return;
    const INT* pTable = static_cast<const INT*>(s->pGroupTable);
    const INT* pLayout = static_cast<const INT*>(s->pLayout);
    auto* pHosted = static_cast<HostedPages*>(s->pHostedPages);
    memset(pHosted, 0, sizeof(*pHosted));
    INT nPageIds[MYTAB_MAX_PAGES] = {};
    INT cPages = 0;
    DWORD cIds = 0;
    // Finds a group in the available table: its first entry, its page and its length.
    auto find = [&](INT gid, INT* pPage, DWORD* pLen) -> const INT* {
        INT nPage = 0;
        // True only right after a page id or a group end, so an id matches as a lead and not when
        // it turns up in the middle of another group.
        bool bStart = true;
        for (DWORD i = 0; i < MYTAB_GROUP_TABLE_ROOM && pTable[i] != 0; i++) {
            const INT v = pTable[i];
            if (v == MYTAB_PAGE_END) {
                bStart = true;
                nPage = 0;
                continue;
            }
            if (nPage == 0) {
                nPage = v;
                bStart = true;
                continue;
            }
            if (v == MYTAB_GROUP_END) {
                bStart = true;
                continue;
            }
            if (bStart && v == gid) {
                DWORD k = i;
                while (k < MYTAB_GROUP_TABLE_ROOM && pTable[k] != MYTAB_GROUP_END && pTable[k] != 0)
                    k++;
                *pPage = nPage;
                *pLen = k - i;
                return pTable + i;
            }
            bStart = false;
        }
        return nullptr;
    };
    for (const INT* p = pLayout; *p != 0; ++p) {
        if (*p == MYTAB_LAYOUT_SEPARATOR)
            continue;
        INT nPage = 0;
        DWORD len = 0;
        if (!find(*p, &nPage, &len))
            continue;
        cIds += len;
        // Each page is taken once, in the order its first group appears in the layout. That order
        // later decides which page sees a message first.
        if (std::find(nPageIds, nPageIds + cPages, nPage) == nPageIds + cPages && cPages < MYTAB_MAX_PAGES)
            nPageIds[cPages++] = nPage;
    }
    for (INT k = 0; k < cPages; k++) {
        for (const MYTABPAGEROW& row : s_aPages) {
            if (row.nPageId == nPageIds[k])
                pHosted->apRows[k] = &row;
        }
    }
    PMYTABCTRLLIST pList = CtrlList(s);
    const SIZE_T cbList = sizeof(MYTABCTRLLIST) + cIds * sizeof(MYTABCTRLROW);
    // The block from an earlier build is used again when it is large enough. It is cleared either
    // way, which resets all pItem pointers.
    if (!pList || GlobalSize(pList) < cbList) {
        if (pList)
            GlobalFree(pList);
        pList = static_cast<PMYTABCTRLLIST>(GlobalAlloc(GPTR, cbList));
        s->pCtrlList = pList;
        if (!pList)
            return;
    }
    memset(pList, 0, cbList);
    s->nCtrlCount = static_cast<INT>(cIds);
    s->nPageCount = cPages;
    DWORD r = 0;
    for (const INT* p = pLayout; *p != 0; ++p) {
        if (*p == MYTAB_LAYOUT_SEPARATOR)
            continue;
        INT nPage = 0;
        DWORD len = 0;
        const INT* g = find(*p, &nPage, &len);
        // The rows follow the layout, so a lead comes directly before its members. CreateControls
        // depends on this, because a member carries no column mark and takes the current group's
        // place.
        for (DWORD k = 0; g && k < len && r < cIds; k++)
            pList->aRows[r++] = {g[k], nullptr};
    }
    pList->cRows = r;
    // The private template copies, parsed within their resource size.
    auto* pTemplates = static_cast<TemplateList*>(s->pTemplateList);
    pTemplates->nCount = cPages;
    HINSTANCE hRes = GetDlgResInst();
    for (INT k = 0; k < cPages; k++) {
        pTemplates->apCopies[k] = nullptr;
        HRSRC hr = hRes ? FindResourceW(hRes, MAKEINTRESOURCEW(nPageIds[k]), RT_DIALOG) : nullptr;
        const void* pRes = hr ? LockResource(LoadResource(hRes, hr)) : nullptr;
        const DWORD cb = hr ? SizeofResource(hRes, hr) : 0;
        if (!pRes || cb == 0)
            continue;
        // A writable copy is needed: ParseTemplate overwrites class fields and CreateControls
        // stores styles and positions in it, while resource memory is read-only.
        auto* pCopy = static_cast<LPBYTE>(GlobalAlloc(GPTR, cb));
        if (!pCopy)
            continue;
        memcpy(pCopy, pRes, cb);
        pTemplates->apCopies[k] = pCopy;
        ParseTemplate(s, pCopy, cb);
    }
    CreateControls(hChild, pSheet, s);
}

// Offers a message to each hosted page's dialog procedure in turn. When none of them ends the
// loop, the result is that of the last page called, not a combination.
INT_PTR MyTabDispatch(HWND hChild, UINT uMsg, WPARAM wParam, LPARAM lParam, LPCPROPSHEETPAGEW pSheet) {
    PMYTABSTATE s = MyTabGetRecord(hChild, pSheet);
    if (!s || !s->pHostedPages)
        return 0;
    auto* pHosted = static_cast<HostedPages*>(s->pHostedPages);
    // While the pages run, the controls have their own procedures back, so messages the pages send
    // them don't pass through MyTabCtrlSubclassProc. The second swap below must be reached on each
    // way out of the loop, or the subclass would stay off.
    SwapProcs(s, true);
    INT_PTR result = 0;
    INT nFlags = 0;
    for (INT k = 0; k < s->nPageCount && k < MYTAB_MAX_PAGES; k++) {
        DLGPROC pfn = MyTabPageProc(pHosted->apRows[k]);
        if (!pfn)
            continue;
        // Cleared for each page so that nFlags can gather the changes. A page that ends the loop
        // isn't gathered, but Prc_DocMyTabChildProc reads the flag for control 1032 alone, and its
        // commands don't end the loop.
        s->bChanged = 0;
        result = pfn(hChild, uMsg, wParam, lParam);
        if (result != 0) {
            // A handled command belongs to one page and stops there. Control 1032 is the exception
            // and goes to all hosted pages.
            if (uMsg == WM_COMMAND && LOWORD(wParam) != 1032)
                break;
            // A non-zero answer to PSN_KILLACTIVE refuses to leave the page. It must be returned,
            // so no later page may replace it.
            if (uMsg == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_KILLACTIVE)
                break;
        }
        nFlags |= s->bChanged;
    }
    s->bChanged = nFlags;
    SwapProcs(s, false);
    return result;
}

void MyTabFreeBuild(PMYTABSTATE s) {
    if (!s)
        return;
    PMYTABCTRLLIST pList = CtrlList(s);
    // The windows go before the arrays: they still receive messages while being destroyed, and
    // MyTabCtrlSubclassProc looks up the previous procedure in those arrays.
    if (pList && s->phCtrlWnds) {
        for (DWORD r = 0; r < pList->cRows; r++) {
            if (s->phCtrlWnds[r])
                DestroyWindow(s->phCtrlWnds[r]);
        }
    }
    if (s->phCtrlWnds)
        GlobalFree(s->phCtrlWnds);
    if (s->ppfnPrevProcs)
        GlobalFree(s->ppfnPrevProcs);
    s->phCtrlWnds = nullptr;
    s->ppfnPrevProcs = nullptr;
    if (auto* pTemplates = static_cast<TemplateList*>(s->pTemplateList)) {
        for (INT k = 0; k < MYTAB_MAX_PAGES; k++) {
            if (pTemplates->apCopies[k])
                GlobalFree(pTemplates->apCopies[k]);
            pTemplates->apCopies[k] = nullptr;
        }
        pTemplates->nCount = 0;
    }
    if (pList) {
        // These pointers led into the template copies freed above.
        for (DWORD r = 0; r < pList->cRows; r++)
            pList->aRows[r].pItem = nullptr;
    }
    // A rebuild keeps the group table, the layout and the list blocks for the next WM_INITDIALOG.
    // Otherwise they are freed and nulled here.
    if (s->dwFlags & MYTAB_FLAG_REBUILD)
        return;
    for (LPVOID* pp : {&s->pTemplateList, &s->pHostedPages, &s->pGroupTable, &s->pLayout, &s->pCtrlList}) {
        if (*pp)
            GlobalFree(*pp);
        *pp = nullptr;
    }
}

LRESULT CALLBACK MyTabCtrlSubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    HWND hChild = GetParent(hWnd);
    LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hChild);
    PMYTABSTATE s = MyTabGetRecord(nullptr, pSheet);
    PMYTABCTRLLIST pList = s ? CtrlList(s) : nullptr;
    if (!pList || !s->phCtrlWnds || !s->ppfnPrevProcs)
        return 0;
    DWORD r = 0;
    while (r < pList->cRows && s->phCtrlWnds[r] != hWnd)
        r++;
    if (r == pList->cRows)
        return 0;
    PSHEETWORK pWork = WorkOf(pSheet);
    if (pWork) {
        // Tracks whether the mouse button is down, so that focus gained by a click doesn't scroll
        // the control away from under the pointer. Focus gained in other ways, such as with the
        // Tab key, does scroll its group into view.
        if (uMsg == WM_LBUTTONDOWN)
            SheetWork_Write<INT>(pWork, SHEETWORK_MYTAB_MOUSEDOWN, 1);
        else if (uMsg == WM_LBUTTONUP || uMsg == WM_CAPTURECHANGED)
            SheetWork_Write<INT>(pWork, SHEETWORK_MYTAB_MOUSEDOWN, 0);
        else if (uMsg == WM_SETFOCUS && SheetWork_Read<INT>(pWork, SHEETWORK_MYTAB_MOUSEDOWN) == 0)
            ScrollGroupIntoView(hWnd, s);
    }
    WNDPROC pPrev = s->ppfnPrevProcs[r];
    return pPrev ? CallWindowProcW(pPrev, hWnd, uMsg, wParam, lParam) : 0;
}

// Writes the pair in all cases but a null pPair: the id, then its help number from the first table
// that lists it, or -1 when none does. A table ends at an id of 0.
void MyTabLookupHelpId(DWORD* pPair, const DWORD* const* ppTables, size_t nTables, INT nId) {
    if (!pPair)
        return;
    pPair[0] = static_cast<DWORD>(nId);
    pPair[1] = static_cast<DWORD>(-1);
    for (size_t t = 0; ppTables && t < nTables; t++) {
        for (const DWORD* p = ppTables[t]; p && p[0] != 0; p += 2) {
            if (p[0] == static_cast<DWORD>(nId)) {
                pPair[1] = p[1];
                return;
            }
        }
    }
}

void MyTabAnimateProgress(HWND hWait, INT nCount) {
    if (!hWait || nCount == 0)
        return;
    OSVERSIONINFOW v = {};
    v.dwOSVersionInfoSize = sizeof(v);
    if (!GetVersionExW(&v))
        return;
    HWND hBar = GetDlgItem(hWait, 842);
    // The version test must match the one in Prc_DocMyTabWaitingProc, which sets the bar's range
    // to 100 or 1000 by the same rule. From version 6 on, the bar is sent to its end at once and
    // the loop just gives it time.
    if (v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion >= 6) {
        for (int i = 0; i < 100; i++) {
            SendMessageW(hBar, PBM_SETPOS, 100, 0);
            Sleep(1);
        }
        return;
    }
    // 40 controls give a step of 25 and so 40 updates. Above 1000 controls the division gives 0,
    // and without the lower limit of 1 the loop would never end.
    const INT step = std::max(1, 1000 / nCount);
    for (INT p = 0; p < 1000; p += step) {
        SendMessageW(hBar, PBM_SETPOS, static_cast<WPARAM>(p), 0);
        Sleep(1);
    }
}

extern "C" INT_PTR CALLBACK Prc_DocMyTabChildProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // The preset and custom-paper hooks see the hosted area's messages as the My Tab page's.
    EasySet_HandlePageMessage(GetParent(hDlg), uMsg, wParam, lParam);
    CustPaper_PageMsgHook(GetParent(hDlg), uMsg, wParam, lParam);
    INT_PTR nTaken = 0;
    if (MyTabDeviceHook(802, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    UiComboDlgHook(hDlg, uMsg, wParam, lParam);
    // On WM_INITDIALOG the sheet comes from lParam, because the window's user data is set only in
    // the case below.
    LPCPROPSHEETPAGEW pSheet =
        uMsg == WM_INITDIALOG ? reinterpret_cast<LPCPROPSHEETPAGEW>(lParam) : UiGetSheetContext(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        MyTabRelabel(hDlg, MYTAB_CHILD_DIALOG, "Property_MT1");
        PMYTABSTATE s = EnsureRecord(pSheet);
        if (!s)
            return 0;
        s->hChildDlg = hDlg;
        // The order matters: this call allocates the layout block, MyTabLoadLayout comes after it,
        // and MyTabBuildControlList reads both the table and the layout.
        if (!MyTabBuildGroupTable(pSheet, s))
            return 0;
        MyTabLoadLayout(pSheet);
        s->dwMarker = MYTAB_MARKER;
        MyTabBuildControlList(hDlg, pSheet);
        // The pages get their WM_INITDIALOG only now, when the controls they look up by id exist.
        MyTabDispatch(hDlg, WM_INITDIALOG, wParam, lParam, pSheet);
        PSHEETWORK pWork = WorkOf(pSheet);
        MyTabAnimateProgress(pWork ? SheetWork_Read<HWND>(pWork, SHEETWORK_MYTAB_WAITDLG) : nullptr,
                             s->nCtrlCount);
        SetScrollRange(hDlg, s);
        return 0;
    }
    case WM_DESTROY: {
        PMYTABSTATE s = MyTabGetRecord(hDlg, nullptr);
        if (!s)
            return 0;
        // The pages see WM_DESTROY while their controls still exist; MyTabFreeBuild destroys them
        // next.
        MyTabDispatch(hDlg, WM_DESTROY, wParam, lParam, pSheet);
        MyTabFreeBuild(s);
        if (s->pAccess)
            GlobalFree(s->pAccess);
        s->pAccess = nullptr;
        PSHEETWORK pWork = WorkOf(pSheet);
        // With a rebuild flagged the record stays in the work area, where EnsureRecord finds it
        // again.
        if (!(s->dwFlags & MYTAB_FLAG_REBUILD)) {
            GlobalFree(s);
            SheetWork_SetMyTabState(pWork, nullptr);
        }
        if (pWork) {
            if (auto* pHelp = SheetWork_Read<DWORD*>(pWork, SHEETWORK_MYTAB_HELPTABLE))
                GlobalFree(pHelp);
            SheetWork_Write<DWORD*>(pWork, SHEETWORK_MYTAB_HELPTABLE, nullptr);
        }
        InvalidateRect(hDlg, nullptr, TRUE);
        return 0;
    }
    case WM_PAINT: {
        PSHEETWORK pWork = WorkOf(pSheet);
        PMYTABSTATE s = MyTabGetRecord(hDlg, nullptr);
        RECT rc = pWork ? SheetWork_Read<RECT>(pWork, SHEETWORK_MYTAB_GUIDE) : RECT{};
        // No guide to frame, so the message is left to the default handling and BeginPaint isn't
        // called.
        if (IsRectEmpty(&rc))
            return 0;
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hDlg, &ps);
        // The rectangle is stored for scroll position 0 and has to move up with the content.
        OffsetRect(&rc, 0, -(s ? s->nScrollPos : 0));
        HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(HOLLOW_BRUSH));
        HPEN hOuter = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
        HGDIOBJ hOldPen = SelectObject(hdc, hOuter);
        RoundRect(hdc, rc.left, rc.top, rc.right, rc.bottom, 5, 5);
        HPEN hInner = CreatePen(PS_SOLID, 1, RGB(132, 132, 255));
        SelectObject(hdc, hInner);
        InflateRect(&rc, -2, -2);
        RoundRect(hdc, rc.left, rc.top, rc.right, rc.bottom, 5, 5);
        // The old pen goes back first, because a pen must not be deleted while it is selected into
        // a device context.
        SelectObject(hdc, hOldPen);
        SelectObject(hdc, hOldBrush);
        DeleteObject(hOuter);
        DeleteObject(hInner);
        EndPaint(hDlg, &ps);
        return 1;
    }
    case WM_DRAWITEM: {
        PMYTABSTATE s = MyTabGetRecord(hDlg, nullptr);
        if (!s)
            return 0;
        const DWORD dwSaved = s->dwMarker;
        // The marker is set while the item is drawn and the old value is put back afterwards.
        s->dwMarker = MYTAB_MARKER;
        if (wParam == 815)
            HintDrawHintIcon(hDlg, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        INT_PTR r = MyTabDispatch(hDlg, uMsg, wParam, lParam, pSheet);
        s->dwMarker = dwSaved;
        return r;
    }
    case WM_MEASUREITEM:
        return MyTabDispatch(hDlg, uMsg, wParam, lParam, pSheet);
    case WM_NOTIFY: {
        PMYTABSTATE s = MyTabGetRecord(hDlg, nullptr);
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!s || !pHdr)
            return 0;
        const UINT code = pHdr->code;
        if (code != static_cast<UINT>(PSN_SETACTIVE) && code != static_cast<UINT>(PSN_KILLACTIVE) &&
            code != static_cast<UINT>(PSN_APPLY) && code != static_cast<UINT>(PSN_HELP) &&
            code != static_cast<UINT>(UDN_DELTAPOS))
            return 0;
        if (code == static_cast<UINT>(PSN_SETACTIVE)) {
            // The refresh runs before the activating flag is set, so the flag covers just the
            // dispatch to the hosted pages. The enable states follow last, after the pages have
            // handled the activation.
            MyTabRefreshPage(hDlg, pSheet, 0, 0, 1, 255);
            s->dwFlags |= MYTAB_FLAG_ACTIVATING;
        }
        INT_PTR r = MyTabDispatch(hDlg, uMsg, wParam, lParam, pSheet);
        s->dwFlags &= ~MYTAB_FLAG_ACTIVATING;
        if (code == static_cast<UINT>(PSN_SETACTIVE))
            RefreshEnables(hDlg, pSheet);
        return r;
    }
    case WM_CONTEXTMENU:
        return MyTabChildContextMenu(hDlg, wParam, lParam);
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        PSHEETWORK pWork = WorkOf(pSheet);
        if (pInfo && pWork && pInfo->iCtrlId != 813 && pInfo->iCtrlId != 814)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP,
                       reinterpret_cast<ULONG_PTR>(SheetWork_Read<DWORD*>(pWork, SHEETWORK_MYTAB_HELPTABLE)));
        return 0;
    }
    case WM_COMMAND: {
        const INT nId = LOWORD(wParam);
        const UINT nCode = HIWORD(wParam);
        if (nId == 813) {
            UiShowHelp(hDlg, HELP_CONTEXT, 200);
            return 1;
        }
        if (nId == 814) {
            UiMarkPageChanged(hDlg, pSheet);
            return 1;
        }
        PMYTABSTATE s = MyTabGetRecord(hDlg, nullptr);
        if (!s)
            return 0;
        // An automatic radio button or check box that was not switched on did nothing.
        HWND hCtrl = reinterpret_cast<HWND>(lParam);
        // Code 0 is a click. An automatic radio button has type 9 and passes the second type test,
        // so a click that leaves it unchecked ends here before a hosted page sees it.
        if (nCode == 0 && hCtrl) {
            WCHAR szClass[16] = {};
            GetClassNameW(hCtrl, szClass, 16);
            const DWORD type = static_cast<DWORD>(GetWindowLongPtrW(hCtrl, GWL_STYLE)) & 0xF;
            if (lstrcmpiW(szClass, u"Button") == 0 && ((type & 4) || (type & 9) == 9) &&
                SendMessageW(hCtrl, BM_GETCHECK, 0, 0) != 1)
                return 0;
        }
        if (MyTabDispatch(hDlg, uMsg, wParam, lParam, pSheet) == 0)
            return 0;
        Finish_MarkStaplePunchInvalid(hDlg, pSheet, 0);
        // Edit notifications end here with the enable states renewed and two controls repainted.
        // The full page refresh below doesn't run for them.
        if (nCode == EN_UPDATE || nCode == EN_CHANGE || nCode == EN_KILLFOCUS) {
            RefreshEnables(hDlg, pSheet);
            for (INT id : {1012, 1206}) {
                if (HWND h = GetDlgItem(hDlg, id))
                    InvalidateRect(h, nullptr, TRUE);
            }
            return 1;
        }
        // Control 1032 goes to all pages and its result doesn't tell whether anything changed, so
        // bChanged decides. Other handled commands refresh in any case.
        if (!(nId == 1032 && s->bChanged == 0)) {
            MyTabRefreshPage(hDlg, pSheet, 0, 1, 1, 255);
            if (s->dwFlags & MYTAB_FLAG_CMDREFRESH) {
                // Sent through MyTabDispatch, so only the hosted pages see this activation and the
                // WM_NOTIFY case with its own refresh is not entered. The header is a local and
                // holds only during the call.
                NMHDR hdr = {nullptr, 0, static_cast<UINT>(PSN_SETACTIVE)};
                MyTabDispatch(hDlg, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr), pSheet);
            }
            s->dwFlags &= ~MYTAB_FLAG_CMDREFRESH;
            RefreshEnables(hDlg, pSheet);
            InvalidateRect(GetParent(hDlg), nullptr, FALSE);
        }
        return 1;
    }
    default:
        return 0;
    }
}

extern "C" INT_PTR CALLBACK Prc_DocMyTabWaitingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    UNREFERENCED_PARAMETER(wParam);
    if (uMsg != WM_INITDIALOG)
        return 0;
    OSVERSIONINFOW v = {};
    v.dwOSVersionInfoSize = sizeof(v);
    if (GetVersionExW(&v)) {
        const bool bNt6 = v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion >= 6;
        // The upper end has to agree with the positions MyTabAnimateProgress sends: 100 from
        // version 6 on, 1000 before.
        SendDlgItemMessageW(hDlg, 842, PBM_SETRANGE, 0, MAKELPARAM(0, bNt6 ? 100 : 1000));
    }
    SendDlgItemMessageW(hDlg, 842, PBM_SETSTEP, 10, 0);
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    MyTabRelabel(hDlg, MYTAB_WAIT_DIALOG, "PgBar_MyTab_Waiting");
    return 0;
}

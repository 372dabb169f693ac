// The Watermark Setting dialog's fields: set-up, showing, change handlers with the constraint check, the
// full field check, the colour chooser, the item drawing, the preview and the size fit of plug-in sheets.
#include "wmeditor.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cmndcdata.h>
#include <gdifonts.h>

#include <string.h>

#include "../constraints/cstentry.h"
#include "../framework/uicliptest.h"
#include "../framework/uicombo.h"
#include "../framework/uidlgctl.h"
#include "../framework/uieditrules.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../framework/uiunits.h"
#include "../presets/easysethooks.h"
#include "../stamps/stampcombo.h"
#include "../startup/uniglobals.h"
#include "../view/viewwmark.h"
#include "fontnamelist.h"
#include "wmdialog.h"
#include "wopage.h"

namespace {

// Control ids of the dialog template. Each number lives in an edit with an up-down beside it, and
// the two positions also have a trackbar, so a position change has to reach all three controls,
// the record's WmkInfo and the preview.
constexpr INT kFont = 1350, kStyle = 1352, kColor = 1351, kFrame = 1692;
constexpr INT kText = 1678, kSize = 1689, kSizeSpin = 1349, kAngle = 1344, kAngleSpin = 1346;
constexpr INT kPosX = 1443, kPosXSpin = 1444, kPosY = 1447, kPosYSpin = 1448;
constexpr INT kTrackX = 1697, kTrackY = 1696, kPreview = 1693;
// The item data of a colour chosen in the colour chooser carries a non-zero top byte.
constexpr DWORD kChosenMark = 0xFF000000u;

// The document record that the handlers edit directly, so a value written through it is live at
// once. Null when there is no sheet, which the callers test before they touch a field.
POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}
PSHEETWORK Work(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetSheetWork(pSheet) : nullptr;
}
// The preview object lives in a slot of the sheet's work area, so without a sheet or a work area
// there is none and null comes back.
PWMPREVIEW Preview(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK w = Work(pSheet);
    return w ? SheetWork_Read<PWMPREVIEW>(w, SHEETWORK_WO_PREVIEW) : nullptr;
}
// The picture is only invalidated here, without erasing its background. The drawing follows with
// the WM_DRAWITEM that Wm_OnEditorDrawItem answers, so several changes in a row can end in one
// redraw.
void Repaint(HWND hDlg) {
    if (HWND h = GetDlgItem(hDlg, kPreview))
        InvalidateRect(h, nullptr, FALSE);
}
// Runs the constraint check for one changed control. Callers store the new value in the record
// before this call and pass the result to Undone to learn whether they must put the old value
// back.
INT Constraints(HWND hDlg, INT nCtrl) {
    return DoConstraints(0, hDlg, nullptr, static_cast<WORD>(nCtrl), -1, 0);
}
// Only the results 100 and 101 count as a refusal; with every other result the new value stays in
// the record.
bool Undone(INT n) {
    return n == 100 || n == 101;
}

const OPTLISTITEM* Options(LPCSTR pszName) {
    return GetStartupOptionList144(pszName, 0);
}
HWND Combo(HWND hDlg, INT nId) {
    return GetDlgItem(hDlg, nId);
}
// Turns the combo's error value into a plain -1, so callers can test for a negative index.
INT ComboSel(HWND hDlg, INT nId) {
    const LRESULT n = SendMessageW(Combo(hDlg, nId), CB_GETCURSEL, 0, 0);
    return n == CB_ERR ? -1 : static_cast<INT>(n);
}
LRESULT ComboData(HWND hDlg, INT nId, INT nItem) {
    return SendMessageW(Combo(hDlg, nId), CB_GETITEMDATA, static_cast<WPARAM>(nItem), 0);
}
INT ComboCount(HWND hDlg, INT nId) {
    const LRESULT n = SendMessageW(Combo(hDlg, nId), CB_GETCOUNT, 0, 0);
    return n > 0 ? static_cast<INT>(n) : 0;
}
// The option id of the selected style or frame item, or -1 without a selection.
INT SelectedOptionId(HWND hDlg, INT nId) {
    const INT n = ComboSel(hDlg, nId);
    if (n < 0)
        return -1;
    // A failed CB_GETITEMDATA returns CB_ERR, which as a pointer is not null, so it is ruled out
    // separately before the item is read.
    const auto* pItem = reinterpret_cast<const OPTLISTITEM*>(ComboData(hDlg, nId, n));
    return pItem && pItem != reinterpret_cast<const OPTLISTITEM*>(CB_ERR) ? pItem->nId : -1;
}

// Fills a combo from an option list that ends at the first entry with an empty key. The items keep
// pointers to the list's entries, so the list must stay in memory as long as the combo is used.
void FillOptionCombo(HWND hDlg, INT nId, LPCSTR pszList) {
    HWND h = Combo(hDlg, nId);
    SendMessageW(h, CB_RESETCONTENT, 0, 0);
    const OPTLISTITEM* p = Options(pszList);
    for (UINT i = 0; p && p[i].szKey[0] != 0; i++) {
        // The zeroed copy supplies the closing null even when the field is filled to its end; this
        // holds as long as the field has at most 48 characters.
        WCHAR szText[49] = {};
        memcpy(szText, p[i].szText, sizeof(p[i].szText));
        const LRESULT n = SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        // The data goes to the index the combo returned and not to i, so text and entry stay
        // together even if the combo sorts its items or an earlier one failed to be added.
        if (n >= 0)
            SendMessageW(h, CB_SETITEMDATA, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&p[i]));
    }
}

// Here the item data is a colour value. An entry whose id has a non-zero top byte is the chooser
// item; the others carry their id as the colour.
void FillColorList(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    HWND h = Combo(hDlg, kColor);
    SendMessageW(h, CB_RESETCONTENT, 0, 0);
    POEMDEV pDev = Dev(pSheet);
    const DWORD crCurrent = pDev ? pDev->WmkInfo.crColor : 0;
    const OPTLISTITEM* p = Options("WM_Color");
    for (UINT i = 0; p && p[i].szKey[0] != 0; i++) {
        WCHAR szText[49] = {};
        memcpy(szText, p[i].szText, sizeof(p[i].szText));
        const LRESULT n = SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        if (n < 0)
            continue;
        DWORD dwData = static_cast<DWORD>(p[i].nId);
        // When the stored colour is itself a chosen one, the chooser item takes it over. With a
        // stored 0xFF336699 the item carries 0xFF336699 instead of its own id, and ShowColor then
        // finds it as an exact match.
        if ((dwData & kChosenMark) && (crCurrent & kChosenMark))
            dwData = crCurrent;
        SendMessageW(h, CB_SETITEMDATA, static_cast<WPARAM>(n), static_cast<LPARAM>(dwData));
    }
}

void FillFontCombo(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    HWND h = Combo(hDlg, kFont);
    SendMessageW(h, CB_RESETCONTENT, 0, 0);
    // The list must exist before it is read from the work area below; the call does nothing when
    // an earlier one has already made it.
    Wm_EnsureFontNames(hDlg, pSheet);
    PSHEETWORK w = Work(pSheet);
    PFONTNAMELIST pList = w ? SheetWork_Read<PFONTNAMELIST>(w, SHEETWORK_WO_FONTNAMES) : nullptr;
    for (PFONTNAMENODE n = FontNameList_GetFirst(pList); n; n = n->pNext)
        SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n->lf.lfFaceName));
}

// The character limit counts the minus sign, so the angle needs 4 for "-180" while the size needs
// only 3 for "600". The limit stops typing only; whether the number is within the range is tested
// in ReadIn.
void SetRange(HWND hDlg, INT nEdit, INT nSpin, INT nChars, INT nMin, INT nMax) {
    SendDlgItemMessageW(hDlg, nEdit, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    SendDlgItemMessageW(hDlg, nSpin, UDM_SETBASE, 10, 0);
    SendDlgItemMessageW(hDlg, nSpin, UDM_SETRANGE32, static_cast<WPARAM>(nMin), static_cast<LPARAM>(nMax));
}
// Both trackbars run from -100 to 100 like the position edits. A vertical trackbar has its minimum
// at the top, which is why the vertical position is passed to it, and read from it, with its sign
// turned.
void SetTrackRange(HWND hDlg, INT nId) {
    SendDlgItemMessageW(hDlg, nId, TBM_SETRANGEMIN, FALSE, -100);
    SendDlgItemMessageW(hDlg, nId, TBM_SETRANGEMAX, FALSE, 100);
    SendDlgItemMessageW(hDlg, nId, TBM_SETPAGESIZE, 0, 10);
    SendDlgItemMessageW(hDlg, nId, TBM_SETLINESIZE, 0, 1);
}

// The two picture buttons beside the trackbars: their bitmap pairs and hint texts.
struct HintPicture {
    INT nId;
    WORD wImage, wMask;
    UINT nHint;
};
// Used twice: AddHintTips takes the control and the hint text from a row, and Wm_OnEditorDrawItem
// takes the two bitmaps from it.
constexpr HintPicture kHintPictures[] = {{1439, 405, 406, 180}, {1440, 200, 201, 181}};

// Each picture button gets a tip window of its own covering its whole client area. A button that
// is absent from the dialog is skipped, and an empty hint text adds no tip.
void AddHintTips(HWND hDlg) {
    for (const HintPicture& h : kHintPictures) {
        HWND hButton = GetDlgItem(hDlg, h.nId);
        HWND hTip = hButton ? HintCreateToolWnd(hDlg) : nullptr;
        if (!hTip)
            continue;
        WCHAR szText[MSGSTR_CHARS] = {};
        UiGetHintText(h.nHint, szText, MSGSTR_CHARS);
        RECT rc = {};
        GetClientRect(hButton, &rc);
        if (szText[0] != 0)
            HintAddRectTip(hButton, hTip, szText, &rc);
    }
}

// ---- Showing
INT SelectByOptionId(HWND hDlg, INT nId, INT nValue) {
    const INT c = ComboCount(hDlg, nId);
    for (INT i = 0; i < c; i++) {
        const auto* p = reinterpret_cast<const OPTLISTITEM*>(ComboData(hDlg, nId, i));
        if (p && p != reinterpret_cast<const OPTLISTITEM*>(CB_ERR) && p->nId == nValue) {
            SendMessageW(Combo(hDlg, nId), CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return i;
        }
    }
    SendMessageW(Combo(hDlg, nId), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return -1;
}

// An item with exactly this colour wins. Only when there is none does the chooser item take the
// colour and become selected; without a chooser item the selection is cleared.
void ShowColor(HWND hDlg, DWORD crColor) {
    const INT c = ComboCount(hDlg, kColor);
    INT nChooser = -1;
    for (INT i = 0; i < c; i++) {
        const DWORD d = static_cast<DWORD>(ComboData(hDlg, kColor, i));
        if (d == crColor) {
            SendMessageW(Combo(hDlg, kColor), CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
        if (d & kChosenMark)
            nChooser = i;
    }
    if (nChooser >= 0)
        SendMessageW(Combo(hDlg, kColor), CB_SETITEMDATA, static_cast<WPARAM>(nChooser),
                     static_cast<LPARAM>(crColor));
    SendMessageW(Combo(hDlg, kColor), CB_SETCURSEL, static_cast<WPARAM>(nChooser), 0);
}

// Looks for the whole face name from the start of the list. A face that is not installed leaves
// the combo without a selection, and the name in the record is not touched.
void ShowFont(HWND hDlg, const WMINFO& wm) {
    WCHAR szFace[33] = {};
    memcpy(szFace, wm.szFontName, sizeof(wm.szFontName));
    const LRESULT n = SendMessageW(Combo(hDlg, kFont), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(szFace));
    SendMessageW(Combo(hDlg, kFont), CB_SETCURSEL, static_cast<WPARAM>(n == CB_ERR ? -1 : n), 0);
}

// Sets the up-down's own position and then the edit's text as a signed number. Changing the text
// raises EN_CHANGE, so the edit's change handler can run before this returns.
void ShowSpin(HWND hDlg, INT nEdit, INT nSpin, INT nValue) {
    SendDlgItemMessageW(hDlg, nSpin, UDM_SETPOS32, 0, nValue);
    SetDlgItemInt(hDlg, nEdit, static_cast<UINT>(nValue), TRUE);
}

// A copy by value, so what a caller shows does not shift when a change handler writes to the
// record in between.
WMINFO Current(POEMDEV p) {
    WMINFO wm;
    memcpy(&wm, &p->WmkInfo, sizeof(wm));
    return wm;
}

// ---- Reading numbers
// The edit's number (signed) when it is one within the range.
bool ReadIn(HWND hDlg, INT nId, INT nMin, INT nMax, INT* pOut) {
    // Text that is no number, or a number too large to convert, clears bOk. On every failure the
    // output is left as it was, so a caller's earlier value survives.
    BOOL bOk = FALSE;
    const INT n = static_cast<INT>(GetDlgItemInt(hDlg, nId, &bOk, TRUE));
    if (!bOk || n < nMin || n > nMax)
        return false;
    *pOut = n;
    return true;
}
// Cuts the edit at its first character that is neither a digit nor '-'.
void FilterNumber(HWND hDlg, INT nId) {
    WCHAR sz[16] = {};
    GetDlgItemTextW(hDlg, nId, sz, 16);
    DlgFilterNumberText(hDlg, nId, sz, TRUE, FALSE);
}

// The common path for a typed position, a trackbar move and the centre button: they all change the
// edit, and this reads it back, stores the number and brings the trackbar and the preview into
// line. An edit that is empty or out of range leaves the record, the trackbar and the preview as
// they were.
void OnPosition(HWND hDlg, LPCPROPSHEETPAGEW pSheet, bool bVertical) {
    POEMDEV p = Dev(pSheet);
    const INT nId = bVertical ? kPosY : kPosX;
    FilterNumber(hDlg, nId);
    INT v = 0;
    if (!p || !ReadIn(hDlg, nId, -100, 100, &v))
        return;
    if (bVertical) {
        p->WmkInfo.ptWmkPos.y = v;
        View_WmPreviewSetPosY(Preview(pSheet), v);
        // A vertical position of 30 puts the trackbar at -30, which is above its middle. Setting a
        // trackbar by message sends no scroll message back, so this cannot loop into
        // Wm_OnEditorScroll.
        SendDlgItemMessageW(hDlg, kTrackY, TBM_SETPOS, TRUE, -v);
    } else {
        p->WmkInfo.ptWmkPos.x = v;
        View_WmPreviewSetPosX(Preview(pSheet), v);
        SendDlgItemMessageW(hDlg, kTrackX, TBM_SETPOS, TRUE, v);
    }
    Repaint(hDlg);
}

void OnTextChange(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    // The filter runs before the text is read, because it may shorten or change what the edit
    // holds. The limit of 60 or 30 must agree with the one Wm_SetupEditor gives the edit.
    UiEditFilterChars(hDlg, pSheet, kText, 0, 0, 0, UiGetSheetHostFlag(pSheet) ? 60 : 30);
    // The whole text as the edit holds it (its rule allows 127 characters; the field has room for 128).
    WCHAR szText[129] = {};
    GetDlgItemTextW(hDlg, kText, szText, 129);
    // The whole field is copied from a zeroed buffer, so no characters of a longer earlier text
    // stay behind the new end.
    memcpy(p->WmkInfo.szWmkStr, szText, sizeof(p->WmkInfo.szWmkStr));
    View_WmPreviewSetText(Preview(pSheet), szText);
    Repaint(hDlg);
}

// ---- The change pattern of the lists and check boxes: the field of a control, read, written, shown
DWORD ReadField(POEMDEV p, INT nId) {
    switch (nId) {
    case kFont:
        return 0;
    case kStyle:
        return static_cast<DWORD>(static_cast<INT>(p->WmkInfo.nStyle));
    case kColor:
        return p->WmkInfo.crColor;
    case kFrame:
        return static_cast<DWORD>(static_cast<INT>(p->WmkInfo.wFrame));
    case 1056:
        return p->WmkInfo.bBkGrnd;
    case 1054:
        return p->WmkInfo.bFstPg;
    case 1234:
        return p->WmkInfo.bMultiStamp;
    default:
        return 0;
    }
}
void WriteField(POEMDEV p, INT nId, DWORD v) {
    switch (nId) {
    case kStyle:
        p->WmkInfo.nStyle = static_cast<SHORT>(v);
        break;
    case kColor:
        p->WmkInfo.crColor = v;
        break;
    case kFrame:
        p->WmkInfo.wFrame = static_cast<SHORT>(v);
        break;
    case 1056:
        p->WmkInfo.bBkGrnd = static_cast<BYTE>(v);
        break;
    case 1054:
        p->WmkInfo.bFstPg = static_cast<BYTE>(v);
        break;
    case 1234:
        p->WmkInfo.bMultiStamp = static_cast<BYTE>(v);
        break;
    default:
        break;
    }
}
// Brings a control back to the record's value after a refusal. Every id that is not one of the
// three lists is treated as a check box.
void ShowField(HWND hDlg, INT nId, POEMDEV p) {
    switch (nId) {
    case kStyle:
        SelectByOptionId(hDlg, kStyle, p->WmkInfo.nStyle);
        break;
    case kColor:
        ShowColor(hDlg, p->WmkInfo.crColor);
        break;
    case kFrame:
        SelectByOptionId(hDlg, kFrame, p->WmkInfo.wFrame);
        break;
    default:
        CheckDlgButton(hDlg, nId, ReadField(p, nId) ? BST_CHECKED : BST_UNCHECKED);
        break;
    }
}
// Style, colour and frame are passed on singly, while 1056 and 1234 hand over the whole record.
// Wm_PreviewRecord repaints by itself, hence the return. For 1054 nothing is passed on and the
// picture is only repainted.
void PreviewField(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId, POEMDEV p) {
    PWMPREVIEW pPreview = Preview(pSheet);
    switch (nId) {
    case kStyle:
        View_WmPreviewSetStyle(pPreview, p->WmkInfo.nStyle);
        break;
    case kColor:
        View_WmPreviewSetColor(pPreview, p->WmkInfo.crColor);
        break;
    case kFrame:
        View_WmPreviewSetFrame(pPreview, p->WmkInfo.wFrame);
        break;
    case 1056:
    case 1234:
        Wm_PreviewRecord(hDlg, pSheet);
        return;
    default:
        break;
    }
    Repaint(hDlg);
}

// The colour chooser for the chooser item: on OK the item carries the chosen colour, on Cancel the combo
// shows the stored colour again.
void RunColorChooser(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    PSHEETWORK w = Work(pSheet);
    const INT nSel = ComboSel(hDlg, kColor);
    if (!p || !w || nSel < 0)
        return;
    const DWORD d = static_cast<DWORD>(ComboData(hDlg, kColor, nSel));
    // Only the chooser item opens the colour chooser; for a fixed colour this returns and the
    // caller simply reads the item's value.
    if (!(d & kChosenMark))
        return;
    COLORREF acr[16];
    for (UINT i = 0; i < 16; i++)
        acr[i] = SheetWork_Read<COLORREF>(w, SHEETWORK_WO_CUSTCOLORS + i * sizeof(COLORREF));
    CHOOSECOLORW cc = {};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = hDlg;
    // The system chooser works on a plain colour, so the mark in the top byte is taken off here
    // and put back on the result. Choosing 0x00336699 gives the item 0xFF336699.
    cc.rgbResult = p->WmkInfo.crColor & 0x00FFFFFFu;
    cc.lpCustColors = acr;
    cc.Flags = CC_RGBINIT;
    const BOOL bChosen = ChooseColorW(&cc);
    // The custom colours the user edited stay for the sheet's life, also after Cancel.
    for (UINT i = 0; i < 16; i++)
        SheetWork_Write<COLORREF>(w, SHEETWORK_WO_CUSTCOLORS + i * sizeof(COLORREF), acr[i]);
    // Only the item changes here, not the record. OnFieldChange reads the item afterwards, so the
    // choice passes the same check and undo as any other value.
    if (bChosen)
        SendMessageW(Combo(hDlg, kColor), CB_SETITEMDATA, static_cast<WPARAM>(nSel),
                     static_cast<LPARAM>(kChosenMark | (cc.rgbResult & 0x00FFFFFFu)));
    else
        ShowColor(hDlg, p->WmkInfo.crColor);
}

// Every list and check box change goes the same way: keep the old value, store the new one, update
// the preview, run the constraints, and on a refusal restore record, control and preview. Hints
// and enabled states are refreshed last, when the value is final. A list without a selection
// changes nothing in the record.
void OnFieldChange(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    if (nId == kFont) {
        // The font: the selected face (at most 31 characters).
        const INT n = ComboSel(hDlg, kFont);
        if (n < 0)
            return;
        WCHAR szKept[32];
        memcpy(szKept, p->WmkInfo.szFontName, sizeof(szKept));
        WCHAR szText[LF_FACESIZE + 1] = {};
        // CB_GETLBTEXT takes no buffer size, so the length is asked first. The buffer has room for
        // 32 characters and the null; the copy below then cuts the name to the 31 that the record
        // can hold.
        if (SendMessageW(Combo(hDlg, kFont), CB_GETLBTEXTLEN, static_cast<WPARAM>(n), 0) <= LF_FACESIZE)
            SendMessageW(Combo(hDlg, kFont), CB_GETLBTEXT, static_cast<WPARAM>(n),
                         reinterpret_cast<LPARAM>(szText));
        WCHAR szFace[32] = {};
        lstrcpynW(szFace, szText, 32);
        memcpy(p->WmkInfo.szFontName, szFace, sizeof(szFace));
        Wm_PreviewRecord(hDlg, pSheet);
        if (Undone(Constraints(hDlg, kFont))) {
            memcpy(p->WmkInfo.szFontName, szKept, sizeof(szKept));
            // The name was restored just before, so the combo now shows the old face again, or no
            // selection if that face is not in the list.
            ShowFont(hDlg, Current(p));
            Wm_PreviewRecord(hDlg, pSheet);
        }
        DispHintControl(hDlg, pSheet, WM_DIALOG_ID);
        Wm_UpdateEnableState(hDlg, pSheet);
        return;
    }
    // The chooser must run before the item is read below. It does not write to the record, so
    // dwKept is still the colour from before the change.
    if (nId == kColor)
        RunColorChooser(hDlg, pSheet);
    const DWORD dwKept = ReadField(p, nId);
    DWORD dwValue = 0;
    if (nId == kStyle || nId == kFrame) {
        const INT v = SelectedOptionId(hDlg, nId);
        if (v < 0)
            return;
        dwValue = static_cast<DWORD>(v);
    } else if (nId == kColor) {
        const INT n = ComboSel(hDlg, kColor);
        if (n < 0)
            return;
        dwValue = static_cast<DWORD>(ComboData(hDlg, kColor, n));
    } else {
        dwValue = IsDlgButtonChecked(hDlg, nId) == BST_CHECKED ? 1 : 0;
    }
    WriteField(p, nId, dwValue);
    PreviewField(hDlg, pSheet, nId, p);
    if (Undone(Constraints(hDlg, nId))) {
        WriteField(p, nId, dwKept);
        // For a refused chosen colour the chooser item already carries the new value. If the old
        // colour was a chosen one too, ShowColor finds no exact match and writes the old colour
        // back into that item.
        ShowField(hDlg, nId, p);
        PreviewField(hDlg, pSheet, nId, p);
    }
    DispHintControl(hDlg, pSheet, WM_DIALOG_ID);
    // The comparison comes after a possible undo, so a refused click on a check box neither marks
    // the sheet as changed nor calls EasySet_MarkUntitled.
    if ((nId == 1056 || nId == 1054 || nId == 1234) && ReadField(p, nId) != dwKept) {
        SendMessageW(GetParent(hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(hDlg), 0);
        EasySet_MarkUntitled(hDlg, p);
    }
    Wm_UpdateEnableState(hDlg, pSheet);
}

// ---- Drawing
void DrawColorItem(HWND hDlg, const DRAWITEMSTRUCT* pItem) {
    (void)hDlg;
    // An item number of -1 means that the combo is empty or has no selection, and then there is no
    // text to draw. A pure focus change skips this part too and only reaches the focus drawing
    // below.
    if (pItem->itemID != static_cast<UINT>(-1) && (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DlgFillItemBackground(pItem, 0);
        const DWORD d = static_cast<DWORD>(pItem->itemData);
        const OPTLISTITEM* pFound = nullptr;
        const OPTLISTITEM* p = Options("WM_Color");
        for (UINT i = 0; p && p[i].szKey[0] != 0; i++) {
            const DWORD id = static_cast<DWORD>(p[i].nId);
            // A chosen colour can be any value, so it cannot be found by comparison. All values
            // from 0x01000000 up therefore count as the chooser item: 0xFF336699 is drawn with the
            // chooser entry's text.
            if (id == d || (id >= 0x01000000u && d >= 0x01000000u))
                pFound = &p[i];
        }
        if (pFound) {
            WCHAR szText[49] = {};
            memcpy(szText, pFound->szText, sizeof(pFound->szText));
            const UINT nIcon = pFound->dwReserved40 ? (pFound->wIconId ? pFound->wIconId : 32515u) : 0u;
            DlgDrawItemIconText(pItem, nIcon, szText);
        }
    }
    // Redrawing the background also wipes the focus mark, so it is drawn again whenever the
    // focused item was redrawn, not only when the focus itself moved.
    const bool bFocused = (pItem->itemState & ODS_FOCUS) && GetFocus() == pItem->hwndItem;
    if (pItem->itemID == static_cast<UINT>(-1) || (pItem->itemAction & ODA_FOCUS) || bFocused)
        DlgDrawItemFocus(pItem, 0);
}

// ---- The size fit
// The first resolution (list order) whose fitted size differs from the watermark's while it is the job's.
bool FitAtJobResolution(LPCPROPSHEETPAGEW pSheet, INT* pnReso, INT* pnSize) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    POEMDEV p = Dev(pSheet);
    if (!p || !pCmn || !pCmn->pResolution)
        return false;
    HDC hdc = GetDC(nullptr);
    if (!hdc)
        return false;
    WCHAR szFace[33] = {};
    memcpy(szFace, p->WmkInfo.szFontName, sizeof(p->WmkInfo.szFontName));
    const SHORT nStyle = p->WmkInfo.nStyle;
    LOGFONTW face;
    bool bFound = false;
    if (Udc_FindFontByFace(hdc, szFace, nStyle == 2 || nStyle == 4, &face)) {
        // The list ends at an empty key, and at most 32 entries are looked at. The loop is left
        // with break and not with return, so that the device context is released on every path.
        for (UINT r = 0; r < 32 && pCmn->pResolution[r].head.szKey[0] != 0; r++) {
            const INT nDpi = pCmn->pResolution[r].nResoV;
            const INT s = Wm_FitSizeAt(hdc, p, face, nDpi);
            // Only an entry with the job's own vertical resolution can match. With size 72, a fit
            // of 60 there reports 60, while a fit of 72 or a result of 0 or less reports nothing.
            // The outputs are written only when true is returned.
            if (s > 0 && s != p->WmkInfo.wSize && nDpi == p->nResoV) {
                *pnReso = nDpi;
                *pnSize = s;
                bFound = true;
                break;
            }
        }
    }
    ReleaseDC(nullptr, hdc);
    return bFound;
}

} // namespace

// Used after changes that have no preview setter called for them here, such as font, size and
// angle, and after an undo. The picture is repainted even when there is no preview object.
void Wm_PreviewRecord(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (PWMPREVIEW pPreview = Preview(pSheet); pPreview && p) {
        const WMINFO wm = Current(p);
        View_WmPreviewSetWatermark(pPreview, &wm);
    }
    Repaint(hDlg);
}

void Wm_EnsureFontNames(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK w = Work(pSheet);
    if (!w || SheetWork_Read<PFONTNAMELIST>(w, SHEETWORK_WO_FONTNAMES))
        return;
    PFONTNAMELIST pList = FontNameList_Init();
    if (!pList)
        return;
    // The list is stored before it is filled. If no device context can be had, the sheet keeps an
    // empty list, and later calls return early instead of trying again.
    SheetWork_Write<PFONTNAMELIST>(w, SHEETWORK_WO_FONTNAMES, pList);
    if (HDC hdc = GetDC(hWnd)) {
        FontNameList_AddTrueTypeFamilies(pList, hdc);
        ReleaseDC(hWnd, hdc);
    }
}

void Wm_FreeFontNames(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK w = Work(pSheet);
    if (!w)
        return;
    // Deleting null does nothing, so this may be called without a list or twice in a row. Clearing
    // the slot prevents a second delete and lets Wm_EnsureFontNames build a new list later.
    delete SheetWork_Read<PFONTNAMELIST>(w, SHEETWORK_WO_FONTNAMES);
    SheetWork_Write<PFONTNAMELIST>(w, SHEETWORK_WO_FONTNAMES, nullptr);
}

void Wm_KeepColorAsCustom(LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    PSHEETWORK w = Work(pSheet);
    if (!p || !w)
        return;
    // Custom colours are kept without the mark, so 0xFF336699 is compared and stored as
    // 0x00336699. A colour that is already among the 16 leaves them all unchanged.
    const COLORREF cr = p->WmkInfo.crColor & 0x00FFFFFFu;
    for (UINT i = 0; i < 16; i++)
        if (SheetWork_Read<COLORREF>(w, SHEETWORK_WO_CUSTCOLORS + i * sizeof(COLORREF)) == cr)
            return;
    SheetWork_Write<COLORREF>(w, SHEETWORK_WO_CUSTCOLORS, cr);
}

// Must run before Wm_ShowEditorFields: selecting an item needs filled lists, and an up-down or
// trackbar pulls a position outside its current range to the nearest end. The record must already
// hold the watermark, because the colour list takes a chosen colour from it.
void Wm_SetupEditor(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    UiEditSetLimit(hDlg, pSheet, kText, UiGetSheetHostFlag(pSheet) ? 60 : 30);
    FillFontCombo(hDlg, pSheet);
    SetRange(hDlg, kSize, kSizeSpin, 3, 7, 600);
    FillOptionCombo(hDlg, kStyle, "WM_Style");
    SetRange(hDlg, kAngle, kAngleSpin, 4, -180, 180);
    FillColorList(hDlg, pSheet);
    FillOptionCombo(hDlg, kFrame, "WM_Box");
    SetRange(hDlg, kPosX, kPosXSpin, 4, -100, 100);
    SetRange(hDlg, kPosY, kPosYSpin, 4, -100, 100);
    SetTrackRange(hDlg, kTrackX);
    SetTrackRange(hDlg, kTrackY);
    AddHintTips(hDlg);
}

void Wm_StartFontTips(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    UiComboSubclassReset(pSheet);
    UiComboSubclassBegin(pSheet, hDlg, 1);
    UiComboSubclassAdd(pSheet, hDlg, kFont);
}

void Wm_ShowEditorFields(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    // Setting the edits below raises their change handlers, which write to the record. Showing
    // everything from this copy keeps the later controls independent of that. Selecting a combo
    // item by message sends no notification, so the lists do not start a constraint check here.
    const WMINFO wm = Current(p);
    ShowFont(hDlg, wm);
    SendDlgItemMessageW(hDlg, kSizeSpin, UDM_SETPOS32, 0, wm.wSize);
    SelectByOptionId(hDlg, kStyle, wm.nStyle);
    SelectByOptionId(hDlg, kFrame, wm.wFrame);
    ShowSpin(hDlg, kAngle, kAngleSpin, wm.nAngle);
    ShowColor(hDlg, wm.crColor);
    ShowSpin(hDlg, kPosX, kPosXSpin, wm.ptWmkPos.x);
    ShowSpin(hDlg, kPosY, kPosYSpin, wm.ptWmkPos.y);
    SendDlgItemMessageW(hDlg, kTrackX, TBM_SETPOS, TRUE, wm.ptWmkPos.x);
    SendDlgItemMessageW(hDlg, kTrackY, TBM_SETPOS, TRUE, -wm.ptWmkPos.y);
}

// Reads the controls again instead of relying on the change handlers, which ignore numbers out of
// range and so leave the last good value in the record. Fields that passed before a failure stay
// stored, so FALSE does not mean that the record is unchanged.
BOOL Wm_ValidateEditorFields(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    auto fail = [&](INT nId) {
        DlgSetFocusItem(hDlg, nId);
        return FALSE;
    };
    // The allowed range is passed on to the message as well. The focus is set after the message
    // box has closed, so the user lands in the field to be corrected.
    auto number = [&](INT nId, INT nMin, INT nMax, INT nMessage, INT* pOut) {
        if (ReadIn(hDlg, nId, nMin, nMax, pOut))
            return true;
        UiMessageBoxMsg(hDlg, 1, 2, nMessage, MB_ICONWARNING, nMin, nMax);
        DlgSetFocusItem(hDlg, nId);
        return false;
    };
    // Font: the selected face when there is one; a face missing from the list keeps the stored name.
    if (const INT n = ComboSel(hDlg, kFont); n >= 0) {
        WCHAR szText[LF_FACESIZE + 1] = {};
        if (SendMessageW(Combo(hDlg, kFont), CB_GETLBTEXTLEN, static_cast<WPARAM>(n), 0) <= LF_FACESIZE)
            SendMessageW(Combo(hDlg, kFont), CB_GETLBTEXT, static_cast<WPARAM>(n),
                         reinterpret_cast<LPARAM>(szText));
        WCHAR szFace[32] = {};
        lstrcpynW(szFace, szText, 32);
        // An empty result, as from a name too long for the buffer, also keeps the stored font.
        if (szFace[0] != 0)
            memcpy(p->WmkInfo.szFontName, szFace, sizeof(szFace));
    }
    INT v = 0;
    if (!number(kSize, 7, 600, 70, &v))
        return FALSE;
    p->WmkInfo.wSize = static_cast<WORD>(v);
    const INT nStyle = SelectedOptionId(hDlg, kStyle);
    if (nStyle < 0)
        return fail(kStyle);
    p->WmkInfo.nStyle = static_cast<SHORT>(nStyle);
    if (!number(kAngle, -180, 180, 71, &v))
        return FALSE;
    p->WmkInfo.nAngle = static_cast<SHORT>(v);
    const INT nColor = ComboSel(hDlg, kColor);
    if (nColor < 0)
        return fail(kColor);
    // The item data is the colour itself, including the mark in the top byte when it was chosen in
    // the colour chooser.
    p->WmkInfo.crColor = static_cast<DWORD>(ComboData(hDlg, kColor, nColor));
    const INT nFrame = SelectedOptionId(hDlg, kFrame);
    if (nFrame < 0)
        return fail(kFrame);
    p->WmkInfo.wFrame = static_cast<SHORT>(nFrame);
    if (!number(kPosX, -100, 100, 72, &v))
        return FALSE;
    p->WmkInfo.ptWmkPos.x = v;
    if (!number(kPosY, -100, 100, 72, &v))
        return FALSE;
    p->WmkInfo.ptWmkPos.y = v;
    return TRUE;
}

// TRUE is returned for every notification of a control listed here, including those that need no
// action; FALSE leaves the command to the caller.
BOOL Wm_OnEditorCommand(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    POEMDEV p = Dev(pSheet);
    const INT nId = LOWORD(wParam);
    const UINT uCode = HIWORD(wParam);
    INT v = 0;
    switch (nId) {
    case kText:
        if (uCode == EN_CHANGE)
            OnTextChange(hDlg, pSheet);
        return TRUE;
    case kSize:
        // While "60" is being typed, the first "6" is below the minimum of 7 and is passed over
        // silently; the size is stored once the text reads 60. Messages about a wrong number come
        // only from the full field check.
        if (uCode == EN_CHANGE && p && ReadIn(hDlg, kSize, 7, 600, &v)) {
            p->WmkInfo.wSize = static_cast<WORD>(v);
            Wm_PreviewRecord(hDlg, pSheet);
        }
        return TRUE;
    case kAngle:
        if (uCode == EN_CHANGE && p) {
            FilterNumber(hDlg, kAngle);
            if (ReadIn(hDlg, kAngle, -180, 180, &v)) {
                p->WmkInfo.nAngle = static_cast<SHORT>(v);
                Wm_PreviewRecord(hDlg, pSheet);
            }
        }
        return TRUE;
    case kPosX:
    case kPosY:
        if (uCode == EN_CHANGE)
            OnPosition(hDlg, pSheet, nId == kPosY);
        return TRUE;
    // Puts the watermark back in the centre. Only the edits are set; their EN_CHANGE then runs
    // OnPosition for each axis, which stores the 0 and moves trackbar and preview.
    case 1342:
        if (uCode == BN_CLICKED) {
            SetDlgItemInt(hDlg, kPosX, 0, TRUE);
            SetDlgItemInt(hDlg, kPosY, 0, TRUE);
        }
        return TRUE;
    case kFont:
        if (uCode == CBN_CLOSEUP)
            UiComboTipDestroy(pSheet);
        else if (uCode == CBN_SELENDOK)
            OnFieldChange(hDlg, pSheet, kFont);
        return TRUE;
    case kStyle:
    case kColor:
    case kFrame:
        // This code also arrives when the item already selected is picked again, so the colour
        // chooser can be opened a second time from its own item.
        if (uCode == CBN_SELENDOK)
            OnFieldChange(hDlg, pSheet, nId);
        return TRUE;
    case 1056:
    case 1054:
    case 1234:
        if (uCode == BN_CLICKED)
            OnFieldChange(hDlg, pSheet, nId);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL Wm_OnEditorScroll(HWND hDlg, LPCPROPSHEETPAGEW pSheet, UINT uMsg, LPARAM lParam) {
    HWND hBar = reinterpret_cast<HWND>(lParam);
    // A scroll message without a control handle comes from a window's own scroll bar and is not
    // for the editor.
    if (!hBar)
        return FALSE;
    const INT nBar = GetDlgCtrlID(hBar);
    // The position is asked from the control, since the message carries it only for some of the
    // scroll codes.
    const INT nPos = static_cast<INT>(SendMessageW(hBar, TBM_GETPOS, 0, 0));
    if (uMsg == WM_HSCROLL && nBar == kTrackX) {
        // The up-down has to pass the number on to its edit first, because OnPosition takes the
        // value from the edit and not from the trackbar.
        SendDlgItemMessageW(hDlg, kPosXSpin, UDM_SETPOS32, 0, nPos);
        OnPosition(hDlg, pSheet, false);
        return TRUE;
    }
    if (uMsg == WM_VSCROLL && nBar == kTrackY) {
        SendDlgItemMessageW(hDlg, kPosYSpin, UDM_SETPOS32, 0, -nPos);
        OnPosition(hDlg, pSheet, true);
        return TRUE;
    }
    return FALSE;
}

BOOL Wm_OnEditorNotify(HWND hDlg, LPARAM lParam) {
    const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!pHdr || pHdr->code != static_cast<UINT>(UDN_DELTAPOS))
        return FALSE;
    const NMUPDOWN* pUd = reinterpret_cast<const NMUPDOWN*>(lParam);
    // The notification comes before the up-down moves, so the new position is the sum. From 10
    // with a step of 1 the horizontal trackbar goes to 11 and the vertical one to -11. A sum
    // beyond 100 is held at the end of the trackbar's range.
    const INT nTo = pUd->iPos + pUd->iDelta;
    if (pHdr->idFrom == static_cast<UINT_PTR>(kPosXSpin))
        SendDlgItemMessageW(hDlg, kTrackX, TBM_SETPOS, TRUE, nTo);
    else if (pHdr->idFrom == static_cast<UINT_PTR>(kPosYSpin))
        SendDlgItemMessageW(hDlg, kTrackY, TBM_SETPOS, TRUE, -nTo);
    else
        return FALSE;
    return TRUE;
}

BOOL Wm_OnEditorDrawItem(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const DRAWITEMSTRUCT* pItem) {
    switch (pItem->CtlID) {
    case kColor:
        DrawColorItem(hDlg, pItem);
        return TRUE;
    case kStyle:
    case kFrame:
        Stamp_DrawIconComboItem(hDlg, pItem);
        return TRUE;
    case kPreview:
        View_WmPreviewDraw(Preview(pSheet), hDlg, kPreview, Dev(pSheet));
        return TRUE;
    default:
        break;
    }
    for (const HintPicture& h : kHintPictures)
        if (static_cast<INT>(pItem->CtlID) == h.nId) {
            // Being static, the record has its remaining fields at zero; the three set here are
            // filled anew for each drawing, so the two pictures can share it.
            static STOPICONINFO row;
            row.dwCtrlId = static_cast<DWORD>(h.nId);
            row.wImageId = h.wImage;
            row.wMaskId = h.wMask;
            HintDrawIconBitmaps(hDlg, pItem, &row);
            return TRUE;
        }
    return FALSE;
}

BOOL Wm_FitSizeToResolutions(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    // The test is left out, and OK may go on, for a core sheet and also when message 251 has no
    // text, because the user could then not be told the reason.
    if (UiIsCoreSheet(pSheet) || !UiHasMessageText(251))
        return TRUE;
    INT nReso = 0, nSize = 0;
    if (!FitAtJobResolution(pSheet, &nReso, &nSize))
        return TRUE;
    UiMessageBoxMsg(hDlg, 7, 251, 0, MB_ICONWARNING, nReso, nSize);
    DlgSetFocusItem(hDlg, kSize);
    return FALSE;
}

void Wm_ClipTest(HWND hDlg, DWORD dwMode) {
    // The low word is the average character width of the system font. The extra width for the list
    // rounds it down to an even number and adds 16: a width of 8 gives 24, a width of 7 gives 22.
    const INT b = LOWORD(GetDialogBaseUnits());
    ClipTest_Banner(TEXT("Edit Watermark Tab"), TRUE);
    ClipTest_CheckCtrl(hDlg, 1450, CLIPTEST_GROUPBOX, 0, dwMode);
    ClipTest_CheckListBox(hDlg, 1681, TEXT("Watermark List"), (b / 2) * 2 + 16, dwMode);
    struct Row {
        INT nId, nKind;
    };
    // The checks run in a fixed order between an opening and a closing banner. A control added to
    // the dialog template needs an entry in one of these tables, or a call of its own, to be
    // tested.
    static const Row kFirst[] = {{1679, 1}, {1680, 1}, {1682, 2}, {1683, 2}, {1602, 1}, {1684, 1}, {1698, 2},
                                 {1699, 2}, {1700, 2}, {1701, 2}, {1441, 5}, {1442, 2}, {1445, 2}, {1446, 2},
                                 {1449, 2}, {1342, 1}, {1383, 2}, {1384, 2}, {1685, 2}};
    for (const Row& r : kFirst)
        ClipTest_CheckCtrl(hDlg, r.nId, r.nKind, 0, dwMode);
    ClipTest_CheckCombo(hDlg, kFont, TEXT("WM_Font Combo"), 0, dwMode);
    ClipTest_CheckCtrl(hDlg, 1686, CLIPTEST_STATIC, 0, dwMode);
    ClipTest_CheckCombo(hDlg, kStyle, TEXT("WM_Style Combo"), 20, dwMode);
    ClipTest_CheckCtrl(hDlg, 1687, CLIPTEST_STATIC, 0, dwMode);
    ClipTest_CheckCombo(hDlg, kColor, TEXT("WM_Color Combo"), 20, dwMode);
    for (INT nId : {1688, 1690, 1691})
        ClipTest_CheckCtrl(hDlg, nId, CLIPTEST_STATIC, 0, dwMode);
    ClipTest_CheckCombo(hDlg, kFrame, TEXT("WM_Box Combo"), 20, dwMode);
    static const Row kLast[] = {{1385, 2}, {1694, 2}, {1695, 2}, {1581, 3}, {1056, 3}, {1054, 3},
                                {1234, 3}, {1, 1},    {2, 1},    {1032, 1}, {9, 1}};
    for (const Row& r : kLast)
        ClipTest_CheckCtrl(hDlg, r.nId, r.nKind, 0, dwMode);
    ClipTest_Banner(TEXT("Edit Watermark Tab"), FALSE);
}

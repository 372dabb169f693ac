// Authentication through a middle server (see msauth.h).
//
// The login dialog asks the device for its input screen behind the wait window; without an answer it shows
// the items of the user's stored record. Each item is a row of its type: a text or number edit, a check box,
// a choice list, or the date and time parts of its kind. At OK every value is enciphered into its part of
// the record (the form the job header deciphers), the login's user name and password go into the settings
// (the password only as the stored password cipher, never into the record), and the record is kept as the
// user's InterimUI (at print time also as the job's InterimUITmp).
#include "msauth.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <new>

#include <authreg.h>
#include <drvdefaults.h>
#include <uicrypt.h>

#include "../framework/uidlgbox.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uihelp.h"
#include "../framework/uimsgbox.h"
#include "../framework/uimytabstore.h"
#include "../framework/uipopup.h"
#include "../framework/uisheet.h"
#include "../startup/uniglobals.h"
#include "authdlgs.h"
#include "bidi.h"
#include "vxlk_binding.h"
#include "waitwnd.h"

namespace {

// Builds, runs and evaluates a login dialog whose rows are known only at run time. Both entry
// points allocate one MsDialogState, and RunDialog saves the settings, loads the screen and starts
// the dialog; the dialog procedure keeps the state's pointer in DWLP_USER. At WM_INITDIALOG each
// screen item becomes a row, and the control ids derived from the row index are how OK finds the
// values again. OK collects into working copies and commits them once all rows have passed, so a
// refused row leaves the caller's settings as they were. Cancel copies the saved settings back.
constexpr DWORD kScreenBytes = 16384; // the longest screen text read from the device
constexpr INT kUserNameChars = 80;
constexpr INT kPasswordChars = 64;

// Parts of a date-and-time row, in the order of the record.
enum DatePart { kYear, kMonth, kDay, kHour, kMinute, kTzHour, kTzMinute, kDateParts };
struct PartRule {
    INT nMin, nMax, cchMax;
};
// Indexed by DatePart, so both orders must stay the same. The bounds are inclusive and checked at
// OK, while cchMax limits the typing: the zone hour needs 3 because "-12" has three characters.
constexpr PartRule kPartRules[kDateParts] = {{1, 9999, 4}, {1, 12, 2},   {1, 31, 2}, {0, 23, 2},
                                             {0, 59, 2},   {-12, 14, 3}, {0, 59, 2}};

// Parts 0 to 6 are the date and time edits. AddRow also uses part 10 for the zone caption and 11 +
// p for the separators (12, 13, 15 and 17), so a row needs ids up to part 17.
INT FieldId(INT nItem, INT nPart = 0) {
    return MSAUTH_ROW_FIELD(nItem, nPart);
}
INT LabelId(INT nItem) {
    return MSAUTH_ROW_LABEL(nItem);
}

// Gate for rows from the device and from the stored record alike: an item of another type gets no
// row. An accepted type without a case of its own in AddRow and AcceptRow is handled by their
// default branch as a text edit.
BOOL KnownType(INT n) {
    return (n >= MSITEM_STRING && n <= MSITEM_DATETIME) || n == 5 || n == MSITEM_SELECT ||
           n == MSITEM_USERNAME || n == MSITEM_PASSWORD;
}

// The parts a date-and-time kind shows.
BOOL KindHasPart(INT nKind, INT nPart) {
    // Kind 1 is date and time without a zone, 2 the date alone, 3 the time alone and 4 all seven
    // parts. The <= tests rely on the order of DatePart, and an unknown kind shows no part.
    switch (nKind) {
    case 1:
        return nPart <= kMinute;
    case 2:
        return nPart <= kDay;
    case 3:
        return nPart == kHour || nPart == kMinute;
    case 4:
        return TRUE;
    default:
        return FALSE;
    }
}

// Copies the field [p, end) into a bounded, terminated buffer.
void CopyField(const char* p, const char* end, CHAR* pszOut, size_t cbOut) {
    // A longer field is cut without notice: an 8-byte buffer keeps 7 characters and the
    // terminator. cbOut must be at least 1, because the limit is computed as cbOut - 1 in an
    // unsigned type.
    size_t n = static_cast<size_t>(end - p);
    if (n > cbOut - 1)
        n = cbOut - 1;
    memcpy(pszOut, p, n);
    pszOut[n] = 0;
}

// The next ';'-separated field of [p, end): its end.
const char* FieldEnd(const char* p, const char* end) {
    // Without a separator the result is end itself, which callers compare against to tell a
    // missing next field from an empty one.
    while (p < end && *p != ';')
        ++p;
    return p;
}

// Where a part lies inside the value area: its cipher's offset and size and the offset of its i16 length.
struct PartPlace {
    SIZE_T nOffset;
    INT cbPart;
    SIZE_T nLenOffset;
};
// Reading and writing both take their offsets from here, so a change makes records already stored
// unreadable. For the day (part 2) the cipher takes bytes 40 to 56 and its length starts at 58;
// the year's length ends at byte 19, just before the month at 20.
PartPlace PlaceOf(INT nType, INT nPart) {
    if (nType == MSITEM_DATETIME) // the year from 1 with its length at 18, the others in 20-byte steps
        return nPart == 0
                   ? PartPlace{1, 17, 18}
                   : PartPlace{20 * static_cast<SIZE_T>(nPart), 17, 20 * static_cast<SIZE_T>(nPart) + 18};
    if (nType == MSITEM_SELECT)
        return {0, 33, 34};
    if (nType == MSITEM_NUMBER || nType == MSITEM_TOGGLE)
        return {0, 17, 18};
    return {0, 401, 402};
}

// ---- The dialog's state ------------------------------------------------------------------------------

struct MsDialogState {
    // The caller's settings, not a copy: a successful OK writes straight into them.
    POEMDEV pOem = nullptr;
    PDEVOPTION pDev = nullptr;
    HANDLE hPrinter = nullptr;
    LPCPROPSHEETPAGEW pSheet = nullptr; // null at print time
    BOOL bPrintTime = FALSE;
    // The settings as they were before the dialog opened, copied back on Cancel.
    OEMDEV backup = {};
    // The rows shown. A row's index here is also the index in its control ids and in the record
    // written at OK.
    MSSCREEN screen = {};
    MSINTERIMUI stored = {}; // the user's record, for the values shown
    BOOL bStored = FALSE;
};

// Null until WM_INITDIALOG has stored the pointer, which is why the command handler tests it.
MsDialogState* State(HWND hDlg) {
    return reinterpret_cast<MsDialogState*>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

// The stored value of an item part deciphered into the buffer (empty when it does not decipher).
void StoredPart(const MsDialogState* s, const MSITEM* pItem, const PartPlace& place, CHAR* pszOut,
                INT cbOut) {
    ZeroMemory(pszOut, static_cast<SIZE_T>(cbOut));
    // The buffer must hold the whole part and a terminator. The longest part has 401 bytes, so the
    // 402-byte buffers of the callers just suffice.
    if (place.cbPart + 1 > cbOut)
        return;
    const BYTE* pValue = pItem->Value.abValue;
    SHORT nLen = 0;
    memcpy(&nLen, pValue + place.nLenOffset, sizeof(nLen));
    // The cipher is copied first and deciphered in the caller's buffer, so the stored record keeps
    // its enciphered form.
    memcpy(pszOut, pValue + place.nOffset, static_cast<SIZE_T>(place.cbPart));
    INT n = UiCrypt_DecryptPasswordAes(s->hPrinter, pszOut, nLen, place.cbPart);
    // A failed or overlong result is cleared, so the caller sees an empty value and not leftover
    // cipher bytes.
    if (n <= 0 || n >= cbOut)
        ZeroMemory(pszOut, static_cast<SIZE_T>(cbOut));
}

// The item of the stored record with the screen item's id and type, null without one.
const MSITEM* StoredItem(const MsDialogState* s, const MSSCREENITEM& item) {
    // Values kept for another screen are not offered, even when an item has the same id there.
    if (!s->bStored || strncmp(s->stored.szScreenId, s->screen.szScreenId, sizeof(s->stored.szScreenId)) != 0)
        return nullptr;
    // The count comes from stored data, so it is clamped to the array before it bounds the loop.
    INT n = s->stored.nItems < 0
                ? 0
                : (s->stored.nItems > MSINTERIMUI_ITEMS ? MSINTERIMUI_ITEMS : s->stored.nItems);
    for (INT i = 0; i < n; i++) {
        const MSITEM& it = s->stored.aItems[i];
        // The type has to match too, because it decides where PlaceOf looks for the value: the
        // same id with a changed type would be read at the wrong offsets.
        if (it.nType == item.nType && strncmp(it.szId, item.szId, sizeof(it.szId)) == 0)
            return &it;
    }
    return nullptr;
}

// ---- Layout ------------------------------------------------------------------------------------------

struct Layout {
    HWND hDlg;
    HFONT hFont;
    // Top of the next row. AddRow moves it down, and BuildRows places the buttons from where it
    // ends.
    INT y = 7; // dialog units
};

HWND AddControl(Layout& l, LPCWSTR pszClass, LPCWSTR pszText, DWORD dwStyle, INT x, INT y, INT cx, INT cy,
                INT nId) {
    // Callers lay out in dialog units; MapDialogRect turns them into pixels for the dialog's font,
    // so the rows scale with it.
    RECT rc = {x, y, x + cx, y + cy};
    MapDialogRect(l.hDlg, &rc);
    // The comparison is case-sensitive, so an edit needs the class name spelled "Edit" to get its
    // sunken border. For a child window the menu argument carries the control id.
    HWND h = CreateWindowExW((lstrcmpW(pszClass, TEXT("Edit")) == 0) ? WS_EX_CLIENTEDGE : 0, pszClass,
                             pszText, WS_CHILD | WS_VISIBLE | dwStyle, rc.left, rc.top, rc.right - rc.left,
                             rc.bottom - rc.top, l.hDlg, reinterpret_cast<HMENU>(static_cast<INT_PTR>(nId)),
                             GetModuleInstance(), nullptr);
    // A control created by hand does not take over the dialog's font and would otherwise show the
    // system font.
    if (h && l.hFont)
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(l.hFont), FALSE);
    return h;
}

LPCWSTR DateText(LPCSTR pszKey) {
    // A missing text becomes an empty one, so callers can pass the result on as a window text
    // without a test.
    LPCWSTR psz = GetDispStrText(GetDispStrTable("Dlg_InterimAuthenticSetting", 1), pszKey);
    return psz ? psz : TEXT("");
}

void SetPartText(HWND hDlg, INT nId, const CHAR* psz) {
    // A text part holds at most 400 plain characters, which with the terminator fill the 401
    // places offered here. The last element stays zero.
    WCHAR sz[402] = {};
    MultiByteToWideChar(1252, 0, psz, -1, sz, ARRAYSIZE(sz) - 1);
    SetDlgItemTextW(hDlg, nId, sz);
    // The text can be the login password, so the wide copy is wiped as well.
    SecureZeroMemory(sz, sizeof(sz));
}

// Creates the controls of row i at l.y, fills in what is known and moves l.y to the next row. User
// name and password come from the settings, other values from the stored record when StoredItem
// finds a match.
void AddRow(Layout& l, MsDialogState* s, INT i) {
    const MSSCREENITEM& item = s->screen.aItems[i];
    const MSITEM* pStored = StoredItem(s, item);
    constexpr INT kLabelX = 7, kLabelW = 90, kFieldX = 100, kFieldW = 150, kH = 12;
    const DWORD kEdit = WS_TABSTOP | ES_AUTOHSCROLL;
    // A check box carries the label as its own text, so it gets no separate static control.
    if (item.nType != MSITEM_TOGGLE)
        AddControl(l, TEXT("Static"), item.szLabel, SS_LEFT, kLabelX, l.y + 2, kLabelW, 8, LabelId(i));
    CHAR szValue[402];
    switch (item.nType) {
    case MSITEM_TOGGLE: {
        AddControl(l, TEXT("Button"), item.szLabel, WS_TABSTOP | BS_AUTOCHECKBOX, kLabelX, l.y,
                   kFieldX + kFieldW - 7, kH, FieldId(i));
        if (pStored) {
            StoredPart(s, pStored, PlaceOf(MSITEM_TOGGLE, 0), szValue, sizeof(szValue));
            // AcceptRow stores "1" or "0". A value that did not decipher is empty, which atoi
            // reads as 0, so the box is left unchecked.
            CheckDlgButton(l.hDlg, FieldId(i), atoi(szValue) != 0 ? BST_CHECKED : BST_UNCHECKED);
        }
        break;
    }
    case MSITEM_SELECT: {
        HWND hCombo = AddControl(l, TEXT("ComboBox"), TEXT(""), WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                                 kFieldX, l.y, kFieldW, 80, FieldId(i));
        if (pStored)
            StoredPart(s, pStored, PlaceOf(MSITEM_SELECT, 0), szValue, sizeof(szValue));
        else
            szValue[0] = 0;
        // A row of the stored record knows only the choice it kept.
        MSSCREENITEM& row = s->screen.aItems[i];
        if (row.nChoices == 0 && szValue[0]) {
            // The kept choice is written into the screen and not just into the list, because
            // AcceptRow looks the selected index up there. As item refers to the same row, the
            // loop below already sees one choice.
            memcpy(row.aszChoice[0], szValue, sizeof(row.aszChoice[0]) - 1);
            row.nChoices = 1;
        }
        // The first choice is selected when the stored value is empty or no longer offered.
        LRESULT nSel = 0;
        for (INT c = 0; c < item.nChoices; c++) {
            WCHAR sz[34] = {};
            MultiByteToWideChar(CP_UTF8, 0, item.aszChoice[c], -1, sz, 33);
            // AcceptRow uses the list position as an index into aszChoice, so the strings must
            // stay in this order; adding CBS_SORT to the list would store the wrong choice.
            LRESULT at = SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sz));
            if (at >= 0 && strcmp(szValue, item.aszChoice[c]) == 0)
                nSel = at;
        }
        SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
        break;
    }
    case MSITEM_DATETIME: {
        // Year / month / day  hour : minute, the zone on a line of its own.
        static const LPCSTR kSeparator[kDateParts] = {
            nullptr, "InterimDATCSlush", "InterimDATCSlush", nullptr, "InterimDATCColon",
            nullptr, "InterimDATCColon"};
        static const INT kWidth[kDateParts] = {24, 14, 14, 14, 14, 18, 14};
        INT x = kFieldX;
        // Places the shown parts from left to right. For kind 1 the edits start at 100, 130, 150,
        // 172 and 192: each width is followed by 6 units for a separator, or by the gap of 8
        // before the hour.
        for (INT p = 0; p < kDateParts; p++) {
            if (!KindHasPart(item.nKind, p))
                continue;
            if (p == kTzHour) {
                // The zone's extra line makes a row of kind 4 take 16 + 18 = 34 units.
                l.y += 16;
                AddControl(l, TEXT("Static"), DateText("InterimDATCTimeZone"), SS_LEFT, kLabelX + 10, l.y + 2,
                           kLabelW - 10, 8, FieldId(i, 10));
                x = kFieldX;
            } else if (p == kHour && item.nKind != 3) {
                // Sets the time apart from the date. Kind 3 begins with the hour, so it has
                // nothing to be set apart from.
                x += 8;
            }
            // A separator stands before its part and needs the part to its left. The first part
            // has none in the table, so p - 1 does not go below 0.
            if (kSeparator[p] && KindHasPart(item.nKind, p - 1)) {
                AddControl(l, TEXT("Static"), DateText(kSeparator[p]), SS_CENTER, x, l.y + 2, 6, 8,
                           FieldId(i, 11 + p));
                x += 6;
            }
            AddControl(l, TEXT("Edit"), TEXT(""), kEdit, x, l.y, kWidth[p], kH, FieldId(i, p));
            SendDlgItemMessageW(l.hDlg, FieldId(i, p), EM_LIMITTEXT,
                                static_cast<WPARAM>(kPartRules[p].cchMax), 0);
            // A stored date of another kind is left out as a whole, since its set of parts differs
            // from the one shown.
            if (pStored && pStored->Value.DateTime.nKind == item.nKind) {
                StoredPart(s, pStored, PlaceOf(MSITEM_DATETIME, p), szValue, sizeof(szValue));
                SetPartText(l.hDlg, FieldId(i, p), szValue);
            }
            x += kWidth[p];
        }
        break;
    }
    default: { // texts, numbers, the login's user name and password
        DWORD dwStyle = kEdit | (item.nType == MSITEM_PASSWORD ? ES_PASSWORD : 0);
        AddControl(l, TEXT("Edit"), TEXT(""), dwStyle, kFieldX, l.y, kFieldW, kH, FieldId(i));
        // Ten characters leave room for a sign before the nine digits of 999999999; the exact
        // bounds are checked at OK. The 399 for texts stays below the 400 that StorePart can take.
        INT cchMax = item.nType == MSITEM_NUMBER     ? 10
                     : item.nType == MSITEM_USERNAME ? kUserNameChars
                     : item.nType == MSITEM_PASSWORD ? kPasswordChars
                                                     : 399;
        SendDlgItemMessageW(l.hDlg, FieldId(i), EM_LIMITTEXT, static_cast<WPARAM>(cchMax), 0);
        if (item.nType == MSITEM_PASSWORD) {
            // The login's stored password, hidden, as the other credential dialogs show it: OK keeps it.
            SendDlgItemMessageW(l.hDlg, FieldId(i), EM_SETPASSWORDCHAR, L'*', 0);
            const OEMDEV* pOem = s->pOem;
            CHAR szPlain[96] = {};
            // The stored length is tested against the field's size before it is handed to the
            // decipher call; an unusable one leaves the edit empty.
            if (pOem->nAuthPasswordLen > 0 &&
                pOem->nAuthPasswordLen <= static_cast<SHORT>(sizeof(pOem->byAuthPassword))) {
                memcpy(szPlain, pOem->byAuthPassword, sizeof(pOem->byAuthPassword));
                INT n = UiCrypt_DecryptPassword(s->hPrinter, szPlain, pOem->nAuthPasswordLen,
                                                sizeof(pOem->byAuthPassword));
                if (n > 0 && n <= kPasswordChars)
                    SetPartText(l.hDlg, FieldId(i), szPlain);
            }
            SecureZeroMemory(szPlain, sizeof(szPlain));
        } else if (item.nType == MSITEM_USERNAME && s->pOem->szAuthUserName[0]) {
            WCHAR sz[kUserNameChars + 1] = {};
            // The name from the settings has precedence over the one in the stored record, which
            // is used when the settings hold none. Copying 80 characters leaves the last element
            // zero as terminator.
            memcpy(sz, s->pOem->szAuthUserName, sizeof(WCHAR) * kUserNameChars);
            SetDlgItemTextW(l.hDlg, FieldId(i), sz);
        } else if (pStored) {
            StoredPart(s, pStored, PlaceOf(item.nType, 0), szValue, sizeof(szValue));
            SetPartText(l.hDlg, FieldId(i), szValue);
        }
        break;
    }
    }
    // The cases leave the switch by break and not by return, so this one wipe covers the
    // deciphered value in all of them.
    SecureZeroMemory(szValue, sizeof(szValue));
    // A control height of 12 units and a gap of 6.
    l.y += 18;
}

// The rows of the screen, then OK and Cancel below them and the dialog grown to hold them.
void BuildRows(HWND hDlg, MsDialogState* s) {
    Layout l{hDlg, reinterpret_cast<HFONT>(SendMessageW(hDlg, WM_GETFONT, 0, 0))};
    for (INT i = 0; i < s->screen.nItems; i++)
        AddRow(l, s, i);
    constexpr INT kWidth = 257, kButtonW = 50, kButtonH = 14;
    INT yButtons = l.y + 4;
    const INT aButtons[] = {IDOK, IDCANCEL};
    for (INT b = 0; b < 2; b++) {
        // Right-aligned with a margin of 7: OK starts at 257 - 7 - 108 + 4 = 146 and Cancel at
        // 200, which ends at 250.
        RECT rc = {kWidth - 7 - (2 - b) * (kButtonW + 4) + 4, yButtons, 0, 0};
        rc.right = rc.left + kButtonW;
        rc.bottom = rc.top + kButtonH;
        MapDialogRect(hDlg, &rc);
        SetWindowPos(GetDlgItem(hDlg, aButtons[b]), nullptr, rc.left, rc.top, rc.right - rc.left,
                     rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // With a single one-line row l.y ends at 25, the buttons start at 29 and the client area is 29
    // + 14 + 7 = 50 units high.
    RECT rcClient = {0, 0, kWidth, yButtons + kButtonH + 7};
    MapDialogRect(hDlg, &rcClient);
    RECT rcWindow = rcClient;
    // SetWindowPos takes the outer size, so caption and frame are added to the client size;
    // without this the buttons would be cut off at the bottom.
    AdjustWindowRectEx(&rcWindow, static_cast<DWORD>(GetWindowLongPtrW(hDlg, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hDlg, GWL_EXSTYLE)));
    SetWindowPos(hDlg, nullptr, 0, 0, rcWindow.right - rcWindow.left, rcWindow.bottom - rcWindow.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (s->screen.nItems > 0)
        SetFocus(GetDlgItem(hDlg, FieldId(0)));
}

// ---- OK ----------------------------------------------------------------------------------------------

// The text of a row's control in code page 1252; FALSE (the text wiped) when a character is outside it.
BOOL ReadAnsi(HWND hDlg, INT nId, CHAR* pszOut, INT cbOut) {
    WCHAR sz[402] = {};
    GetDlgItemTextW(hDlg, nId, sz, ARRAYSIZE(sz));
    BOOL bDefault = FALSE;
    ZeroMemory(pszOut, static_cast<SIZE_T>(cbOut));
    // WC_NO_BEST_FIT_CHARS makes a character without an exact counterpart set bDefault, where it
    // would otherwise be replaced by a similar one unnoticed. An empty text counts as success, and
    // cbOut - 1 keeps the last byte zero.
    INT n =
        sz[0] ? WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, sz, -1, pszOut, cbOut - 1, nullptr, &bDefault)
              : 1;
    SecureZeroMemory(sz, sizeof(sz));
    if (n <= 0 || bDefault) {
        ZeroMemory(pszOut, static_cast<SIZE_T>(cbOut));
        return FALSE;
    }
    return TRUE;
}

// A whole signed decimal within the bounds.
BOOL ParseBounded(const CHAR* psz, INT nMin, INT nMax, INT* pn) {
    const CHAR* p = psz;
    BOOL bMinus = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // Neither an empty text nor a lone sign is a number. On failure *pn is left untouched.
    if (*p == 0)
        return FALSE;
    long long v = 0;
    for (; *p; ++p) {
        // The limit is tested before the multiplication, so v reaches at most 10 * 1000000000 + 9,
        // which fits a long long; the caller's bounds are applied after the loop.
        if (*p < '0' || *p > '9' || v > 1000000000LL)
            return FALSE;
        v = v * 10 + (*p - '0');
    }
    v = bMinus ? -v : v;
    if (v < nMin || v > nMax)
        return FALSE;
    *pn = static_cast<INT>(v);
    return TRUE;
}

// A refused value: the message, the focus on the control.
BOOL Refuse(HWND hDlg, INT nId, UINT nText, INT nSecond, INT nMin, INT nMax) {
    UiMessageBoxMsg(hDlg, 1, nText, nSecond, MB_OK | MB_ICONWARNING, nMin, nMax);
    SetFocus(GetDlgItem(hDlg, nId));
    // Selects the whole text, so that typing replaces the refused value.
    SendDlgItemMessageW(hDlg, nId, EM_SETSEL, 0, -1);
    // The constant FALSE lets callers return or assign this call directly as their own result.
    return FALSE;
}

// A plain value enciphered into its part of the value area, with its length; an empty value leaves the
// part empty. FALSE (a message shown) when it cannot be kept.
BOOL StorePart(HWND hDlg, INT nId, HANDLE hPrinter, MSITEM* pItem, const PartPlace& place,
               const CHAR* pszPlain) {
    // Works with StoredPart as its counterpart: both use the same PartPlace, and a length of 0
    // stands for an empty part.
    BYTE* pValue = pItem->Value.abValue;
    SHORT nLen = 0;
    ZeroMemory(pValue + place.nOffset, static_cast<SIZE_T>(place.cbPart));
    if (pszPlain[0]) {
        BYTE abWork[402] = {};
        size_t n = strlen(pszPlain);
        // At least one byte of the part must stay free: a part of 17 bytes takes 16 characters,
        // one of 33 takes 32 and one of 401 takes 400.
        if (n >= static_cast<size_t>(place.cbPart))
            return Refuse(hDlg, nId, AUTHMSG_TOOLONG, 0, 0, 0);
        memcpy(abWork, pszPlain, n);
        // Enciphered in the work buffer and copied afterwards, so the plain value does not pass
        // through the record.
        INT cb = UiCrypt_EncryptValueAes(hPrinter, abWork, place.cbPart);
        if (cb <= 0) {
            SecureZeroMemory(abWork, sizeof(abWork));
            return Refuse(hDlg, nId, AUTHMSG_NOCIPHER, 0, 0, 0);
        }
        memcpy(pValue + place.nOffset, abWork, static_cast<SIZE_T>(cb));
        nLen = static_cast<SHORT>(cb);
        SecureZeroMemory(abWork, sizeof(abWork));
    }
    memcpy(pValue + place.nLenOffset, &nLen, sizeof(nLen));
    return TRUE;
}

// Reads row i back from its controls and checks it. It writes to the record item and the working
// settings passed in, not to the caller's settings, so Accept can drop everything when a later row
// is refused.
BOOL AcceptRow(HWND hDlg, MsDialogState* s, INT i, MSITEM* pItem, OEMDEV* pWork) {
    const MSSCREENITEM& item = s->screen.aItems[i];
    memcpy(pItem->szId, item.szId, sizeof(pItem->szId));
    pItem->szId[sizeof(pItem->szId) - 1] = 0;
    pItem->nType = item.nType;
    CHAR sz[402] = {};
    BOOL bOk = TRUE;
    switch (item.nType) {
    case MSITEM_PASSWORD:
        // The login's secret: only the stored password cipher of the settings keeps it.
        bOk = AuthDlg_StorePassword(hDlg, FieldId(i), s->hPrinter, pWork->byAuthPassword,
                                    sizeof(pWork->byAuthPassword), &pWork->nAuthPasswordLen);
        break;
    case MSITEM_TOGGLE:
        // AddRow reads this back with atoi, so the stored text must remain a digit.
        sz[0] = IsDlgButtonChecked(hDlg, FieldId(i)) == BST_CHECKED ? '1' : '0';
        bOk = StorePart(hDlg, FieldId(i), s->hPrinter, pItem, PlaceOf(item.nType, 0), sz);
        break;
    case MSITEM_SELECT: {
        LRESULT n = SendDlgItemMessageW(hDlg, FieldId(i), CB_GETCURSEL, 0, 0);
        // Without a selection CB_GETCURSEL gives a negative index; the text then stays empty and
        // so does the part.
        if (n >= 0 && n < item.nChoices)
            memcpy(sz, item.aszChoice[n], sizeof(item.aszChoice[n]));
        bOk = StorePart(hDlg, FieldId(i), s->hPrinter, pItem, PlaceOf(MSITEM_SELECT, 0), sz);
        break;
    }
    case MSITEM_DATETIME: {
        // Kept for an empty date too, because AddRow compares it before it shows the parts.
        pItem->Value.DateTime.nKind = item.nKind;
        // A date left wholly empty stays empty; a part of it is refused.
        BOOL bAny = FALSE;
        for (INT p = 0; p < kDateParts; p++)
            bAny = bAny ||
                   (KindHasPart(item.nKind, p) && GetWindowTextLengthW(GetDlgItem(hDlg, FieldId(i, p))) > 0);
        // Once one part is filled, each part of the kind is required. For kind 2 with just a year
        // typed, the month reads as "", ParseBounded fails and the month is refused.
        for (INT p = 0; bOk && bAny && p < kDateParts; p++) {
            if (!KindHasPart(item.nKind, p))
                continue;
            INT v = 0;
            if (!ReadAnsi(hDlg, FieldId(i, p), sz, sizeof(sz)) ||
                !ParseBounded(sz, kPartRules[p].nMin, kPartRules[p].nMax, &v)) {
                bOk = Refuse(hDlg, FieldId(i, p), 2, 11, kPartRules[p].nMin, kPartRules[p].nMax);
                break;
            }
            // The parsed number is stored and not the typed text, so "07" and "+7" both become
            // "7".
            snprintf(sz, sizeof(sz), "%d", v);
            bOk = StorePart(hDlg, FieldId(i, p), s->hPrinter, pItem, PlaceOf(MSITEM_DATETIME, p), sz);
        }
        break;
    }
    case MSITEM_NUMBER: {
        INT v = 0;
        // Unlike a part of a started date, an empty number is accepted and stored as an empty
        // part.
        if (!ReadAnsi(hDlg, FieldId(i), sz, sizeof(sz)) ||
            (sz[0] && !ParseBounded(sz, -99999999, 999999999, &v))) {
            bOk = Refuse(hDlg, FieldId(i), 2, 11, -99999999, 999999999);
            break;
        }
        if (sz[0])
            snprintf(sz, sizeof(sz), "%d", v);
        bOk = StorePart(hDlg, FieldId(i), s->hPrinter, pItem, PlaceOf(item.nType, 0), sz);
        break;
    }
    default: // texts and the user name
        if (!ReadAnsi(hDlg, FieldId(i), sz, sizeof(sz))) {
            bOk = Refuse(hDlg, FieldId(i), AUTHMSG_CHARSET, 0, 0, 0);
            break;
        }
        // The user name shares the layout of the texts, and AddRow reads it back from the same
        // place.
        bOk = StorePart(hDlg, FieldId(i), s->hPrinter, pItem, PlaceOf(MSITEM_STRING, 0), sz);
        if (bOk && item.nType == MSITEM_USERNAME) {
            ZeroMemory(pWork->szAuthUserName, sizeof(pWork->szAuthUserName));
            // Read again from the control, since the settings keep the name as wide characters
            // while sz holds code page 1252. This happens after the checks, so a refused name does
            // not reach the settings.
            GetDlgItemTextW(hDlg, FieldId(i), pWork->szAuthUserName, kUserNameChars + 1);
            pWork->szAuthUserName[kUserNameChars] = 0;
        }
        break;
    }
    SecureZeroMemory(sz, sizeof(sz));
    return bOk;
}

BOOL Accept(HWND hDlg, MsDialogState* s) {
    // LPTR zeroes the memory, so items behind nItems and parts left out are empty in the record
    // written.
    auto* pRecord = static_cast<MSINTERIMUI*>(LocalAlloc(LPTR, sizeof(MSINTERIMUI)));
    auto* pWork = static_cast<OEMDEV*>(LocalAlloc(LPTR, sizeof(OEMDEV)));
    BOOL bOk = pRecord && pWork;
    if (bOk) {
        memcpy(pWork, s->pOem, sizeof(OEMDEV));
        memcpy(pRecord->szScreenId, s->screen.szScreenId, sizeof(pRecord->szScreenId));
        pRecord->szScreenId[sizeof(pRecord->szScreenId) - 1] = 0;
        pRecord->nItems = static_cast<SHORT>(s->screen.nItems);
        // Stops at the first refused row, whose message has then been shown; the rows after it are
        // not read.
        for (INT i = 0; bOk && i < s->screen.nItems; i++)
            bOk = AcceptRow(hDlg, s, i, &pRecord->aItems[i], pWork);
    }
    if (bOk) {
        pWork->nUserAuthMode = 1; // the middle server knows its users
        // The commit point: up to here the caller's settings are unchanged, and from here no row
        // can be refused any more.
        memcpy(s->pOem, pWork, sizeof(OEMDEV));
        LPCWSTR pszVendor = GetVendorName();
        AuthReg_WriteRecord(s->hPrinter, pszVendor, s->pOem);
        Udc_SetInterimUI(s->hPrinter, pszVendor, reinterpret_cast<const BYTE*>(pRecord));
        if (s->bPrintTime)
            Udc_SetInterimUITmp(s->hPrinter, pszVendor, reinterpret_cast<const BYTE*>(pRecord));
    }
    if (pRecord) {
        // The record and the working settings are wiped on success and on refusal alike. Each has
        // its own null test, because one allocation can fail without the other.
        SecureZeroMemory(pRecord, sizeof(MSINTERIMUI));
        LocalFree(pRecord);
    }
    if (pWork) {
        SecureZeroMemory(pWork, sizeof(OEMDEV));
        LocalFree(pWork);
    }
    return bOk;
}

// The screen of the device behind the wait window, else the stored record's items.
void LoadScreen(HWND hOwner, MsDialogState* s) {
    // Read even when the device answers, since the record also supplies the values that AddRow
    // fills into the device's rows.
    s->bStored = Udc_GetInterimUI(s->hPrinter, GetVendorName(), reinterpret_cast<BYTE*>(&s->stored));
    auto* pText = static_cast<BYTE*>(LocalAlloc(LPTR, kScreenBytes));
    BOOL bScreen = FALSE;
    if (pText) {
        DWORD cb = 0;
        INT nResult;
        {
            // The inner block ends the wait window's life as soon as the device has been read,
            // before the dialog opens.
            VxlkWaitWindow wait(hOwner);
            nResult = Bidi_ReadMiddleServerScreen(s->hPrinter, s->pDev, pText, kScreenBytes, &cb);
        }
        bScreen = nResult == VXO_OK && MsAuth_ParseScreen(pText, cb, &s->screen);
        LocalFree(pText);
    }
    if (!bScreen && s->bStored)
        MsAuth_ScreenFromRecord(&s->stored, &s->screen);
}

INT RunDialog(HWND hOwner, MsDialogState* s) {
    // Must come before the dialog runs, because Cancel copies this backup over the settings.
    memcpy(&s->backup, s->pOem, sizeof(OEMDEV));
    LoadScreen(hOwner, s);
    return static_cast<INT>(MyDialogBox(GetDlgResInst(), hOwner, MSAUTH_DIALOG, Dlg_MiddleServerAuthProc,
                                        reinterpret_cast<LPARAM>(s)));
}

} // namespace

// The first line is the screen id, and each further line is one item as id;type;label;extra, where
// extra is the kind of a date or the comma-separated choices of a list. A line without an id or a
// known type is skipped. The result is TRUE once there is a screen id, even with no items.
BOOL MsAuth_ParseScreen(const BYTE* pText, DWORD cbText, MSSCREEN* pScreen) {
    ZeroMemory(pScreen, sizeof(*pScreen));
    if (!pText)
        return FALSE;
    const char* p = reinterpret_cast<const char*>(pText);
    const char* end = p + cbText;
    // A NUL ends the text.
    for (const char* q = p; q < end; ++q)
        if (*q == 0) {
            end = q;
            break;
        }
    BOOL bFirst = TRUE;
    while (p < end) {
        const char* eol = p;
        while (eol < end && *eol != '\n')
            ++eol;
        // Lines may end in CR LF or LF; the CR must not become part of the last field.
        const char* lineEnd = eol > p && eol[-1] == '\r' ? eol - 1 : eol;
        // The first line is taken as the id even when it is blank, and an empty id makes the whole
        // screen fail at the end.
        if (bFirst) {
            CopyField(p, lineEnd, pScreen->szScreenId, sizeof(pScreen->szScreenId));
            bFirst = FALSE;
        } else if (pScreen->nItems < MSINTERIMUI_ITEMS && lineEnd > p) {
            // The item is filled in place but counts only after nItems++ below. A skipped line
            // leaves its data in the slot, hence the clearing before the slot is used again.
            MSSCREENITEM& item = pScreen->aItems[pScreen->nItems];
            ZeroMemory(&item, sizeof(item));
            const char* f1 = FieldEnd(p, lineEnd);
            CopyField(p, f1, item.szId, sizeof(item.szId));
            CHAR szType[8] = {}, szLabel[256] = {};
            // f1 equal to lineEnd means that no separator followed. Testing it keeps f1 + 1 from
            // stepping past the line, and the missing fields stay empty.
            const char* f2 = f1 < lineEnd ? FieldEnd(f1 + 1, lineEnd) : lineEnd;
            if (f1 < lineEnd)
                CopyField(f1 + 1, f2, szType, sizeof(szType));
            const char* f3 = f2 < lineEnd ? FieldEnd(f2 + 1, lineEnd) : lineEnd;
            if (f2 < lineEnd)
                CopyField(f2 + 1, f3, szLabel, sizeof(szLabel));
            INT nType = 0;
            // The upper bound of 255 makes the later cast to BYTE lossless. A missing type is an
            // empty text, which ParseBounded refuses.
            BOOL bType = ParseBounded(szType, 0, 255, &nType) && KnownType(nType);
            if (bType && item.szId[0]) {
                item.nType = static_cast<BYTE>(nType);
                WCHAR szWide[ARRAYSIZE(szLabel)] = {};
                // An item without a label is shown under its id.
                if (MultiByteToWideChar(CP_UTF8, 0, szLabel[0] ? szLabel : item.szId, -1, szWide,
                                        ARRAYSIZE(szWide)) <= 0)
                    szWide[0] = 0;
                memcpy(item.szLabel, szWide, sizeof(item.szLabel) - sizeof(WCHAR));
                item.szLabel[ARRAYSIZE(item.szLabel) - 1] = 0;
                const char* more = f3 < lineEnd ? f3 + 1 : lineEnd;
                if (nType == MSITEM_DATETIME) {
                    CHAR szKind[8] = {};
                    CopyField(more, lineEnd, szKind, sizeof(szKind));
                    INT nKind = 1;
                    // A kind that is missing or outside 1 to 4 becomes 1, so the row still gets
                    // its date and time edits.
                    item.nKind = ParseBounded(szKind, 1, 4, &nKind) ? static_cast<BYTE>(nKind) : 1;
                } else if (nType == MSITEM_SELECT) {
                    // Empty choices are passed over, so "A,,B" gives the two choices A and B.
                    // Choices beyond MSSCREEN_CHOICES are dropped.
                    while (more < lineEnd && item.nChoices < MSSCREEN_CHOICES) {
                        const char* comma = more;
                        while (comma < lineEnd && *comma != ',')
                            ++comma;
                        if (comma > more)
                            CopyField(more, comma, item.aszChoice[item.nChoices++],
                                      sizeof(item.aszChoice[0]));
                        more = comma < lineEnd ? comma + 1 : lineEnd;
                    }
                }
                pScreen->nItems++;
            }
        }
        // The last line may lack its line break; p then becomes end and the loop stops.
        p = eol < end ? eol + 1 : end;
    }
    return pScreen->szScreenId[0] != 0;
}

// Rebuilds the rows from what the record keeps, which is ids, types and date kinds. The choices of
// a list stay empty here, and AddRow puts in the stored one.
BOOL MsAuth_ScreenFromRecord(const MSINTERIMUI* pRecord, MSSCREEN* pScreen) {
    ZeroMemory(pScreen, sizeof(*pScreen));
    if (!pRecord)
        return FALSE;
    memcpy(pScreen->szScreenId, pRecord->szScreenId, sizeof(pScreen->szScreenId));
    pScreen->szScreenId[sizeof(pScreen->szScreenId) - 1] = 0;
    INT n =
        pRecord->nItems < 0 ? 0 : (pRecord->nItems > MSINTERIMUI_ITEMS ? MSINTERIMUI_ITEMS : pRecord->nItems);
    for (INT i = 0; i < n; i++) {
        const MSITEM& it = pRecord->aItems[i];
        // Skipped items make screen and record indices differ, so StoredItem searches by id and
        // type and not by position.
        if (!KnownType(it.nType))
            continue;
        MSSCREENITEM& item = pScreen->aItems[pScreen->nItems++];
        memcpy(item.szId, it.szId, sizeof(item.szId));
        item.szId[sizeof(item.szId) - 1] = 0;
        item.nType = it.nType;
        item.nKind =
            it.nType == MSITEM_DATETIME && it.Value.DateTime.nKind >= 1 && it.Value.DateTime.nKind <= 4
                ? it.Value.DateTime.nKind
                : 1;
        // The record holds no labels, so the id serves as the text of the row.
        MultiByteToWideChar(1252, 0, item.szId, -1, item.szLabel, ARRAYSIZE(item.szLabel) - 1);
    }
    return pScreen->nItems > 0;
}

INT Auth_IsMiddleServerAuth(const CMNDCDATA* pCmnDc, const DEVOPTION* pDevOption, const DEVOPTITEM* pItems) {
    return pCmnDc && pDevOption && pItems && pCmnDc->Feature.fgInterimAuthenticSetting &&
                   IsDeviceOptionSelected(pDevOption, pItems, "DevUserAuthentication",
                                          "DevUserAuthentic_InterSV")
               ? 1
               : 0;
}

INT VXLK_RefreshDeviceAuth(HWND hPage, HANDLE hPrinter, LPVOID pCom, PDEVOPTION pDevOption, LPVOID pSheetWork,
                           POEMDEV pOemDev) {
    UNREFERENCED_PARAMETER(pSheetWork);
    UNREFERENCED_PARAMETER(pOemDev);
    // Returns 0 without contacting the device when automatic acquisition is on or the library is
    // not there.
    if (!pDevOption || pDevOption->nAutoAcquisition != 0 || !VXLK_GetLibrary())
        return 0;
    CHAR szAddress[260];
    Bidi_GetDeviceAddress(hPrinter, pDevOption, szAddress, sizeof(szAddress));
    if (!szAddress[0])
        return 0;
    // Takes the place of the caller's record when none is given; what is read into it is then
    // dropped on return, and just the result code remains.
    VXLKCOM own;
    ZeroMemory(&own, sizeof(own));
    VxlkWaitWindow wait(hPage);
    return Bidi_RefreshCapability(szAddress, pCom ? pCom : &own);
}

INT MsAuth_ShowAuthDialog(LPCPROPSHEETPAGEW pSheet, HWND hPage, POEMDEV pOemDev, PDEVOPTION pDevOption,
                          HANDLE hPrinter, LPVOID pCom, LPVOID pParent) {
    UNREFERENCED_PARAMETER(pCom);
    UNREFERENCED_PARAMETER(pParent);
    if (!pOemDev)
        return IDCANCEL;
    auto* s = new (std::nothrow) MsDialogState;
    if (!s)
        return AUTHPOPUP_NOMEMORY;
    s->pOem = pOemDev;
    s->pDev = pDevOption;
    s->hPrinter = hPrinter;
    s->pSheet = pSheet;
    // Marks the sheet while the dialog is open. The second call must be reached on each path after
    // this one, so a new early return in between would leave the mark set.
    UiSetSubDlgOpen(pSheet, 1);
    INT nResult = RunDialog(hPage, s);
    UiSetSubDlgOpen(pSheet, 0);
    // Wiping runs before delete, so the members of MsDialogState must stay plain data: one with a
    // destructor would be destroyed after its contents were zeroed.
    SecureZeroMemory(s, sizeof(*s));
    delete s;
    return nResult;
}

INT_PTR CALLBACK Dlg_MiddleServerAuthProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        auto* s = reinterpret_cast<MsDialogState*>(lParam);
        // Stored before the rows are built, so that State already works for messages sent
        // meanwhile.
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        if (s && s->bPrintTime)
            UiMarkPopupWindow(hDlg);
        MyTabRelabelDialog(hDlg, MSAUTH_DIALOG, "Dlg_InterimAuthenticSetting");
        if (s)
            BuildRows(hDlg, s);
        // FALSE tells Windows to leave the focus where BuildRows put it; with TRUE it would set
        // the default focus itself.
        return s && s->screen.nItems > 0 ? FALSE : TRUE; // the focus is on the first row
    }
    case WM_COMMAND: {
        MsDialogState* s = State(hDlg);
        switch (LOWORD(wParam)) {
        case IDOK:
            // The dialog stays open after a refused row, so the user can correct it.
            if (!s || Accept(hDlg, s))
                EndDialog(hDlg, IDOK);
            return TRUE;
        case IDCANCEL:
            if (s)
                memcpy(s->pOem, &s->backup, sizeof(OEMDEV));
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        default:
            break;
        }
        break;
    }
    case WM_HELP:
        UiShowHelp(hDlg, HELP_CONTEXT, MSAUTH_DIALOG);
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

extern "C" __declspec(dllexport) INT WINAPI Popup_MiddleServerAuthenticDlg(AUTHPOPUPREQ* pReq) {
    if (!pReq || !pReq->pOemDev)
        return AUTHPOPUP_CANCEL;
    auto* s = new (std::nothrow) MsDialogState;
    if (!s)
        return AUTHPOPUP_NOMEMORY;
    s->pOem = pReq->pOemDev;
    s->pDev = pReq->pDevOption;
    // The request carries a pointer to the handle; without one the dialog runs with a null printer
    // handle.
    s->hPrinter = pReq->phPrinter ? *pReq->phPrinter : nullptr;
    // Makes the dialog mark itself as a popup window, and makes Accept write the job's temporary
    // record besides the user's.
    s->bPrintTime = TRUE;
    INT nResult = RunDialog(GetActiveWindow(), s);
    SecureZeroMemory(s, sizeof(*s));
    delete s;
    // A result other than IDOK counts as a cancel. Lack of memory has been reported above with a
    // code of its own.
    return nResult == IDOK ? AUTHPOPUP_OK : AUTHPOPUP_CANCEL;
}

// Authentication through a middle server: its input screen, the login dialog (template 188) with a row per
// input item, and the record of the typed values kept for the user and handed to the job.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <authcomm.h>
#include <cmndcdata.h>

#define MSAUTH_DIALOG 188
// The controls of row i (0 to 9): its label, then its field (part 0) or the date-and-time parts 0 to 6
// (year, month, day, hour, minute, time-zone hour and minute).
#define MSAUTH_ROW_LABEL(i) (3500 + 20 * (i))
#define MSAUTH_ROW_FIELD(i, part) (3501 + 20 * (i) + (part))
#define MSSCREEN_CHOICES 16

// One input item of a screen.
typedef struct _MSSCREENITEM {
    CHAR szId[32];     // the item's id, as the record keeps it
    BYTE nType;        // MSITEM_* (1 text, 2 number, 3 toggle, 4 date and time, 5 text, 6 choice), 9 user, 10
                       // password
    BYTE nKind;        // date and time: 1 year to minute, 2 the date, 3 the time, 4 everything with the zone
    WCHAR szLabel[64]; // the row's label (the id without one)
    INT nChoices;
    CHAR aszChoice[MSSCREEN_CHOICES][33]; // choice ids
} MSSCREENITEM;
typedef struct _MSSCREEN {
    CHAR szScreenId[32];
    INT nItems;
    MSSCREENITEM aItems[MSINTERIMUI_ITEMS];
} MSSCREEN;

// The login user name and password items (besides the record's types).
#define MSITEM_USERNAME 9
#define MSITEM_PASSWORD 10

// The device's screen text (outside bytes, any length): the screen id on the first line, then lines
// "id;type;label[;more]"; at most ten known items, every text bounded. FALSE when there is no screen id.
BOOL MsAuth_ParseScreen(const BYTE* pText, DWORD cbText, MSSCREEN* pScreen);
// The items of a stored record as a screen (labels are the ids; a choice offers only the value it kept).
// FALSE without items.
BOOL MsAuth_ScreenFromRecord(const MSINTERIMUI* pRecord, MSSCREEN* pScreen);

// 1 when the description offers the middle server and the device options select it.
INT Auth_IsMiddleServerAuth(const CMNDCDATA* pCmnDc, const DEVOPTION* pDevOption, const DEVOPTITEM* pItems);

// The device's current authentication type into the record (its capability cache; a record of its own
// when pCom is null) behind the wait window; 1 when the device answered. Nothing with automatic
// acquisition on or without an address.
INT VXLK_RefreshDeviceAuth(HWND hPage, HANDLE hPrinter, LPVOID pCom, PDEVOPTION pDevOption, LPVOID pSheetWork,
                           POEMDEV pOemDev);

// The middle-server login dialog over the page on the sheet's settings: 1 OK (the settings hold the login
// and the user's InterimUI the typed values), 2 cancelled (nothing changed), -1 not created.
INT MsAuth_ShowAuthDialog(LPCPROPSHEETPAGEW pSheet, HWND hPage, POEMDEV pOemDev, PDEVOPTION pDevOption,
                          HANDLE hPrinter, LPVOID pCom, LPVOID pParent);

INT_PTR CALLBACK Dlg_MiddleServerAuthProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

extern "C" {
// The print-time popup of 188 on the request's settings: 1 confirmed (also the job's InterimUITmp holds
// the values), 2 cancelled, 5 without memory.
__declspec(dllexport) INT WINAPI Popup_MiddleServerAuthenticDlg(AUTHPOPUPREQ* pReq);
}

// UI framework: the fields of the sheet work area (SHEETWORK) that the framework reads and writes.
//
// The work area lies at an even but not pointer-aligned offset of its sheet record, so its fields are read
// and written by value (memcpy), never through a pointer to the field.
#pragma once

#include <windows.h>

#include <string.h>

#include "uimytabstate.h"
#include "uisheet.h"

#define SHEETWORK_EXCELJOBCTRL 1425u // i32: the user's Excel job control value
#define SHEETWORK_CREDNOTICE 3160u   // i32: the credentials warning was shown on this sheet
#define SHEETWORK_MYTABSTATE 3984u   // pointer to the sheet's MYTABSTATE, null until My Tab creates it
static_assert(SHEETWORK_MYTABSTATE + sizeof(PMYTABSTATE) <= SHEETWORK_SIZE);
// u32 flags of the page dialogs: bits 0x6 tell the User Defined Paper dialog which size it edits (0 the
// document size, 2 the output size); bits 0x18 tell the User Setting dialog why it opened (8: a password kind
// of store job was chosen).
#define SHEETWORK_DLGFLAGS 3100u
#define SHEETWORK_DLGFLAGS_SIZEKIND 0x6u
#define SHEETWORK_DLGFLAGS_USERSETTING 0x18u
// Bit 0x80: the constraint engine wrote a forced number into an edit itself; the edit's change handler
// clears the bit and runs no check for that text.
#define SHEETWORK_DLGFLAGS_FORCEDNUMBER 0x80u
// The Basics page of the sheet: i32 1 only while PSN_KILLACTIVE reads its controls (the range messages show
// only then), then the HWND of its tooltip window (null while the page is hosted on My Tab).
#define SHEETWORK_BASIC_VALIDATING 73048u
#define SHEETWORK_BASIC_TOOLWND 73056u
static_assert(SHEETWORK_BASIC_VALIDATING >= SHEETWORK_OUTPAPERLIST_COUNT + sizeof(INT) &&
              SHEETWORK_BASIC_TOOLWND + sizeof(HWND) <= SHEETWORK_SIZE);
// The sheet's flags word (u32). Bit 0: an up-down control is writing its buddy edit, so the edit's change
// handler takes the text as the spinner's.
#define SHEETWORK_FLAGS 73064u
#define SHEETWORK_FLAG_SPINCHANGE 0x1u
static_assert(SHEETWORK_FLAGS >= SHEETWORK_BASIC_TOOLWND + sizeof(HWND) &&
              SHEETWORK_FLAGS + sizeof(DWORD) <= SHEETWORK_SIZE);

// The Basics page and the sheet's paper lists: the custom-paper record read when the lists were built
// (CUSTOMPAPERDATA, 1,002 bytes), the document and output paper sizes before the last size change (i32 each,
// read by the built-in rules) and the Enter-key toggles of the document size, output size and store-job
// combos (i32 each).
#define SHEETWORK_CUSTOMPAPERDATA 74200u
#define SHEETWORK_BASIC_PREVPAPER 75208u
#define SHEETWORK_BASIC_PREVOUTPAPER 75212u
#define SHEETWORK_BASIC_ENTERTOGGLES 75216u
static_assert(SHEETWORK_CUSTOMPAPERDATA + 1002 <= SHEETWORK_BASIC_PREVPAPER &&
              SHEETWORK_BASIC_ENTERTOGGLES + 3 * sizeof(INT) <= SHEETWORK_SIZE);

// The Configure page of the sheet: i32 1 after its apply until it is next activated or left (that
// activation reads nothing from the printer).
#define SHEETWORK_CFG_APPLIED 74000u
static_assert(SHEETWORK_CFG_APPLIED >= SHEETWORK_BASIC_TOOLWND + sizeof(HWND) &&
              SHEETWORK_CFG_APPLIED + sizeof(INT) <= SHEETWORK_SIZE);

// The sheet's device access, written by the device-option reads: the printer's address was found (i32), it is
// a USB printer (i32), the device library's USB status object kept for the sheet (HANDLE, released with the
// library's DDProc_DeletePrinterStatus_USB), the sheet's web-service record (pointer) and the options were
// read from the printer (i32).
#define SHEETWORK_DEV_REACHABLE 74008u
#define SHEETWORK_DEV_USBPRINTER 74012u
#define SHEETWORK_DEV_USBSTATUS 74016u
#define SHEETWORK_DEV_VXLKSESSION 74024u
#define SHEETWORK_DEV_OPTIONSREAD 74032u
static_assert(SHEETWORK_DEV_REACHABLE >= SHEETWORK_CFG_APPLIED + sizeof(INT) &&
              SHEETWORK_DEV_USBSTATUS >= SHEETWORK_DEV_USBPRINTER + sizeof(INT) &&
              SHEETWORK_DEV_VXLKSESSION >= SHEETWORK_DEV_USBSTATUS + sizeof(HANDLE) &&
              SHEETWORK_DEV_OPTIONSREAD >= SHEETWORK_DEV_VXLKSESSION + sizeof(LPVOID) &&
              SHEETWORK_DEV_OPTIONSREAD + sizeof(INT) <= SHEETWORK_CUSTOMPAPERDATA);

// The Configure page's encryption key: the printer's key setting was read (i32), its key type (i16: 1 factory
// default, 2 user defined, 3 unidentified, 0 other), the key text the printer reported (char[21]) and the
// stored key's first 20 characters when the page became active or last stored it (char[21]). The page wipes
// both texts when it closes.
#define SHEETWORK_CFG_KEYREAD 74036u
#define SHEETWORK_CFG_KEYTYPE 74040u
#define SHEETWORK_CFG_DEVKEY 74042u
#define SHEETWORK_CFG_KEYATACTIVATE 74063u
#define SHEETWORK_CFG_KEYCHARS 21u
static_assert(SHEETWORK_CFG_KEYREAD >= SHEETWORK_DEV_OPTIONSREAD + sizeof(INT) &&
              SHEETWORK_CFG_KEYTYPE >= SHEETWORK_CFG_KEYREAD + sizeof(INT) &&
              SHEETWORK_CFG_DEVKEY >= SHEETWORK_CFG_KEYTYPE + sizeof(SHORT) &&
              SHEETWORK_CFG_KEYATACTIVATE >= SHEETWORK_CFG_DEVKEY + SHEETWORK_CFG_KEYCHARS &&
              SHEETWORK_CFG_KEYATACTIVATE + SHEETWORK_CFG_KEYCHARS <= SHEETWORK_CUSTOMPAPERDATA);

// The stamp dialogs: which date/time format the Date and time format dialog edits (u8: 1 the copy-protect
// stamp's, any other value the date stamp's) and which share number the share number dialog edits (u8: 1 the
// copy-protect stamp's, any other value the header/footer's). The opener sets them.
#define SHEETWORK_DATETIMETARGET 75300u
#define SHEETWORK_STARTNUMTARGET 75301u
static_assert(SHEETWORK_DATETIMETARGET >= SHEETWORK_BASIC_ENTERTOGGLES + 3 * sizeof(INT) &&
              SHEETWORK_STARTNUMTARGET + 1 <= SHEETWORK_SIZE);

// The copy-protect print-item pages: the control id of the print item the user last switched off, -1 after
// one was switched on (i32).
#define SHEETWORK_CP_LASTCLEARED 75312u
static_assert(SHEETWORK_CP_LASTCLEARED >= SHEETWORK_STARTNUMTARGET + 1 + 2 * sizeof(INT) + 2 &&
                  SHEETWORK_CP_LASTCLEARED + sizeof(INT) <= SHEETWORK_SIZE,
              "after the preset block's two fields at 75304 and 75308");

// The Acquisition Setting dialog: i32 1 when the machine selected in the device options supports the device
// login (its web-service version allows it), set when the dialog opens. Clear of the preset answers at 75304
// and 75308 (presets/easysethooks.h).
#define SHEETWORK_ACQ_DRVLOGIN 75316u
static_assert(SHEETWORK_ACQ_DRVLOGIN >= SHEETWORK_CP_LASTCLEARED + sizeof(INT) &&
              SHEETWORK_ACQ_DRVLOGIN + sizeof(INT) <= SHEETWORK_SIZE);

template <typename T> inline T SheetWork_Read(const SHEETWORK* pWork, size_t cbOffset) {
    T v;
    memcpy(&v, reinterpret_cast<const BYTE*>(pWork) + cbOffset, sizeof(v));
    return v;
}

template <typename T> inline void SheetWork_Write(PSHEETWORK pWork, size_t cbOffset, T v) {
    memcpy(reinterpret_cast<BYTE*>(pWork) + cbOffset, &v, sizeof(v));
}

// Null for a null work area.
inline PMYTABSTATE SheetWork_GetMyTabState(const SHEETWORK* pWork) {
    return pWork ? SheetWork_Read<PMYTABSTATE>(pWork, SHEETWORK_MYTABSTATE) : nullptr;
}
inline void SheetWork_SetMyTabState(PSHEETWORK pWork, PMYTABSTATE pState) {
    if (pWork)
        SheetWork_Write(pWork, SHEETWORK_MYTABSTATE, pState);
}
inline INT SheetWork_GetExcelJobCtrl(const SHEETWORK* pWork) {
    return pWork ? SheetWork_Read<INT>(pWork, SHEETWORK_EXCELJOBCTRL) : 0;
}
inline void SheetWork_SetExcelJobCtrl(PSHEETWORK pWork, INT nValue) {
    if (pWork)
        SheetWork_Write(pWork, SHEETWORK_EXCELJOBCTRL, nValue);
}
inline INT SheetWork_GetCredNotice(const SHEETWORK* pWork) {
    return pWork ? SheetWork_Read<INT>(pWork, SHEETWORK_CREDNOTICE) : 0;
}
inline void SheetWork_SetCredNotice(PSHEETWORK pWork, INT nValue) {
    if (pWork)
        SheetWork_Write(pWork, SHEETWORK_CREDNOTICE, nValue);
}

// The page view's fields (uisheet.h); 0 or nothing for a null work area.
inline INT SheetWork_GetInt(const SHEETWORK* pWork, size_t cbOffset) {
    return pWork ? SheetWork_Read<INT>(pWork, cbOffset) : 0;
}
inline void SheetWork_SetInt(PSHEETWORK pWork, size_t cbOffset, INT nValue) {
    if (pWork)
        SheetWork_Write(pWork, cbOffset, nValue);
}
// Record n (below VIEWWND_RECORDS) of the subclassed view windows.
inline VIEWWNDREC SheetWork_GetViewWnd(const SHEETWORK* pWork, UINT n) {
    return SheetWork_Read<VIEWWNDREC>(pWork, SHEETWORK_VIEW_WNDRECS + n * sizeof(VIEWWNDREC));
}
inline void SheetWork_SetViewWnd(PSHEETWORK pWork, UINT n, const VIEWWNDREC& rec) {
    SheetWork_Write(pWork, SHEETWORK_VIEW_WNDRECS + n * sizeof(VIEWWNDREC), rec);
}
// The pending-value overrides of the previews, copied out and in whole.
inline VIEWOVERRIDE SheetWork_GetViewOverrides(const SHEETWORK* pWork) {
    return SheetWork_Read<VIEWOVERRIDE>(pWork, SHEETWORK_VIEW_OVERRIDES);
}
inline void SheetWork_SetViewOverrides(PSHEETWORK pWork, const VIEWOVERRIDE& ovr) {
    SheetWork_Write(pWork, SHEETWORK_VIEW_OVERRIDES, ovr);
}

// The sheet's watermark lists (loaded by the preset hook at the first page start, written back on the apply
// page, freed at a page end): for each list an i32 count and a pointer to LocalAlloc'ed records with room
// for its list's capacity (30 public WMINFO, 20 per-user WMINFO, 50 WMORDER). My Tab's rebuild keeps them.
#define SHEETWORK_WM_PUBLIC_COUNT 24u
#define SHEETWORK_WM_PUBLIC 28u
#define SHEETWORK_WM_USER_COUNT 36u
#define SHEETWORK_WM_USER 40u
#define SHEETWORK_WM_ORDER_COUNT 48u
#define SHEETWORK_WM_ORDER 52u
// The ten inter-sheet lists: pointers from this offset.
#define SHEETWORK_INTERSHEET_LISTS 2894u
// The Watermark/Overlay page's sheet state: the page-open counter (i32), the watermark preview (WMPREVIEW
// pointer), the font-name list (FONTNAMELIST pointer), the colour chooser's 16 custom colours, the page's
// tooltip window, the sheet's apply page (the first page that got PSN_APPLY), the stored counts of the
// public and per-user lists when they held more than the sheet's room (i32 each, 0 otherwise), the copy
// protection's password-request flag (i32) and the device header/footer list's fetched flag (i32).
#define SHEETWORK_WO_OPENPAGES 73792u
#define SHEETWORK_WO_PREVIEW 73800u
#define SHEETWORK_WO_FONTNAMES 73808u
#define SHEETWORK_WO_CUSTCOLORS 73816u
#define SHEETWORK_WO_TOOLWND 73880u
#define SHEETWORK_WO_APPLYPAGE 73888u
#define SHEETWORK_WM_PUBLIC_STORED 73896u
#define SHEETWORK_WM_USER_STORED 73900u
#define SHEETWORK_WO_CPPWREQUEST 73904u
#define SHEETWORK_WO_HFFETCHED 73908u
// The Watermark Setting dialog: the kind of its current entry (i32: 1 public, 2 per-user, 0 no dialog) and
// the last draw action of its list (u32).
#define SHEETWORK_WM_CURLISTKIND 73912u
#define SHEETWORK_WM_DRAWACTION 73916u
// Set (i32 1) when loading the sheet's lists put a stored watermark position that lay beyond the order list
// back into it, so that the first watermark list to show the position marks its page changed, once.
#define SHEETWORK_WM_POSFITTED 73920u
static_assert(SHEETWORK_WM_POSFITTED == SHEETWORK_WM_DRAWACTION + sizeof(DWORD) &&
              SHEETWORK_WM_POSFITTED + sizeof(INT) <= SHEETWORK_CFG_APPLIED);
// The sheet's overlay form list (an OVLFORMFILELIST with the host form dialog types, an OVLDRVFORMLIST with
// the driver form type; loaded at the first page start, written back on the apply page, freed at a page end),
// the two forms handed to the Overlay Information dialog (first or every page, other pages) and its
// list-changed flag (i32).
#define SHEETWORK_OVL_FORMLIST 73744u
#define SHEETWORK_OVL_FIRSTFORM 73752u
#define SHEETWORK_OVL_OTHERFORM 73760u
#define SHEETWORK_OVL_LISTCHANGED 73768u
// The printer-stored overlays: the display table of the hundred overlay numbers (a LocalAlloc'ed
// DEVOVLDISPENTRY[100], made at the first reset, freed with the sheet's form list) and the flag that the
// printer's list was fetched for the sheet (i32).
#define SHEETWORK_OVL_DEVDISP 73776u
#define SHEETWORK_OVL_DEVFETCHED 73784u
// The overlay number handed to and taken back from the device overlay file order dialog (i32), in the free
// room after the fetched flag.
#define SHEETWORK_OVL_DEVFILESEL 73788u
static_assert(SHEETWORK_OVL_DEVFILESEL == SHEETWORK_OVL_DEVFETCHED + sizeof(INT) &&
              SHEETWORK_OVL_DEVFILESEL + sizeof(INT) <= SHEETWORK_WO_OPENPAGES);
static_assert(SHEETWORK_OVL_FORMLIST >= SHEETWORK_FLAGS + sizeof(DWORD) &&
              SHEETWORK_OVL_DEVFETCHED + sizeof(INT) <= SHEETWORK_CFG_APPLIED);
static_assert(SHEETWORK_WO_CUSTCOLORS + 16 * sizeof(COLORREF) <= SHEETWORK_WO_TOOLWND &&
              SHEETWORK_WM_DRAWACTION + sizeof(DWORD) <= SHEETWORK_SIZE &&
              SHEETWORK_WO_OPENPAGES >= SHEETWORK_BASIC_TOOLWND + sizeof(HWND));

// The sheet's colour-profile lists, three kinds each (0 RGB source, 1 simulation, 2 destination), every list a
// {pointer to LocalAlloc'ed PROFILEITEM records, u32 count} pair of 12 bytes. The saved lists (the user's
// stored lists, kept by the preset hook) lie at fixed offsets; the working lists (the profile dialog's copies)
// and the resident lists (what the printer reported while the dialog is open) follow the dialog's life.
#define SHEETWORK_PROFILE_SAVED 1501u // pointers at 1501, 1513, 1525; counts at 1509, 1521, 1533
#define SHEETWORK_PROFILE_WORKING 73600u
#define SHEETWORK_PROFILE_RESIDENT 73636u
#define SHEETWORK_PROFILE_PAIR 12u
#define SHEETWORK_PROFILE_COUNT_AT 8u // the count's place in a pair
// The Color Profile Management dialog's page window while the dialog runs.
#define SHEETWORK_PROFILE_PAGE 73672u
// The colour adjustment dialog and its five pages (HWND each: parent, matching, balance, other, figure, ICM
// profiles), the index of its selected tab (i32) and the ICM profile page's fixed-entry counts of the RGB
// source, destination and simulation combos (i32 each).
#define SHEETWORK_QADJ_PARENT 73680u
#define SHEETWORK_QADJ_MATCHING 73688u
#define SHEETWORK_QADJ_BALANCE 73696u
#define SHEETWORK_QADJ_OTHER 73704u
#define SHEETWORK_QADJ_FIGURE 73712u
#define SHEETWORK_QADJ_ICC 73720u
#define SHEETWORK_QADJ_TAB 73728u
#define SHEETWORK_QADJ_FIXEDITEMS 73732u
static_assert(SHEETWORK_PROFILE_SAVED + 2 * SHEETWORK_PROFILE_PAIR + SHEETWORK_PROFILE_COUNT_AT == 1533u &&
              1533u + sizeof(DWORD) <= 2894u);
static_assert(SHEETWORK_PROFILE_WORKING >= SHEETWORK_FLAGS + sizeof(DWORD) &&
              SHEETWORK_PROFILE_RESIDENT == SHEETWORK_PROFILE_WORKING + 3 * SHEETWORK_PROFILE_PAIR &&
              SHEETWORK_PROFILE_PAGE == SHEETWORK_PROFILE_RESIDENT + 3 * SHEETWORK_PROFILE_PAIR &&
              SHEETWORK_QADJ_PARENT >= SHEETWORK_PROFILE_PAGE + sizeof(HWND) &&
              SHEETWORK_QADJ_TAB == SHEETWORK_QADJ_ICC + sizeof(HWND) &&
              SHEETWORK_QADJ_FIXEDITEMS + 3 * sizeof(INT) <= SHEETWORK_CFG_APPLIED);

// The Watermark/Overlay, overlay and colour-profile blocks lie between the flags and the printer pages' applied
// flag, apart from each other and from the custom paper record (74200 to 75202).
static_assert(SHEETWORK_OVL_FORMLIST >= SHEETWORK_QADJ_FIXEDITEMS + 3 * sizeof(INT) &&
              SHEETWORK_WO_OPENPAGES >= SHEETWORK_OVL_DEVFETCHED + sizeof(INT) &&
              SHEETWORK_WM_DRAWACTION + sizeof(DWORD) <= SHEETWORK_CFG_APPLIED);

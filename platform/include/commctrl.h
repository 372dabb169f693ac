// Common controls (comctl32): registration of the classes and the up-down, trackbar and progress bar
// records, messages and notifications, in their x64 layouts.
#pragma once

#include <windows.h>

#include <stddef.h>

#ifndef WINCOMMCTRLAPI
// Guarded so that a build can define its own linkage before including this header; otherwise the
// functions here are declared like the base API ones.
#define WINCOMMCTRLAPI WINBASEAPI
#endif

WINPLAT_BEGIN_C

typedef struct tagINITCOMMONCONTROLSEX {
    // The caller fills this with sizeof(INITCOMMONCONTROLSEX), 8 bytes, before calling
    // InitCommonControlsEx.
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
// The union of the eight class bits above it: 0x01 through 0x80 add up to 0xFF. The later classes
// have to be named separately.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_DATE_CLASSES 0x00000100
#define ICC_USEREX_CLASSES 0x00000200
#define ICC_COOL_CLASSES 0x00000400
#define ICC_INTERNET_CLASSES 0x00000800
#define ICC_PAGESCROLLER_CLASS 0x00001000
#define ICC_NATIVEFNTCTL_CLASS 0x00002000
#define ICC_STANDARD_CLASSES 0x00004000
#define ICC_LINK_CLASS 0x00008000

WINCOMMCTRLAPI void WINAPI InitCommonControls(void);
// Windows of these classes can only be created once the class is registered, so this call comes
// before the first CreateWindowEx. A FALSE result means the requested classes are not available.
WINCOMMCTRLAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);

// A pointer to a struct that is left incomplete here. The handle stays opaque, yet the compiler
// still refuses to mix it with other handle types such as HTREEITEM.
typedef struct _IMAGELIST* HIMAGELIST;

// Notification ranges.
#define UDN_FIRST (0U - 721U)
// Notification codes are negative numbers held in an unsigned type, as NMHDR carries them. The
// subtraction wraps: 0U - 1501U is 0xFFFFFA23. The U suffix keeps comparisons with the code field
// unsigned.
#define TRBN_FIRST (0U - 1501U)

// ---- Up-down ----------------------------------------------------------------------------------------
#define UPDOWN_CLASSW u"msctls_updown32"

// The 16-bit range and position messages are limited to these bounds, -32767 to 32767. Larger
// values need the messages whose names end in 32.
#define UD_MAXVAL 0x7fff
#define UD_MINVAL (-UD_MAXVAL)

#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDS_HOTTRACK 0x0100

// Both limits travel in one lParam, the upper limit in the low word and the lower limit in the
// high word. The upper limit may be smaller than the lower one, which reverses the direction of
// the arrows.
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
// wParam is the lower limit and lParam the upper one, each a full signed int. This order differs
// from the packed UDM_SETRANGE, so the two can't be swapped without rearranging the arguments.
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)

// One step of the acceleration table: after an arrow has been held for nSec seconds, the position
// moves by nInc. An array of these must be sorted by ascending nSec.
typedef struct _UDACCEL {
    UINT nSec;
    UINT nInc;
} UDACCEL, *LPUDACCEL;

// NMHDR takes 24 bytes on x64 (two 8-byte members, a UINT and 4 bytes of padding), so iPos starts
// at 24. iPos is the position before the change and iDelta the proposed step.
typedef struct _NM_UPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
} NMUPDOWN, *LPNMUPDOWN;

// Sent before the position changes. The handler may rewrite iDelta, or return nonzero to stop the
// change.
#define UDN_DELTAPOS (UDN_FIRST - 1)

// ---- Trackbar -----------------------------------------------------------------------------------------
#define TRACKBAR_CLASSW u"msctls_trackbar32"

#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
// The styles with value 0 are defaults and can't be found with a bit test: horizontal means that
// TBS_VERT is clear. TBS_TOP and TBS_LEFT are the same bit, and the orientation decides which of
// the two applies.
#define TBS_HORZ 0x0000
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
#define TBS_LEFT 0x0004
#define TBS_RIGHT 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_ENABLESELRANGE 0x0020
#define TBS_FIXEDLENGTH 0x0040
#define TBS_NOTHUMB 0x0080
#define TBS_TOOLTIPS 0x0100

// Messages from WM_USER upwards are private to a window class, so numbers repeat in this header:
// WM_USER + 1 is TBM_GETRANGEMIN here, PBM_SETRANGE for a progress bar and TTM_ACTIVATE for a
// tooltip. Sending one to the wrong class runs a different command instead of failing.
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
// Packs the minimum in the low word and the maximum in the high word of lParam, so each limit has
// 16 bits. TBM_SETRANGEMIN and TBM_SETRANGEMAX take a full value each. In the three messages
// wParam says whether to redraw.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)
#define TBM_SETPOSNOTIFY (WM_USER + 34)

// A trackbar reports these in the low word of wParam of WM_HSCROLL or WM_VSCROLL, and passes its
// own window handle in lParam. Only TB_THUMBPOSITION and TB_THUMBTRACK bring the position in the
// high word; for the others, ask with TBM_GETPOS.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---- Progress bar -------------------------------------------------------------------------------------
#define PROGRESS_CLASSW u"msctls_progress32"

#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04

// The limits are packed as two 16-bit words, minimum low and maximum high. PBM_SETRANGE32 passes
// them as two full ints in wParam and lParam.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
// Advances by the amount set with PBM_SETSTEP. On passing the maximum it starts again from the
// minimum, whereas PBM_DELTAPOS stops at the limit.
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
// wParam selects which limit is returned, nonzero for the low one. lParam may point to a PBRANGE
// that receives both, or be null.
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
// The colour of the bar (lParam, CLR_DEFAULT: the highlight colour); the previous one.
#define PBM_SETBARCOLOR (WM_USER + 9)

// Holds both limits as full signed ints, so a range set with PBM_SETRANGE32 comes back without
// being cut to 16 bits.
typedef struct {
    int iLow;
    int iHigh;
} PBRANGE, *PPBRANGE;

// ---- Common notifications and text callbacks -------------------------------------------------------------
#define NM_FIRST (0U - 0U)
// NM_FIRST is 0, so these codes count down from the top of the unsigned range: this one is
// 0xFFFFFFFF and NM_CUSTOMDRAW is 0xFFFFFFF4. Several classes share them, so the sender in NMHDR
// tells which control is meant.
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)
#define NM_TOOLTIPSCREATED (NM_FIRST - 19)

// A marker in place of a text pointer, with all 64 bits set. It tells the control to ask its
// parent for the text when needed. Code that receives a pszText must compare it with this value
// before reading through it.
#define LPSTR_TEXTCALLBACKW ((LPWSTR)-1)
// Image counterpart of the text marker: the parent supplies the index on request. I_IMAGENONE is a
// separate value because -1 is already taken here.
#define I_IMAGECALLBACK (-1)
#define I_IMAGENONE (-2)

// A COLORREF made by RGB() has a zero top byte. These two markers have 0xFF there, so they can't
// be confused with a real colour.
#define CLR_NONE 0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L

// ---- Tab control --------------------------------------------------------------------------------------
#define WC_TABCONTROLW u"SysTabControl32"

#define TCS_SCROLLOPPOSITE 0x0001
// TCS_BOTTOM and TCS_RIGHT are the same bit. TCS_VERTICAL decides the meaning: without it the tabs
// sit at the bottom, with it on the right.
#define TCS_BOTTOM 0x0002
#define TCS_RIGHT 0x0002
#define TCS_MULTISELECT 0x0004
#define TCS_FLATBUTTONS 0x0008
#define TCS_FORCEICONLEFT 0x0010
#define TCS_FORCELABELLEFT 0x0020
#define TCS_HOTTRACK 0x0040
#define TCS_VERTICAL 0x0080
// TCS_TABS, TCS_SINGLELINE and TCS_RIGHTJUSTIFY are 0 and only name the default. Test for the
// absence of the opposite bit, such as TCS_BUTTONS.
#define TCS_TABS 0x0000
#define TCS_BUTTONS 0x0100
#define TCS_SINGLELINE 0x0000
#define TCS_MULTILINE 0x0200
#define TCS_RIGHTJUSTIFY 0x0000
#define TCS_FIXEDWIDTH 0x0400
#define TCS_RAGGEDRIGHT 0x0800
#define TCS_FOCUSONBUTTONDOWN 0x1000
#define TCS_OWNERDRAWFIXED 0x2000
#define TCS_TOOLTIPS 0x4000
#define TCS_FOCUSNEVER 0x8000

#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
// Sets how many bytes of application data a tab carries. It has to be sent while the control has
// no tabs, and callers then use their own record that starts with TCITEMHEADERW.
#define TCM_SETITEMEXTRA (TCM_FIRST + 14)
// wParam gives the direction: TRUE turns a display area into the window rectangle that surrounds
// it, FALSE turns a window rectangle into the display area. The RECT in lParam is changed in
// place.
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETTOOLTIPS (TCM_FIRST + 45)
#define TCM_SETTOOLTIPS (TCM_FIRST + 46)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)

// The mask bits say which fields of the item record are valid on a set and which are wanted on a
// get. A field without its bit is ignored.
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_RTLREADING 0x0004
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010

#define TCIS_BUTTONPRESSED 0x0001
#define TCIS_HIGHLIGHTED 0x0002

// Matches TCITEMW field for field up to iImage; the two reserved UINTs fill the places of dwState
// and dwStateMask. It is 32 bytes long, which is exactly where lParam starts in TCITEMW, so
// application data of another size can follow it.
typedef struct tagTCITEMHEADERW {
    UINT mask;
    UINT lpReserved1;
    UINT lpReserved2;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
} TCITEMHEADERW, *LPTCITEMHEADERW;

// After three UINTs (12 bytes), 4 bytes of padding bring pszText to offset 16. On a get, the
// caller supplies the buffer in pszText and its length in characters in cchTextMax.
typedef struct tagTCITEMW {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
} TCITEMW, *LPTCITEMW;

#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEMICON 0x0002
#define TCHT_ONITEMLABEL 0x0004
// Equals 0x0006, so test it with &: a hit reports the icon or the label bit, not the sum of them.
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

// The caller sets pt in client coordinates and the control fills flags. The tab index is the
// result of TCM_HITTEST, -1 when no tab is hit.
typedef struct tagTCHITTESTINFO {
    POINT pt;
    UINT flags;
} TCHITTESTINFO, *LPTCHITTESTINFO;

#pragma pack(push, 1)
// Packed to one byte: 24 bytes of NMHDR, 2 of wVKey and 4 of flags give 30. With natural alignment
// flags would move from 26 to 28 and be read from the wrong place. Read it through the struct,
// since a plain UINT pointer to it would be misaligned.
typedef struct tagTCKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} NMTCKEYDOWN;
#pragma pack(pop)

#define TCN_FIRST (0U - 550U)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
// Sent before the selection moves; returning TRUE keeps the current tab. TCN_SELCHANGE follows
// after the move and can't prevent it.
#define TCN_SELCHANGING (TCN_FIRST - 2)

// ---- Image lists -----------------------------------------------------------------------------------------
#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
// The depth flags equal the bits per pixel: ILC_COLOR24 is 0x18, which is 24. ILC_COLORDDB fills
// the whole depth field and so contains the bits of each depth flag. Mask with 0xFE and compare
// for equality instead of testing single bits.
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020
#define ILC_PALETTE 0x00000800
#define ILC_MIRROR 0x00002000
#define ILC_PERITEMMIRROR 0x00008000

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_ROP 0x00000040
#define ILD_BLEND25 0x00000002
#define ILD_BLEND50 0x00000004
#define ILD_OVERLAYMASK 0x00000F00
// Moves an overlay number into bits 8 to 11, the field of ILD_OVERLAYMASK: 3 becomes 0x300.
// Overlay numbers start at 1, because 0 in the field means no overlay.
#define INDEXTOOVERLAYMASK(i) ((i) << 8)
#define ILD_SELECTED ILD_BLEND50
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND ILD_BLEND50
#define CLR_HILIGHT CLR_DEFAULT

// cx and cy are the size of one image. The caller owns the list and releases it with
// ImageList_Destroy.
WINCOMMCTRLAPI HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
WINCOMMCTRLAPI BOOL WINAPI ImageList_Destroy(HIMAGELIST himl);
WINCOMMCTRLAPI int WINAPI ImageList_GetImageCount(HIMAGELIST himl);
WINCOMMCTRLAPI BOOL WINAPI ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount);
// One bitmap may hold a strip of images, and the count follows from its width: 64 pixels in a list
// with cx 16 add four. The result is the index of the first new image, or -1 on failure.
WINCOMMCTRLAPI int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
WINCOMMCTRLAPI int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
// With i equal to -1 the icon is appended instead of replacing an image; ImageList_AddIcon relies
// on that. The result is the index used, or -1.
WINCOMMCTRLAPI int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
WINCOMMCTRLAPI BOOL WINAPI ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask);
// Removing one image moves the later ones down by one, so indices stored elsewhere have to be
// adjusted. An i of -1 empties the list, as ImageList_RemoveAll does.
WINCOMMCTRLAPI BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i);
WINCOMMCTRLAPI COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
WINCOMMCTRLAPI COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl);
// Names an image already in the list as overlay iOverlay. That is the same 1-based number that
// INDEXTOOVERLAYMASK later puts into the drawing style.
WINCOMMCTRLAPI BOOL WINAPI ImageList_SetOverlayImage(HIMAGELIST himl, int iImage, int iOverlay);
WINCOMMCTRLAPI BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
WINCOMMCTRLAPI BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy,
                                            COLORREF rgbBk, COLORREF rgbFg, UINT fStyle);
WINCOMMCTRLAPI BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
WINCOMMCTRLAPI BOOL WINAPI ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy);
// Creates a new icon that belongs to the caller, who releases it with DestroyIcon.
WINCOMMCTRLAPI HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);

#define ImageList_AddIcon(himl, hicon) ImageList_ReplaceIcon(himl, -1, hicon)
#define ImageList_RemoveAll(himl) ImageList_Remove(himl, -1)

// ---- Custom draw ------------------------------------------------------------------------------------------
#define CDDS_PREPAINT 0x00000001
// The stages are numbers, not bits: CDDS_PREERASE (3) contains the bits of both CDDS_PREPAINT and
// CDDS_POSTPAINT. Compare the whole dwDrawStage with ==.
#define CDDS_POSTPAINT 0x00000002
#define CDDS_PREERASE 0x00000003
#define CDDS_POSTERASE 0x00000004
#define CDDS_ITEM 0x00010000
// The item bit added to a stage number, here 0x00010001. Item stages arrive only if the handler
// answered the CDDS_PREPAINT of the whole control with CDRF_NOTIFYITEMDRAW.
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_SUBITEM 0x00020000

#define CDRF_DODEFAULT 0x00000000
#define CDRF_NEWFONT 0x00000002
#define CDRF_SKIPDEFAULT 0x00000004
#define CDRF_DOERASE 0x00000008
#define CDRF_NOTIFYPOSTPAINT 0x00000010
#define CDRF_NOTIFYITEMDRAW 0x00000020
// The same value as CDRF_NOTIFYITEMDRAW. The stage at which it is returned decides: from
// CDDS_PREPAINT it asks for items, from CDDS_ITEMPREPAINT it asks for subitems.
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020
#define CDRF_NOTIFYPOSTERASE 0x00000040
#define CDRF_SKIPPOSTPAINT 0x00000100

#define CDIS_SELECTED 0x0001
#define CDIS_GRAYED 0x0002
#define CDIS_DISABLED 0x0004
#define CDIS_CHECKED 0x0008
#define CDIS_FOCUS 0x0010
#define CDIS_DEFAULT 0x0020
#define CDIS_HOT 0x0040
#define CDIS_MARKED 0x0080
#define CDIS_INDETERMINATE 0x0100

// The common start of the custom draw records; the tree view and list view versions put it first
// and append their own fields. dwItemSpec depends on the control: an item index in a list view, an
// HTREEITEM in a tree view. It is pointer-sized so that the handle fits.
typedef struct tagNMCUSTOMDRAWINFO {
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;
    RECT rc;
    DWORD_PTR dwItemSpec;
    UINT uItemState;
    LPARAM lItemlParam;
} NMCUSTOMDRAW, *LPNMCUSTOMDRAW;

// ---- Tree view ------------------------------------------------------------------------------------------
#define WC_TREEVIEWW u"SysTreeView32"

typedef struct _TREEITEM* HTREEITEM;

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_RTLREADING 0x0040
#define TVS_NOTOOLTIPS 0x0080
#define TVS_CHECKBOXES 0x0100
#define TVS_TRACKSELECT 0x0200
#define TVS_SINGLEEXPAND 0x0400
#define TVS_INFOTIP 0x0800
#define TVS_FULLROWSELECT 0x1000
#define TVS_NOSCROLL 0x2000
#define TVS_NONEVENHEIGHT 0x4000
#define TVS_NOHSCROLL 0x8000

#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
#define TVIF_INTEGRAL 0x0080

#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040
#define TVIS_EXPANDPARTIAL 0x0080
#define TVIS_OVERLAYMASK 0x0F00
#define TVIS_STATEIMAGEMASK 0xF000
#define TVIS_USERMASK 0xF000

// Puts a 1-based state image index into bits 12 to 15, the field of TVIS_STATEIMAGEMASK: 2 becomes
// 0x2000. Index 0 means no state image. The same field layout serves LVIS_STATEIMAGEMASK.
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)
// Used in cChildren: the parent is asked whether the item has children, so a branch can show its
// button before its children are inserted.
#define I_CHILDRENCALLBACK (-1)

// mask selects the valid fields and hItem names the item. On a set, only the state bits that are
// also in stateMask change, so one flag can be altered without reading the others first.
typedef struct tagTVITEMW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
} TVITEMW, *LPTVITEMW;

// Repeats TVITEMW in its first 56 bytes and then adds fields. Because of this common start the
// union in TVINSERTSTRUCTW can be read either way; the mask tells whether a later field such as
// iIntegral counts.
typedef struct tagTVITEMEXW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
    int iIntegral;
    UINT uStateEx;
    HWND hwnd;
    int iExpandedImage;
    int iReserved;
} TVITEMEXW, *LPTVITEMEXW;

// The markers are small negative numbers, widened with their sign to the pointer size: TVI_ROOT is
// 0xFFFFFFFFFFFF0000 and TVI_FIRST ends in 0001. They are not items, so they must never be
// dereferenced or kept as a real handle.
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)

// Two 8-byte handles put the union at offset 16, and its larger member of 80 bytes brings the
// total to 96. hInsertAfter takes a sibling or one of TVI_FIRST, TVI_LAST and TVI_SORT.
typedef struct tagTVINSERTSTRUCTW {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    union {
        TVITEMEXW itemex;
        TVITEMW item;
    };
} TVINSERTSTRUCTW, *LPTVINSERTSTRUCTW;

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
// The caret is the selected item. The code has two uses: with TVM_GETNEXTITEM it reads the
// selection, with TVM_SELECTITEM it changes it.
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
// The action sits in the low two bits as a number: 3 means toggle, not collapse and expand
// together. The two large values are modifiers: TVE_EXPANDPARTIAL goes with TVE_EXPAND,
// TVE_COLLAPSERESET with TVE_COLLAPSE, where it also deletes the children.
#define TVE_TOGGLE 0x0003
#define TVE_EXPANDPARTIAL 0x4000
#define TVE_COLLAPSERESET 0x8000

#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ONITEMSTATEICON 0x0040
// Equals 0x0046: icon, label and state icon. Indent, expand button and the space to the right of
// the label are left out, so a click there still has an hItem but doesn't count as on the item.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE 0x0100
#define TVHT_BELOW 0x0200
#define TVHT_TORIGHT 0x0400
#define TVHT_TOLEFT 0x0800

typedef struct tagTVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
} TVHITTESTINFO, *LPTVHITTESTINFO;

#define TV_FIRST 0x1100
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SETTOOLTIPS (TV_FIRST + 24)
#define TVM_GETTOOLTIPS (TV_FIRST + 25)
#define TVM_SETITEMHEIGHT (TV_FIRST + 27)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_SETBKCOLOR (TV_FIRST + 29)
#define TVM_SETTEXTCOLOR (TV_FIRST + 30)
#define TVM_GETBKCOLOR (TV_FIRST + 31)
#define TVM_GETTEXTCOLOR (TV_FIRST + 32)
#define TVM_GETITEMSTATE (TV_FIRST + 39)
#define TVM_INSERTITEMW (TV_FIRST + 50)
#define TVM_GETITEMW (TV_FIRST + 62)
#define TVM_SETITEMW (TV_FIRST + 63)

// The TreeView_* helpers as inline functions (a cast macro would leave an unused value where the
// result is dropped).
static inline HTREEITEM TreeView_InsertItem(HWND hwnd, const TVINSERTSTRUCTW* is) {
    // The result is the new item's handle, or null on failure. The cast to LPARAM drops the const,
    // since a message argument can't carry it.
    return (HTREEITEM)SendMessageW(hwnd, TVM_INSERTITEMW, 0, (LPARAM)is);
}
static inline BOOL TreeView_DeleteItem(HWND hwnd, HTREEITEM item) {
    return (BOOL)SendMessageW(hwnd, TVM_DELETEITEM, 0, (LPARAM)item);
}
static inline BOOL TreeView_DeleteAllItems(HWND hwnd) {
    // TVI_ROOT in place of an item makes TVM_DELETEITEM empty the whole tree.
    return (BOOL)SendMessageW(hwnd, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
}
static inline BOOL TreeView_Expand(HWND hwnd, HTREEITEM item, UINT code) {
    // code is a TVE_ value and goes in wParam, the item in lParam; the helper takes them in the
    // opposite order.
    return (BOOL)SendMessageW(hwnd, TVM_EXPAND, (WPARAM)code, (LPARAM)item);
}
static inline HTREEITEM TreeView_GetNextItem(HWND hwnd, HTREEITEM item, UINT code) {
    // The navigation macros below come down to this one message and differ only in code. A null
    // result means that there is no such item, which is how a loop over siblings ends.
    return (HTREEITEM)SendMessageW(hwnd, TVM_GETNEXTITEM, (WPARAM)code, (LPARAM)item);
}
#define TreeView_GetChild(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_CHILD)
#define TreeView_GetNextSibling(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_NEXT)
#define TreeView_GetPrevSibling(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_PREVIOUS)
#define TreeView_GetParent(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_PARENT)
// The selection and the root don't depend on a starting item, so NULL is passed for it.
#define TreeView_GetSelection(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_CARET)
#define TreeView_GetRoot(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_ROOT)
static inline BOOL TreeView_Select(HWND hwnd, HTREEITEM item, UINT code) {
    // code decides what is selected: TVGN_CARET the selection itself, TVGN_DROPHILITE the drop
    // target highlight, TVGN_FIRSTVISIBLE the item scrolled to the top.
    return (BOOL)SendMessageW(hwnd, TVM_SELECTITEM, (WPARAM)code, (LPARAM)item);
}
#define TreeView_SelectItem(hwnd, hitem) TreeView_Select(hwnd, hitem, TVGN_CARET)
static inline BOOL TreeView_GetItem(HWND hwnd, TVITEMW* item) {
    // The caller must set mask and hItem first, and for text also pszText and cchTextMax. After
    // the call read the text through pszText, because the control may have replaced the pointer.
    return (BOOL)SendMessageW(hwnd, TVM_GETITEMW, 0, (LPARAM)item);
}
static inline BOOL TreeView_SetItem(HWND hwnd, const TVITEMW* item) {
    return (BOOL)SendMessageW(hwnd, TVM_SETITEMW, 0, (LPARAM)item);
}
static inline HIMAGELIST TreeView_SetImageList(HWND hwnd, HIMAGELIST himl, int which) {
    // Returns the list that was set before, or null. The control doesn't destroy its lists with
    // itself, so the owner must keep the handles and release them.
    return (HIMAGELIST)SendMessageW(hwnd, TVM_SETIMAGELIST, (WPARAM)which, (LPARAM)himl);
}
static inline HTREEITEM TreeView_HitTest(HWND hwnd, TVHITTESTINFO* hit) {
    // The item is returned and also stored in hit->hItem. Check hit->flags as well, since a hit on
    // the button or indent gives an item too.
    return (HTREEITEM)SendMessageW(hwnd, TVM_HITTEST, 0, (LPARAM)hit);
}
static inline BOOL TreeView_EnsureVisible(HWND hwnd, HTREEITEM item) {
    return (BOOL)SendMessageW(hwnd, TVM_ENSUREVISIBLE, 0, (LPARAM)item);
}
static inline UINT TreeView_GetCount(HWND hwnd) {
    return (UINT)SendMessageW(hwnd, TVM_GETCOUNT, 0, 0);
}

// action is a TVC_ cause for selection changes and a TVE_ code for expansion, so the notification
// code must be checked before reading it. The items start at 32 and 88, each 56 bytes long.
typedef struct tagNMTREEVIEWW {
    NMHDR hdr;
    UINT action;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
} NMTREEVIEWW, *LPNMTREEVIEWW;

// For TVN_GETDISPINFOW, item.mask lists what the control wants and the handler fills just those
// fields. For TVN_ENDLABELEDITW, a null item.pszText means that the edit was cancelled.
typedef struct tagTVDISPINFOW {
    NMHDR hdr;
    TVITEMW item;
} NMTVDISPINFOW, *LPNMTVDISPINFOW;

#pragma pack(push, 1)
typedef struct tagTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} NMTVKEYDOWN, *LPNMTVKEYDOWN;
#pragma pack(pop)

// nmcd comes first, so a pointer to this record is also a valid NMCUSTOMDRAW pointer. A handler
// changes the colours of an item by writing clrText and clrTextBk at the item prepaint stage.
typedef struct tagNMTVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText;
    COLORREF clrTextBk;
    int iLevel;
} NMTVCUSTOMDRAW, *LPNMTVCUSTOMDRAW;

#define TVN_FIRST (0U - 400U)
#define TVN_SELCHANGINGW (TVN_FIRST - 50)
#define TVN_SELCHANGEDW (TVN_FIRST - 51)
#define TVN_GETDISPINFOW (TVN_FIRST - 52)
#define TVN_SETDISPINFOW (TVN_FIRST - 53)
#define TVN_ITEMEXPANDINGW (TVN_FIRST - 54)
#define TVN_ITEMEXPANDEDW (TVN_FIRST - 55)
#define TVN_BEGINDRAGW (TVN_FIRST - 56)
#define TVN_BEGINRDRAGW (TVN_FIRST - 57)
#define TVN_DELETEITEMW (TVN_FIRST - 58)
#define TVN_BEGINLABELEDITW (TVN_FIRST - 59)
#define TVN_ENDLABELEDITW (TVN_FIRST - 60)
// Doesn't follow the numbering of its neighbours, which run from -50 to -60.
#define TVN_KEYDOWN (TVN_FIRST - 12)

// ---- Tooltips -------------------------------------------------------------------------------------------
#define TOOLTIPS_CLASSW u"tooltips_class32"

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_NOANIMATE 0x10
#define TTS_NOFADE 0x20
#define TTS_BALLOON 0x40
#define TTS_CLOSE 0x80

// Makes uId a window handle instead of a number chosen by the application: the tool is then that
// whole window and rect is ignored.
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
// Lets the tooltip watch the mouse messages of the tool's window itself. Without this flag the
// application has to pass them on with TTM_RELAYEVENT, or the tip won't appear.
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100
#define TTF_PARSELINKS 0x1000
#define TTF_DI_SETITEM 0x8000

// These go in wParam of TTM_SETDELAYTIME. TTDT_AUTOMATIC derives the other three from a single
// time; the rest set one delay each, in milliseconds.
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

// hwnd and uId together identify a tool, so later messages must repeat the pair used with
// TTM_ADDTOOLW. cbSize has to be set before each use, because it tells the control which version
// of the record it is given.
typedef struct tagTOOLINFOW {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPWSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
} TTTOOLINFOW, *PTOOLINFOW, *LPTTTOOLINFOW;
// Macros instead of further typedefs: both spellings name the same type, so the sizes defined
// below hold for either.
#define TOOLINFOW TTTOOLINFOW
#define LPTOOLINFOW LPTTTOOLINFOW

// The sizes of the earlier versions of the record: without lParam, and without lpReserved.
#define TTTOOLINFOW_V1_SIZE offsetof(TTTOOLINFOW, lParam)
// The three sizes are 56, 64 and 72: each version adds one 8-byte member at the end. Code that
// accepts a record must read lParam only if cbSize is at least 64, and lpReserved only at 72.
#define TTTOOLINFOW_V2_SIZE offsetof(TTTOOLINFOW, lpReserved)
#define TTTOOLINFOW_V3_SIZE sizeof(TTTOOLINFOW)

// The caller fills hwnd, pt and ti.cbSize; on a hit the control fills the rest of ti.
typedef struct _TT_HITTESTINFOW {
    HWND hwnd;
    POINT pt;
    TTTOOLINFOW ti;
} TTHITTESTINFOW, *LPTTHITTESTINFOW;

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_WINDOWFROMPOINT (WM_USER + 16)
#define TTM_TRACKACTIVATE (WM_USER + 17)
#define TTM_TRACKPOSITION (WM_USER + 18)
#define TTM_SETTIPBKCOLOR (WM_USER + 19)
#define TTM_SETTIPTEXTCOLOR (WM_USER + 20)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_GETTIPBKCOLOR (WM_USER + 22)
#define TTM_GETTIPTEXTCOLOR (WM_USER + 23)
// A tip stays on one line until a width has been set here; setting one makes line breaks in the
// text take effect. A value of -1 stands for no limit.
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_SETMARGIN (WM_USER + 26)
#define TTM_GETMARGIN (WM_USER + 27)
#define TTM_POP (WM_USER + 28)
#define TTM_UPDATE (WM_USER + 29)
#define TTM_POPUP (WM_USER + 34)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_NEWTOOLRECTW (WM_USER + 52)
#define TTM_GETTOOLINFOW (WM_USER + 53)
#define TTM_SETTOOLINFOW (WM_USER + 54)
#define TTM_HITTESTW (WM_USER + 55)
#define TTM_GETTEXTW (WM_USER + 56)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
#define TTM_ENUMTOOLSW (WM_USER + 58)
#define TTM_GETCURRENTTOOLW (WM_USER + 59)

#define TTN_FIRST (0U - 520U)
#define TTN_GETDISPINFOW (TTN_FIRST - 10)
#define TTN_NEEDTEXTW TTN_GETDISPINFOW
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define TTN_LINKCLICK (TTN_FIRST - 3)

// The handler either copies up to 79 characters and a terminator into szText or points lpszText at
// its own text. In the second case that text must outlive the handler, since the tooltip reads it
// after the return. szText takes 160 bytes, which puts hinst at 192.
typedef struct tagNMTTDISPINFOW {
    NMHDR hdr;
    LPWSTR lpszText;
    WCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
} NMTTDISPINFOW, *LPNMTTDISPINFOW;

// ---- Header control -------------------------------------------------------------------------------------
#define WC_HEADERW u"SysHeader32"

#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDS_HOTTRACK 0x0004
#define HDS_HIDDEN 0x0008
#define HDS_DRAGDROP 0x0040
#define HDS_FULLDRAG 0x0080

#define HDI_WIDTH 0x0001
// The same bit as HDI_WIDTH, since both refer to the single field cxy; the orientation of the
// header decides which size it is.
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008
#define HDI_BITMAP 0x0010
#define HDI_IMAGE 0x0020
#define HDI_ORDER 0x0080

#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
// HDF_LEFT is 0, so the alignment has to be masked and compared: (fmt & HDF_JUSTIFYMASK) ==
// HDF_LEFT. The value 3 is not an alignment of its own.
#define HDF_JUSTIFYMASK 0x0003
#define HDF_SORTDOWN 0x0200
#define HDF_SORTUP 0x0400
#define HDF_IMAGE 0x0800
#define HDF_BITMAP_ON_RIGHT 0x1000
#define HDF_BITMAP 0x2000
#define HDF_STRING 0x4000
#define HDF_OWNERDRAW 0x8000

// fmt must carry HDF_STRING, HDF_BITMAP or HDF_IMAGE for the matching content to be drawn; setting
// pszText alone isn't enough. iOrder is the place from left to right, which differs from the item
// index once columns have been dragged.
typedef struct _HD_ITEMW {
    UINT mask;
    int cxy;
    LPWSTR pszText;
    HBITMAP hbm;
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
    UINT type;
    void* pvFilter;
    UINT state;
} HDITEMW, *LPHDITEMW;

// prc goes in as the room available and comes back reduced by the header; pwpos receives the place
// for the header itself. The record holds only pointers, so the caller provides both targets.
typedef struct _HD_LAYOUT {
    RECT* prc;
    WINDOWPOS* pwpos;
} HDLAYOUT, *LPHDLAYOUT;

#define HHT_NOWHERE 0x0001
#define HHT_ONHEADER 0x0002
#define HHT_ONDIVIDER 0x0004
#define HHT_ABOVE 0x0100
#define HHT_BELOW 0x0200
#define HHT_TORIGHT 0x0400
#define HHT_TOLEFT 0x0800

typedef struct _HD_HITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
} HDHITTESTINFO, *LPHDHITTESTINFO;

#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDM_HITTEST (HDM_FIRST + 6)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_SETIMAGELIST (HDM_FIRST + 8)
#define HDM_GETIMAGELIST (HDM_FIRST + 9)
#define HDM_INSERTITEMW (HDM_FIRST + 10)
#define HDM_GETITEMW (HDM_FIRST + 11)
#define HDM_SETITEMW (HDM_FIRST + 12)
#define HDM_SETBITMAPMARGIN (HDM_FIRST + 20)
#define HDM_GETBITMAPMARGIN (HDM_FIRST + 21)

// pitem may be null when the notification has no item data, so check it before use. When it is
// set, its mask says which fields hold something.
typedef struct tagNMHEADERW {
    NMHDR hdr;
    int iItem;
    int iButton;
    HDITEMW* pitem;
} NMHEADERW, *LPNMHEADERW;

#define HDN_FIRST (0U - 300U)
#define HDN_ITEMCHANGINGW (HDN_FIRST - 20)
#define HDN_ITEMCHANGEDW (HDN_FIRST - 21)
#define HDN_ITEMCLICKW (HDN_FIRST - 22)

// ---- List view ------------------------------------------------------------------------------------------
#define WC_LISTVIEWW u"SysListView32"

#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The four views are numbers in the low two bits: LVS_LIST (3) contains the bits of both
// LVS_REPORT and LVS_SMALLICON. Mask first, then compare.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP 0x0080
#define LVS_AUTOARRANGE 0x0100
#define LVS_EDITLABELS 0x0200
#define LVS_OWNERDRAWFIXED 0x0400
// The list keeps no items of its own, only a count set with LVM_SETITEMCOUNT, and asks the parent
// for the contents. The style has to be present when the window is created.
#define LVS_OWNERDATA 0x1000
#define LVS_NOSCROLL 0x2000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000

// These are set with LVM_SETEXTENDEDLISTVIEWSTYLE, not with the extended window style of
// CreateWindowEx. wParam of that message is a mask of the bits to change; 0 replaces the whole
// set.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_SUBITEMIMAGES 0x00000002
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_TRACKSELECT 0x00000008
#define LVS_EX_HEADERDRAGDROP 0x00000010
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_ONECLICKACTIVATE 0x00000040
#define LVS_EX_TWOCLICKACTIVATE 0x00000080
#define LVS_EX_INFOTIP 0x00000400
#define LVS_EX_LABELTIP 0x00004000
#define LVS_EX_DOUBLEBUFFER 0x00010000

#define LVIF_TEXT 0x00000001
#define LVIF_IMAGE 0x00000002
#define LVIF_PARAM 0x00000004
#define LVIF_STATE 0x00000008
#define LVIF_INDENT 0x00000010
#define LVIF_NORECOMPUTE 0x00000800

#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
#define LVIS_OVERLAYMASK 0x0F00
#define LVIS_STATEIMAGEMASK 0xF000

// iItem is the row and iSubItem the column, 0 for the item itself. Five 4-byte members and 4 bytes
// of padding put pszText at 24. lParam belongs to the row, so it can only be set with iSubItem 0.
typedef struct tagLVITEMW {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
    int iGroupId;
    UINT cColumns;
    PUINT puColumns;
    int* piColFmt;
    int iGroup;
} LVITEMW, *LPLVITEMW;

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCF_IMAGE 0x0010
#define LVCF_ORDER 0x0020

#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVCFMT_JUSTIFYMASK 0x0003

// iSubItem ties the column to a subitem of the rows, and iOrder is its place on screen; both can
// differ from the column index.
typedef struct tagLVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
    int cxMin;
    int cxDefault;
    int cxIdeal;
} LVCOLUMNW, *LPLVCOLUMNW;

// LVNI_ALL is 0 and so sets no condition. The other flags narrow the search. LVM_GETNEXTITEM
// excludes its starting item, so a search from the top begins with -1.
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVNI_ABOVE 0x0100
#define LVNI_BELOW 0x0200
#define LVNI_TOLEFT 0x0400
#define LVNI_TORIGHT 0x0800

// The code is passed in the left member of the RECT given to LVM_GETITEMRECT, which then
// overwrites it with the result. It must be set again before each call that reuses the RECT.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3

// Negative markers passed in place of a width: the first fits the column to its items, the second
// also takes the heading into account.
#define LVSCW_AUTOSIZE -1
#define LVSCW_AUTOSIZE_USEHEADER -2

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
#define LVHT_ONITEMSTATEICON 0x0008
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
// Shares 0x0008 with LVHT_ONITEMSTATEICON, so flags alone can't tell the two apart. Look at iItem
// too, which is -1 when no item is hit.
#define LVHT_ABOVE 0x0008
#define LVHT_BELOW 0x0010
#define LVHT_TORIGHT 0x0020
#define LVHT_TOLEFT 0x0040

typedef struct tagLVHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
    int iSubItem;
    int iGroup;
} LVHITTESTINFO, *LPLVHITTESTINFO;

// The first two arguments are the lParam values of the two items, not their indices, and the third
// is the value given to LVM_SORTITEMS. A negative result puts the first item ahead, 0 means equal.
// Items need distinct lParam values to be told apart.
typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
// An item index of -1 in wParam applies the change to the whole list, for example to clear the
// selection in one call.
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)
#define LVM_SUBITEMHITTEST (LVM_FIRST + 57)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_GETSTRINGWIDTHW (LVM_FIRST + 87)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_SETCOLUMNW (LVM_FIRST + 96)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)

// For state changes, compare uOldState with uNewState: an item was just selected if LVIS_SELECTED
// is only in the new one. uChanged holds LVIF_ bits. An iItem of -1 means that the change applies
// to the whole list.
typedef struct tagNMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW;

#pragma pack(push, 1)
// Packed for the same reason as NMTCKEYDOWN: flags lies at 26 directly after the 2-byte key, and
// the size is 30.
typedef struct tagLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} NMLVKEYDOWN, *LPNMLVKEYDOWN;
#pragma pack(pop)

// iSubItem is meaningful only at subitem stages. Colours written for one subitem stay in force for
// the next ones, so a handler that colours a single column has to set them for the others as well.
typedef struct tagNMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText;
    COLORREF clrTextBk;
    int iSubItem;
    DWORD dwItemType;
    COLORREF clrFace;
    int iIconEffect;
    int iIconPhase;
    int iPartId;
    int iStateId;
    RECT rcText;
    UINT uAlign;
} NMLVCUSTOMDRAW, *LPNMLVCUSTOMDRAW;

#define LVN_FIRST (0U - 100U)
// Sent before the change, and returning TRUE prevents it; LVN_ITEMCHANGED comes afterwards and its
// result is ignored.
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_KEYDOWN (LVN_FIRST - 55)

// Appears as CtlType in the owner-draw records, which lets a parent tell a list view from its
// other owner-drawn controls.
#define ODT_LISTVIEW 102

// ---- Animation control -----------------------------------------------------------------------------------
#define ANIMATE_CLASSW u"SysAnimate32"

#define ACS_CENTER 0x0001
#define ACS_TRANSPARENT 0x0002
#define ACS_AUTOPLAY 0x0004
#define ACS_TIMER 0x0008

#define ACM_OPENW (WM_USER + 103)
// wParam is the number of repeats, -1 for endless play. lParam packs the first frame in the low
// word and the last in the high word, with -1 there for the end of the clip.
#define ACM_PLAY (WM_USER + 101)
#define ACM_STOP (WM_USER + 102)
#define ACM_ISPLAYING (WM_USER + 104)

// Small positive numbers, unlike the codes above, because they arrive in the high word of wParam
// of WM_COMMAND and not in an NMHDR.
#define ACN_START 1
#define ACN_STOP 2

WINPLAT_END_C

static_assert(sizeof(INITCOMMONCONTROLSEX) == 8);
// These checks stop the build if a member, a type or the packing shifts a layout. Messages pass
// the records as bare addresses, so a wrong offset would otherwise show up only as bad data at run
// time.
static_assert(sizeof(UDACCEL) == 8);
static_assert(sizeof(NMUPDOWN) == 32 && offsetof(NMUPDOWN, iPos) == 24 && offsetof(NMUPDOWN, iDelta) == 28);
static_assert(sizeof(PBRANGE) == 8);
static_assert(sizeof(TCITEMHEADERW) == 32 && offsetof(TCITEMHEADERW, pszText) == 16);
static_assert(sizeof(TCITEMW) == 40 && offsetof(TCITEMW, pszText) == 16 && offsetof(TCITEMW, lParam) == 32);
static_assert(sizeof(TCHITTESTINFO) == 12);
static_assert(sizeof(NMTCKEYDOWN) == 30 && offsetof(NMTCKEYDOWN, flags) == 26);
static_assert(sizeof(NMCUSTOMDRAW) == 80 && offsetof(NMCUSTOMDRAW, hdc) == 32 &&
              offsetof(NMCUSTOMDRAW, rc) == 40 && offsetof(NMCUSTOMDRAW, dwItemSpec) == 56 &&
              offsetof(NMCUSTOMDRAW, lItemlParam) == 72);
static_assert(sizeof(TVITEMW) == 56 && offsetof(TVITEMW, hItem) == 8 && offsetof(TVITEMW, pszText) == 24 &&
              offsetof(TVITEMW, cChildren) == 44 && offsetof(TVITEMW, lParam) == 48);
static_assert(sizeof(TVITEMEXW) == 80 && offsetof(TVITEMEXW, iIntegral) == 56 &&
              offsetof(TVITEMEXW, hwnd) == 64);
// Checking item at 16 covers itemex too, because members of a union share their start.
static_assert(sizeof(TVINSERTSTRUCTW) == 96 && offsetof(TVINSERTSTRUCTW, item) == 16);
static_assert(sizeof(TVHITTESTINFO) == 24 && offsetof(TVHITTESTINFO, hItem) == 16);
static_assert(sizeof(NMTREEVIEWW) == 152 && offsetof(NMTREEVIEWW, itemOld) == 32 &&
              offsetof(NMTREEVIEWW, itemNew) == 88 && offsetof(NMTREEVIEWW, ptDrag) == 144);
static_assert(sizeof(NMTVDISPINFOW) == 80);
static_assert(sizeof(NMTVKEYDOWN) == 30);
static_assert(sizeof(NMTVCUSTOMDRAW) == 96 && offsetof(NMTVCUSTOMDRAW, iLevel) == 88);
static_assert(sizeof(TTTOOLINFOW) == 72 && offsetof(TTTOOLINFOW, hwnd) == 8 &&
              offsetof(TTTOOLINFOW, rect) == 24 && offsetof(TTTOOLINFOW, lpszText) == 48 &&
              offsetof(TTTOOLINFOW, lParam) == 56);
// Both sizes are computed with offsetof, so a member inserted before lParam or lpReserved would
// change them without any notice if they weren't pinned here.
static_assert(TTTOOLINFOW_V1_SIZE == 56 && TTTOOLINFOW_V2_SIZE == 64);
static_assert(sizeof(TTHITTESTINFOW) == 88 && offsetof(TTHITTESTINFOW, ti) == 16);
static_assert(sizeof(NMTTDISPINFOW) == 216 && offsetof(NMTTDISPINFOW, szText) == 32 &&
              offsetof(NMTTDISPINFOW, hinst) == 192 && offsetof(NMTTDISPINFOW, uFlags) == 200 &&
              offsetof(NMTTDISPINFOW, lParam) == 208);
static_assert(sizeof(HDITEMW) == 72 && offsetof(HDITEMW, pszText) == 8 && offsetof(HDITEMW, fmt) == 28 &&
              offsetof(HDITEMW, lParam) == 32 && offsetof(HDITEMW, iImage) == 40 &&
              offsetof(HDITEMW, state) == 64);
static_assert(sizeof(HDLAYOUT) == 16 && sizeof(HDHITTESTINFO) == 16);
static_assert(sizeof(NMHEADERW) == 40 && offsetof(NMHEADERW, pitem) == 32);
static_assert(sizeof(LVITEMW) == 88 && offsetof(LVITEMW, pszText) == 24 && offsetof(LVITEMW, iImage) == 36 &&
              offsetof(LVITEMW, lParam) == 40 && offsetof(LVITEMW, iIndent) == 48 &&
              offsetof(LVITEMW, puColumns) == 64);
static_assert(sizeof(LVCOLUMNW) == 56 && offsetof(LVCOLUMNW, pszText) == 16 &&
              offsetof(LVCOLUMNW, iSubItem) == 28);
static_assert(sizeof(LVHITTESTINFO) == 24);
static_assert(sizeof(NMLISTVIEW) == 64 && offsetof(NMLISTVIEW, uChanged) == 40 &&
              offsetof(NMLISTVIEW, lParam) == 56);
static_assert(sizeof(NMLVKEYDOWN) == 30);
// rcText starts at 116 without padding, since a RECT needs only 4-byte alignment; uAlign after it
// ends the record at 136, already a multiple of 8.
static_assert(sizeof(NMLVCUSTOMDRAW) == 136 && offsetof(NMLVCUSTOMDRAW, iSubItem) == 88 &&
              offsetof(NMLVCUSTOMDRAW, rcText) == 116);

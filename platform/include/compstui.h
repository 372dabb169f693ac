// Common property sheet UI (compstui): the sheet service's records, functions and codes, and the option
// item records, in their x64 layouts.
#pragma once

#include <prsht.h>
#include <windows.h>

#include <stddef.h>

// Declares the binary contract between a program and the property sheet service; apart from one
// function prototype it holds only records, codes and layout checks. A caller hands
// CommonPropertySheetUIW a PFNPROPSHEETUI callback, which is called with a PROPSHEETUI_INFO whose
// Reason says what is wanted. Through the pfnComPropSheet pointer in that record the callback asks
// for work by CPSFUNC number, such as adding a page described by a COMPROPSHEETUI. That record
// leads to arrays of DLGPAGE and OPTITEM, and each OPTITEM leads through OPTTYPE to its OPTPARAM
// choices. Byte offsets are noted beside the fields and partly enforced by the assertions at the
// end, so fields must not be reordered or resized.
WINPLAT_BEGIN_C

typedef struct _OPTPARAM {
    WORD cbSize;             // 0
    BYTE Flags;              // 2
    BYTE Style;              // 3
    // Four bytes of padding come before this pointer: the WORD and two BYTEs end at offset 4, and
    // x64 aligns a pointer to 8.
    LPTSTR pData;            // 8
    ULONG_PTR IconID;        // 16
    LPARAM lParam;           // 24
    ULONG_PTR dwReserved[2]; // 32
} OPTPARAM, *POPTPARAM;

// Describes the kind of control an item uses. pOptParam points to an array of choices and Count
// gives its length, so the two must be changed together.
typedef struct _OPTTYPE {
    WORD cbSize;             // 0
    BYTE Type;               // 2
    BYTE Flags;              // 3
    WORD Count;              // 4
    WORD BegCtrlID;          // 6
    POPTPARAM pOptParam;     // 8
    WORD Style;              // 16
    // These three WORDs fill offsets 18 to 23 exactly, so the next member starts at 24 without
    // hidden padding.
    WORD wReserved[3];       // 18
    ULONG_PTR dwReserved[3]; // 24
} OPTTYPE, *POPTTYPE;

// Declared ahead so that OPTITEM can hold pointers to these records before their bodies appear.
// _OIEXT stays an incomplete type in this header, so code that includes only this can pass a
// POIEXT along but cannot read through it.
struct _EXTCHKBOX;
struct _EXTPUSH;
struct _OIEXT;
typedef struct _EXTCHKBOX* PEXTCHKBOX;
typedef struct _EXTPUSH* PEXTPUSH;
typedef struct _OIEXT* POIEXT;

// One row of the options tree. Items lie in a flat array, and Level gives the depth of each, so
// the order of the array carries the parent and child relations.
typedef struct _OPTITEM {
    WORD cbSize;        // 0
    BYTE Level;         // 2
    BYTE DlgPageIdx;    // 3
    DWORD Flags;        // 4
    ULONG_PTR UserData; // 8
    LPTSTR pName;       // 16
    // Both members share offset 24, and the item's type decides which is valid: an edit box uses
    // the string pointer pSel, while a choice from a list uses the number Sel. Writing Sel sets
    // only the low four of the eight bytes, so pSel must not be read afterwards.
    union {
        LONG Sel;
        LPTSTR pSel;
    }; // 24
    // OPTIF_EXT_IS_EXTPUSH in Flags tells which pointer is stored. The cbSize of the target cannot
    // settle it, because EXTCHKBOX and EXTPUSH are both 64 bytes.
    union {
        PEXTCHKBOX pExtChkBox;
        PEXTPUSH pExtPush;
    };                       // 32
    POPTTYPE pOptType;       // 40
    DWORD HelpIndex;         // 48
    BYTE DMPubID;            // 52
    BYTE UserItemID;         // 53
    WORD wReserved;          // 54
    POIEXT pOIExt;           // 56
    ULONG_PTR dwReserved[3]; // 64
} OPTITEM, *POPTITEM;

// The argument of an item callback. pOptItem and cOptItem give the whole array, while pCurItem
// points to the item the call is about.
typedef struct _CPSUICBPARAM {
    WORD cbSize;       // 0
    WORD Reason;       // 2
    HWND hDlg;         // 8
    POPTITEM pOptItem; // 16
    WORD cOptItem;     // 24
    WORD Flags;        // 26
    POPTITEM pCurItem; // 32
    // Holds the earlier selection in the same two forms as the Sel and pSel union of OPTITEM, so
    // it must be read by the same rule.
    union {
        LONG OldSel;
        LPTSTR pOldSel;
    };                  // 40
    ULONG_PTR UserData; // 48
    ULONG_PTR Result;   // 56
} CPSUICBPARAM, *PCPSUICBPARAM;

// OPTITEM.Flags
#define OPTIF_COLLAPSE 0x00000001
// Each OPTIF value is a separate bit, to be combined with OR and tested with AND. The highest,
// 0x00010000, needs a 17th bit, which is why OPTITEM.Flags is a DWORD and a copy kept in a WORD
// would lose it.
#define OPTIF_HIDE 0x00000002
#define OPTIF_CALLBACK 0x00000004
#define OPTIF_CHANGED 0x00000008
#define OPTIF_CHANGEONCE 0x00000010
#define OPTIF_DISABLED 0x00000020
#define OPTIF_ECB_CHECKED 0x00000040
#define OPTIF_EXT_HIDE 0x00000080
#define OPTIF_EXT_DISABLED 0x00000100
#define OPTIF_SEL_AS_HICON 0x00000200
#define OPTIF_EXT_IS_EXTPUSH 0x00000400
#define OPTIF_NO_GROUPBOX_NAME 0x00000800
#define OPTIF_OVERLAY_WARNING_ICON 0x00001000
#define OPTIF_OVERLAY_STOP_ICON 0x00002000
#define OPTIF_OVERLAY_NO_ICON 0x00004000
#define OPTIF_INITIAL_TVITEM 0x00008000
#define OPTIF_HAS_POIEXT 0x00010000

// CPSUICBPARAM.Reason
#define CPSUICB_REASON_SEL_CHANGED 0
// Reasons are consecutive numbers, not bits, so compare them for equality: 3 is
// CPSUICB_REASON_DLGPROC, not reasons 1 and 2 together.
#define CPSUICB_REASON_PUSHBUTTON 1
#define CPSUICB_REASON_ECB_CHANGED 2
#define CPSUICB_REASON_DLGPROC 3
#define CPSUICB_REASON_UNDO_CHANGES 4
#define CPSUICB_REASON_EXTPUSH 5
#define CPSUICB_REASON_APPLYNOW 6
#define CPSUICB_REASON_OPTITEM_SETFOCUS 7
#define CPSUICB_REASON_ITEMS_REVERTED 8
#define CPSUICB_REASON_ABOUT 9
#define CPSUICB_REASON_SETACTIVE 10
#define CPSUICB_REASON_KILLACTIVE 11

// OPTTYPE.Type
#define TVOT_2STATES 0
// These numbers are stored in the BYTE OPTTYPE.Type, and one item has exactly one of them.
#define TVOT_3STATES 1
#define TVOT_UDARROW 2
#define TVOT_TRACKBAR 3
#define TVOT_SCROLLBAR 4
#define TVOT_LISTBOX 5
#define TVOT_COMBOBOX 6
#define TVOT_EDITBOX 7
#define TVOT_PUSHBUTTON 8
#define TVOT_CHKBOX 9
#define TVOT_NSTATES_EX 10

// OPTTYPE.Flags, OPTPARAM.Flags and OPTTYPE.Style
#define OPTTF_TYPE_DISABLED 0x01
// The prefixes tell which field a value belongs to, and the numbers overlap: 0x02 is this flag in
// OPTTYPE.Flags but OPTPF_DISABLED in OPTPARAM.Flags. The overlay bits also differ from their
// OPTIF namesakes, 0x04 here against 0x00001000 there, so flags cannot be copied from one record
// to another.
#define OPTTF_NOSPACE_BEFORE_POSTFIX 0x02
#define OPTPF_HIDE 0x01
#define OPTPF_DISABLED 0x02
#define OPTPF_OVERLAY_WARNING_ICON 0x04
#define OPTPF_OVERLAY_STOP_ICON 0x08
#define OPTPF_OVERLAY_NO_ICON 0x10
#define OPTPF_USE_HDLGTEMPLATE 0x20
#define OTS_LBCB_SORT 0x0001
#define OTS_LBCB_PROPORTIONAL 0x0002
#define OTS_LBCB_NO_ICON16_IN_ITEM 0x0004
#define OTS_LBCB_INCL_ITEM_NONE 0x0008
#define OTS_LBCB_NO_ICON 0x0010
#define OTS_PUSH_INCL_SETUP_TITLE 0x0020
#define OTS_PUSH_NO_DOT_DOT_DOT 0x0040
#define OTS_PUSH_ENABLE_ALWAYS 0x0080

// Push button kinds (OPTPARAM.Style of a TVOT_PUSHBUTTON)
#define PUSHBUTTON_TYPE_DLGPROC 0
#define PUSHBUTTON_TYPE_CALLBACK 1
#define PUSHBUTTON_TYPE_HTCLRADJ 2
#define PUSHBUTTON_TYPE_HTSETUP 3

// Answers of an item callback
#define CPSUICB_ACTION_NONE 0
#define CPSUICB_ACTION_OPTIF_CHANGED 1
#define CPSUICB_ACTION_REINIT_ITEMS 2
#define CPSUICB_ACTION_NO_APPLY_EXIT 3
#define CPSUICB_ACTION_ITEMS_APPLIED 4

// The LONG returned is one of the CPSUICB_ACTION values. The record is passed by a non-const
// pointer, so the callback can also write an answer into it, as in Result.
typedef LONG(APIENTRY* _CPSUICALLBACK)(PCPSUICBPARAM pCPSUICBParam);

// An extended check box or push button beside an item.
typedef struct _EXTCHKBOX {
    WORD cbSize;             // 0
    WORD Flags;              // 2
    LPTSTR pTitle;           // 8
    LPTSTR pSeparator;       // 16
    LPTSTR pCheckedName;     // 24
    ULONG_PTR IconID;        // 32
    // Four reserved WORDs take offsets 40 to 47, and the two reserved pointers-sized values end
    // the record at 64.
    WORD wReserved[4];       // 40
    ULONG_PTR dwReserved[2]; // 48
} EXTCHKBOX;

#define ECBF_CHECKNAME_AT_FRONT 0x0001
#define ECBF_CHECKNAME_ONLY_ENABLED 0x0002
#define ECBF_ICONID_AS_HICON 0x0004
// The OR of the three ECBF flags, 1 + 2 + 4 = 7. A new flag must be added to the mask as well.
#define ECBF_MASK 0x0007

typedef struct _EXTPUSH {
    WORD cbSize;   // 0
    WORD Flags;    // 2
    LPTSTR pTitle; // 8
    // EPF_PUSH_TYPE_DLGPROC in Flags selects DlgProc; without it the pointer is read as
    // pfnCallBack. The two have different signatures, so a wrong flag leads to a call with the
    // wrong arguments.
    union {
        DLGPROC DlgProc;
        FARPROC pfnCallBack;
    };                // 16
    ULONG_PTR IconID; // 24
    // EPF_USE_HDLGTEMPLATE selects the handle, otherwise the 16-bit resource number is used. The
    // union takes the full eight bytes of the handle either way.
    union {
        WORD DlgTemplateID;
        HANDLE hDlgTemplate;
    };                       // 32
    ULONG_PTR dwReserved[3]; // 40
} EXTPUSH;

#define EPF_PUSH_TYPE_DLGPROC 0x0001
#define EPF_INCL_SETUP_TITLE 0x0002
#define EPF_NO_DOT_DOT_DOT 0x0004
#define EPF_ICONID_AS_HICON 0x0008
#define EPF_USE_HDLGTEMPLATE 0x0010
// Covers the five EPF bits: 1 + 2 + 4 + 8 + 16 = 31, or 0x1F.
#define EPF_MASK 0x001F

// A page of a COMPROPSHEETUI: a template with its procedure, or one of the service's own pages.
typedef struct _DLGPAGE {
    WORD cbSize;      // 0
    WORD Flags;       // 2
    DLGPROC DlgProc;  // 8
    LPTSTR pTabName;  // 16
    ULONG_PTR IconID; // 24
    // DPF_USE_HDLGTEMPLATE in Flags decides between the template handle and the resource number.
    union {
        WORD DlgTemplateID;
        HANDLE hDlgTemplate;
    }; // 32
} DLGPAGE, *PDLGPAGE;

#define DPF_ICONID_AS_HICON 0x0001
#define DPF_USE_HDLGTEMPLATE 0x0002
// Numbers from here up are set aside in DlgTemplateID for the service's own pages, such as 0xFFFF
// for the tree view. A caller's own template therefore needs a number below 0xFFF0.
#define DP_STD_RESERVED_START 0xFFF0
#define DP_STD_DOCPROPPAGE1 0xFFFE
#define DP_STD_DOCPROPPAGE2 0xFFFD
#define DP_STD_TREEVIEWPAGE 0xFFFF

#define MAX_DLGPAGE_COUNT 64

// The description of a set of pages and their items. cOptItem and cDlgPage are the lengths of the
// pOptItem and pDlgPage arrays, and both are WORDs. They sit side by side at 64 and 66, followed
// by four bytes of padding before IconID at 72.
typedef struct _COMPROPSHEETUI {
    WORD cbSize;                // 0
    WORD Flags;                 // 2
    HINSTANCE hInstCaller;      // 8
    LPTSTR pCallerName;         // 16
    ULONG_PTR UserData;         // 24
    LPTSTR pHelpFile;           // 32
    _CPSUICALLBACK pfnCallBack; // 40
    POPTITEM pOptItem;          // 48
    // May hold one of the small CPSUI_PDLGPAGE numbers instead of an address, so compare it with
    // those before reading through it.
    PDLGPAGE pDlgPage;          // 56
    WORD cOptItem;              // 64
    WORD cDlgPage;              // 66
    ULONG_PTR IconID;           // 72
    LPTSTR pOptItemName;        // 80
    WORD CallerVersion;         // 88
    WORD OptItemVersion;        // 90
    ULONG_PTR dwReserved[4];    // 96
} COMPROPSHEETUI, *PCOMPROPSHEETUI;

#define CPSUIF_UPDATE_PERMISSION 0x0001
#define CPSUIF_ICONID_AS_HICON 0x0002
#define CPSUIF_ABOUT_CALLBACK 0x0004

// What the caller's own page procedure of a COMPROPSHEETUI receives at WM_INITDIALOG.
typedef struct _PSPINFO {
    WORD cbSize;                                                       // 0
    WORD wReserved;                                                    // 2
    HANDLE hComPropSheet;                                              // 8
    HANDLE hCPSUIPage;                                                 // 16
    // The same signature as PFNCOMPROPSHEET, written out because that typedef comes further down.
    // A change to one must be made to the other.
    LONG_PTR(CALLBACK* pfnComPropSheet)(HANDLE, UINT, LPARAM, LPARAM); // 24
} PSPINFO, *PPSPINFO;

// Standard page sets in COMPROPSHEETUI.pDlgPage.
#define CPSUI_PDLGPAGE_DOCPROP ((PDLGPAGE)1)
// These are the integers 1 to 4 cast to a pointer type. They only mark a choice and must never be
// dereferenced.
#define CPSUI_PDLGPAGE_ADVDOCPROP ((PDLGPAGE)2)
#define CPSUI_PDLGPAGE_PRINTERPROP ((PDLGPAGE)3)
#define CPSUI_PDLGPAGE_TREEVIEWONLY ((PDLGPAGE)4)

// ---- The sheet service ------------------------------------------------------------------------------
typedef LONG_PTR(CALLBACK* PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1,
                                            LPARAM lParam2);

// Passed to a PFNPROPSHEETUI on its calls. The four leading WORDs fill eight bytes, so the handle
// follows without padding. hComPropSheet is the first argument to give back when calling
// pfnComPropSheet.
typedef struct _PROPSHEETUI_INFO {
    WORD cbSize;                     // 0
    WORD Version;                    // 2
    WORD Flags;                      // 4
    WORD Reason;                     // 6
    HANDLE hComPropSheet;            // 8
    PFNCOMPROPSHEET pfnComPropSheet; // 16
    LPARAM lParamInit;               // 24
    ULONG_PTR UserData;              // 32
    ULONG_PTR Result;                // 40
} PROPSHEETUI_INFO, *PPROPSHEETUI_INFO;

// The meaning of lParam depends on pPSUIInfo->Reason: it points to a PROPSHEETUI_INFO_HEADER for
// GET_INFO_HEADER and to a SETRESULT_INFO for SET_RESULT. Check the reason before casting.
typedef LONG(CALLBACK* PFNPROPSHEETUI)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);

#define PROPSHEETUI_INFO_VERSION 0x0100
#define PSUIINFO_UNICODE 0x0001

#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_REASON_GET_ICON 4
#define PROPSHEETUI_REASON_BEFORE_INIT 5
// The highest valid reason, not a count: a table indexed by reason needs 5 + 1 = 6 entries. The
// numbers do not follow call order either, as BEFORE_INIT is 5 while INIT is 0.
#define MAX_PROPSHEETUI_REASON_INDEX 5

typedef struct _PROPSHEETUI_INFO_HEADER {
    WORD cbSize;     // 0
    WORD Flags;      // 2
    LPTSTR pTitle;   // 8
    HWND hWndParent; // 16
    HINSTANCE hInst; // 24
    // PSUIHDRF_USEHICON in Flags says that hIcon is stored; otherwise the value is taken as
    // IconID.
    union {
        HICON hIcon;
        ULONG_PTR IconID;
    }; // 32
} PROPSHEETUI_INFO_HEADER, *PPROPSHEETUI_INFO_HEADER;

#define PSUIHDRF_OBSOLETE 0x0001
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004
#define PSUIHDRF_USEHICON 0x0008
#define PSUIHDRF_DEFTITLE 0x0010
#define PSUIHDRF_EXACT_PTITLE 0x0020

typedef struct _SETRESULT_INFO {
    WORD cbSize;       // 0
    WORD wReserved;    // 2
    HANDLE hSetResult; // 8
    LRESULT Result;    // 16
} SETRESULT_INFO, *PSETRESULT_INFO;

// Type takes a PSUIPAGEINSERT value and decides how the three data members are read; Mode takes an
// INSPSUIPAGE_MODE value and decides where the page goes. The data members are ULONG_PTR so that
// each can carry a pointer or a plain number.
typedef struct _INSERTPSUIPAGE_INFO {
    WORD cbSize;       // 0
    BYTE Type;         // 2
    BYTE Mode;         // 3
    ULONG_PTR dwData1; // 8
    ULONG_PTR dwData2; // 16
    ULONG_PTR dwData3; // 24
} INSERTPSUIPAGE_INFO, *PINSERTPSUIPAGE_INFO;

#define PSUIPAGEINSERT_GROUP_PARENT 0
#define PSUIPAGEINSERT_PCOMPROPSHEETUI 1
#define PSUIPAGEINSERT_PFNPROPSHEETUI 2
#define PSUIPAGEINSERT_PROPSHEETPAGE 3
#define PSUIPAGEINSERT_HPROPSHEETPAGE 4
#define PSUIPAGEINSERT_DLL 5
#define MAX_PSUIPAGEINSERT_INDEX 5

#define INSPSUIPAGE_MODE_BEFORE 0
#define INSPSUIPAGE_MODE_AFTER 1
#define INSPSUIPAGE_MODE_FIRST_CHILD 2
#define INSPSUIPAGE_MODE_LAST_CHILD 3
#define INSPSUIPAGE_MODE_INDEX 4

// Values for the Function argument of PFNCOMPROPSHEET; they also determine what lParam1 and
// lParam2 mean. The A form is usually one below the W form, but ADD_PROPSHEETPAGEW is 1 and
// ADD_PROPSHEETPAGEA is 15, so one cannot be computed from the other.
#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_ADD_PROPSHEETPAGEW 1
#define CPSFUNC_ADD_PCOMPROPSHEETUIA 2
#define CPSFUNC_ADD_PCOMPROPSHEETUIW 3
#define CPSFUNC_ADD_PFNPROPSHEETUIA 4
#define CPSFUNC_ADD_PFNPROPSHEETUIW 5
#define CPSFUNC_DELETE_HCOMPROPSHEET 6
#define CPSFUNC_SET_HSTARTPAGE 7
#define CPSFUNC_GET_PAGECOUNT 8
#define CPSFUNC_SET_RESULT 9
#define CPSFUNC_GET_HPSUIPAGES 10
#define CPSFUNC_LOAD_CPSUI_STRINGA 11
#define CPSFUNC_LOAD_CPSUI_STRINGW 12
#define CPSFUNC_LOAD_CPSUI_ICON 13
#define CPSFUNC_GET_PFNPROPSHEETUI_ICON 14
#define CPSFUNC_ADD_PROPSHEETPAGEA 15
#define CPSFUNC_INSERT_PSUIPAGEA 16
#define CPSFUNC_INSERT_PSUIPAGEW 17
#define CPSFUNC_SET_PSUIPAGE_TITLEA 18
#define CPSFUNC_SET_PSUIPAGE_TITLEW 19
#define CPSFUNC_SET_PSUIPAGE_ICON 20
#define CPSFUNC_SET_DATABLOCK 21
#define CPSFUNC_QUERY_DATABLOCK 22
#define CPSFUNC_SET_DMPUB_HIDEBITS 23
#define CPSFUNC_IGNORE_CPSUI_PSN_APPLY 24
#define CPSFUNC_DO_APPLY_CPSUI 25
#define CPSFUNC_SET_FUSION_CONTEXT 26
#define MAX_CPSFUNC_INDEX 26

// The names without a suffix map to the W forms unconditionally, whether or not UNICODE is
// defined.
#define CPSFUNC_ADD_PCOMPROPSHEETUI CPSFUNC_ADD_PCOMPROPSHEETUIW
#define CPSFUNC_ADD_PFNPROPSHEETUI CPSFUNC_ADD_PFNPROPSHEETUIW
#define CPSFUNC_ADD_PROPSHEETPAGE CPSFUNC_ADD_PROPSHEETPAGEW
#define CPSFUNC_INSERT_PSUIPAGE CPSFUNC_INSERT_PSUIPAGEW
#define CPSFUNC_LOAD_CPSUI_STRING CPSFUNC_LOAD_CPSUI_STRINGW
#define CPSFUNC_SET_PSUIPAGE_TITLE CPSFUNC_SET_PSUIPAGE_TITLEW

// CPSFUNC_IGNORE_CPSUI_PSN_APPLY's switches and CPSFUNC_DO_APPLY_CPSUI's modes
#define IGNORE_CPSUI_PSN_APPLY_NONE 0
#define IGNORE_CPSUI_PSN_APPLY_ONCE 1
#define APPLYCPSUI_NO_NEWDEF 0x00000001
#define APPLYCPSUI_OK_CANCEL_BUTTON 0x00000002

// Results of a sheet, and CPSFUNC_SET_RESULT's values
#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define CPSUI_RESTARTWINDOWS 2
#define CPSUI_REBOOTSYSTEM 3

// Error codes are all negative, which keeps them apart from results such as CPSUI_CANCEL, which is
// 0. Test them in a signed type. The parentheses keep the minus sign attached when a macro is used
// inside a larger expression.
#define ERR_CPSUI_GETLASTERROR (-1)
#define ERR_CPSUI_ALLOCMEM_FAILED (-2)
#define ERR_CPSUI_INVALID_PDATA (-3)
#define ERR_CPSUI_INVALID_LPARAM (-4)
#define ERR_CPSUI_NULL_HINST (-5)
#define ERR_CPSUI_NULL_CALLERNAME (-6)
#define ERR_CPSUI_NULL_OPTITEMNAME (-7)
#define ERR_CPSUI_NO_PROPSHEETPAGE (-8)
#define ERR_CPSUI_TOO_MANY_PROPSHEETPAGES (-9)
#define ERR_CPSUI_CREATEPROPPAGE_FAILED (-10)
#define ERR_CPSUI_MORE_THAN_ONE_TVPAGE (-11)
#define ERR_CPSUI_MORE_THAN_ONE_STDPAGE (-12)
#define ERR_CPSUI_INVALID_PDLGPAGE (-13)
#define ERR_CPSUI_INVALID_DLGPAGE_CBSIZE (-14)
#define ERR_CPSUI_TOO_MANY_DLGPAGES (-15)
#define ERR_CPSUI_INVALID_DLGPAGEIDX (-16)
#define ERR_CPSUI_SUBITEM_DIFF_DLGPAGEIDX (-17)
#define ERR_CPSUI_NULL_POPTITEM (-18)
#define ERR_CPSUI_INVALID_OPTITEM_CBSIZE (-19)
#define ERR_CPSUI_INVALID_OPTTYPE_CBSIZE (-20)
#define ERR_CPSUI_INVALID_OPTTYPE_COUNT (-21)
#define ERR_CPSUI_NULL_POPTPARAM (-22)
#define ERR_CPSUI_INVALID_OPTPARAM_CBSIZE (-23)
#define ERR_CPSUI_INVALID_EDITBOX_PSEL (-24)
#define ERR_CPSUI_INVALID_EDITBOX_BUF_SIZE (-25)
#define ERR_CPSUI_INVALID_ECB_CBSIZE (-26)
#define ERR_CPSUI_NULL_ECB_PTITLE (-27)
#define ERR_CPSUI_NULL_ECB_PCHECKEDNAME (-28)
#define ERR_CPSUI_INVALID_DMPUBID (-29)
#define ERR_CPSUI_INVALID_DMPUB_TVOT (-30)
#define ERR_CPSUI_CREATE_TRACKBAR_FAILED (-31)
#define ERR_CPSUI_CREATE_UDARROW_FAILED (-32)
#define ERR_CPSUI_CREATE_IMAGELIST_FAILED (-33)
#define ERR_CPSUI_INVALID_TVOT_TYPE (-34)
#define ERR_CPSUI_INVALID_LBCB_TYPE (-35)
#define ERR_CPSUI_SUBITEM_DIFF_OPTIF_HIDE (-36)
// The sequence goes from -36 to -38. The gap must stay, since renumbering would change the meaning
// of the codes after it.
#define ERR_CPSUI_INVALID_PUSHBUTTON_TYPE (-38)
#define ERR_CPSUI_INVALID_EXTPUSH_CBSIZE (-39)
#define ERR_CPSUI_NULL_EXTPUSH_DLGPROC (-40)
#define ERR_CPSUI_NO_EXTPUSH_DLGTEMPLATEID (-41)
#define ERR_CPSUI_NULL_EXTPUSH_CALLBACK (-42)
#define ERR_CPSUI_DMCOPIES_USE_EXTPUSH (-43)
#define ERR_CPSUI_ZERO_OPTITEM (-44)
#define ERR_CPSUI_FUNCTION_NOT_IMPLEMENTED (-9999)
#define ERR_CPSUI_INTERNAL_ERROR (-10000)

// The service's own strings and icons that callers name by number.
#define IDS_CPSUI_STRID_FIRST 64700
// All these numbers are below 65536, so they fit in a WORD resource number. The six NUP strings
// are consecutive, 64865 to 64870.
#define IDS_CPSUI_PRINTER 64717
#define IDS_CPSUI_PORTRAIT 64753
#define IDS_CPSUI_LANDSCAPE 64754
#define IDS_CPSUI_NUP_NORMAL 64865
#define IDS_CPSUI_NUP_TWOUP 64866
#define IDS_CPSUI_NUP_FOURUP 64867
#define IDS_CPSUI_NUP_SIXUP 64868
#define IDS_CPSUI_NUP_NINEUP 64869
#define IDS_CPSUI_NUP_SIXTEENUP 64870
#define IDI_CPSUI_PRINTER 64062

#define DMPUB_NONE 0
// FIRST and LAST repeat the values of ORIENTATION and PAGEORDER to bound the standard range 1 to
// 17; they are not further items.
#define DMPUB_FIRST 1
#define DMPUB_ORIENTATION 1
#define DMPUB_SCALE 2
#define DMPUB_COPIES_COLLATE 3
#define DMPUB_DEFSOURCE 4
#define DMPUB_PRINTQUALITY 5
#define DMPUB_COLOR 6
#define DMPUB_DUPLEX 7
#define DMPUB_TTOPTION 8
#define DMPUB_FORMNAME 9
#define DMPUB_ICMMETHOD 10
#define DMPUB_ICMINTENT 11
#define DMPUB_MEDIATYPE 12
#define DMPUB_DITHERTYPE 13
#define DMPUB_OUTPUTBIN 14
#define DMPUB_QUALITY 15
#define DMPUB_NUP 16
#define DMPUB_PAGEORDER 17
#define DMPUB_LAST 17
#define DMPUB_OEM_PAPER_ITEM 97
#define DMPUB_OEM_GRAPHIC_ITEM 98
#define DMPUB_OEM_ROOT_ITEM 99
// The start of the caller's own numbers. OPTITEM.DMPubID is a BYTE, so they can run from 100 to
// 255.
#define DMPUB_USER 100

// The return value and *pResult are separate: a negative return is an ERR_CPSUI code, while
// *pResult receives how the sheet ended, such as CPSUI_OK. lParam is passed on to the callback,
// which finds it in lParamInit.
LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                   LPDWORD pResult);
// For calling the function through a pointer found at run time; it must match the prototype above
// exactly.
typedef LONG(WINAPI* PFNCOMMONPROPERTYSHEETUIW)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);

WINPLAT_END_C

static_assert(sizeof(OPTPARAM) == 48 && offsetof(OPTPARAM, pData) == 8 && offsetof(OPTPARAM, IconID) == 16 &&
              offsetof(OPTPARAM, lParam) == 24);
// Count at 4 and Style at 16 confirm that the BYTE and WORD members are packed around the pointer
// as noted in the record.
static_assert(sizeof(OPTTYPE) == 48 && offsetof(OPTTYPE, Count) == 4 && offsetof(OPTTYPE, pOptParam) == 8 &&
              offsetof(OPTTYPE, Style) == 16);
// The size follows from the last member: three 8-byte values starting at 64 end at 64 + 24 = 88.
static_assert(sizeof(OPTITEM) == 88 && offsetof(OPTITEM, Flags) == 4 && offsetof(OPTITEM, pName) == 16 &&
              offsetof(OPTITEM, Sel) == 24 && offsetof(OPTITEM, pOptType) == 40 &&
              offsetof(OPTITEM, HelpIndex) == 48 && offsetof(OPTITEM, DMPubID) == 52 &&
              offsetof(OPTITEM, pOIExt) == 56);
static_assert(sizeof(CPSUICBPARAM) == 64 && offsetof(CPSUICBPARAM, Reason) == 2 &&
              offsetof(CPSUICBPARAM, pOptItem) == 16 && offsetof(CPSUICBPARAM, cOptItem) == 24 &&
              offsetof(CPSUICBPARAM, pCurItem) == 32 && offsetof(CPSUICBPARAM, UserData) == 48 &&
              offsetof(CPSUICBPARAM, Result) == 56);
// Checked together because OPTITEM points to either record: the sizes are equal, but IconID is at
// 32 in one and at 24 in the other.
static_assert(sizeof(EXTCHKBOX) == 64 && offsetof(EXTCHKBOX, IconID) == 32 && sizeof(EXTPUSH) == 64 &&
              offsetof(EXTPUSH, IconID) == 24 && offsetof(EXTPUSH, DlgTemplateID) == 32);
static_assert(sizeof(DLGPAGE) == 40 && offsetof(DLGPAGE, DlgProc) == 8 && offsetof(DLGPAGE, pTabName) == 16 &&
              offsetof(DLGPAGE, DlgTemplateID) == 32);
// The four reserved values begin at 96, after four bytes of padding behind the version WORDs, and
// 96 + 32 gives 128.
static_assert(sizeof(COMPROPSHEETUI) == 128 && offsetof(COMPROPSHEETUI, pfnCallBack) == 40 &&
              offsetof(COMPROPSHEETUI, pOptItem) == 48 && offsetof(COMPROPSHEETUI, cOptItem) == 64 &&
              offsetof(COMPROPSHEETUI, cDlgPage) == 66 && offsetof(COMPROPSHEETUI, IconID) == 72 &&
              offsetof(COMPROPSHEETUI, CallerVersion) == 88);
static_assert(sizeof(PSPINFO) == 32 && offsetof(PSPINFO, hCPSUIPage) == 16 &&
              offsetof(PSPINFO, pfnComPropSheet) == 24);
static_assert(sizeof(PROPSHEETUI_INFO) == 48 && offsetof(PROPSHEETUI_INFO, Reason) == 6 &&
              offsetof(PROPSHEETUI_INFO, hComPropSheet) == 8 &&
              offsetof(PROPSHEETUI_INFO, lParamInit) == 24 && offsetof(PROPSHEETUI_INFO, UserData) == 32 &&
              offsetof(PROPSHEETUI_INFO, Result) == 40);
static_assert(sizeof(PROPSHEETUI_INFO_HEADER) == 40 && offsetof(PROPSHEETUI_INFO_HEADER, pTitle) == 8 &&
              offsetof(PROPSHEETUI_INFO_HEADER, hInst) == 24 &&
              offsetof(PROPSHEETUI_INFO_HEADER, IconID) == 32);
static_assert(sizeof(SETRESULT_INFO) == 24 && offsetof(SETRESULT_INFO, hSetResult) == 8 &&
              offsetof(SETRESULT_INFO, Result) == 16);
// Type and Mode are single bytes, so Mode falls at 3, and the first data member is aligned up from
// 4 to 8.
static_assert(sizeof(INSERTPSUIPAGE_INFO) == 32 && offsetof(INSERTPSUIPAGE_INFO, Mode) == 3 &&
              offsetof(INSERTPSUIPAGE_INFO, dwData1) == 8 && offsetof(INSERTPSUIPAGE_INFO, dwData3) == 24);

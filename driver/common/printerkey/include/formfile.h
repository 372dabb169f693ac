// Overlay form files and their registration, shared by the UI procedure library, the UI core and the
// rendering core: the header at the start of every form file, its one reader, and the store of the
// registered form paths ("FormCount", "SharedFormCount", "Form1".. and "FormInitialDir").
//
// The store is the current user's printer key "Software\<company>\<driver>\<printer>" (the printer name
// without its leading backslashes); on Windows NT 4.0 it is the section of the full printer name in the file
// OVFORM.INI of the Windows folder, with the numbers as decimal text. Every value read from it is bounded:
// a path longer than its buffer, a text of another type or a number that is not one reads as missing.
#pragma once

#include <windows.h>

#define QFOHEADER_V1_SIZE 96u
#define QFOHEADER_V2_SIZE 224u

#pragma pack(push, 1)
// The header of a form file; version 1 is its first 96 bytes. All numbers little-endian.
struct QFOHEADER {
    CHAR achMagic[4];      // 0  "QFO1"
    WORD wVersion;         // 4  1 or 2
    WORD wHeaderSize;      // 6  96 or 224: where the body starts
    BYTE abZero8[8];       // 8
    CHAR szFormName[64];   // 16 ANSI name; all zero when the name needs the wide field
    LONG cxOutPaper;       // 80 the job's output paper
    LONG cyOutPaper;       // 84
    SHORT nColor;          // 88 1 black and white, 2 colour
    SHORT nOrientation;    // 90 1 portrait, 2 landscape
    WORD wResolution;      // 92 dots per inch
    BYTE abZero94[2];      // 94
    WCHAR szFormNameW[64]; // 96 version 2: the name in UTF-16 when the ANSI name is empty
};
#pragma pack(pop)
static_assert(sizeof(QFOHEADER) == QFOHEADER_V2_SIZE);
static_assert(offsetof(QFOHEADER, szFormName) == 16);
static_assert(offsetof(QFOHEADER, cxOutPaper) == 80);
static_assert(offsetof(QFOHEADER, nColor) == 88);
static_assert(offsetof(QFOHEADER, wResolution) == 92);
static_assert(offsetof(QFOHEADER, szFormNameW) == QFOHEADER_V1_SIZE);

// The magic "QFO1" and version 1 with size 96 or version 2 with size 224 (the size says where the body
// starts, so a header whose size disagrees with its version is no form file). Reads the first 8 bytes only.
BOOL Ovl_IsValidFormHeader(const QFOHEADER* pHeader);
// Reads the header of a form file into the 224-byte buffer: its version's bytes, the rest zero. FALSE (the
// buffer zeroed) for a null argument, a file that cannot be opened, is shorter than its header or whose first
// 8 bytes are not a valid header.
BOOL Ovl_ReadFormFileHeader(LPCWSTR pszPath, QFOHEADER* pHeader);
// The form name of a header: its ANSI name (bounded by its field) converted from the ANSI code page, or, when
// that is empty and the header is version 2, its wide name (bounded by its field); at most cchName - 1
// characters, always terminated.
VOID Ovl_GetFormNameOfHeader(const QFOHEADER* pHeader, LPWSTR pszName, DWORD cchName);

// ---- The store of registered form paths ----------------------------------------------------------------

#define OVLSTORE_REGISTRY 0u
#define OVLSTORE_INI 1u
// The room of a registered path: a path, terminated.
#define OVLFORM_PATH_CHARS 260u

typedef struct _OVLFORMSTORE {
    DWORD dwKind;            // OVLSTORE_REGISTRY or OVLSTORE_INI
    HKEY hKey;               // registry: the open key
    WCHAR szIniPath[260];    // INI: the file
    WCHAR szIniSection[260]; // INI: the section (the full printer name)
} OVLFORMSTORE;

// The system is Windows NT 4.0.
BOOL Ovl_IsNt4(void);
// Opens the store of a printer for the current user: on NT 4.0 the INI file's section, else the key (created
// when missing). FALSE (the store closed) for a null argument or a key that cannot be opened.
BOOL Ovl_OpenFormStore(OVLFORMSTORE* pStore, LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver);
// A store over a key the caller opened (the store takes it; Ovl_CloseFormStore closes it).
VOID Ovl_AttachFormKey(OVLFORMSTORE* pStore, HKEY hKey);
VOID Ovl_CloseFormStore(OVLFORMSTORE* pStore);

// A text value: a REG_SZ (or INI text) of at most cchText - 1 characters, terminated; FALSE, the buffer
// emptied, when it is missing, of another type, empty or longer.
BOOL Ovl_StoreReadText(const OVLFORMSTORE* pStore, LPCWSTR pszName, LPWSTR pszText, DWORD cchText);
// "Form<n>" as Ovl_StoreReadText.
BOOL Ovl_StoreReadFormPath(const OVLFORMSTORE* pStore, DWORD n, LPWSTR pszPath, DWORD cchPath);
// A number value: a REG_DWORD of 4 bytes, or INI decimal text; FALSE (*pdw 0) when missing or not a number.
BOOL Ovl_StoreReadNumber(const OVLFORMSTORE* pStore, LPCWSTR pszName, DWORD* pdw);
BOOL Ovl_StoreWriteText(const OVLFORMSTORE* pStore, LPCWSTR pszName, LPCWSTR pszText);
BOOL Ovl_StoreWriteFormPath(const OVLFORMSTORE* pStore, DWORD n, LPCWSTR pszPath);
// In the INI the key is deleted first, then written.
BOOL Ovl_StoreWriteNumber(const OVLFORMSTORE* pStore, LPCWSTR pszName, DWORD dw);
VOID Ovl_StoreDelete(const OVLFORMSTORE* pStore, LPCWSTR pszName);
VOID Ovl_StoreDeleteFormPath(const OVLFORMSTORE* pStore, DWORD n);
// "Form<n>".
VOID Ovl_FormValueName(LPWSTR pszName, DWORD n);

// ---- The request of the form file dialog (GetFormFileName) ---------------------------------------------

#define FORMFILEREQ_IMPORT 1u // the Open dialog; 0 creates a new form file (the Save dialog)
#pragma pack(push, 1)
// The block the UI core (and the Overlay Information dialog) fills and the dialog completes (1,208 bytes).
struct FORMFILEREQ {
    DWORD dwMode;         // +0   FORMFILEREQ_IMPORT or 0
    LPCWSTR pszVendor;    // +4   the company of the per-user key
    LPCWSTR pszPrinter;   // +12
    LPCWSTR pszDriver;    // +20
    HWND hWnd;            // +28  the owner; may be null
    WCHAR szPath[260];    // +36  in: a starting file (optional); out: the chosen file
    WCHAR szFormName[64]; // +556 out (create): the typed form name, at most 63 characters
    DWORD bShared;        // +684 1: the new file belongs in the shared folder; 0 once the user chose another
    WCHAR szSharedFolder[260]; // +688
};
#pragma pack(pop)
static_assert(sizeof(FORMFILEREQ) == 1208);
static_assert(offsetof(FORMFILEREQ, szPath) == 36 && offsetof(FORMFILEREQ, szFormName) == 556);
static_assert(offsetof(FORMFILEREQ, bShared) == 684 && offsetof(FORMFILEREQ, szSharedFolder) == 688);

// No store is read beyond this many forms, whatever its count says.
#define OVLFORM_STORE_MAX 9999u

// Overlay forms: the host form-file list of a sheet (the registered form files of one user and printer and
// the forms found in the printer's shared overlay folder), its store, and the check of the settings before a
// job prints with a form.
#pragma once

#include <windows.h>

#include <drvrecords.h>
#include <formfile.h>

typedef struct _OVLFORMFILE {
    LPWSTR pszPath;             // the path text behind the fixed part
    QFOHEADER Header;           // a version-1 file leaves the last 128 bytes zero
    struct _OVLFORMFILE* pPrev; // of its chain
    struct _OVLFORMFILE* pNext;
    INT bShared; // 0 own form, 1 shared form
} OVLFORMFILE, *POVLFORMFILE;

typedef struct _OVLFORMFILELIST {
    OVLFORMSTORE Store; // kept open while the list lives
    POVLFORMFILE pOwnHead;
    POVLFORMFILE pOwnTail;
    POVLFORMFILE pSharedHead;
    POVLFORMFILE pSharedTail;
} OVLFORMFILELIST, *POVLFORMFILELIST;

// The store's forms: every stored path that reads and is a valid form file enters the own chain in store
// order, UNC paths included (they are own forms too: the shared chain is the folder scan's alone); a missing
// or damaged file is dropped. Null when the store cannot be opened or memory fails.
POVLFORMFILELIST Ovl_LoadFormFileList(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver);
// The shared chain first ("Form1".. and "SharedFormCount" S), the own chain from S + 1, "FormCount", then the
// values beyond the new count up to the old one deleted. FALSE when a write fails.
BOOL Ovl_SaveFormFileList(POVLFORMFILELIST pList);
BOOL Ovl_FreeFormFileList(POVLFORMFILELIST pList);
POVLFORMFILE Ovl_GetFormFileListHead(POVLFORMFILELIST pList);
POVLFORMFILE Ovl_GetSharedFormListHead(POVLFORMFILELIST pList);
// A new node at the tail of its chain; null for a null list or path, a path of 260 characters or more, an
// invalid header or no memory.
POVLFORMFILE Ovl_AddFormFile(POVLFORMFILELIST pList, LPCWSTR pszPath);
POVLFORMFILE Ovl_AddSharedForm(POVLFORMFILELIST pList, LPCWSTR pszPath);
// Unlinks and frees a node of the own chain; FALSE for a null argument or a node the own chain lacks.
BOOL Ovl_RemoveFormFile(POVLFORMFILELIST pList, POVLFORMFILE pNode);
VOID Ovl_FreeSharedForms(POVLFORMFILELIST pList);
// The folder's "*.QFO" files (not directories, not own forms by path, ignoring case) as the new shared chain;
// their number. A null or empty folder changes nothing and gives 0.
INT Ovl_ScanSharedFolder(POVLFORMFILELIST pList, LPCWSTR pszFolder);
// Forms of both chains.
INT Ovl_CountForms(POVLFORMFILELIST pList);
// The form at list position n: with bSharedFirst the shared chain is counted first, then the own chain;
// null beyond both.
POVLFORMFILE Ovl_GetFormAt(POVLFORMFILELIST pList, INT n, BOOL bSharedFirst);
// The form name of a node (Ovl_GetFormNameOfHeader) and its file name (name and extension).
VOID Ovl_GetNodeFormName(const OVLFORMFILE* pNode, LPWSTR pszName, DWORD cchName);
LPCWSTR Ovl_GetNodeFileName(const OVLFORMFILE* pNode);

// 1 when the job may print; 0 after a message box (caption 8, texts 442 and 443) on the active window when a
// selected host form is shared while sharing is off, not registered, or in the shared folder and no valid
// form file.
extern "C" __declspec(dllexport) INT WINAPI
    CheckFormFile(HANDLE hPrinter, POEMDEV pOemDev, PDEVOPTION pDevOption);
// The same decision without the box.
INT Ovl_CheckFormSettings(HANDLE hPrinter, const OEMDEV* pOemDev, const DEVOPTION* pDevOption);

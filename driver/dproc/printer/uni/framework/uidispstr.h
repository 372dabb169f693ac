// UI framework: dialogs and pages relabelled from their display-string tables, and single texts by key.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

#include "../startup/uniglobals.h"

// Records 1 to 5 of the common table are the other labels of the view toggle button; the items form skips
// them.
#define DISPSTR_VIEW_ALTERNATIVES_FIRST 1u
#define DISPSTR_VIEW_ALTERNATIVES_LAST 5u

// Sets the texts of a table on a dialog: record 0 is the dialog's caption, every later record the text of
// each control it lists. Ids of -1 and records with an empty text are skipped. Returns 1.
extern "C" __declspec(dllexport) INT WINAPI ReplaceDlgDispString(HWND hDlg, const DLGDISPSTR* pTable);
// As ReplaceDlgDispString on controls only (record 0's ids are control ids too), records 1 to 5 skipped.
// The dialog id and the context are not used. Returns 1.
extern "C" __declspec(dllexport) INT WINAPI
    ReplaceDlgDispStringCmnItem(HWND hDlg, const DLGDISPSTR* pTable, INT nDialogId, LPVOID pContext);
// The work of ReplaceDlgDispStringCmnItem.
void UiReplaceDispStringItems(HWND hDlg, const DLGDISPSTR* pTable);
// 1 when a record's key equals pszKey exactly (case-sensitive), its text copied into the buffer of cchBuffer
// characters (cut and terminated); 0 when no record has it.
INT UiGetDispStringByKey(const DLGDISPSTR* pTable, LPCSTR pszKey, LPWSTR pszBuffer, INT cchBuffer);

// ---- Texts built from a table, a control's own text or the settings ---------------------------------------
// The characters a built control text holds (with the NUL).
#define DISPSTR_BUILT_CHARS 96
// Sets the control's text to the first record whose key begins with the prefix (cchPrefix bytes compared,
// at most the key's 32), its text used as the format of the signed value: "%d" fills the value, a text
// without a conversion is a label shown as it stands. An empty record text gives "%d" with bPlain set, else
// "+%d". The sheet context is not used. 1 when the text was set; 0, with the control unchanged, when no
// record matches or the record's text holds a conversion other than one "%d" (it would ask for an argument
// that is not given).
INT DlgSetValueTextFromTable(HWND hDlg, LPCPROPSHEETPAGEW pSheet, LPCSTR pszPrefix, INT cchPrefix,
                             const DLGDISPSTR* pTable, INT nValue, INT nCtrlId, BOOL bPlain);
// Uses the control's own text (at most 95 characters) as the format of two signed numbers and writes the
// result back. 1 when written; 0, with the text unchanged, when the control is missing or its text holds a
// conversion other than at most two "%d".
INT DlgFormatItemText(HWND hDlg, INT nCtrlId, INT nFirst, INT nSecond);
// The page-number sample of the settings by bPN_PageNumFormat: 1 "start/total" (the description's total-pages
// placeholder), 2 "start", 3 "-start-", 4 "chapter-start", any other "Pstart". At most cchBuffer - 1
// characters. 1 when built; 0, with the buffer unchanged, for a null argument, a length below 1 or when
// memory runs out.
INT UiFormatPageNumberSample(const OEMDEV* pOemDev, LPWSTR pszBuffer, INT cchBuffer);
#define DISPSTR_PAGENUM_SAMPLE_CHARS 260
// The sample of the sheet's working settings as the control's text; the text is left when none is built.
void DlgSetPageNumberSample(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nCtrlId);
// The option keys of the duplex feature (strings 9015 "None", 9016 "DuplexNoTumble", 9017 "DuplexTumble" of
// the image and string library) into the buffer; the LoadStringW result, 0 without a buffer or room.
#define DISPSTR_DUPLEX_NONE 9015u
#define DISPSTR_DUPLEX_NOTUMBLE 9016u
#define DISPSTR_DUPLEX_TUMBLE 9017u
INT UiLoadDuplexKeyNone(LPCPROPSHEETPAGEW pSheet, LPWSTR pszBuffer, INT cchBuffer);
INT UiLoadDuplexKeyNoTumble(LPCPROPSHEETPAGEW pSheet, LPWSTR pszBuffer, INT cchBuffer);
INT UiLoadDuplexKeyTumble(LPCPROPSHEETPAGEW pSheet, LPWSTR pszBuffer, INT cchBuffer);

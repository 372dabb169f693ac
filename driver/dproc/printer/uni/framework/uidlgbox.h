// UI framework: the launcher of modal sub-dialogs and the loading of their templates from the dialog
// library, and the choice of template where a model offers several variants of a dialog.
//
// While a sub-dialog opened with a sheet context runs, the sheet's My Tab record shows no marker and its
// modal flag is set; both are put back on every return.
#pragma once

#include <windows.h>

#include <prsht.h>

// Dialog ids whose parameter is the caller's own record, not a sheet context.
#define DLGBOX_ID_EASYSETOPT 170 // its parameter begins with the sheet context
#define DLGBOX_ID_USERSETTING_OWN 199
#define DLGBOX_ID_AUTHENTICATION 2171
#define DLGBOX_ID_AUTHSERVER 2178
#define DLGBOX_ID_CHKBLANKRATIO 3229
#define DLGBOX_ID_MIDDLESERVER 188 // its parameter is the middle-server login's own state

// The face names the template writers take from the GUI font, with the NUL.
#define DLGBOX_FACE_CHARS 33
// The most a rewritten copy grows: a face name of 32 characters and its NUL in place of an empty one, and
// the alignment of the items.
#define DLGBOX_MAX_GROWTH 67u

// The result the procedure gave to EndDialog; -1 when the dialog was not created (the last error says
// why: no such template, a template that is not whole, a failed activation). On every path the dialog
// carries the template id (its low 16 bits) as its window identifier from its first message on, as the
// constraint engine needs it.
extern "C" __declspec(dllexport) INT_PTR WINAPI
    MyDialogBox(HINSTANCE hInstance, HWND hParent, INT nDialogId, DLGPROC pfnDlgProc, LPARAM lParam);
typedef INT_PTR(WINAPI* PFN_MyDialogBox)(HINSTANCE, HWND, INT, DLGPROC, LPARAM);
// There is no fax cover sheet dialog: -1.
extern "C" __declspec(dllexport) INT_PTR WINAPI FaxCoverSheet_PopupDialog(void);

// The bytes a copy of the template needs (twice the resource, at least the resource and the largest
// growth); 0 when the template is missing, cannot be loaded or is malformed. With a buffer of at least that
// size the copy with the GUI font is written into it.
DWORD UiLoadDlgTemplate(HINSTANCE hInstance, INT nDialogId, LPVOID pBuffer, DWORD cbBuffer);
// Copies a loaded template resource into the buffer and rewrites its font block; FALSE (the buffer then holds
// the plain copy) when the template is malformed or the rewrite does not fit.
BOOL UiCopyDlgTemplate(HGLOBAL hResource, DWORD cbResource, LPVOID pBuffer, DWORD cbBuffer);
// The font block of a classic or an extended template's copy from the GUI font; the items follow at the
// next 4-byte boundary. A template without DS_SETFONT stays as it is (TRUE). FALSE when the template is
// shorter than its header, its strings run past its end, or the copy would not fit into cbBuffer.
BOOL UiSetDlgTemplateFont(LPBYTE pCopy, const BYTE* pSource, DWORD cbSource, DWORD cbBuffer);
BOOL UiSetDlgTemplateExFont(LPBYTE pCopy, const BYTE* pSource, DWORD cbSource, DWORD cbBuffer);
// TRUE when the template's header, menu, class, title, font block and the items it counts lie within
// its size.
BOOL UiIsDlgTemplateWhole(const BYTE* pTemplate, DWORD cbTemplate);
// The GUI font: its point size, face name and LOGFONTW; any output may be null.
void UiGetGuiFontInfo(WORD* pwPointSize, LPWSTR pszFace, INT cchFace, LOGFONTW* pLogFont);

// ---- Template variants of the model -----------------------------------------------------------------------
INT DlgBox_SaveEasySetTemplate(void);      // 220 or 167
INT DlgBox_OverlayInfoTemplate(void);      // 212, 119 or 195
INT DlgBox_ManageOvlFormTemplate(void);    // 194 or 127
INT DlgBox_DateTimePageEditTemplate(void); // 224, 2055 or 191
INT DlgBox_ManageProfileTemplate(void);    // 219 or 218
INT DlgBox_HeaderFooterEditTemplate(void); // 223 or 185
INT DlgBox_CopyProtectEditTemplate(void);  // 3270 or 2124
INT DlgBox_ColorSettingTemplate(LPCPROPSHEETPAGEW pSheet);

// Constraint engine: the answers of neighbouring subsystems that the binder and the built-in rules read.
// Each answer is a function pointer whose default is the neighbour's own function; tests put doubles in.
#pragma once

#include <windows.h>

#include <cmndcdata.h>
#include <drvrecords.h>

#include "../devmode/devmode.h"
#include "../overlay/wmdialog.h"

typedef struct _CSTNEIGHBOURS {
    // 1 while the paper-setting dialog shows the automatic tray, 0 otherwise.
    INT (*pfnPaperSettingDlgState)(void);
    // The entry selected in the Custom Paper Setting dialog, or null.
    const CUSTOMPAPER* (*pfnCustPaperSelectedEntry)(HWND hDlg, LPVOID pSheetWork);
    // The paper size and output paper size the Basics page remembers when their lists open, 0 for none.
    void (*pfnRememberedPapers)(LPCPROPSHEETPAGEW pSheet, INT* pnPaper, INT* pnOutPaper);
    // The tray row last selected in the paper-setting dialog, 0 until one was selected.
    INT (*pfnRememberedTrayRow)(LPCPROPSHEETPAGEW pSheet);
    // ---- What the stop-icon conditions read of other pages and dialogs
    // The sheet's Excel job-control switch (the Other page keeps it), 0 off.
    INT (*pfnExcelJobCtrl)(LPCPROPSHEETPAGEW pSheet);
    // The watermark dialog's sharing mode: 1 the edited watermark is shared, 2 per-user, 0 neither.
    INT (*pfnWatermarkSharingMode)(LPCPROPSHEETPAGEW pSheet);
    // The public and per-user presets of the sheet's preset list.
    void (*pfnPresetCounts)(LPCPROPSHEETPAGEW pSheet, INT* pnPublic, INT* pnPerUser);
    // The preset index the Edit Deve Zer dialog has selected, negative for none.
    INT (*pfnEditPresetIndex)(HWND hDlg);
    // The colour-profile download tool is installed.
    BOOL (*pfnIsInstalledFetchDesk)(void);
    // The sheet's overlay form list has a first entry: with dialog kind 1 or 2 the host form files or their
    // shared forms, with 0 the driver forms or their second chain.
    BOOL (*pfnHasOverlayForms)(LPCPROPSHEETPAGEW pSheet, INT nDlgType);
    // The flag word of the form node selected in list 1326 of the overlay information dialog; FALSE when
    // the list is empty or nothing is selected.
    BOOL (*pfnSelectedFormFlag)(HWND hDlg, DWORD* pdwFlag);
    // 1 when the Configure page's selected device option is DevUserAuthentication or DevAccountTrack.
    INT (*pfnAuthItemSelected)(HWND hDlg, const DEVOPTITEM* pItems);
    // 1 once the Acquisition Setting dialog found that the selected machine supports the driver login.
    INT (*pfnDrvLoginSupported)(LPCPROPSHEETPAGEW pSheet);
    // 1 when a machine's web-service version list has more than one entry.
    INT (*pfnVersionHasPhases)(LPCSTR pszVersions);
    // The web-service version of a machine in a phase (null: the only one).
    double (*pfnMachineVersion)(const CMNDCDATA* pCmnDc, const DEVOPTITEM* pItems, LPCSTR pszMachine,
                                LPCSTR pszPhase);
} CSTNEIGHBOURS;

CSTNEIGHBOURS* Cst_GetNeighbours(void);
// Puts the neighbours' own functions back.
void Cst_ResetNeighbours(void);

INT PaperSet_GetDialogState(void);
const CUSTOMPAPER* CustPaper_GetSelectedEntry(HWND hDlg, LPVOID pSheetWork);
void Basic_GetRememberedPapers(LPCPROPSHEETPAGEW pSheet, INT* pnPaper, INT* pnOutPaper);
INT PaperSet_GetRememberedTrayRow(LPCPROPSHEETPAGEW pSheet);

// ---- Answers read from the controls and records themselves
// The item data of an entry of watermark list box 1681: its public flag, then the watermark, whose first
// field is its key.
typedef WMLISTITEM CSTWMLISTENTRY; // the Watermark Setting dialog's row (overlay/wmdialog.h)
// What the rules read of an entry of preset list box 1907 (Edit Deve Zer): selected flag, per-user flag, then
// the preset's fixed flag (1 for the Default and shipped presets), taken from the preset the entry's record
// points at.
typedef struct _CSTPRESETENTRY {
    INT bSelected;
    INT bPerUser;
    WORD awHeader[3];
} CSTPRESETENTRY;
// Entries of watermark list box 1681 (each {u32 public flag, WMINFO}) whose flag is set, or clear.
INT Wm_CountPublicInList(HWND hDlg);
INT Wm_CountPrivateInList(HWND hDlg);
// Whether the device option named pszItem has the value named pszValue selected; 0 for an item that is not
// there or lies past the indexed ones.
INT DevOpt_IsSelected(const DEVOPTION* pDevOption, const DEVOPTITEM* pItems, LPCSTR pszItem, LPCSTR pszValue);
// The values of the device options OpMachine and OpMachinePhase: count, key and display text of value i
// (null past the end).
INT OpMachine_GetCount(const DEVOPTITEM* pItems);
LPCSTR OpMachine_GetOptionName(const DEVOPTITEM* pItems, INT i);
LPCWSTR OpMachine_GetOptionDispName(const DEVOPTITEM* pItems, INT i);
INT OpMachinePhase_GetCount(const DEVOPTITEM* pItems);
LPCSTR OpMachinePhase_GetOptionName(const DEVOPTITEM* pItems, INT i);
LPCWSTR OpMachinePhase_GetOptionDispName(const DEVOPTITEM* pItems, INT i);
// The VXLKVersion item of the machine's MachineInfo group, null when there is none.
LPCSTR VXLK_GetVersionAttr(const CMNDCDATA* pCmnDc, LPCSTR pszMachine);
// A machine's version list: one version ("3.2") or "phase=version" entries separated by commas. 1 when it has
// more than one entry.
INT VXLK_HasVersionPhases(LPCSTR pszVersions);
// The version of the machine's phase (the only one of a single-entry list, the phase ignored); 0 when the
// machine, the phase or a number is missing.
double VXLK_GetMachineVersion(const CMNDCDATA* pCmnDc, const DEVOPTITEM* pItems, LPCSTR pszMachine,
                              LPCSTR pszPhase);
// 1 unless the version is one that has no driver login (0, 3.0, 3.1, 3.3, 4.0, 51.1).
INT VXLK_IsDrvLoginVersion(double dVersion);

// What the UI procedure library, the UI core and the rendering core share of the settings model: the length
// units, copies between settings containers, paper ids, the paper table and the output paper, the combined
// half-sheet, the N-up kinds, how the printed sheet lies, which edge is bound, which way a two-sided sheet
// turns, the public colour and duplex fields, the duplex merges that need no process state, and the selected
// machine.
//
// Every function reads only the records it is given.
#pragma once

#include <windows.h>

#include <cmndcdata.h>
#include <drvrecords.h>

// ---- Units
// --------------------------------------------------------------------------------------------------- a × b /
// c in 32-bit arithmetic, truncated toward zero; -1 for c = 0.
INT UiMulDiv(INT a, INT b, INT c);
// (a × b + c / 2) / c in 32-bit arithmetic; -1 for c = 0.
INT UiMulDivRound(INT a, INT b, INT c);
// Tenths of a millimetre to hundredths and to thousandths of an inch, to the nearest.
INT UiMm10ToIn100(INT x);
INT UiMm10ToIn1000(INT x);

// ---- Containers
// ---------------------------------------------------------------------------------------------- Copies of
// the public part, the private part (7,664 bytes at 224), the 8-byte trailer at 7,888, or the whole
// container; nothing without both containers.
VOID Udc_CopyPublicDMode(PSELFDMODE pDst, const SELFDMODE* pSrc);
VOID Udc_CopyOemDev(PSELFDMODE pDst, const SELFDMODE* pSrc);
VOID Udc_CopyDModeTrailer(PSELFDMODE pDst, const SELFDMODE* pSrc);
VOID Udc_CopyDModeContainer(PSELFDMODE pDst, const SELFDMODE* pSrc);
VOID Udc_SetDModeSignature(PSELFDMODE pSelf);

// ---- Paper ids -------------------------------------------------------------------------------------------
#define PAPERID_USER 256
#define PAPERID_CUSTOM_FIRST 512
#define PAPERID_CUSTOM_LAST 522
#define PAPERID_SERVER_FORM 0x1000
#define PAPERID_OUT_SAME1 356
#define PAPERID_OUT_SAME2 357
#define PAPERID_OUT_TWICE 358

inline BOOL IsCustomPaperId(INT nId) {
    return nId >= PAPERID_CUSTOM_FIRST && nId <= PAPERID_CUSTOM_LAST;
}
inline BOOL IsServerFormPaperId(INT nId) {
    return (nId & PAPERID_SERVER_FORM) != 0;
}

#pragma pack(push, 1)
// The half-sheet of combination and booklet printing (172 bytes).
typedef struct _HALFSHEETINFO {
    LONG nWidth;                  // +0 0.1 mm
    LONG nLength;                 // +4
    CMNDCMARGIN rcPaperMargin;    // +8
    CMNDCRESMARGIN aResMargin[6]; // +24
    DWORD adwValues3[4];          // +144
    DWORD bMargin;                // +160
    DWORD bResMargin;             // +164
    DWORD bValues3;               // +168
} HALFSHEETINFO, *PHALFSHEETINFO;
#pragma pack(pop)
static_assert(sizeof(HALFSHEETINFO) == 172);

// ---- Paper table and output paper ----------------------------------------------------------------------
const CMNDCPAPERSIZE* FindPaperEntry(const CMNDCDATA* pCmnDc, INT nPaperId);
WORD GetDoubledPaper(const CMNDCDATA* pCmnDc, SHORT nPaperId);
SHORT ResolveOutPaperSize(const CMNDCDATA* pCmnDc, SHORT nPaperSize, SHORT nOutPaperSize);
SHORT GetOutPaperSize(const CMNDCDATA* pCmnDc, const OEMDEV* pOemDev);
BOOL GetOutPaperDimension(const CMNDCDATA* pCmnDc, const OEMDEV* pOemDev, LONG* pSize);
BOOL IsDriverBooklet(const CMNDCDATA* pCmnDc, const OEMDEV* pOemDev);
BOOL GetCombinedSheetData(const CMNDCDATA* pCmnDc, SHORT nPaperId, BOOL bUseOutputSize, const OEMDEV* pOemDev,
                          LPCSTR* ppszKey, INT* pnId, PHALFSHEETINFO pInfo, LPCSTR* ppszCmdValue);
BOOL GetCombinedSheetInfo(const CMNDCDATA* pCmnDc, const OEMDEV* pOemDev, LPCSTR* ppszKey, INT* pnId,
                          PHALFSHEETINFO pInfo, LPCSTR* ppszCmdValue);

// ---- N-up ------------------------------------------------------------------------------------------------
// nNup when bNup is set (posters 7 to 9 read as 0), else 0.
INT GetNupKind(const OEMDEV* pOemDev);
INT IsLandscapeSheet(const OEMDEV* pOemDev);
INT GetNupStyleKind(const OEMDEV* pOemDev);
INT GetPosterTiles(const OEMDEV* pOemDev);

// ---- Sheet decisions -------------------------------------------------------------------------------------
INT GetSheetOrientation(const CMNDCDATA* pCmnDc, WORD nOrientation, const OEMDEV* pOemDev);
INT GetNupSheetOrientation(const CMNDCDATA* pCmnDc, WORD nOrientation, const OEMDEV* pOemDev);
INT GetAutoBindingEdge(const CMNDCDATA* pCmnDc, SHORT nPaperId, INT nSheetOrientation, const OEMDEV* pOemDev);
INT GetBindingEdge(const CMNDCDATA* pCmnDc, WORD nOrientation, const OEMDEV* pOemDev);
INT IsVerticalDuplexBinding(const CMNDCDATA* pCmnDc, WORD nOrientation, const OEMDEV* pOemDev);
INT IsDuplexVertical(const CMNDCDATA* pCmnDc, WORD nOrientation, const OEMDEV* pOemDev);
INT IsDuplexHorizontal(const CMNDCDATA* pCmnDc, WORD nOrientation, const OEMDEV* pOemDev);
INT IsBookletVertical(const CMNDCDATA* pCmnDc, WORD nOrientation, const OEMDEV* pOemDev);
INT IsBookletHorizontal(const CMNDCDATA* pCmnDc, WORD nOrientation, const OEMDEV* pOemDev);

// ---- Public fields and duplex merges ---------------------------------------------------------------------
void SetPublicColor(const CMNDCDATA* pCmnDc, PDEVMODEW pdm, const OEMDEV* pOemDev);
INT SetPublicDuplexOf(const CMNDCDATA* pCmnDc, PDEVMODEW pdm, const OEMDEV* pOemDev, INT nExcelSimplex,
                      LPCVOID pExcelGate);
INT MergeDuplexNone(POEMDEV pOemDev);
INT MergeDuplexFourEdge(POEMDEV pOemDev, INT nRequest);

// ---- The selected machine --------------------------------------------------------------------------------
// The value key of the installable option "OpMachine" that the device options select; FALSE (an empty key)
// without such an option or with a selection past its values.
BOOL Dev_GetSelectedMachine(const DEVOPTION* pDevOption, const DEVOPTITEM* pItems, LPSTR pszKey, INT cchKey);
// The capability record's printable width from the "PrintableWidth" item of the selected machine's
// machine-information group (the first group whose name and the machine's key agree over the shorter of the
// two); FALSE, the width unchanged, when there is none.
BOOL Dev_UpdatePrintableWidth(PCMNDCDATA pCmnDc, const DEVOPTION* pDevOption, const DEVOPTITEM* pItems);

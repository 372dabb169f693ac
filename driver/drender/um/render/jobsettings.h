// The job's settings: the SELFDMODE image a render context is built from (the printer's stored default or a
// reset one, the application's private part when it validates, its flagged public fields merged), and the
// queries every part of the render core asks of it.
#pragma once

#include <windows.h>

#include <cmndcdata.h>
#include <drvrecords.h>

// ---- The three parts of a container -----------------------------------------------------------------------

inline DEVMODEW* RdGetPublicDevmode(SELFDMODE* p) {
    return &p->DrvDevMode.dmPublic;
}
inline OEMDEV* RdGetPrivateDevmode(SELFDMODE* p) {
    return &p->DrvDevMode.OemDev;
}
inline DEVDMODE* RdGetDevmodeExtra(SELFDMODE* p) {
    return &p->DevDMode;
}

// ---- Default, validation and merge ------------------------------------------------------------------------

// Flags of RdMergeDevmode.
#define RDMERGE_WRITEBACK 0x0001u  // write the device part back to the printer data
#define RDMERGE_COPYPUBLIC 0x0002u // copy the public part (and the private part when allowed) out
#define RDMERGE_INPUT 0x0008u      // merge the application's DEVMODE
#define RDMERGE_COPYALL 0x1000u    // copy the whole container out
#define RDMERGE_INPUT2 0x2000u     // merge the application's DEVMODE

// The user-interface core library that resets a container, and its export.
#define RD_UICORE_LIBRARY TEXT("WDRX7T_C.DLL")
#define RD_UICORE_RESETSELFDMODE "_UdcResetSelfDMode"
typedef INT(WINAPI* PFN_UDCRESETSELFDMODE)(PSELFDMODE pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName);

// TRUE for a DEVMODE of this driver and model with an intact private part. Reads no byte beyond what its
// own dmSize and dmDriverExtra declare (cbAvail, when not 0, bounds the read further).
BOOL RdIsValidDevmode(const DEVMODEW* pdm, LPCWSTR pszPrinterName);

// Reads the printer's default settings into the container: its default DEVMODE and the device part
// "Private DevMode01/02". When they are missing, short or invalid the container is reset by the
// user-interface core library; without it the container holds the built-in default settings with a zeroed
// device part. The container is signed and checksummed in that case. FALSE only without a container.
BOOL RdLoadDefaultDevmode(SELFDMODE* pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName);

// Writes the device part to the printer data; the result of the last write.
BOOL RdWritePrivateDevmode(const SELFDMODE* pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName);

// Builds a container (see the flags). Flags 0 returns the container size; otherwise 1, or 0 when memory is
// short. With RDMERGE_COPYPUBLIC the output is written only up to the size it declares on entry (its
// dmSize + dmDriverExtra); with RDMERGE_COPYALL the output must be a whole container.
INT RdMergeDevmode(SELFDMODE* pOut, const DEVMODEW* pIn, HANDLE hPrinter, LPCWSTR pszPrinterName,
                   DWORD dwFlags);

// Carries the application's flagged public fields into the container's private part, then rebuilds the
// public part from it.
VOID RdMergePublicFields(SELFDMODE* pSelf, const DEVMODEW* pIn, HANDLE hPrinter, LPCWSTR pszPrinterName);
// The size (0.1 mm) of a paper id as the procedure library's device capabilities list it (DC_PAPERS,
// DC_PAPERSIZE for the container's settings); FALSE without the library, its export, the printer or the id.
#define RD_UIPROC_DEVICECAPABILITIES "Prc_DeviceCapabilities"
typedef LONG(WINAPI* PFN_PRC_DEVICECAPABILITIES)(PDEVMODEW, POEMDEV, PDEVDMODE, LPVOID, WORD, LPVOID, HANDLE);
BOOL RdLookupCustomPaper(LONG nId, SELFDMODE* pSelf, SHORTSIZE* pSize, LPCWSTR pszPrinterName);
// Two-sided printing from the application's dmDuplex (2 long edge, 3 short edge); an automatic binding edge
// (14) that the sheet would not bind on becomes the wanted edge (15 or 17). TRUE when nDuplex or nBinding
// changed.
BOOL RdMergeDuplexOn(OEMDEV* pOem, const DEVMODEW* pIn);
VOID RdUpdatePublicDevmode(SELFDMODE* pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName);
// The output paper's fit zoom in percent; FALSE without a usable printable area.
BOOL RdCalcFitZoom(const CMNDCDATA* pCmnDc, const OEMDEV* pOem, LONG* pnPercent);
// A resolution whose page would need more than 32,767 dots falls back to one that fits the paper.
VOID RdFixResolutionForPaper(const CMNDCDATA* pCmnDc, DEVMODEW* pPublic, OEMDEV* pOem);
// (a x b + 127) / 254.
DWORD RdMm10ToDots(DWORD a, DWORD b);

// TRUE when the file name of the calling process is pszImage (without regard to case).
BOOL RdIsProcessImage(LPCWSTR pszImage);

// Copies a name into a field of cch characters, cleared first; the last character is always a terminator.
// Mode 0: the whole name, cut. Mode 1: up to its first comma. Mode 2: from behind its last backslash, up to
// the first comma after it. Null without a name.
LPWSTR RdCopyNameField(LPWSTR pszOut, LPCWSTR pszName, DWORD cch, DWORD dwMode);

// ---- Queries ---------------------------------------------------------------------------------------------

#define RD_PAPER_USER 256
#define RD_OUTPAPER_SAME1 356
#define RD_OUTPAPER_SAME2 357
#define RD_OUTPAPER_TWICE 358
#define RD_TRAY_AUTO 7

// A user-defined paper id: 256, 512 to 522, or a spooler form (bit 0x1000).
BOOL RdIsUserPaperId(LONG nId);

// The paper table entry with an id (user ids count as 256); null when there is none.
const CMNDCPAPERSIZE* RdFindPaperEntry(const CMNDCDATA* pCmnDc, LONG nId);

// Paper information record of RdGetPaperInfo (172 bytes).
#pragma pack(push, 1)
struct PAPERINFO {
    LONG cx;                      // 0
    LONG cy;                      // 4
    LONG alMargin[4];             // 8   left, top, right, bottom, 0.1 mm
    CMNDCRESMARGIN aResMargin[6]; // 24
    LONG alValues[4];             // 144
    LONG alFlags[3];              // 160
};
#pragma pack(pop)
static_assert(sizeof(PAPERINFO) == 172);

// The index of the first item of a description table (ended by an empty key) with an id; -1 when none.
template <typename T> LONG RdFindItemIndex(const T* pTable, LONG nId) {
    if (pTable == nullptr) {
        return -1;
    }
    for (LONG i = 0; pTable[i].head.szKey[0] != '\0'; ++i) {
        if (pTable[i].head.nId == nId) {
            return i;
        }
    }
    return -1;
}

// Size and margins (0.1 mm) of the output paper; FALSE when the paper table lacks it.
BOOL RdGetPaperSize(const CMNDCDATA* pCmnDc, const OEMDEV* pOem, SIZEL* pSize, LONG* palMargins);
BOOL RdGetPaperInfo(const CMNDCDATA* pCmnDc, const OEMDEV* pOem, LPCSTR* ppszKey, SHORT* pnId,
                    PAPERINFO* pInfo, LPCSTR* ppszText);
BOOL RdIsSpecialPaper(const CMNDCDATA* pCmnDc, const OEMDEV* pOem);
// A length in 0.1 mm to 1/1000 inch, rounded, then to dots at a resolution, truncated.
LONG RdMm10ToDotsVia1000(LONG lMm10, LONG lDpi);
// The margins (dots) of the per-resolution entry of nDpi; FALSE when no entry has that resolution.
BOOL RdFindResMargins(const CMNDCRESMARGIN (&aResMargin)[6], LONG nDpi, LONG* palMargins);
// The description's user-paper margins for a resolution, in dots.
VOID RdGetUserPaperMargins(const CMNDCDATA* pCmnDc, LONG* palMargins, LONG nDpi);
// Tray-paper values of a tray id (0x7FFF: the job's tray); 0 when no record names the tray.
WORD RdGetTrayPaperType(const CMNDCDATA* pCmnDc, LONG nTray, const OEMDEV* pOem);
WORD RdGetTrayPaperWeight(const CMNDCDATA* pCmnDc, LONG nTray, const OEMDEV* pOem);
WORD RdGetTrayPaperColor(const CMNDCDATA* pCmnDc, LONG nTray, const OEMDEV* pOem);
BYTE RdGetTrayPrePunched(const CMNDCDATA* pCmnDc, LONG nTray, const OEMDEV* pOem);
// The MediaType index of the job's media (with MediaTypeDetail: of its tray's record); FALSE when absent.
BOOL RdGetSourcePaperType(const CMNDCDATA* pCmnDc, const OEMDEV* pOem, SHORT* pnIndex);
// The Resolution index of the job's byResolution; FALSE when absent.
BOOL RdFindResolutionIndex(const CMNDCDATA* pCmnDc, const OEMDEV* pOem, SHORT* pnIndex);
// The binding edge (15 or 17) that fits a paper and a sheet orientation.
LONG RdGetFeedDirection(const CMNDCDATA* pCmnDc, LONG nId, LONG nOrientation, const OEMDEV* pOem);
// The paper printed for an output-paper code: the document paper for 356 and 357, the paper of twice its
// size for 358, else the output paper itself.
LONG RdResolveOutPaper(const CMNDCDATA* pCmnDc, LONG nPaperId, LONG nOutId);
BOOL RdPaperAllowsPrintPosition(const CMNDCDATA* pCmnDc, LONG nPaperId, LONG nOutId);
// Converts to a code page (-1 the ANSI one) into a zeroed buffer whose last byte is always 0; the length of
// the text it holds.
INT RdWideToMultiByte(LPCWSTR pszWide, INT cch, LPSTR pszOut, INT cbOut, INT nCodePage);
LONG RdGetNupMode(const OEMDEV* pOem);

// ---- Predicates (device capabilities with the job settings)
// ------------------------------------------------

LONG RdGetDevCapability(DWORD dwIndex);
BOOL RdIsBooklet(const OEMDEV* pOem);
BOOL RdIsNupOrBooklet(const OEMDEV* pOem);
BOOL RdIsOhpInterleave(const OEMDEV* pOem);
BOOL RdCanDrawSeparatorPage();
BOOL RdIsSeparatorPageOn(const OEMDEV* pOem);
BOOL RdIsFrontCoverOn(const OEMDEV* pOem);
BOOL RdIsBackCoverOn(const OEMDEV* pOem);
BOOL RdIsImageShiftOn(const OEMDEV* pOem);
BOOL RdIsDuplexablePaper(const struct RDPAGESETUP* pSetup);

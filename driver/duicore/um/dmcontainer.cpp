// The driver's DEVMODE and its settings container: parts, checksum, validation, reset, the printer's current
// default, the stored device record and the conversion core.
#include <string.h>

#include <windows.h>
#include <winspool.h>

#include <drvdefaults.h>
#include <printerkey.h>
#include <uidata.h>

#include "../../dproc/printer/uni/devmode/devmode.h"
#include "udcdmode.h"
#include "udcmodule.h"
#include "udcprinter.h"

namespace {

// SetPublicHeader writes these values and Udc_IsValidDMode demands them, so changing one makes
// DEVMODEs stored earlier fail validation and the printer's settings fall back to a reset.
constexpr WORD kSpecVersion = 0x401;
constexpr WORD kPublicSize = sizeof(DEVMODEW);
constexpr DWORD kOemDevOffset = DRVDEVMODE_OEMDEV_OFFSET;

BYTE* Bytes(LPVOID p) {
    return static_cast<BYTE*>(p);
}

const BYTE* Bytes(LPCVOID p) {
    return static_cast<const BYTE*>(p);
}

// The export of the UI procedure library, typed.
template <typename T> T Export(LPCSTR pszName) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(Udc_GetUiProcExport(pszName)));
}

// The header fields and dmFields of every DEVMODE made here.
void SetPublicHeader(PDEVMODEW pdm) {
    pdm->dmSpecVersion = kSpecVersion;
    pdm->dmDriverVersion = Udc_GetDriverVersion();
    pdm->dmSize = kPublicSize;
    pdm->dmDriverExtra = DRVDEVMODE_DRIVEREXTRA;
    pdm->dmFields = UDC_DM_FIELDS;
}

void ApplyPublicRules(PSELFDMODE pSelf, HANDLE hPrinter) {
    const CMNDCDATA* pCmnDc = Udc_GetCmnDcData();
    Udc_ApplyCopiesRule(Udc_GetPublicPart(pSelf), pCmnDc);
    Udc_ApplyExcelRule(Udc_GetPublicPart(pSelf), hPrinter, pCmnDc);
}

// Name of the device record chunk dwIndex (0-based): "Private DevMode01", ...
void ChunkName(DWORD dwIndex, LPWSTR pszName) {
    // pszName needs room for 18 characters: 15 of the prefix, two digits and the terminator. Index
    // 0 gives "01" and index 9 gives "10"; the two digits keep names distinct for up to 99 chunks.
    static const WCHAR kPrefix[] = TEXT("Private DevMode");
    constexpr DWORD kPrefixChars = sizeof(kPrefix) / sizeof(WCHAR) - 1;
    CopyMemory(pszName, kPrefix, kPrefixChars * sizeof(WCHAR));
    DWORD n = dwIndex + 1;
    pszName[kPrefixChars] = static_cast<WCHAR>(TEXT('0') + n / 10 % 10);
    pszName[kPrefixChars + 1] = static_cast<WCHAR>(TEXT('0') + n % 10);
    pszName[kPrefixChars + 2] = 0;
}

// Rounded up so that a partial last chunk counts. With a record of 10 bytes and chunks of 4, (10 +
// 3) / 4 gives 3 chunks.
constexpr DWORD kChunkCount = (DEVDMODE_SIZE + DEVDMODE_CHUNK_SIZE - 1) / DEVDMODE_CHUNK_SIZE;

// Full chunks, then the remainder: for 10 bytes in chunks of 4 the sizes are 4, 4 and 2. dwIndex
// must be below kChunkCount, as the unsigned subtraction would wrap beyond the record's end.
DWORD ChunkSize(DWORD dwIndex) {
    DWORD dwStart = dwIndex * DEVDMODE_CHUNK_SIZE;
    return DEVDMODE_SIZE - dwStart < DEVDMODE_CHUNK_SIZE ? DEVDMODE_SIZE - dwStart : DEVDMODE_CHUNK_SIZE;
}

// The device record from printer data; TRUE only when every chunk was read whole.
BOOL ReadPrivateDevMode(PSELFDMODE pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName) {
    BYTE* pDevice = Bytes(Udc_GetDevicePart(pSelf));
    DWORD cbTotal = 0;
    for (DWORD i = 0; i < kChunkCount; ++i) {
        WCHAR szName[32];
        ChunkName(i, szName);
        DWORD cbGot = 0;
        if (!Udc_GetPrinterDataValue(hPrinter, pszPrinterName, szName, pDevice + i * DEVDMODE_CHUNK_SIZE,
                                     ChunkSize(i), &cbGot)) {
            // The chunks read so far stay in the device part, so after FALSE its content is a
            // mixture that the caller has to replace, as Udc_GetDefaultDMode does by a reset.
            return FALSE;
        }
        cbTotal += cbGot;
    }
    // The sum catches a stored value shorter than its chunk, which would leave a gap in the
    // record.
    return cbTotal == DEVDMODE_SIZE;
}

BOOL IsInputFlag(DWORD dwFlags) {
    return (dwFlags & (UDC_CDM_USE_INPUT | UDC_CDM_USE_INPUT2)) != 0;
}

// Process and printer facts into a DEVMODE's private part, then its checksum.
void StampOutput(BYTE* pOut, HANDLE hPrinter) {
    POEMDEV pOemDev = reinterpret_cast<POEMDEV>(pOut + kOemDevOffset);
    // Zeroed first because the whole array is copied, including what lies behind the name's
    // terminator.
    WCHAR szName[16] = {};
    Udc_GetProcessFileName(szName, 16);
    CopyMemory(pOut + offsetof(DRVDEVMODE, OemDev.szProcessName), szName, sizeof(szName));
    pOemDev->dwProcessVersion = Udc_GetProcessMajorVersion();
    pOemDev->byReserved7644 = 0;
    BYTE byConnection = 0;
    DWORD dwMajor = 0, dwMinor = 0, dwPlatform = 0;
    // When the facts cannot be had, the connection and system fields keep the values that came
    // with the copied settings.
    if (Udc_StampPrinterAndOs(hPrinter, &byConnection, &dwMajor, &dwMinor, &dwPlatform)) {
        pOemDev->byPrinterConnection = byConnection;
        pOemDev->dwOsMajorVersion = dwMajor;
        pOemDev->dwOsMinorVersion = dwMinor;
        pOemDev->dwOsPlatformId = dwPlatform;
    }
    Udc_SetOemDevChecksum(pOemDev);
}

} // namespace

// ---- Container ----------------------------------------------------------------------------------------

PSELFDMODE Udc_AllocDModeContainer() {
    // GMEM_FIXED makes the returned handle the pointer itself, so the result is used without
    // GlobalLock. The caller owns it and releases it with GlobalFree; it is null without memory.
    return static_cast<PSELFDMODE>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, SELFDMODE_SIZE));
}

PDEVMODEW Udc_GetPublicPart(PSELFDMODE pSelf) {
    return pSelf ? &pSelf->DrvDevMode.dmPublic : nullptr;
}

POEMDEV Udc_GetOemDevPart(PSELFDMODE pSelf) {
    // The same offset serves from the container and from a bare DEVMODE, because the container
    // begins with the DRVDEVMODE and that with its public part.
    return pSelf ? reinterpret_cast<POEMDEV>(Bytes(pSelf) + kOemDevOffset) : nullptr;
}

PDEVDMODE Udc_GetDevicePart(PSELFDMODE pSelf) {
    return pSelf ? reinterpret_cast<PDEVDMODE>(Bytes(pSelf) + SELFDMODE_DEVDMODE_OFFSET) : nullptr;
}

DWORD Udc_GetRegChunkSize() {
    return DEVDMODE_CHUNK_SIZE;
}

// ---- Checksum and validation ---------------------------------------------------------------------------

DWORD Udc_CalcOemDevChecksum(const OEMDEV* pOemDev) {
    return CalcOemDevChecksum(pOemDev);
}

BOOL Udc_CheckOemDevChecksum(const OEMDEV* pOemDev) {
    return CheckOemDevChecksum(pOemDev);
}

VOID Udc_SetOemDevChecksum(POEMDEV pOemDev) {
    SetOemDevChecksum(pOemDev);
}

WORD Udc_GetDriverVersion() {
    auto pfn = Export<PFN_Prc_GetDriverVersion>("Prc_GetDriverVersion");
    // Only the low word fits dmDriverVersion: 0x00010005 would become 5. Without the export the
    // version is 0, both when a header is made and when one is checked.
    return pfn ? LOWORD(pfn()) : 0;
}

// The order of the checks matters: the public header must declare the full private size before the
// signature, names and checksum behind it are read. These are declared sizes only; the caller
// answers for the memory really being there.
BOOL Udc_IsValidDMode(const DEVMODEW* pdm) {
    if (!pdm || pdm->dmSpecVersion != kSpecVersion || pdm->dmDriverVersion != Udc_GetDriverVersion() ||
        pdm->dmSize != kPublicSize || pdm->dmDriverExtra != DRVDEVMODE_DRIVEREXTRA) {
        return FALSE;
    }
    const DRVDEVMODE* pDrv = reinterpret_cast<const DRVDEVMODE*>(pdm);
    if (pDrv->dwDrvSignature != DRVDEVMODE_SIGNATURE) {
        return FALSE;
    }
    const OEMDEV* pOemDev = reinterpret_cast<const OEMDEV*>(Bytes(pdm) + kOemDevOffset);
    if (pOemDev->dwPrivSize != OEMDEV_SIZE) {
        return FALSE;
    }
    // The names must equal the model's with their terminators.
    if (memcmp(Bytes(pdm) + offsetof(DRVDEVMODE, OemDev.szModelName), OEMDEV_MODEL_NAME,
               sizeof(OEMDEV_MODEL_NAME)) != 0 ||
        memcmp(Bytes(pdm) + offsetof(DRVDEVMODE, OemDev.szPdlName), OEMDEV_PDL_NAME,
               sizeof(OEMDEV_PDL_NAME)) != 0) {
        return FALSE;
    }
    return Udc_CheckOemDevChecksum(pOemDev);
}

// ---- Settings work -------------------------------------------------------------------------------------

VOID Udc_ApplyCopiesRule(PDEVMODEW pdm, const CMNDCDATA* pCmnDc) {
    if (!pdm || !pCmnDc) {
        return;
    }
    WORD nCopiesMax = pCmnDc->nCopies_Max;
    if (nCopiesMax == 1) {
        pdm->dmFields |= DM_COLLATE;
        pdm->dmCollate = 0;
    }
}

VOID Udc_ApplyExcelRule(PDEVMODEW pdm, HANDLE hPrinter, const CMNDCDATA* pCmnDc) {
    // The job control setting is looked up only inside an Excel process, as the conditions run
    // left to right. A value of 1 withdraws the duplex bit from dmFields but leaves dmDuplex as it
    // is.
    if (pdm && Udc_IsExcelProcess() && Udc_GetExcelJobCtrl(hPrinter, Udc_GetVendorName(), pCmnDc) == 1) {
        pdm->dmFields &= ~static_cast<DWORD>(DM_DUPLEX);
    }
}

// Rebuilds the public part from zeros, then lets the UI procedure library fill the document
// settings and, only if that succeeded, the device settings. Returns 0 for a null container, a
// missing document export or a failed document reset; the device part is untouched in these cases.
// Without the device export the document result is returned.
extern "C" __declspec(dllexport) INT WINAPI
    _UdcResetSelfDMode(PSELFDMODE pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName) {
    if (!pSelf) {
        return 0;
    }
    PDEVMODEW pdm = Udc_GetPublicPart(pSelf);
    ZeroMemory(pdm, kPublicSize);
    SetPublicHeader(pdm);
    ApplyPublicRules(pSelf, hPrinter);
    POEMDEV pOemDev = Udc_GetOemDevPart(pSelf);
    // The export gets no printer handle as an argument; it travels in the private part, so it must
    // be set before the call. The normalize, merge and update calls below do the same.
    pOemDev->hPrinter = hPrinter;
    auto pfnDoc = Export<PFN_Prc_ResetDocDMode>("Prc_ResetDocDMode");
    if (!pfnDoc) {
        return 0;
    }
    INT nResult = pfnDoc(pdm, pOemDev, nullptr, pszPrinterName);
    if (nResult == 0) {
        return 0;
    }
    auto pfnDev = Export<PFN_Prc_ResetDevDMode>("Prc_ResetDevDMode");
    return pfnDev ? pfnDev(Udc_GetDevicePart(pSelf), nullptr, pszPrinterName) : nResult;
}

INT Udc_ResetAndSign(PSELFDMODE pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName) {
    INT nResult = _UdcResetSelfDMode(pSelf, hPrinter, pszPrinterName);
    // The signature is set whatever the reset returned. The checksum is left to the caller, which
    // must set it once the private part is final.
    Udc_SetDModeSignature(pSelf);
    return nResult;
}

VOID Udc_NormalizeDMode(PSELFDMODE pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName) {
    if (!pSelf) {
        return;
    }
    auto pfn = Export<PFN_Prc_NormalizeDMode>("Prc_NormalizeDMode");
    if (pfn) {
        POEMDEV pOemDev = Udc_GetOemDevPart(pSelf);
        pOemDev->hPrinter = hPrinter;
        pfn(Udc_GetPublicPart(pSelf), pOemDev, nullptr, pszPrinterName, Udc_GetDevicePart(pSelf));
    }
    // Applied after the export, which is handed the public part, so that the copies and Excel
    // rules have the last word. They apply even when the export is missing.
    ApplyPublicRules(pSelf, hPrinter);
}

// pdmIn goes to the export as it came: Udc_ConvertDMode calls this also for input that failed
// Udc_IsValidDMode. Of the device part only the options are handed over.
VOID Udc_MergeDMode(PSELFDMODE pSelf, const DEVMODEW* pdmIn, HANDLE hPrinter, LPCWSTR pszPrinterName) {
    if (!pSelf) {
        return;
    }
    POEMDEV pOemDev = Udc_GetOemDevPart(pSelf);
    pOemDev->hPrinter = hPrinter;
    auto pfn = Export<PFN_Prc_MergeDMode>("Prc_MergeDMode");
    if (pfn) {
        pfn(Udc_GetPublicPart(pSelf), pOemDev, nullptr, pdmIn, pszPrinterName,
            &Udc_GetDevicePart(pSelf)->DevOption);
    }
}

VOID Udc_UpdateCommonArea(PSELFDMODE pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName) {
    if (!pSelf) {
        return;
    }
    // Unlike the reset, this does not zero the public part first: only the header fields and
    // dmFields are rewritten, and the other settings stay for the rules and the export to work on.
    SetPublicHeader(Udc_GetPublicPart(pSelf));
    ApplyPublicRules(pSelf, hPrinter);
    POEMDEV pOemDev = Udc_GetOemDevPart(pSelf);
    pOemDev->hPrinter = hPrinter;
    auto pfn = Export<PFN_Prc_UpdateCmnDModeArea>("Prc_UpdateCmnDModeArea");
    if (pfn) {
        pfn(Udc_GetPublicPart(pSelf), pOemDev, Udc_GetDevicePart(pSelf), nullptr, pszPrinterName);
    }
}

// ---- The printer's settings ----------------------------------------------------------------------------

BOOL Udc_GetDefaultDMode(PSELFDMODE pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName) {
    if (!pSelf) {
        return TRUE;
    }
    // The public and private parts and the device record stand or fall together: one missing chunk
    // discards a valid DEVMODE too, and everything is reset. The validity check has to follow the
    // read that fills the container.
    if (!Udc_GetPrinterInfo(hPrinter, pszPrinterName, pSelf, DRVDEVMODE_SIZE, UDC_PI_DEFAULT_DEVMODE) ||
        !Udc_IsValidDMode(Udc_GetPublicPart(pSelf)) || !ReadPrivateDevMode(pSelf, hPrinter, pszPrinterName)) {
        Udc_ResetAndSign(pSelf, hPrinter, pszPrinterName);
        // The reset and the signature changed the container, so the checksum is made anew after
        // both.
        Udc_SetOemDevChecksum(Udc_GetOemDevPart(pSelf));
    }
    // The installable options the printer's device settings do not cover (a new printer's factory
    // settings cover none) are at the description's defaults, as the constraint rules and the pages read
    // them: the duplex unit the description installs by default is installed.
    CompleteDeviceOptionSelection(&Udc_GetDevicePart(pSelf)->DevOption);
    return TRUE;
}

// Names and sizes come from the same helpers that ReadPrivateDevMode uses, and must stay in step
// with it. Writing stops at the first chunk that fails; earlier ones stay stored.
BOOL Udc_WritePrivateDevMode(PSELFDMODE pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName) {
    if (!pSelf) {
        return FALSE;
    }
    const BYTE* pDevice = Bytes(Udc_GetDevicePart(pSelf));
    for (DWORD i = 0; i < kChunkCount; ++i) {
        WCHAR szName[32];
        ChunkName(i, szName);
        if (!Udc_SetPrinterDataValue(hPrinter, pszPrinterName, szName, REG_BINARY,
                                     pDevice + i * DEVDMODE_CHUNK_SIZE, ChunkSize(i))) {
            return FALSE;
        }
    }
    return TRUE;
}

VOID Udc_BroadcastDevModeChange(LPCWSTR pszPrinterName) {
    DWORD_PTR unused = 0;
    // The timeout counts for each top-level window, so a broadcast can take longer than five
    // seconds in all. Windows that hang are not waited for.
    SendMessageTimeoutW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(pszPrinterName),
                        SMTO_ABORTIFHUNG, 5000, &unused);
}

// With no flags this is a size query: it returns the bytes of a whole container and touches
// nothing. Otherwise it returns 1, or 0 without memory. All work is done in a private container,
// and pOut is written only after pdmIn was last read.
DWORD Udc_ConvertDMode(LPVOID pOut, const DEVMODEW* pdmIn, HANDLE hPrinter, LPCWSTR pszPrinterName,
                       DWORD dwFlags) {
    if (dwFlags == 0) {
        return SELFDMODE_SIZE;
    }
    PSELFDMODE pWork = Udc_AllocDModeContainer();
    if (!pWork) {
        return 0;
    }
    Udc_GetDefaultDMode(pWork, hPrinter, pszPrinterName);
    if (IsInputFlag(dwFlags) && pdmIn) {
        if (Udc_IsValidDMode(pdmIn)) {
            // The input's settings replace the defaults wholesale.
            const SELFDMODE* pIn = reinterpret_cast<const SELFDMODE*>(pdmIn);
            Udc_CopyOemDev(pWork, pIn);
            Udc_CopyDModeTrailer(pWork, pIn);
        }
        // Input that failed validation is not copied, but still reaches the merge below, on top of
        // the printer's normalized defaults. Valid input has by then replaced the private part and
        // trailer, so the normalizing works on its values.
        Udc_NormalizeDMode(pWork, hPrinter, pszPrinterName);
        Udc_MergeDMode(pWork, pdmIn, hPrinter, pszPrinterName);
    } else {
        Udc_NormalizeDMode(pWork, hPrinter, pszPrinterName);
    }
    if (dwFlags & UDC_CDM_STORE_DEVICE) {
        Udc_WritePrivateDevMode(pWork, hPrinter, pszPrinterName);
        Udc_BroadcastDevModeChange(pszPrinterName);
    }
    if ((dwFlags & UDC_CDM_COPY_DEVMODE) && pOut) {
        // The work container always holds a whole valid private part (the input's or the printer's), and the
        // public part copied out declares it, so it always goes out with its trailer.
        PSELFDMODE pDst = static_cast<PSELFDMODE>(pOut);
        Udc_CopyPublicDMode(pDst, pWork);
        Udc_CopyOemDev(pDst, pWork);
        Udc_CopyDModeTrailer(pDst, pWork);
    }
    // With both copy flags set, this later copy of the whole container is the one that remains in
    // pOut.
    if ((dwFlags & UDC_CDM_COPY_CONTAINER) && pOut) {
        Udc_CopyDModeContainer(static_cast<PSELFDMODE>(pOut), pWork);
    }
    GlobalFree(pWork);
    // Runs for any non-null pOut, whichever copy flags are set, so the buffer must reach to the
    // end of the private part. It follows the copies, which would otherwise overwrite the stamped
    // fields.
    if (pOut) {
        StampOutput(Bytes(pOut), hPrinter);
    }
    return 1;
}

// Job messages: the settings that a job of a 32-bit application (printed through SPLWOW64.EXE) cannot keep,
// marked in a buffer of thirteen items, shown to the user at STARTDOC, and handed to the rendering core,
// which switches the marked settings off.
#include <windows.h>
#include <winspool.h>

#include <cstring>

#include <printerkey.h>
#include <udcmsgstr.h>
#include <xpdfile.h>

#include "udcdmode.h"
#include "udcjob.h"
#include "udcjobsteps.h"
#include "udcmodule.h"

namespace {

// Each item begins with its number in bytes 0 to 3. Its text of 350 characters fills bytes 4 to
// 703 (4 + 350 * 2 = 704), and the mark is the DWORD right behind it. Changing kTextChars
// therefore moves the mark too.
constexpr DWORD kItemText = 4;
constexpr DWORD kItemMarked = 704;
constexpr DWORD kTextChars = 350;
constexpr DWORD kTitleChars = 350;
constexpr DWORD kBodyChars = 4552;
constexpr DWORD kWorkChars = 352;
// The position in this table is the item index used throughout. Items 10, 11 and 12 (numbers 8,
// 602 and 603) are the title, the introduction and the closing text of the prompt, so a new
// setting must not shift them.
constexpr INT kItemNumbers[PRIVESC_JOBMSG_ITEMS] = {201, 202, 203, 204, 205, 206, 207,
                                                    208, 209, 210, 8,   602, 603};

BYTE* Item(BYTE* pBuf, DWORD i) {
    return pBuf + i * PRIVESC_JOBMSG_ITEM_SIZE;
}

// Sets a mark and never clears one, so the buffer has to start zeroed, as Udc_AllocJobMsgBuf
// delivers it. The copy by bytes avoids relying on the item's alignment.
VOID Mark(BYTE* pBuf, DWORD i) {
    DWORD one = 1;
    memcpy(Item(pBuf, i) + kItemMarked, &one, sizeof(one));
}

BOOL IsMarked(const BYTE* pBuf, DWORD i) {
    DWORD v = 0;
    memcpy(&v, pBuf + i * PRIVESC_JOBMSG_ITEM_SIZE + kItemMarked, sizeof(v));
    return v != 0;
}

// The item's text, terminated within its room.
VOID ItemText(const BYTE* pBuf, DWORD i, LPWSTR pszText) {
    // The whole room is copied without looking for a terminator, so pszText must hold kTextChars
    // characters. At most 349 of them survive as text.
    memcpy(pszText, pBuf + i * PRIVESC_JOBMSG_ITEM_SIZE + kItemText, kTextChars * sizeof(WCHAR));
    pszText[kTextChars - 1] = 0;
}

// Appends a piece (cut to the work buffer, line breaks expanded) to the body, which is cut at its room.
VOID AppendPiece(LPWSTR pszBody, LPWSTR pszWork, LPCWSTR pszBefore, LPCWSTR pszText, LPCWSTR pszAfter) {
    ZeroMemory(pszWork, kWorkChars * sizeof(WCHAR));
    // The text is an argument, never a format.
    lstrcpynW(pszWork, pszBefore, static_cast<INT>(kWorkChars));
    INT n = lstrlenW(pszWork);
    // Each copy gets only the room that is left. With a line break on both sides, a full text just
    // fits: 1 + 349 + 1 characters and the terminator make 352.
    lstrcpynW(pszWork + n, pszText, static_cast<INT>(kWorkChars) - n);
    n = lstrlenW(pszWork);
    lstrcpynW(pszWork + n, pszAfter, static_cast<INT>(kWorkChars) - n);
    pszWork[kWorkChars - 1] = 0;
    Udc_ExpandLineBreaks(pszWork, kWorkChars - 1);
    INT nBody = lstrlenW(pszBody);
    // Once the body holds 4551 characters, the room left is 1 and lstrcpynW writes just the
    // terminator, so further pieces are dropped without an overrun.
    lstrcpynW(pszBody + nBody, pszWork, static_cast<INT>(kBodyChars) - nBody);
}

// Takes the version as arguments because the caller judges the system recorded in the job's
// settings, not the one running this code. Major version 6 passes, 5 does not.
BOOL IsVistaOrLater(DWORD dwMajor, DWORD dwPlatform) {
    return dwPlatform == VER_PLATFORM_WIN32_NT && dwMajor > 5;
}

// The process name stamped into the private settings, terminated.
BOOL IsSplWow64Stamp(const OEMDEV* pOem) {
    WCHAR szName[17] = {};
    memcpy(szName, pOem->szProcessName, sizeof(pOem->szProcessName));
    return Udc_IsSplWow64Name(szName);
}

// The description beside the UI core.
PXPDFILE OpenDescription() {
    WCHAR szPath[MAX_PATH] = {};
    return Udc_MakeSiblingPath(TEXT("WDRX7T_D.XPD"), szPath, MAX_PATH) ? XpdOpenFile(szPath) : nullptr;
}

} // namespace

// The zero fill matters: it means no item is marked and every text is empty. The caller releases
// the buffer with LocalFree.
BYTE* Udc_AllocJobMsgBuf() {
    return static_cast<BYTE*>(LocalAlloc(LPTR, PRIVESC_JOBMSGBUF_SIZE));
}

// Returns 1 whenever the arguments are usable, even if nothing was marked; 0 means the buffer was
// left untouched. Items 4 and 5 depend on their settings alone, the others also on the printer
// connection and the recorded system version.
INT Udc_MarkJobMessages(BYTE* pBuf, const CMNDCDATA* pCmnDc, const OEMDEV* pOem, HANDLE hPrinter, BOOL bEmf,
                        LPCWSTR pszVendor) {
    if (!pBuf || !pCmnDc || !pOem || !hPrinter || hPrinter == INVALID_HANDLE_VALUE) {
        return 0;
    }
    BOOL bR = pOem->byPrinterConnection == 1;
    BOOL bN = IsVistaOrLater(pOem->dwOsMajorVersion, pOem->dwOsPlatformId);
    BOOL bCreate = Udc_IsCreateFormSettings(pCmnDc, pOem);
    // An overlay counts as used when dialog type 1 has it switched on or dialog type 2 has switch
    // value 2, and in both cases a form is selected (list position other than -1).
    BOOL bUse = ((pCmnDc->Feature.nOverlay_DlgType == 1 && pOem->bOverlay) ||
                 (pCmnDc->Feature.nOverlay_DlgType == 2 && pOem->nOverlay_Switch_op == 2)) &&
                pOem->nFormListPos != -1;
    BOOL bExcel = Udc_GetExcelJobCtrl(hPrinter, pszVendor, pCmnDc) != 0;
    BOOL bPpt = pOem->bPPTRmvWhiteBkg != 0;
    BOOL bWm = pOem->bWmk != 0;
    BOOL bSep = pOem->CoverPrinter.bSeparator && pOem->CoverPrinter.nSeparatorMode;
    BOOL bCp = pOem->bCopyProtect && pCmnDc->Feature.nCopyProtect == 256 &&
               pCmnDc->Feature.nCopyProtect_DlgType == 1;
    if (bExcel) {
        Mark(pBuf, 4);
    }
    if (bPpt) {
        Mark(pBuf, 5);
    }
    // With this connection on a system before major version 6, each setting gets its own mark. The
    // two form items additionally need EMF spooling.
    if (!bN && bR) {
        if (bEmf && bCreate) {
            Mark(pBuf, 7);
        }
        if (bEmf && bUse) {
            Mark(pBuf, 8);
        }
        if (bWm) {
            Mark(pBuf, 0);
        }
        if (bSep) {
            Mark(pBuf, 2);
        }
        if (bCp) {
            Mark(pBuf, 3);
        }
    } else if (bN && bR) {
        // On later systems only the overlay is marked, and only when it meets EMF spooling, a
        // watermark, a separator or copy protection. A watermark without an overlay marks nothing
        // here.
        if ((bEmf && bUse) || ((bWm || bSep || bCp) && bUse)) {
            Mark(pBuf, 8);
        }
    }
    return 1;
}

BOOL Udc_LoadJobMessageTexts(BYTE* pBuf, PXPDFILE pFile) {
    // The numbers go in first because the section lookup receives this same buffer twice: as the
    // list of numbers at offset 0 and as the destination of the texts at kItemText.
    for (DWORD i = 0; i < PRIVESC_JOBMSG_ITEMS; ++i) {
        DWORD n = static_cast<DWORD>(kItemNumbers[i]);
        memcpy(Item(pBuf, i), &n, sizeof(n));
    }
    if (!Udc_LoadSectionTexts(pFile, "MessageStr", PRIVESC_JOBMSG_ITEMS, pBuf, PRIVESC_JOBMSG_ITEM_SIZE, 0, 4,
                              pBuf, PRIVESC_JOBMSG_ITEM_SIZE, kItemText, kTextChars)) {
        return FALSE;
    }
    // One missing text fails the whole load, so the user never sees a prompt with gaps.
    for (DWORD i = 0; i < PRIVESC_JOBMSG_ITEMS; ++i) {
        WCHAR c = 0;
        memcpy(&c, Item(pBuf, i) + kItemText, sizeof(c));
        if (c == 0) {
            return FALSE;
        }
    }
    return TRUE;
}

// TRUE with both pointers null means nothing is marked; FALSE means memory ran out. Otherwise the
// caller owns title and body and frees them with LocalFree.
BOOL Udc_BuildJobMessagePrompt(const BYTE* pBuf, LPWSTR* ppszTitle, LPWSTR* ppszBody) {
    *ppszTitle = nullptr;
    *ppszBody = nullptr;
    BOOL bAny = FALSE;
    for (DWORD i = 0; i < PRIVESC_JOBMSG_ITEMS; ++i) {
        bAny = bAny || IsMarked(pBuf, i);
    }
    if (!bAny) {
        return TRUE;
    }
    auto* pszTitle = static_cast<LPWSTR>(LocalAlloc(LPTR, kTitleChars * sizeof(WCHAR)));
    auto* pszBody = static_cast<LPWSTR>(LocalAlloc(LPTR, kBodyChars * sizeof(WCHAR)));
    auto* pszWork = static_cast<LPWSTR>(LocalAlloc(LPTR, kWorkChars * sizeof(WCHAR)));
    if (!pszTitle || !pszBody || !pszWork) {
        for (LPWSTR p : {pszTitle, pszBody, pszWork}) {
            if (p) {
                LocalFree(p);
            }
        }
        return FALSE;
    }
    WCHAR szText[kTextChars];
    ItemText(pBuf, 10, szText);
    lstrcpynW(pszTitle, szText, static_cast<INT>(kTitleChars));
    ItemText(pBuf, 11, szText);
    AppendPiece(pszBody, pszWork, TEXT(""), szText, TEXT(""));
    // With items 4 and 8 marked, the body is the introduction, text 4, text 8 and the closing
    // text, in index order whatever order they were marked in.
    for (DWORD i = 0; i < PRIVESC_JOBMSG_ITEMS; ++i) {
        if (IsMarked(pBuf, i)) {
            ItemText(pBuf, i, szText);
            AppendPiece(pszBody, pszWork, TEXT(""), szText, TEXT("\n"));
        }
    }
    ItemText(pBuf, 12, szText);
    AppendPiece(pszBody, pszWork, TEXT("\n"), szText, TEXT("\n"));
    LocalFree(pszWork);
    *ppszTitle = pszTitle;
    *ppszBody = pszBody;
    return TRUE;
}

// Returns TRUE only if the user answered No. Every failure on the way returns FALSE, so trouble
// with the prompt does not stop the job.
BOOL Udc_CheckJobMessages(HANDLE hPrinter, HDC hdc) {
    if (!Udc_IsSplWow64Process()) {
        return FALSE;
    }
    PXPDFILE pFile = OpenDescription();
    WCHAR szVendor[PRINTERKEY_NAME_CHARS] = {};
    if (!pFile) {
        return FALSE;
    }
    BOOL bStopped = FALSE;
    UdcJobContext ctx;
    BYTE* pBuf = nullptr;
    LPWSTR pszTitle = nullptr;
    LPWSTR pszBody = nullptr;
    const CMNDCDATA* pCmnDc = Udc_GetCmnDcData();
    // The order of the conditions counts: the context must be fetched before its options and
    // settings are read, and the buffer is allocated only when messages are enabled.
    if (Udc_LoadUiProcDll() && Udc_GetUiVendorName(szVendor) && ctx.Fetch(hdc) &&
        ctx.DevOption()->nDisplayConstMsg && (pBuf = Udc_AllocJobMsgBuf()) != nullptr &&
        Udc_MarkJobMessages(pBuf, pCmnDc, ctx.OemDev(), hPrinter, ctx.DevOption()->nEmfSpool != 0,
                            szVendor)) {
        BOOL bSend = TRUE;
        // If the texts cannot be loaded, the question is skipped but the marks are still sent. A
        // null body, by contrast, leaves nothing to send.
        if (Udc_LoadJobMessageTexts(pBuf, pFile)) {
            if (!Udc_BuildJobMessagePrompt(pBuf, &pszTitle, &pszBody) || !pszBody) {
                bSend = FALSE;
            } else if (MessageBoxW(GetActiveWindow(), pszBody, pszTitle,
                                   MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2) == IDNO) {
                // The spooler job does not exist yet: STARTDOCPOST cancels the stopped job.
                Udc_Escape(hdc, PRIVESC_STOP_JOB_MESSAGES);
                bStopped = TRUE;
                bSend = FALSE;
            }
        }
        // Applying makes sense only after the core has accepted the buffer, hence the test for a
        // positive result.
        if (bSend && Udc_Escape(hdc, PRIVESC_SET_MESSAGES, PRIVESC_JOBMSGBUF_SIZE, pBuf) > 0) {
            Udc_Escape(hdc, PRIVESC_APPLY_MESSAGES);
            Udc_Escape(hdc, PRIVESC_FREE_MESSAGES);
        }
    }
    XpdCloseFile(pFile);
    for (LPWSTR p : {pszTitle, pszBody}) {
        if (p) {
            LocalFree(p);
        }
    }
    if (pBuf) {
        LocalFree(pBuf);
    }
    return bStopped;
}

// Marks are worked out again from the new settings, without asking the user. EMF spooling still
// comes from the job's context.
VOID Udc_ResendJobMessagesOnReset(HANDLE hPrinter, HDC hdc, ULONG cbIn, PVOID pvIn) {
    PDEVMODEW pdm = nullptr;
    if (!pvIn || cbIn < sizeof(pdm)) {
        return;
    }
    // The input holds a pointer to the DEVMODE, not the structure itself, so the size check above
    // covers just a pointer.
    memcpy(&pdm, pvIn, sizeof(pdm));
    WCHAR szVendor[PRINTERKEY_NAME_CHARS] = {};
    if (!pdm || !Udc_LoadUiProcDll() || !Udc_GetUiVendorName(szVendor) || !Udc_IsValidDMode(pdm)) {
        return;
    }
    // The address is only formed here; the private settings behind it are read after
    // Udc_IsValidDMode has accepted the DEVMODE.
    const OEMDEV* pNew = reinterpret_cast<const OEMDEV*>(reinterpret_cast<const BYTE*>(pdm) + 224);
    UdcJobContext ctx;
    if (!IsSplWow64Stamp(pNew) || !ctx.Fetch(hdc)) {
        return;
    }
    BYTE* pBuf = Udc_AllocJobMsgBuf();
    if (pBuf && Udc_MarkJobMessages(pBuf, Udc_GetCmnDcData(), pNew, hPrinter, ctx.DevOption()->nEmfSpool != 0,
                                    szVendor)) {
        // The earlier messages are released before the new buffer is offered, so marks of the old
        // settings do not stay beside the new ones.
        Udc_Escape(hdc, PRIVESC_FREE_MESSAGES);
        if (Udc_Escape(hdc, PRIVESC_SET_MESSAGES, PRIVESC_JOBMSGBUF_SIZE, pBuf) > 0) {
            Udc_Escape(hdc, PRIVESC_APPLY_MESSAGES);
        }
    }
    if (pBuf) {
        LocalFree(pBuf);
    }
}

// Works from the settings in the job's own context and asks nothing. The process name stamped in
// those settings decides, not the name of the current process.
VOID Udc_ResendJobMessagesOnFirstPage(HANDLE hPrinter, HDC hdc) {
    WCHAR szVendor[PRINTERKEY_NAME_CHARS] = {};
    UdcJobContext ctx;
    if (!Udc_LoadUiProcDll() || !Udc_GetUiVendorName(szVendor) || !ctx.Fetch(hdc) ||
        !IsSplWow64Stamp(ctx.OemDev())) {
        return;
    }
    BYTE* pBuf = Udc_AllocJobMsgBuf();
    if (pBuf &&
        Udc_MarkJobMessages(pBuf, Udc_GetCmnDcData(), ctx.OemDev(), hPrinter, ctx.DevOption()->nEmfSpool != 0,
                            szVendor) &&
        Udc_Escape(hdc, PRIVESC_SET_MESSAGES, PRIVESC_JOBMSGBUF_SIZE, pBuf) > 0) {
        Udc_Escape(hdc, PRIVESC_APPLY_MESSAGES);
    }
    if (pBuf) {
        LocalFree(pBuf);
    }
}

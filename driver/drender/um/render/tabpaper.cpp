// Tab paper: tab captures defined as user streams, the "TABPROC" stream run at a sheet's end, the
// "TABPROCPOST" page, and the replay brackets of pages written at once or kept for the next sheet.
#include "render/tabpaper.h"

#include <cstring>
#include <new>

#include "pclxl/xlcore.h"
#include "pclxl/xlpage.h"
#include "render/description.h"
#include "render/escape.h"
#include "render/framing.h"
#include "render/jobsettings.h"
#include "render/sink.h"

namespace {

// The words behind the four tab-paper flags: the saved page-side counter, the saved capture word and the
// saved store.
constexpr size_t kSavedSides = 1304;
constexpr size_t kSavedCapture = 1308;
constexpr size_t kSavedStore = 1312;
// 1304 and 1308 hold four bytes each, so the pointer starts at 1312, a multiple of eight. If Xl
// moves inside RDPDEV, the build stops here instead of these accesses landing on other fields.
static_assert(offsetof(RDPDEV, Xl) + kSavedSides == 28456);
static_assert(offsetof(RDPDEV, Xl) + kSavedCapture == 28460);
static_assert(offsetof(RDPDEV, Xl) + kSavedStore == 28464);

const CHAR kTabProc[] = "TABPROC";
const CHAR kTabProcPost[] = "TABPROCPOST";

BYTE* XlAt(RDPDEV* pdev, size_t offset) {
    return reinterpret_cast<BYTE*>(&pdev->Xl) + offset;
}

// Copies bytes, so the raw offset needs no typed or aligned access. T must be the type that Put
// stored there: LONG, DWORD and PAGESTORE* for the three offsets in turn.
template <typename T> T Get(RDPDEV* pdev, size_t offset) {
    T v;
    memcpy(&v, XlAt(pdev, offset), sizeof(v));
    return v;
}

template <typename T> VOID Put(RDPDEV* pdev, size_t offset, T v) {
    memcpy(XlAt(pdev, offset), &v, sizeof(v));
}

VOID SetSavedSides(RDPDEV* pdev, LONG n) {
    Put(pdev, kSavedSides, n);
}
VOID SetSavedCapture(RDPDEV* pdev, DWORD dw) {
    Put(pdev, kSavedCapture, dw);
}
// The slot has two meanings: the job's own store while a diversion is open, or the kept page once
// a keep bracket has ended. The open bits of the saved capture word tell them apart.
VOID SetSavedStore(RDPDEV* pdev, PAGESTORE* p) {
    Put(pdev, kSavedStore, p);
}

OEMDEV* JobOem(RDPDEV* pdev) {
    return RdGetPrivateDevmode(RdGetJobDevmode(pdev));
}

// Nothing open and no kept page waiting.
BOOL IsIdle(RDPDEV* pdev) {
    // The store is tested as well because a finished keep bracket leaves no open bit, yet its page
    // still sits in the slot that Divert would overwrite.
    return (RdGetTabSavedCapture(pdev) & RDTAB_OPEN_ANY) == 0 && RdGetTabSavedStore(pdev) == nullptr;
}

// A diversion begins: the capture switch and store are saved, the output goes to a new memory store.
BOOL Divert(RDPDEV* pdev, DWORD dwKind) {
    XLSTATE& xl = pdev->Xl;
    // Created before any state changes, so a failure leaves the job's switch and store as they
    // were.
    PAGESTORE* pStore = RdCreatePageStore(RdGetJobId(pdev), PAGESTORE_MEMORY);
    if (pStore == nullptr) {
        return FALSE;
    }
    // A tab capture begun with the switch on saves 0x100 | 0x001 = 0x101, with it off 0x100;
    // Restore reads bit 0 to put the switch back.
    SetSavedCapture(pdev, dwKind | (xl.bCapture ? RDTAB_SAVED_CAPTURE : 0));
    xl.bCapture = 1;
    SetSavedStore(pdev, static_cast<PAGESTORE*>(xl.pPageStore));
    xl.pPageStore = pStore;
    return TRUE;
}

// A diversion ends: the job's capture switch and store come back; the diverted store is returned.
PAGESTORE* Restore(RDPDEV* pdev) {
    XLSTATE& xl = pdev->Xl;
    auto* pDiverted = static_cast<PAGESTORE*>(xl.pPageStore);
    xl.pPageStore = RdGetTabSavedStore(pdev);
    xl.bCapture = (RdGetTabSavedCapture(pdev) & RDTAB_SAVED_CAPTURE) != 0 ? 1 : 0;
    // Both saved words are cleared only after they have been read above. The caller now owns the
    // returned store and must destroy or keep it.
    SetSavedStore(pdev, nullptr);
    SetSavedCapture(pdev, 0);
    return pDiverted;
}

// The caller must have saved the side counter first, because DirectEnd puts that value back.
VOID DirectBegin(RDPDEV* pdev) {
    SetSavedCapture(pdev, RdGetTabSavedCapture(pdev) | RDTAB_OPEN_DIRECT);
    pdev->Xl.bNoClip = 1;
    XlBeginPage(pdev);
    pdev->Xl.dwPageMarks = 0;
}

VOID DirectEnd(RDPDEV* pdev) {
    XlEndPageJobCopies(pdev);
    RdResetPageState(pdev);
    pdev->Xl.bNoClip = 0;
    // Undoes whatever ending the page did to the side counter: with 5 sides before the bracket
    // there are 5 again after it.
    RdSetPageSides(pdev, RdGetTabSavedSides(pdev));
    SetSavedSides(pdev, 0);
    SetSavedCapture(pdev, RdGetTabSavedCapture(pdev) & ~RDTAB_OPEN_DIRECT);
}

} // namespace

// An index of 4 or more reads as 0 and is ignored by RdSetTabFlag, so neither reaches past the
// four flags.
DWORD RdGetTabFlag(RDPDEV* pdev, DWORD iFlag) {
    DWORD v = 0;
    if (iFlag < 4) {
        memcpy(&v, RdEscTabFlags(pdev) + iFlag, sizeof(v));
    }
    return v;
}

VOID RdSetTabFlag(RDPDEV* pdev, DWORD iFlag, DWORD dwValue) {
    if (iFlag < 4) {
        memcpy(RdEscTabFlags(pdev) + iFlag, &dwValue, sizeof(dwValue));
    }
}

LONG RdGetTabSavedSides(RDPDEV* pdev) {
    return Get<LONG>(pdev, kSavedSides);
}

DWORD RdGetTabSavedCapture(RDPDEV* pdev) {
    return Get<DWORD>(pdev, kSavedCapture);
}

PAGESTORE* RdGetTabSavedStore(RDPDEV* pdev) {
    return Get<PAGESTORE*>(pdev, kSavedStore);
}

BOOL RdTabHooksOn() {
    const CMNDCDATA* p = RdGetCmnDevCap();
    return p != nullptr && (p->Feature.nPPS_TabPaperSetting == 0 || p->Feature.nPPS_TabPaperSetting == 1);
}

// The stream must already be defined. It is removed after its one run, so the same name can be
// defined again for a later tab.
VOID RdExecAndRemoveStream(RDPDEV* pdev, const CHAR* pszName) {
    RdFreeDownloadFonts(pdev);
    XlWriteExecStream(pdev, pszName);
    XlWriteRemoveStream(pdev, pszName);
}

BOOL RdBeginTabCapture(RDPDEV* pdev) {
    if (!IsIdle(pdev)) {
        return FALSE;
    }
    RdFreeDownloadFonts(pdev);
    // PushGS goes to the job's output before the diversion, so that the PopGS written after
    // Restore lands in the same output. If Divert fails, the pop below balances it at once.
    XlWritePushGS(pdev);
    RdResetPageState(pdev);
    if (!Divert(pdev, RDTAB_OPEN_CAPTURE)) {
        XlWritePopGS(pdev);
        RdResetPageState(pdev);
        return FALSE;
    }
    return TRUE;
}

BOOL RdEndTabCapture(RDPDEV* pdev, const CHAR* pszName) {
    if ((RdGetTabSavedCapture(pdev) & RDTAB_OPEN_CAPTURE) == 0) {
        return FALSE;
    }
    RdFreeDownloadFonts(pdev);
    PAGESTORE* pCaptured = Restore(pdev);
    BOOL bDefined = FALSE;
    if (pszName != nullptr && pszName[0] != 0) {
        PAGEREC record;
        RdInitPageRecord(&record, 0, pCaptured, &pdev->Xl.PageSetup);
        auto* pbBuffer = new (std::nothrow) BYTE[PAGESTORE_CHUNK];
        if (pbBuffer != nullptr) {
            // The definition goes to the job's output, which Restore has made current again.
            // Without a buffer the result stays FALSE, but the cleanup below still runs.
            bDefined = RdDefineStream(pdev, &record, pszName, pbBuffer, PAGESTORE_CHUNK);
        }
        delete[] pbBuffer;
    }
    // Every way out pops the capture's PushGS and frees its store.
    XlWritePopGS(pdev);
    RdResetPageState(pdev);
    RdDestroyPageStore(pCaptured);
    return bDefined;
}

VOID RdEmitTabProcPost(RDPDEV* pdev) {
    XLSTATE& xl = pdev->Xl;
    LONG lSides = RdGetPageSides(pdev);
    if (RdGetTabFlag(pdev, RDTAB_POST_PENDING) == 0) {
        return;
    }
    // The page is steered by rewriting five fields of the job's private devmode while it is
    // written. They are put back at the end, so a return added in between would leave the job with
    // this page's tray, copies or duplex.
    OEMDEV* p = JobOem(pdev);
    const BYTE nOrientation = p->nOrientation;
    const SHORT nSource = p->nDefaultSource;
    const SHORT nMedia = p->nMediaType;
    const WORD nCopies = p->nCopies;
    const BYTE nDuplex = p->nDuplex;
    // Only the low byte counts: a marker of 0x0102 gives 2, landscape. A byte other than portrait
    // or landscape keeps the job's orientation.
    BYTE bLayout = static_cast<BYTE>(xl.wLayoutMarker & 0xFF);
    if (bLayout == DMORIENT_PORTRAIT || bLayout == DMORIENT_LANDSCAPE) {
        p->nOrientation = bLayout;
    }
    p->nDefaultSource = xl.sLastTray;
    p->nMediaType = xl.sLastMediaType;
    if (xl.wLastCopies != 0) {
        p->nCopies = xl.wLastCopies;
    }
    if (xl.bLastDuplex != 0) {
        p->nDuplex = xl.bLastDuplex;
    }
    xl.bNoClip = 1;
    XlBeginPage(pdev);
    xl.dwPageMarks = 0;
    RdExecAndRemoveStream(pdev, kTabProcPost);
    XlEndPageJobCopies(pdev);
    RdResetPageState(pdev);
    xl.bNoClip = 0;
    RdSetPageSides(pdev, lSides);
    RdSetTabFlag(pdev, RDTAB_POST_PENDING, 0);
    p->nOrientation = nOrientation;
    p->nDefaultSource = nSource;
    p->nMediaType = nMedia;
    p->nCopies = nCopies;
    p->nDuplex = nDuplex;
}

BOOL RdBeginTabReplay(RDPDEV* pdev) {
    if (!IsIdle(pdev)) {
        return FALSE;
    }
    // The flag chooses the kind of bracket once. RdEndTabReplay goes by the open bit, so changing
    // the flag inside the bracket does not alter how it closes.
    if (RdGetTabFlag(pdev, RDTAB_POST_REPLAY) != 0) {
        RdFreeDownloadFonts(pdev);
        RdResetPageState(pdev);
        if (!Divert(pdev, RDTAB_OPEN_KEEP)) {
            return FALSE;
        }
        SetSavedSides(pdev, RdGetPageSides(pdev));
        return TRUE;
    }
    SetSavedSides(pdev, RdGetPageSides(pdev));
    DirectBegin(pdev);
    return TRUE;
}

BOOL RdEndTabReplay(RDPDEV* pdev) {
    DWORD dwSaved = RdGetTabSavedCapture(pdev);
    if (dwSaved & RDTAB_OPEN_KEEP) {
        RdFreeDownloadFonts(pdev);
        // The saved store now holds the page; the job's store is current again.
        PAGESTORE* pPage = Restore(pdev);
        // Restore has emptied the slot, so the page can take it. No open bit is set now, but the
        // filled slot makes new brackets refuse until RdReplayTabPost or RdEndTabBrackets empties
        // it.
        SetSavedStore(pdev, pPage);
        return TRUE;
    }
    if (dwSaved & RDTAB_OPEN_DIRECT) {
        DirectEnd(pdev);
        return TRUE;
    }
    return FALSE;
}

VOID RdFlushTabProc(RDPDEV* pdev) {
    if (RdGetTabFlag(pdev, RDTAB_PROC_DEFINED) != 0 && RdGetTabFlag(pdev, RDTAB_PROC_PENDING) != 0) {
        RdExecAndRemoveStream(pdev, kTabProc);
        RdSetTabFlag(pdev, RDTAB_PROC_DEFINED, 0);
        RdSetTabFlag(pdev, RDTAB_PROC_PENDING, 0);
    }
}

VOID RdReplayTabPost(RDPDEV* pdev) {
    if (RdGetTabFlag(pdev, RDTAB_POST_REPLAY) == 0 || (RdGetTabSavedCapture(pdev) & RDTAB_OPEN_ANY) != 0) {
        return;
    }
    RdSetTabFlag(pdev, RDTAB_POST_REPLAY, 0);
    PAGESTORE* pPage = RdGetTabSavedStore(pdev);
    // Emptying the slot moves the page's ownership to this function, which destroys it below.
    SetSavedStore(pdev, nullptr);
    if (pPage == nullptr) {
        return;
    }
    PAGEREC record;
    RdInitPageRecord(&record, 0, pPage, &pdev->Xl.PageSetup);
    auto* pbBuffer = new (std::nothrow) BYTE[PAGESTORE_CHUNK];
    if (pbBuffer != nullptr) {
        SetSavedSides(pdev, RdGetPageSides(pdev));
        DirectBegin(pdev);
        // The page goes where its BeginPage went.
        XLSTATE& xl = pdev->Xl;
        auto* pTarget = xl.bCapture ? static_cast<PAGESTORE*>(xl.pPageStore) : nullptr;
        RdReplayRecord(pdev, &record, pbBuffer, PAGESTORE_CHUNK, pTarget);
        DirectEnd(pdev);
    }
    delete[] pbBuffer;
    RdDestroyPageStore(pPage);
}

VOID RdTabProcHook(RDPDEV* pdev, const RDPAGESETUP* pSetup) {
    if (RdTabHooksOn() && pSetup != nullptr && pSetup->bTabMark == 1) {
        RdFlushTabProc(pdev);
    }
}

VOID RdTabProcPostHook(RDPDEV* pdev, const RDPAGESETUP* pSetup) {
    if (RdTabHooksOn() && pSetup != nullptr && pSetup->bTabMark == 0) {
        RdEmitTabProcPost(pdev);
    }
}

// At most one kind of bracket can be open, because the begin functions require IsIdle, so a single
// branch is enough. The capture word is read once up front, since closing a bracket changes it.
VOID RdEndTabBrackets(RDPDEV* pdev) {
    DWORD dwSaved = RdGetTabSavedCapture(pdev);
    if ((dwSaved & RDTAB_OPEN_CAPTURE) && !RdIsPageEnded(pdev)) {
        RdEndTabCapture(pdev, nullptr);
    } else if (dwSaved & RDTAB_OPEN_CAPTURE) {
        // The page that holds the capture's PushGS has ended already: nothing is written.
        RdDestroyPageStore(Restore(pdev));
    } else if (dwSaved & RDTAB_OPEN_KEEP) {
        RdDestroyPageStore(Restore(pdev));
    } else if (dwSaved & RDTAB_OPEN_DIRECT) {
        DirectEnd(pdev);
    }
    // A kept page that no sheet followed has no page to go before.
    RdDestroyPageStore(RdGetTabSavedStore(pdev));
    SetSavedStore(pdev, nullptr);
}

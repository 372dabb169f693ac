// DrvEscape: the standard codes and the private table through which the user-interface core steers a job.
// Every size condition is checked before anything changes; a failed condition answers 0 and leaves the
// context as it was.
#include <cstring>
#include <new>

#include "pclxl/xlgstate.h"
#include "pclxl/xlpage.h"
#include "pclxl/xlpath.h"
#include "render/description.h"
#include "render/escape.h"

#include <authsetting.h>
#include <drvdefaults.h>
#include "render/framing.h"
#include "render/jobsettings.h"
#include "render/overlay.h"
#include "render/pagestore.h"
#include "render/sink.h"
#include "render/tabpaper.h"

namespace {

// Offsets of the escape fields inside the writer state.
constexpr size_t kKeptValue = 1268;
// The chapter block is a pointer of 8 bytes, so it ends at 1288, exactly where the four tab flags
// begin.
constexpr size_t kChapterBlock = 1280;
constexpr size_t kTabFlags = 1288;
constexpr size_t kJobDate = 2444;
constexpr size_t kShortText = 2808;
constexpr size_t kJobMessages = 2824;
// These checks tie the offsets within Xl to offsets within the whole context. All of them imply
// that Xl starts at 27152, for example 27152 + 1268 = 28420; a member added before Xl or a changed
// offset breaks the build instead of moving a field silently.
static_assert(offsetof(RDPDEV, Xl) + kKeptValue == 28420);
static_assert(offsetof(RDPDEV, Xl) + kChapterBlock == 28432);
static_assert(offsetof(RDPDEV, Xl) + kTabFlags == 28440);
static_assert(offsetof(RDPDEV, Xl) + kShortText == 29960);
static_assert(offsetof(RDPDEV, Xl) + kJobMessages == 29976);
static_assert(kJobDate >= offsetof(XLSTATE, abEscape2444) && kShortText + 16 <= sizeof(XLSTATE));

// The cast to BYTE* makes the offset count bytes; added to &pdev->Xl directly it would count whole
// XLSTATE structures.
BYTE* XlAt(RDPDEV* pdev, size_t offset) {
    return reinterpret_cast<BYTE*>(&pdev->Xl) + offset;
}

// Copies the bytes instead of dereferencing, because the records place fields at odd offsets such
// as 163 and 345. It has no length to check against, so callers test the input size with In first.
template <typename T> T Read(const VOID* pv, size_t offset) {
    T v;
    memcpy(&v, static_cast<const BYTE*>(pv) + offset, sizeof(v));
    return v;
}

// The counterpart of Read for a typed field of the context or of a record, again without relying
// on its alignment. WriteField is the matching store.
template <typename T> T ReadField(T* p) {
    T v;
    memcpy(&v, p, sizeof(v));
    return v;
}
template <typename T> VOID WriteField(T* p, T v) {
    memcpy(p, &v, sizeof(v));
}

// A 32-byte key field (not always terminated) equal to a text.
bool KeyIs(const CHAR (&key)[32], const char* psz) {
    // strnlen stops at the 32nd character, so a full field without a NUL is not overrun. Comparing
    // the lengths first keeps a prefix from matching: "DevAccountTrack" has 15 characters,
    // "DevAccountTrack_Dis" 19.
    size_t n = strnlen(key, sizeof(key));
    return n == strlen(psz) && memcmp(key, psz, n) == 0;
}

// Serves input and output buffers alike. The size is a minimum: a longer buffer passes and its
// surplus is ignored, while a null pointer fails whatever its stated length.
bool In(ULONG cjIn, const VOID* pvIn, ULONG n) {
    return pvIn != nullptr && cjIn >= n;
}

OEMDEV* JobOem(RDPDEV* pdev) {
    return &pdev->JobDevmode.DrvDevMode.OemDev;
}

DEVOPTION* JobDevOption(RDPDEV* pdev) {
    return &pdev->JobDevmode.DevDMode.DevOption;
}

// The array may be null and the count is signed, so callers test both before they index the
// records.
PAGEREC* PageRecords(RDPDEV* pdev, LONG* pc) {
    *pc = pdev->Xl.cPageRecords;
    return static_cast<PAGEREC*>(pdev->Xl.pPageRecords);
}

// Each stop code has its query code one above it, as 0x40002 and 0x40003. All the pairs share the
// one flag bOutputOff, so a query also reports a stop made through another pair.
bool IsStopCode(ULONG c) {
    return c == 0x40002 || c == 0x40011 || c == 0x40016 || c == 0x40030 || c == 0x40032;
}
bool IsQueryStopCode(ULONG c) {
    return c == 0x40003 || c == 0x40012 || c == 0x40017 || c == 0x40031 || c == 0x40033;
}
bool IsNopCode(ULONG c) {
    return c == 0x30008 || c == 0x30009 || c == 0x3000A || c == 0x3000F || c == 0x30010;
}

// The codes served (a QUERYESCSUPPORT answers 1 for them).
bool IsServed(ULONG c) {
    // This list must stay in step with Dispatch: a code handled there but absent here would work
    // and yet be reported as unsupported. QUERYESCSUPPORT has no case in Dispatch because
    // RdDriverEscape answers it itself.
    switch (c) {
    case QUERYESCSUPPORT:
    case SETCOPYCOUNT:
    case PRIVESC_GET_CONTEXT:
    case PRIVESC_GET_SHEET_ORIENTATION:
    case PRIVESC_GET_CONTEXT_FIRST_PAGE:
    case PRIVESC_SET_WM_GDI:
    case PRIVESC_SET_NO_CLIP:
    case PRIVESC_SET_KEPT_VALUE:
    case PRIVESC_SET_PAGE_ORIGIN:
    case PRIVESC_SET_CHAPTER_LIST:
    case PRIVESC_SET_TAB_MARK:
    case PRIVESC_QUERY_CHAPTER_LIST:
    case 0x20011:
    case 0x20012:
    case 0x20013:
    case 0x20014:
    case PRIVESC_SET_USER_AUTH:
    case PRIVESC_SET_AUTH_TYPE:
    case PRIVESC_SET_PAGE_DEFAULT_CTM:
    case PRIVESC_SET_CLIP_TO_PAGE:
    case PRIVESC_BEGIN_TAB_CAPTURE:
    case PRIVESC_END_TAB_CAPTURE:
    case PRIVESC_EMIT_TAB_POST:
    case PRIVESC_BEGIN_TAB_REPLAY:
    case PRIVESC_END_TAB_REPLAY:
    case PRIVESC_SET_JOB_ID:
    case PRIVESC_RESET_PAGE_FLAGS:
    case PRIVESC_RESET_GRAPHICS_STATE:
    case PRIVESC_FREE_DOWNLOAD_FONTS:
    case PRIVESC_EXTEND_PAGE_RECORD:
    case PRIVESC_SET_JOB_DATE:
    case PRIVESC_CLEAR_DEVICE_AUTH:
    case PRIVESC_SET_COPY_PROTECT:
    case PRIVESC_SET_WATERMARK:
    case PRIVESC_FORCE_OUTPUT_METHOD:
    case PRIVESC_SET_MESSAGES:
    case PRIVESC_FREE_MESSAGES:
    case PRIVESC_APPLY_MESSAGES:
    case PRIVESC_SET_FORM_FILE:
    case PRIVESC_SET_OEMDEV:
    case PRIVESC_SET_OEMDEV2:
    case PRIVESC_SET_MIDDLE_SERVER_AUTH:
    case PRIVESC_SET_DEVICE_OPTION:
    case PRIVESC_GET_PAGE_COVERAGE:
    case PRIVESC_CANCEL_OUTPUT:
    case PRIVESC_BEGIN_WM_DRAW:
    case PRIVESC_END_WM_DRAW:
    case PRIVESC_SET_SHORT_TEXT:
    case PRIVESC_SET_AUTH_SETTING:
        return true;
    default:
        return IsStopCode(c) || IsQueryStopCode(c) || IsNopCode(c);
    }
}

// Copies a wide text of cch characters from an unaligned input and terminates the field at its last place.
VOID CopyWide(WCHAR* pDest, size_t cchField, const BYTE* pSrc, size_t cchCopy) {
    // Callers pass a cchCopy one below cchField, such as 80 for 81, so the terminator takes a
    // place that the copy did not fill. A shorter text keeps the NUL that came with it.
    memcpy(pDest, pSrc, cchCopy * sizeof(WCHAR));
    pDest[cchField - 1] = 0;
}

// The copy map of a user authentication record into the private part.
VOID CopyUserAuth(OEMDEV* o, const BYTE* in) {
    // The record is packed without padding, each offset being the end of the field before it: the
    // user name starts at 1 and has 81 wide characters, so the password starts at 1 + 162 = 163,
    // and its 81 bytes end at 244, where its length follows. The last field ends at byte 604; the
    // caller checks the size.
    o->nUserAuthMode = in[0];
    CopyWide(o->szAuthUserName, 81, in + 1, 80);
    memcpy(o->byAuthPassword, in + 163, 81);
    WriteField(&o->nAuthPasswordLen, Read<SHORT>(in, 244));
    CopyWide(o->szDepartmentName, 13, in + 246, 12);
    memcpy(o->byDepartmentPassword, in + 272, 73);
    WriteField(&o->nDepartmentPasswordLen, Read<SHORT>(in, 345));
    WriteField(&o->nServerSetting, Read<SHORT>(in, 347));
    CopyWide(o->szTreeDomainName, 81, in + 349, 80);
    CopyWide(o->szExpenseCode, 9, in + 511, 8);
    memcpy(o->byServerPassword, in + 529, 73);
    WriteField(&o->nServerPasswordLen, Read<SHORT>(in, 602));
}

// The enumerated settings that index the render core's tables lie in their lists: orientation, paper,
// tray, duplex kind and N-up kind.
bool EnumeratedFieldsListed(const OEMDEV* o) {
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    // Orientation, duplex and N-up are checked against fixed ranges and so are tested even without
    // a description; paper and tray need its tables.
    if (o->nOrientation != DMORIENT_PORTRAIT && o->nOrientation != DMORIENT_LANDSCAPE) {
        return false;
    }
    if (o->nDuplex < 1 || o->nDuplex > 4 || o->nNup > 9) {
        return false;
    }
    if (pCmnDc == nullptr) {
        return true; // no description to check the tables against
    }
    // Custom paper ids pass without a table lookup; other ids must have an entry.
    if (!RdIsUserPaperId(o->nPaperSize) && RdFindPaperEntry(pCmnDc, o->nPaperSize) == nullptr) {
        return false;
    }
    return pCmnDc->pInTray == nullptr || RdFindItemIndex(pCmnDc->pInTray, o->nDefaultSource) >= 0;
}

// An OEMDEV from an escape: this driver's size, model and PDL, an intact checksum, listed values.
bool IsAcceptableOemDev(const OEMDEV* o) {
    const OEMDEV* pRef = RdGetDefaultOemDev();
    // The checksum is verified over the record exactly as it was passed, so this must run before
    // SetOemDev alters any field of it.
    return o->dwPrivSize == sizeof(OEMDEV) &&
           strncmp(o->szModelName, pRef->szModelName, sizeof(o->szModelName)) == 0 &&
           strncmp(o->szPdlName, pRef->szPdlName, sizeof(o->szPdlName)) == 0 && CheckOemDevChecksum(o) &&
           EnumeratedFieldsListed(o);
}

// The option indexes of a DEVOPTION name values of their items' lists.
bool IsAcceptableDevOption(const DEVOPTION* d) {
    DWORD n = ReadField(const_cast<DWORD*>(&d->nOptionCount));
    if (n > DEVOPTION_MAX_OPTIONS) {
        return false;
    }
    const DEVOPTITEM* pTable = RdGetDeviceOptionTable();
    if (pTable == nullptr) {
        return true; // nothing to check against: the description is not loaded
    }
    // Every item of the table, counted or not: a job reads its index whenever it reads the item.
    for (DWORD i = 0; i < DEVOPTION_MAX_OPTIONS && pTable[i].szKey[0] != 0; ++i) {
        LONG idx = ReadField(const_cast<LONG*>(&d->nOptionIndex[i]));
        DWORD cValues = 0;
        // Counts the values up to the empty key that ends the list. With three values the indexes
        // 0 to 2 pass and 3 is refused.
        while (pTable[i].pValues != nullptr && pTable[i].pValues[cValues].szKey[0] != 0) {
            ++cValues;
        }
        // An item without a value list keeps index 0.
        if (idx < 0 || static_cast<DWORD>(idx) >= (cValues > 0 ? cValues : 1)) {
            return false;
        }
    }
    return true;
}

// The authentication words of the job that a replaced DEVOPTION may not lower.
VOID KeepAuthentication(DEVOPTION* pNew, const DEVOPTION* pOld) {
    // pOld must still hold the job's own options, so this runs before the new ones are copied over
    // them. Without a table the two item indexes cannot be located, and just the three words at
    // the end are carried over.
    const DEVOPTITEM* pTable = RdGetDeviceOptionTable();
    for (DWORD i = 0; pTable != nullptr && i < DEVOPTION_MAX_OPTIONS && pTable[i].szKey[0] != 0; ++i) {
        if (KeyIs(pTable[i].szKey, "DevUserAuthentication") || KeyIs(pTable[i].szKey, "DevAccountTrack")) {
            pNew->nOptionIndex[i] = pOld->nOptionIndex[i];
        }
    }
    pNew->nEmfSpool = pOld->nEmfSpool;
    pNew->nVerifyAuthentic = pOld->nVerifyAuthentic;
    pNew->nPopupAuthenticDlg = pOld->nPopupAuthenticDlg;
}

ULONG SheetOrientation(RDPDEV* pdev, ULONG cjOut, VOID* pvOut) {
    if (!In(cjOut, pvOut, 1)) {
        return 0;
    }
    // The answer is a single byte, 2 for landscape and 1 for anything else, not the DMORIENT value
    // itself.
    BYTE b = JobOem(pdev)->nOrientation == DMORIENT_LANDSCAPE ? 2 : 1;
    memcpy(pvOut, &b, 1);
    return 1;
}

ULONG GetContext(RDPDEV* pdev, ULONG code, ULONG cjOut, VOID* pvOut) {
    if (!In(cjOut, pvOut, RDPDEV_SIZE)) {
        return 0;
    }
    // A flat copy of the whole context: pointers inside it still lead to the driver's live data,
    // and the caller does not own what they point to.
    memcpy(pvOut, pdev, RDPDEV_SIZE);
    if (code == PRIVESC_GET_CONTEXT_FIRST_PAGE) {
        auto* copy = static_cast<RDPDEV*>(pvOut);
        // The copied pJobDevmode is redirected to the devmode inside the copy. Otherwise a reader
        // following it would miss the first-page settings merged below, which go into the copy and
        // leave the job's own devmode as it is.
        SELFDMODE* pSelf = &copy->JobDevmode;
        memcpy(reinterpret_cast<BYTE*>(pvOut) + offsetof(RDPDEV, pJobDevmode), &pSelf, sizeof(pSelf));
        LONG c = 0;
        PAGEREC* recs = PageRecords(pdev, &c);
        if (recs != nullptr && c > 0) {
            // The setup and the private part go through local variables so that
            // RdPageSetupToDevmode works on properly aligned structures. Without page records this
            // step is skipped and the answer is still 1.
            RDPAGESETUP setup;
            memcpy(&setup, &recs[0].PageSetup, sizeof(setup));
            OEMDEV oem;
            memcpy(&oem, &copy->JobDevmode.DrvDevMode.OemDev, sizeof(oem));
            RdPageSetupToDevmode(&oem, &setup);
            memcpy(&copy->JobDevmode.DrvDevMode.OemDev, &oem, sizeof(oem));
        }
    }
    return 1;
}

ULONG SetChapterList(RDPDEV* pdev, ULONG cjIn, const VOID* pvIn) {
    if (!In(cjIn, pvIn, RD_CHAPTER_HEAD_SIZE)) {
        return 0;
    }
    // The count is checked in 64 bits against the input and against the largest list a job can have.
    ULONGLONG count = Read<DWORD>(pvIn, 34);
    ULONGLONG cb = RD_CHAPTER_HEAD_SIZE + RD_CHAPTER_ENTRY_SIZE * count;
    if (count > RD_CHAPTER_MAX_ENTRIES || cjIn < cb) {
        return 0;
    }
    // The new block is allocated before the old one is released, so a failed allocation leaves the
    // job with its previous list. A count of 0 is accepted and copies just the head.
    auto* pCopy = new (std::nothrow) BYTE[cb];
    if (pCopy == nullptr) {
        return 0;
    }
    memcpy(pCopy, pvIn, cb);
    // The head holds the count at 34 to 37 and, from 38, a pointer to the entries. The caller's
    // pointer refers to its own memory, so it is replaced by the address of the entries in the
    // copy.
    BYTE* pFirst = pCopy + RD_CHAPTER_HEAD_SIZE;
    memcpy(pCopy + 38, &pFirst, sizeof(pFirst));
    BYTE** pp = RdEscChapterBlock(pdev);
    BYTE* pOld = ReadField(pp);
    // The context owns the block until it is replaced here or released by RdFreeEscapeState.
    // delete[] accepts null, so the first list needs no separate case.
    delete[] pOld;
    WriteField(pp, pCopy);
    return 1;
}

ULONG SetTabMark(RDPDEV* pdev, ULONG cjIn, const VOID* pvIn) {
    if (!In(cjIn, pvIn, 5)) {
        return 0;
    }
    DWORD idx = Read<DWORD>(pvIn, 0);
    LONG c = 0;
    PAGEREC* recs = PageRecords(pdev, &c);
    // An index without a record changes nothing and still answers 1, unlike GetPageCoverage, which
    // answers 0 for it.
    if (recs != nullptr && c > 0 && idx < static_cast<DWORD>(c)) {
        recs[idx].PageSetup.bTabMark = Read<BYTE>(pvIn, 4);
    }
    return 1;
}

ULONG SetAuthType(RDPDEV* pdev, ULONG cjIn, const VOID* pvIn) {
    if (!In(cjIn, pvIn, 4)) {
        return 0;
    }
    // The escape may choose any authentication kind except switching it off.
    LONG value = Read<LONG>(pvIn, 0);
    const DEVOPTITEM* pTable = RdGetDeviceOptionTable();
    DEVOPTION* d = JobDevOption(pdev);
    for (DWORD i = 0; pTable != nullptr && i < DEVOPTION_MAX_OPTIONS && pTable[i].szKey[0] != 0; ++i) {
        if (!KeyIs(pTable[i].szKey, "DevUserAuthentication")) {
            continue;
        }
        DWORD cValues = 0;
        while (pTable[i].pValues != nullptr && pTable[i].pValues[cValues].szKey[0] != 0) {
            ++cValues;
        }
        // The range test must come first because value then indexes the list. An item without a
        // list has cValues 0, so every value is refused before pValues is touched.
        if (value < 0 || static_cast<DWORD>(value) >= cValues ||
            KeyIs(pTable[i].pValues[value].szKey, "DevUserAuthentic_Dis")) {
            return 0;
        }
    }
    // Runs after the whole table has passed the check, so a refusal leaves the options unchanged.
    // Without a table or such an item nothing is stored and the answer is still 1.
    RdSetDeviceOptionIndex(value, d, pTable, "DevUserAuthentication");
    return 1;
}

ULONG ClearDeviceAuth(RDPDEV* pdev) {
    PCMNDCDATA pCmn = RdGetCmnDevCap();
    DEVOPTION* d = JobDevOption(pdev);
    // Nothing is cleared unless the description has the spool feature and the job uses it; the
    // answer is 1 either way, so the caller cannot tell the cases apart.
    if (pCmn == nullptr || !pCmn->Feature.fgEMFSpool || d->nEmfSpool == 0) {
        return 1;
    }
    const DEVOPTITEM* pTable = RdGetDeviceOptionTable();
    if (pCmn->Feature.fgUserAuthentication) {
        // Selecting by key instead of a fixed number keeps this independent of where the value
        // stands in the item's list.
        RdSelectDeviceOption(d, pTable, "DevUserAuthentication", "DevUserAuthentic_Dis");
    }
    if (pCmn->Feature.fgAccountTrackSetting) {
        RdSelectDeviceOption(d, pTable, "DevAccountTrack", "DevAccountTrack_Dis");
    }
    if (pCmn->Feature.fgVerifyAuthentic) {
        d->nVerifyAuthentic = 0;
    }
    d->nPopupAuthenticDlg = 0;
    if (reinterpret_cast<const BYTE*>(pCmn)[512] != 0) {
        d->wRenderState = 0;
    }
    return 1;
}

ULONG SetWatermark(RDPDEV* pdev, ULONG cjIn, const VOID* pvIn, ULONG cjOut, VOID* pvOut) {
    // The output buffer is optional, but one that is given must be large enough; both sizes are
    // tested before anything is written.
    if (!In(cjIn, pvIn, RD_WMESCDATA_SIZE) || (pvOut != nullptr && cjOut < RD_WMESCDATA_SIZE)) {
        return 0;
    }
    OEMDEV* o = JobOem(pdev);
    // The previous watermark has to be copied out before the lines below overwrite it, so that the
    // caller can put it back later. Both directions use the same layout: the list position in
    // bytes 0 and 1, then the WMINFO.
    if (pvOut != nullptr) {
        WORD pos = o->wWmkListPos;
        memcpy(pvOut, &pos, 2);
        memcpy(static_cast<BYTE*>(pvOut) + 2, &o->WmkInfo, sizeof(WMINFO));
    }
    o->wWmkListPos = Read<WORD>(pvIn, 0);
    memcpy(&o->WmkInfo, static_cast<const BYTE*>(pvIn) + 2, sizeof(WMINFO));
    return 1;
}

ULONG ForceOutputMethod(RDPDEV* pdev, ULONG cjIn, const VOID* pvIn) {
    if (!In(cjIn, pvIn, 4)) {
        return 0;
    }
    // A value of 0 is accepted and leaves the output method as it is.
    if (Read<DWORD>(pvIn, 0) != 0) {
        BYTE three = 3;
        RdSetUnlessFixed(&JobOem(pdev)->nOutputMethod, &three, RDFIX_OUTPUTMETHOD, pdev->Device.hPrinter);
    }
    return 1;
}

// The user's authentication settings record: its credentials into the private part, with their texts
// terminated, and its output method unless the administrator fixes it or the printer forces secure print.
ULONG SetAuthSetting(RDPDEV* pdev, ULONG cjIn, const VOID* pvIn) {
    if (!In(cjIn, pvIn, RD_AUTHSETTING_SIZE)) {
        return 0;
    }
    AUTHSETTING auth;
    memcpy(&auth, pvIn, sizeof(auth));
    OEMDEV* o = JobOem(pdev);
    Udc_CopyAuthToOemDev(o, &auth);
    // The terminators are set after the copy, since the copy may fill these two fields up to their
    // last character.
    o->szAuthUserName[ARRAYSIZE(o->szAuthUserName) - 1] = 0;
    o->szDepartmentName[ARRAYSIZE(o->szDepartmentName) - 1] = 0;
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    // Without a description the forced secure print test cannot be made and is passed over; the
    // administrator's fixed setting still applies through RdSetUnlessFixed.
    if (pCmnDc == nullptr || !IsSecurePrintForcedOnPrinter(pCmnDc->Feature.nFixedFeature6, JobDevOption(pdev),
                                                           RdGetDeviceOptionTable(), pdev->Device.hPrinter)) {
        BYTE byMethod = Read<BYTE>(pvIn, PRIVESC_AUTHSETTING_OUTPUT);
        RdSetUnlessFixed(&o->nOutputMethod, &byMethod, RDFIX_OUTPUTMETHOD, pdev->Device.hPrinter);
    }
    return 1;
}

ULONG SetMessages(RDPDEV* pdev, ULONG cjIn, const VOID* pvIn) {
    if (!In(cjIn, pvIn, RD_JOBMSGBUF_SIZE)) {
        return 0;
    }
    // As in SetChapterList, the copy is made before the held buffer is released, so a failed
    // allocation keeps the old messages. The context owns the copy, and PRIVESC_APPLY_MESSAGES
    // reads it later.
    auto* pCopy = new (std::nothrow) BYTE[RD_JOBMSGBUF_SIZE];
    if (pCopy == nullptr) {
        return 0;
    }
    memcpy(pCopy, pvIn, RD_JOBMSGBUF_SIZE);
    BYTE** pp = RdEscJobMessages(pdev);
    delete[] ReadField(pp);
    WriteField(pp, pCopy);
    return 1;
}

ULONG SetFormFile(RDPDEV* pdev, ULONG cjIn, const VOID* pvIn) {
    if (!In(cjIn, pvIn, 8)) {
        return 0;
    }
    // A second file while one is held, or a handle that is not a disk file open for writing, is refused. A
    // write of no bytes checks the handle's write access and changes nothing.
    HANDLE* ph = RdEscFormFile(pdev);
    // INVALID_HANDLE_VALUE marks the field as empty. The field must therefore be set to it before
    // the first call: a field of zeros would count as a held file and refuse every handle.
    if (ReadField(ph) != INVALID_HANDLE_VALUE) {
        return 0;
    }
    HANDLE h = Read<HANDLE>(pvIn, 0);
    DWORD cbWritten = 0;
    // The address of cbWritten serves as the buffer simply because a valid pointer is at hand;
    // with a length of 0 nothing is read from it. A refused handle is not closed here and stays
    // with the caller.
    if (h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK ||
        !WriteFile(h, &cbWritten, 0, &cbWritten, nullptr)) {
        return 0;
    }
    WriteField(ph, h);
    return 1;
}

// The stream name of a tab capture: at most 255 bytes of the input, ended at its first NUL.
ULONG EndTabCapture(RDPDEV* pdev, ULONG cjIn, const VOID* pvIn) {
    if (!In(cjIn, pvIn, 1)) {
        return 0;
    }
    // The array is zeroed and at most 255 of its 256 bytes are filled, which guarantees the
    // terminator: an input of 10 bytes copies 10, one of 300 copies 255.
    CHAR szName[256] = {};
    memcpy(szName, pvIn, cjIn < sizeof(szName) - 1 ? cjIn : sizeof(szName) - 1);
    return RdEndTabCapture(pdev, szName) ? 1 : 0;
}

ULONG SetOemDev(RDPDEV* pdev, ULONG cjIn, const VOID* pvIn) {
    if (!In(cjIn, pvIn, sizeof(OEMDEV))) {
        return 0;
    }
    // All checks and changes are made on a local copy, so the job's settings are replaced in one
    // step or not at all.
    OEMDEV in;
    memcpy(&in, pvIn, sizeof(in));
    if (!IsAcceptableOemDev(&in)) {
        return 0;
    }
    OEMDEV* o = JobOem(pdev);
    // Where the administrator fixes a setting, the job's current value replaces the one passed in,
    // and the rest of the record is still taken.
    DWORD fixed = RdGetFixedKinds(pdev->Device.hPrinter);
    if (fixed & RDFIX_OUTPUTMETHOD) {
        in.nOutputMethod = o->nOutputMethod;
    }
    if (fixed & RDFIX_SELECTCOLOR) {
        in.nColorMode = o->nColorMode;
    }
    // The kept values may differ from those the checksum was verified with, so it is computed
    // anew, after the last change and before the copy.
    SetOemDevChecksum(&in);
    memcpy(o, &in, sizeof(in));
    return 1;
}

ULONG SetDeviceOption(RDPDEV* pdev, ULONG cjIn, const VOID* pvIn) {
    if (!In(cjIn, pvIn, sizeof(DEVOPTION))) {
        return 0;
    }
    DEVOPTION in;
    memcpy(&in, pvIn, sizeof(in));
    if (!IsAcceptableDevOption(&in)) {
        return 0;
    }
    DEVOPTION* d = JobDevOption(pdev);
    // Must come between the check and the copy: after the memcpy the job's earlier authentication
    // words would be gone.
    KeepAuthentication(&in, d);
    memcpy(d, &in, sizeof(in));
    return 1;
}

ULONG GetPageCoverage(RDPDEV* pdev, ULONG cjIn, const VOID* pvIn, ULONG cjOut, VOID* pvOut) {
    if (!In(cjIn, pvIn, 2) || !In(cjOut, pvOut, sizeof(PAGEREC))) {
        return 0;
    }
    WORD idx = Read<WORD>(pvIn, 0);
    LONG c = 0;
    PAGEREC* recs = PageRecords(pdev, &c);
    // The sign of c is tested before the comparison, and valid indexes run from 0 to c - 1. The
    // whole record is returned, not a part of it.
    if (recs == nullptr || c <= 0 || idx >= c) {
        return 0;
    }
    memcpy(pvOut, &recs[idx], sizeof(PAGEREC));
    return 1;
}

ULONG SetShortText(RDPDEV* pdev, ULONG cjIn, const VOID* pvIn) {
    if (!In(cjIn, pvIn, 4)) {
        return 0;
    }
    WCHAR* p = RdEscShortText(pdev);
    // The field holds 8 characters, 16 bytes from 2808 to 2823, and the messages pointer follows
    // at 2824, so a longer copy would overwrite that pointer. Clearing all 8 and copying at most 7
    // keeps the text terminated: an input of 20 bytes has 10 characters and gives 7, while one of
    // 5 bytes gives 2 and drops the odd byte.
    memset(p, 0, 8 * sizeof(WCHAR));
    size_t cch = cjIn / sizeof(WCHAR);
    memcpy(p, pvIn, (cch < 7 ? cch : 7) * sizeof(WCHAR));
    return 1;
}

ULONG SetU32(DWORD* pField, ULONG cjIn, const VOID* pvIn) {
    if (!In(cjIn, pvIn, 4)) {
        return 0;
    }
    WriteField(pField, Read<DWORD>(pvIn, 0));
    return 1;
}

ULONG SetText(CHAR* pField, size_t cb, ULONG cjIn, const VOID* pvIn) {
    // The input must hold the full field even when its text is shorter. The last byte is then
    // replaced by the terminator, so the job id keeps at most 26 characters of its 27 and the job
    // date 8 of its 9.
    if (!In(cjIn, pvIn, static_cast<ULONG>(cb))) {
        return 0;
    }
    memcpy(pField, pvIn, cb);
    pField[cb - 1] = 0;
    return 1;
}

ULONG Dispatch(RDPDEV* pdev, ULONG code, ULONG cjIn, const VOID* pvIn, ULONG cjOut, VOID* pvOut) {
    XLSTATE& xl = pdev->Xl;
    OEMDEV* o = JobOem(pdev);
    // The grouped codes are settled first and do not appear in the switch. An unknown code and a
    // failed size condition both answer 0.
    if (IsStopCode(code)) {
        xl.bOutputOff = 1;
        return 1;
    }
    if (IsQueryStopCode(code)) {
        if (!In(cjOut, pvOut, 4)) {
            return 0;
        }
        // The flag is widened to a DWORD first, so four defined bytes are copied whatever the size
        // of the field.
        DWORD v = xl.bOutputOff;
        memcpy(pvOut, &v, 4);
        return 1;
    }
    if (IsNopCode(code)) {
        return 1;
    }
    switch (code) {
    case SETCOPYCOUNT:
        return RdStandardEscape(pdev, code, cjIn, pvIn, cjOut, pvOut);
    case PRIVESC_GET_CONTEXT:
    case PRIVESC_GET_CONTEXT_FIRST_PAGE:
        return GetContext(pdev, code, cjOut, pvOut);
    case PRIVESC_GET_SHEET_ORIENTATION:
        return SheetOrientation(pdev, cjOut, pvOut);
    case PRIVESC_SET_WM_GDI:
        return SetU32(&xl.bWatermarkDrawing, cjIn, pvIn);
    case PRIVESC_SET_NO_CLIP:
        return SetU32(&xl.bNoClip, cjIn, pvIn);
    case PRIVESC_SET_KEPT_VALUE:
        return SetU32(RdEscKeptValue(pdev), cjIn, pvIn);
    case PRIVESC_SET_PAGE_ORIGIN:
        if (!In(cjIn, pvIn, 4)) {
            return 0;
        }
        // The two coordinates share one four-byte input, x in the first half and y in the second.
        // They are stored before the call because XlWriteSetPageOrigin receives nothing but the
        // context.
        xl.sPageOriginX = Read<SHORT>(pvIn, 0);
        xl.sPageOriginY = Read<SHORT>(pvIn, 2);
        XlWriteSetPageOrigin(pdev);
        return 1;
    case PRIVESC_SET_CHAPTER_LIST:
        return SetChapterList(pdev, cjIn, pvIn);
    case PRIVESC_SET_TAB_MARK:
        return SetTabMark(pdev, cjIn, pvIn);
    case PRIVESC_SET_AUTH_SETTING:
        return SetAuthSetting(pdev, cjIn, pvIn);
    case PRIVESC_QUERY_CHAPTER_LIST: {
        if (!In(cjOut, pvOut, 4)) {
            return 0;
        }
        DWORD v = ReadField(RdEscChapterBlock(pdev)) != nullptr ? 1 : 0;
        memcpy(pvOut, &v, 4);
        return 1;
    }
    case 0x20011:
    case 0x20012:
    case 0x20013:
    case 0x20014:
        // The code chooses one of four consecutive DWORDs: 0x20013 gives index 2, which lies at
        // offset 1288 + 8 = 1296. The four codes must stay consecutive for this to hold.
        return SetU32(RdEscTabFlags(pdev) + (code - 0x20011), cjIn, pvIn);
    case PRIVESC_SET_USER_AUTH:
        if (!In(cjIn, pvIn, RD_USERAUTHDATA_SIZE)) {
            return 0;
        }
        CopyUserAuth(o, static_cast<const BYTE*>(pvIn));
        return 1;
    case PRIVESC_SET_AUTH_TYPE:
        return SetAuthType(pdev, cjIn, pvIn);
    case PRIVESC_SET_PAGE_DEFAULT_CTM:
        XlWriteSetPageDefaultCTM(pdev);
        return 1;
    case PRIVESC_SET_CLIP_TO_PAGE:
        XlWriteSetClipToPage(pdev);
        return 1;
    case PRIVESC_BEGIN_TAB_CAPTURE:
        // At least one input byte is required, although its content is not passed on.
        return In(cjIn, pvIn, 1) && RdBeginTabCapture(pdev) ? 1 : 0;
    case PRIVESC_END_TAB_CAPTURE:
        return EndTabCapture(pdev, cjIn, pvIn);
    case PRIVESC_EMIT_TAB_POST:
        RdEmitTabProcPost(pdev);
        return 1;
    case PRIVESC_BEGIN_TAB_REPLAY:
        return RdBeginTabReplay(pdev) ? 1 : 0;
    case PRIVESC_END_TAB_REPLAY:
        return RdEndTabReplay(pdev) ? 1 : 0;
    case PRIVESC_SET_JOB_ID:
        return SetText(RdEscJobIdText(pdev), 27, cjIn, pvIn);
    case PRIVESC_RESET_PAGE_FLAGS:
        XlResetCharTransformCache(pdev, RdGetNupMode(o) != 0);
        return 1;
    case PRIVESC_RESET_GRAPHICS_STATE:
        RdResetXlGraphicsState(pdev);
        return 1;
    case PRIVESC_FREE_DOWNLOAD_FONTS:
        RdFreeDownloadFonts(pdev);
        return 1;
    case PRIVESC_EXTEND_PAGE_RECORD:
        RdExtendPageRecord(pdev);
        return 1;
    case PRIVESC_SET_JOB_DATE:
        return SetText(RdEscJobDateText(pdev), 9, cjIn, pvIn);
    case PRIVESC_CLEAR_DEVICE_AUTH:
        return ClearDeviceAuth(pdev);
    case PRIVESC_SET_COPY_PROTECT:
        if (!In(cjIn, pvIn, sizeof(OEMDEV))) {
            return 0;
        }
        // The caller passes a whole OEMDEV, but just this one field is taken from it.
        o->bCopyProtect = Read<BYTE>(pvIn, offsetof(OEMDEV, bCopyProtect));
        return 1;
    case PRIVESC_SET_WATERMARK:
        return SetWatermark(pdev, cjIn, pvIn, cjOut, pvOut);
    case PRIVESC_FORCE_OUTPUT_METHOD:
        return ForceOutputMethod(pdev, cjIn, pvIn);
    case PRIVESC_SET_MESSAGES:
        return SetMessages(pdev, cjIn, pvIn);
    case PRIVESC_FREE_MESSAGES: {
        BYTE** pp = RdEscJobMessages(pdev);
        delete[] ReadField(pp);
        // The pointer is cleared after the delete, since PRIVESC_SET_MESSAGES and
        // RdFreeEscapeState delete whatever it holds and would otherwise free the block twice.
        WriteField<BYTE*>(pp, nullptr);
        return 1;
    }
    case PRIVESC_APPLY_MESSAGES:
        // Works on the buffer that PRIVESC_SET_MESSAGES stored earlier, so that code has to come
        // first; after PRIVESC_FREE_MESSAGES a null pointer is passed.
        return RdApplyJobMessages(ReadField(RdEscJobMessages(pdev)), o) ? 1 : 0;
    case PRIVESC_SET_FORM_FILE:
        return SetFormFile(pdev, cjIn, pvIn);
    case PRIVESC_SET_OEMDEV:
    case PRIVESC_SET_OEMDEV2:
        return SetOemDev(pdev, cjIn, pvIn);
    case PRIVESC_SET_MIDDLE_SERVER_AUTH:
        if (!In(cjIn, pvIn, RDJOBSTATE_SIZE)) {
            return 0;
        }
        memcpy(&pdev->JobState, pvIn, RDJOBSTATE_SIZE);
        return 1;
    case PRIVESC_SET_DEVICE_OPTION:
        return SetDeviceOption(pdev, cjIn, pvIn);
    case PRIVESC_GET_PAGE_COVERAGE:
        return GetPageCoverage(pdev, cjIn, pvIn, cjOut, pvOut);
    case PRIVESC_CANCEL_OUTPUT:
        xl.bNoCompose = 1;
        return 1;
    case PRIVESC_BEGIN_WM_DRAW:
        // Begin and end must be paired by the caller: the push saves the graphics state of the
        // stream and the pop restores it, and nothing here counts them.
        XlWritePushGS(pdev);
        return 1;
    case PRIVESC_END_WM_DRAW:
        XlWritePopGS(pdev);
        return 1;
    case PRIVESC_SET_SHORT_TEXT:
        return SetShortText(pdev, cjIn, pvIn);
    default:
        return 0;
    }
}

} // namespace

DWORD* RdEscKeptValue(RDPDEV* pdev) {
    return reinterpret_cast<DWORD*>(XlAt(pdev, kKeptValue));
}
BYTE** RdEscChapterBlock(RDPDEV* pdev) {
    // The block was made with new BYTE[], so whoever replaces this pointer must release the old
    // one with delete[].
    return reinterpret_cast<BYTE**>(XlAt(pdev, kChapterBlock));
}
DWORD* RdEscTabFlags(RDPDEV* pdev) {
    // Points to the first of four DWORDs, one for each code from 0x20011 to 0x20014.
    return reinterpret_cast<DWORD*>(XlAt(pdev, kTabFlags));
}
CHAR* RdEscJobIdText(RDPDEV* pdev) {
    return reinterpret_cast<CHAR*>(pdev->Xl.abPjl1326);
}
HANDLE* RdEscFormFile(RDPDEV* pdev) {
    return reinterpret_cast<HANDLE*>(pdev->Xl.abOverlayHandle);
}
CHAR* RdEscJobDateText(RDPDEV* pdev) {
    return reinterpret_cast<CHAR*>(XlAt(pdev, kJobDate));
}
WCHAR* RdEscShortText(RDPDEV* pdev) {
    return reinterpret_cast<WCHAR*>(XlAt(pdev, kShortText));
}
BYTE** RdEscJobMessages(RDPDEV* pdev) {
    return reinterpret_cast<BYTE**>(XlAt(pdev, kJobMessages));
}

VOID RdFreeEscapeState(RDPDEV* pdev) {
    // Both pointers must be null or come from new[]. Clearing them after the release lets this be
    // called again without freeing anything twice.
    BYTE** pp = RdEscChapterBlock(pdev);
    delete[] ReadField(pp);
    WriteField<BYTE*>(pp, nullptr);
    pp = RdEscJobMessages(pdev);
    delete[] ReadField(pp);
    WriteField<BYTE*>(pp, nullptr);
    RdReleaseFormFile(pdev);
}

ULONG RdDriverEscape(RDPDEV* pdev, ULONG iEsc, ULONG cjIn, const VOID* pvIn, ULONG cjOut, VOID* pvOut) {
    // For a query, code becomes the code asked about while iEsc stays QUERYESCSUPPORT. Two bytes
    // cannot carry a private code such as 0x20011, whose low half is 0x0011, hence the preference
    // for four.
    ULONG code = iEsc;
    if (iEsc == QUERYESCSUPPORT) {
        // The queried code: a 32-bit one when the input holds four bytes (the private codes need them), else
        // the 16-bit one.
        code = In(cjIn, pvIn, 4) ? Read<DWORD>(pvIn, 0) : In(cjIn, pvIn, 2) ? Read<WORD>(pvIn, 0) : 0;
    }
    // The context is checked before the code is acted on, so a query with an invalid context also
    // answers 0 and sets the error.
    if (pdev == nullptr || !RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The range is tested on the resolved code, so a query about a settings escape goes to the
    // settings library as well. iEsc is passed on unchanged, which lets the library tell the query
    // from the call itself.
    if (code >= RDESC_SETTING_EXPORT && code <= RDESC_GET_ERROR_MSG) {
        return RdForwardSettingEscape(RdGetModuleHandle(), RD_SETTINGS_LIBRARY, pdev, iEsc, cjIn, pvIn, cjOut,
                                      pvOut);
    }
    if (iEsc == QUERYESCSUPPORT) {
        // Without the 2-byte code there is nothing to answer for.
        return In(cjIn, pvIn, 2) && IsServed(code) ? 1 : 0;
    }
    return Dispatch(pdev, iEsc, cjIn, pvIn, cjOut, pvOut);
}

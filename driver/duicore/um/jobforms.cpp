// Overlay forms at print time (the form files of a job checked, a new form file asked for, created,
// registered and handed to the rendering core) and the blank-page check at the end of a captured job.
//
// The file a create-form job writes travels with the job: STARTDOCPOST keeps its path under
// "PrintJobs\Form<spooler job id>" of the user's printer key, and the job's first page takes it from there,
// once, when it lies in the user's profile or the shared overlay folder and has the form file extension.
#include <windows.h>
#include <winspool.h>

#include <cstring>

#include <ddprocapi.h>
#include <formfile.h>
#include <printerkey.h>

#include "udcjob.h"
#include "udcjobsteps.h"
#include "udcmodule.h"

namespace {

// Carries a new form file from its creation to the first page of its job, and separately lists
// nearly empty pages for the user to decide on. Udc_CreateJobFormFile registers the file, writes
// its header, closes it and leaves its path in the registry; Udc_HandOverFormFile later reopens
// that path and passes the handle on through an escape. Nothing is kept in memory between the
// steps: each fetches its context from the device context again, and the job id links the two
// registry accesses. In the registered list the shared forms come first, from 1 to
// SharedFormCount, and the others follow up to FormCount.
typedef INT(WINAPI* PFN_CheckFormFile)(HANDLE, POEMDEV, PDEVOPTION);
typedef INT(WINAPI* PFN_GetFormFileName)(BYTE*);

constexpr DWORD kPathChars = MAX_PATH;
constexpr DWORD kFormValueBytes = 1040; // room of the job's form path value
// Written when the form file is created and skipped when it is handed over, so both places depend
// on this number. WriteFormHeader asserts that it equals the size of QFOHEADER.
constexpr DWORD kHeaderSize = 224;

template <typename T> T UiExport(LPCSTR pszName) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(Udc_GetUiProcExport(pszName)));
}

VOID FormValueName(LPWSTR pszName, DWORD n) {
    Ovl_FormValueName(pszName, n);
}

// A Form%d path through the shared store reader: a REG_SZ that fits the buffer, terminated; FALSE when
// missing, empty, longer or of another type (a cut path would name another file).
BOOL ReadFormPath(HKEY hKey, DWORD n, LPWSTR pszPath, DWORD cchPath) {
    OVLFORMSTORE store;
    Ovl_AttachFormKey(&store, hKey); // the key stays the caller's: the store is not closed
    return Ovl_StoreReadFormPath(&store, n, pszPath, cchPath);
}

// The registration values through the shared store (the key stays the caller's): REG_SZ with its
// terminating NUL, and REG_DWORD numbers of exactly 4 bytes.
LONG WriteText(HKEY hKey, LPCWSTR pszName, LPCWSTR pszText) {
    OVLFORMSTORE store;
    Ovl_AttachFormKey(&store, hKey);
    return Ovl_StoreWriteText(&store, pszName, pszText) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

// On failure *pdw keeps its old value, so a caller can preset the default: a missing
// SharedFormCount counts as 0.
BOOL ReadDword(HKEY hKey, LPCWSTR pszName, DWORD* pdw) {
    OVLFORMSTORE store;
    Ovl_AttachFormKey(&store, hKey);
    DWORD dw = 0;
    if (!Ovl_StoreReadNumber(&store, pszName, &dw))
        return FALSE;
    *pdw = dw;
    return TRUE;
}

LONG WriteDword(HKEY hKey, LPCWSTR pszName, DWORD dw) {
    OVLFORMSTORE store;
    Ovl_AttachFormKey(&store, hKey);
    return Ovl_StoreWriteNumber(&store, pszName, dw) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

// The shared overlay folder of the device options, terminated, with a backslash at its end.
VOID SharedFolderWithSlash(const DEVOPTION* pDevOption, LPWSTR pszFolder) {
    ZeroMemory(pszFolder, (kPathChars + 2) * sizeof(WCHAR));
    memcpy(pszFolder, pDevOption->szSharedFolder, sizeof(pDevOption->szSharedFolder));
    // The text ends at index 259 at the latest. An added backslash then lands on 259 and its NUL
    // on 260, which is why callers provide kPathChars + 2 characters. An empty folder stays empty,
    // and callers test for that.
    pszFolder[kPathChars - 1] = 0;
    INT n = lstrlenW(pszFolder);
    if (n > 0 && pszFolder[n - 1] != u'\\') {
        pszFolder[n] = u'\\';
        pszFolder[n + 1] = 0;
    }
}

// The directory part of a path without its drive ("\dir\sub\" of "C:\dir\sub\x.qfo").
VOID DirectoryWithoutDrive(LPCWSTR pszPath, LPWSTR pszDir) {
    LPCWSTR p = pszPath;
    if (p[0] && p[1] == u':') {
        p += 2;
    }
    LPCWSTR pszLast = nullptr;
    for (LPCWSTR q = p; *q; ++q) {
        if (*q == u'\\' || *q == u'/') {
            pszLast = q;
        }
    }
    // The count includes the last separator: "C:\a\b.qfo" gives "\a\" with n = 3. A bare file name
    // gives an empty directory.
    INT n = pszLast ? static_cast<INT>(pszLast - p) + 1 : 0;
    memcpy(pszDir, p, n * sizeof(WCHAR));
    pszDir[n] = 0;
}

// TRUE when the text begins with the prefix, ignoring letter case.
BOOL StartsWithNoCase(LPCWSTR pszText, LPCWSTR pszPrefix) {
    INT n = lstrlenW(pszPrefix);
    // An empty prefix matches nothing; otherwise an unset folder would accept every path.
    return n > 0 && lstrlenW(pszText) >= n &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, pszText, n, pszPrefix, n) == CSTR_EQUAL;
}

// A form file path a job may hand to the rendering core: a full path with the form file extension, without
// "." or ".." components, in the user's profile folder or the shared overlay folder.
BOOL IsAcceptableFormPath(const DEVOPTION* pDevOption, LPCWSTR pszPath) {
    INT n = lstrlenW(pszPath);
    // Five characters are the extension and at least one character before it.
    if (n < 5 || CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, pszPath + n - 4, 4, TEXT(".QFO"), 4) !=
                     CSTR_EQUAL) {
        return FALSE;
    }
    for (INT i = 0; i < n; ++i) {
        // The folder tests below compare text only, so a ".." component could pass the prefix and
        // still lead out of the folder. In "C:\a\..\b.qfo" the dot at index 5 follows a backslash
        // and is followed by ".\", so the path is refused, while a name such as ".b.qfo" passes.
        // Index i + 2 is read only after a dot at i + 1, so the NUL is not passed.
        if ((i == 0 || pszPath[i - 1] == u'\\') && pszPath[i] == u'.' &&
            (pszPath[i + 1] == u'\\' || pszPath[i + 1] == 0 ||
             (pszPath[i + 1] == u'.' && (pszPath[i + 2] == u'\\' || pszPath[i + 2] == 0)))) {
            return FALSE;
        }
        // Windows takes "/" as a separator as well, but the component test above looks for
        // backslashes only.
        if (pszPath[i] == u'/') {
            return FALSE;
        }
    }
    WCHAR szProfile[kPathChars + 2] = {};
    DWORD cch = GetEnvironmentVariableW(TEXT("USERPROFILE"), szProfile, kPathChars);
    // A result of 0 means the variable is missing or empty, and a larger one is the room it would
    // need. In both cases just the shared folder can still accept the path.
    if (cch > 0 && cch < kPathChars) {
        // With the closing backslash, "C:\Users\a\" does not match a path in "C:\Users\ab\".
        if (szProfile[cch - 1] != u'\\') {
            szProfile[cch] = u'\\';
            szProfile[cch + 1] = 0;
        }
        if (StartsWithNoCase(pszPath, szProfile)) {
            return TRUE;
        }
    }
    if (pDevOption->nOverlayShared) {
        WCHAR szShared[kPathChars + 2];
        SharedFolderWithSlash(pDevOption, szShared);
        if (szShared[0] && StartsWithNoCase(pszPath, szShared)) {
            return TRUE;
        }
    }
    return FALSE;
}

// The version-2 header every form file starts with: the name in ANSI when it converts without loss, else
// in UTF-16; the job's output paper, colour, orientation and resolution.
VOID WriteFormHeader(HANDLE hFile, const OEMDEV* pOem, LPCWSTR pszFormName) {
    QFOHEADER header;
    ZeroMemory(&header, sizeof(header));
    memcpy(header.achMagic, "QFO1", 4);
    header.wVersion = 2;
    header.wHeaderSize = QFOHEADER_V2_SIZE;
    WCHAR szName[64] = {};
    lstrcpynW(szName, pszFormName, 64);
    BOOL bDefault = FALSE;
    CHAR szAnsi[64] = {};
    // Conversion yields 0 when the name needs more than 63 bytes, and bDefault is set when a
    // character had to be replaced. Either case selects the UTF-16 field; the field not used stays
    // zero from ZeroMemory.
    INT cb = WideCharToMultiByte(CP_ACP, 0, szName, -1, szAnsi, 63, nullptr, &bDefault);
    if (cb > 0 && !bDefault) {
        szAnsi[63] = 0;
        memcpy(header.szFormName, szAnsi, sizeof(header.szFormName));
    } else {
        szName[63] = 0;
        memcpy(header.szFormNameW, szName, sizeof(header.szFormNameW));
    }
    header.cxOutPaper = pOem->sizOutPaper.cx;
    header.cyOutPaper = pOem->sizOutPaper.cy;
    // Values other than the tested one fall to a fixed default here and for the orientation, so
    // the header holds only 1 or 2 in these fields.
    header.nColor = pOem->nColorMode == 1 ? 1 : 2;
    header.nOrientation = pOem->nOrientation == 2 ? 2 : 1;
    header.wResolution = static_cast<WORD>(pOem->nResoH);
    static_assert(sizeof(header) == kHeaderSize);
    DWORD cbWritten = 0;
    SetFilePointer(hFile, 0, nullptr, FILE_BEGIN);
    WriteFile(hFile, &header, kHeaderSize, &cbWritten, nullptr);
}

// The leading backslash is needed because Udc_OpenJobUserKey appends the text directly to the
// printer's key path. A ten-digit job id gives 25 characters, well within the callers' 48.
VOID FormJobKeyName(LPWSTR pszSub, DWORD dwJobId) {
    wsprintfW(pszSub, TEXT("\\PrintJobs\\Form%u"), dwJobId);
}

} // namespace

// Only files directly in the shared folder count. With the folder "D:\Forms", "D:\Forms\a.qfo"
// gives 1 and "D:\Forms\x\a.qfo" gives 0.
INT Udc_IsInSharedFormFolder(const DEVOPTION* pDevOption, LPCWSTR pszPath) {
    if (!pDevOption || !pszPath || !pDevOption->nOverlayShared) {
        return 0;
    }
    WCHAR szShared[kPathChars + 2];
    SharedFolderWithSlash(pDevOption, szShared);
    // The folder compares without its drive, as the path's directory part does.
    LPCWSTR pszFolder = szShared;
    if (pszFolder[0] && pszFolder[1] == u':') {
        pszFolder += 2;
    }
    WCHAR szDir[kPathChars + 2] = {};
    DirectoryWithoutDrive(pszPath, szDir);
    return szDir[0] && lstrcmpiW(szDir, pszFolder) == 0 ? 1 : 0;
}

LONG Udc_InsertSharedFormEntry(HKEY hKey, DWORD dwLast, DWORD dwShared, LPCWSTR pszPath) {
    WCHAR szPath[kPathChars + 1];
    WCHAR szName[24];
    // Runs from the top down so that each entry is read before its slot is overwritten. With
    // dwLast = 5 and dwShared = 2, 5 moves to 6, 4 to 5 and 3 to 4, and the new path takes slot 3.
    // When both are equal nothing moves and the path is appended.
    for (DWORD k = dwLast; k > dwShared; --k) {
        if (!ReadFormPath(hKey, k, szPath, kPathChars + 1)) {
            // An unreadable entry ends the shift before the new path is stored, and the caller
            // then leaves the counts as they were.
            return ERROR_FILE_NOT_FOUND;
        }
        FormValueName(szName, k + 1);
        LONG lResult = WriteText(hKey, szName, szPath);
        if (lResult != ERROR_SUCCESS) {
            return lResult;
        }
    }
    FormValueName(szName, dwShared + 1);
    return WriteText(hKey, szName, pszPath);
}

INT Udc_CheckJobFormFile(HANDLE hPrinter, HDC hdc) {
    auto pfn = UiExport<PFN_CheckFormFile>("CheckFormFile");
    UdcJobContext ctx;
    // Without the export or the job context the answer is 1; otherwise the UI library's own result
    // is passed on unchanged.
    if (!pfn || !ctx.Fetch(hdc)) {
        return 1;
    }
    return pfn(hPrinter, ctx.OemDev(), ctx.DevOption());
}

VOID Udc_CreateJobFormFile(HANDLE hPrinter, HDC hdc, DWORD dwJobId) {
    UdcJobContext ctx;
    if (!ctx.Fetch(hdc) || !Udc_IsCreateFormSettings(Udc_GetCmnDcData(), ctx.OemDev())) {
        return;
    }
    POEMDEV pOem = ctx.OemDev();
    PDEVOPTION pDevOption = ctx.DevOption();
    WCHAR szVendor[PRINTERKEY_NAME_CHARS] = {};
    if (!Udc_GetUiVendorName(szVendor)) {
        return;
    }
    HKEY hKey = nullptr;
    if (Udc_OpenJobUserKey(hPrinter, szVendor, nullptr, TRUE, &hKey) == ERROR_SUCCESS) {
        // Cleared before the user is asked, so a request that is cancelled or fails leaves no
        // index of an earlier form. It is set again once the new path has its entry.
        RegDeleteValueW(hKey, TEXT("FormLastAccessed"));
        RegCloseKey(hKey);
    }
    WCHAR szPrinter[PRINTERKEY_NAME_CHARS] = {};
    WCHAR szDriver[PRINTERKEY_NAME_CHARS] = {};
    Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS);
    Cmn_GetDriverName(hPrinter, szDriver, PRINTERKEY_NAME_CHARS);
    // LPTR zeroes the request, so the fields not set below reach the UI library as 0 or empty. The
    // name pointers refer to this function's local buffers and are valid only until it returns.
    auto* pReq = static_cast<FORMFILEREQ*>(LocalAlloc(LPTR, sizeof(FORMFILEREQ)));
    if (!pReq) {
        return;
    }
    pReq->dwMode = 0;
    pReq->pszVendor = szVendor;
    pReq->pszPrinter = szPrinter;
    pReq->pszDriver = szDriver;
    pReq->hWnd = GetActiveWindow();
    BOOL bSharedRequest = pOem->nOverlay_Switch_op == 4 && pDevOption->nOverlayShared;
    if (bSharedRequest) {
        pReq->bShared = 1;
        memcpy(pReq->szSharedFolder, pDevOption->szSharedFolder, sizeof(pReq->szSharedFolder));
        pReq->szSharedFolder[259] = 0;
    }
    auto pfnName = UiExport<PFN_GetFormFileName>("GetFormFileName");
    if (!pfnName) {
        LocalFree(pReq);
        return;
    }
    // A result of 0 ends the whole job, not just the form: the form is stopped through the escape,
    // then the print job is cancelled. No file or list entry has been made at this point.
    if (pfnName(reinterpret_cast<BYTE*>(pReq)) == 0) {
        Udc_Escape(hdc, PRIVESC_STOP_JOB_FORM);
        Udc_CancelPrintJob(hPrinter, dwJobId);
        LocalFree(pReq);
        return;
    }
    pReq->szPath[259] = 0;
    pReq->szFormName[63] = 0;
    LPCWSTR pszPath = pReq->szPath;
    // CREATE_ALWAYS empties an existing file of that name. Creating the file before the
    // registration keeps a path that cannot be written out of the list.
    HANDLE hFile = CreateFileW(pszPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        LocalFree(pReq);
        return;
    }
    if (Udc_OpenJobUserKey(hPrinter, pReq->pszVendor, nullptr, TRUE, &hKey) == ERROR_SUCCESS) {
        DWORD dwShared = 0;
        DWORD dwCount = 0;
        ReadDword(hKey, TEXT("SharedFormCount"), &dwShared);
        // Entry, header and job path all depend on a readable FormCount; without it the step ends
        // with the file closed and nothing registered.
        if (ReadDword(hKey, TEXT("FormCount"), &dwCount)) {
            DWORD dwIndex = 0;
            WCHAR szStored[kPathChars + 1];
            // A path already listed, in any letter case, keeps its index and gets no second entry.
            // The 0xFFFF limit bounds the search when the stored count is very large.
            for (DWORD n = 1; n <= dwCount && n <= 0xFFFF; ++n) {
                if (ReadFormPath(hKey, n, szStored, kPathChars + 1) && lstrcmpiW(szStored, pszPath) == 0) {
                    dwIndex = n;
                    break;
                }
            }
            LONG lResult = ERROR_SUCCESS;
            BOOL bSharedChanged = FALSE;
            if (dwIndex == 0) {
                ++dwCount;
                // With FormCount 5 and SharedFormCount 2, dwCount is now 6. A shared file goes in
                // at index 3, the old entries 3 to 5 move up and SharedFormCount becomes 3;
                // another file takes index 6.
                if (dwShared < dwCount && Udc_IsInSharedFormFolder(pDevOption, pszPath)) {
                    lResult = Udc_InsertSharedFormEntry(hKey, dwCount - 1, dwShared, pszPath);
                    dwIndex = dwShared + 1;
                    ++dwShared;
                    bSharedChanged = TRUE;
                } else {
                    WCHAR szName[24];
                    FormValueName(szName, dwCount);
                    lResult = WriteText(hKey, szName, pszPath);
                    dwIndex = dwCount;
                }
            }
            if (lResult == ERROR_SUCCESS && dwIndex > 0) {
                lResult = WriteDword(hKey, TEXT("FormLastAccessed"), dwIndex);
            }
            // FormCount is raised only after the entry has been stored, so it does not cover a
            // slot that was never written. Each later write depends on the success of the one
            // before.
            if (lResult == ERROR_SUCCESS) {
                lResult = WriteDword(hKey, TEXT("FormCount"), dwCount);
            }
            if (lResult == ERROR_SUCCESS && bSharedChanged) {
                lResult = WriteDword(hKey, TEXT("SharedFormCount"), dwShared);
            }
            if (lResult == ERROR_SUCCESS) {
                WriteFormHeader(hFile, pOem, pReq->szFormName);
                // The path goes with this job to its first page.
                WCHAR szSub[48];
                FormJobKeyName(szSub, dwJobId);
                HKEY hJob = nullptr;
                // Job id 0 leaves no path behind; Udc_HandOverFormFile gives up on that id as
                // well.
                if (dwJobId != 0 &&
                    Udc_OpenJobUserKey(hPrinter, pReq->pszVendor, szSub, TRUE, &hJob) == ERROR_SUCCESS) {
                    WriteText(hJob, TEXT("Path"), pszPath);
                    RegCloseKey(hJob);
                }
            }
        }
        RegCloseKey(hKey);
    }
    CloseHandle(hFile);
    LocalFree(pReq);
}

VOID Udc_HandOverFormFile(HANDLE hPrinter, HDC hdc) {
    UdcJobContext ctx;
    if (!ctx.Fetch(hdc) || !Udc_IsCreateFormSettings(Udc_GetCmnDcData(), ctx.OemDev()) ||
        Udc_IsJobStopped(hdc, PRIVESC_QUERY_STOP_PAGE)) {
        return;
    }
    ULONGLONG ullHandle = 0;
    memcpy(&ullHandle, ctx.Block() + PRIVESC_CTX_FORM_FILE, sizeof(ullHandle));
    // Zero and all bits set (INVALID_HANDLE_VALUE) both mean that no form file is set yet. With
    // any other value the job already has one, and later pages return here.
    if (ullHandle != 0 && ullHandle != ~0ull) {
        return;
    }
    WCHAR szVendor[PRINTERKEY_NAME_CHARS] = {};
    WCHAR szSub[48];
    FormJobKeyName(szSub, ctx.JobId());
    HKEY hJob = nullptr;
    // Opened without creating, so a job that left no path does not gain a key by being asked.
    if (ctx.JobId() == 0 || !Udc_GetUiVendorName(szVendor) ||
        Udc_OpenJobUserKey(hPrinter, szVendor, szSub, FALSE, &hJob) != ERROR_SUCCESS) {
        return;
    }
    WCHAR szPath[kPathChars + 1] = {};
    BYTE abValue[kFormValueBytes] = {};
    DWORD dwType = 0;
    DWORD cb = kFormValueBytes;
    BOOL bRead = RegQueryValueExW(hJob, TEXT("Path"), nullptr, &dwType, abValue, &cb) == ERROR_SUCCESS &&
                 dwType == REG_SZ;
    RegCloseKey(hJob);
    HKEY hJobs = nullptr;
    // Deleted before the value is judged, so the path serves once at most, and an unusable one
    // does not stay behind either.
    if (Udc_OpenJobUserKey(hPrinter, szVendor, TEXT("\\PrintJobs"), FALSE, &hJobs) == ERROR_SUCCESS) {
        // RegDeleteKeyW takes a name relative to the open key: skipping the 11 characters of
        // "\PrintJobs\" turns "\PrintJobs\Form7" into "Form7".
        RegDeleteKeyW(hJobs, szSub + lstrlenW(TEXT("\\PrintJobs\\")));
        RegCloseKey(hJobs);
    }
    if (!bRead) {
        return;
    }
    DWORD cch = cb / sizeof(WCHAR);
    // A registry string may lack its NUL. At most 260 characters are copied, and index 260 of the
    // 261 takes the terminator.
    memcpy(szPath, abValue, (cch < kPathChars ? cch : kPathChars) * sizeof(WCHAR));
    szPath[kPathChars] = 0;
    // The path has been through the user's registry since it was chosen, so it is judged again
    // before the file is opened for writing.
    if (!IsAcceptableFormPath(ctx.DevOption(), szPath)) {
        return;
    }
    HANDLE hFile = CreateFileW(szPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        return;
    }
    // Leaves the header written at creation intact: what is written from the current position
    // starts at byte 224.
    SetFilePointer(hFile, kHeaderSize, nullptr, FILE_BEGIN);
    ULONGLONG ullOut = reinterpret_cast<ULONG_PTR>(hFile);
    if (Udc_Escape(hdc, PRIVESC_SET_FORM_FILE, PRIVESC_HANDLE_SIZE, &ullOut) <= 0) {
        CloseHandle(hFile); // not taken: the rendering core does not own it
    }
}

VOID Udc_CheckBlankPages(HANDLE hPrinter, HDC hdc) {
    UdcJobContext ctx;
    if (!ctx.Fetch(hdc)) {
        return;
    }
    // This own reference keeps the library loaded while its dialog is open. Every path from here
    // on must reach the FreeLibrary at the end.
    HMODULE hOwn = Udc_TakeUiProcReference();
    if (!hOwn) {
        return;
    }
    POEMDEV pOem = ctx.OemDev();
    if (ctx.DevOption()->nEmfSpool == 0 && pOem->bCreateForm == 0 && pOem->nOverlay_Switch_op != 1 &&
        pOem->nOverlay_Switch_op != 4 && pOem->bChkBlankRatio) {
        SHORT nCount = static_cast<SHORT>(ctx.U16(PRIVESC_CTX_PAGE_RECORDS));
        // At most "65535," per page of a 16-bit count.
        DWORD cchList = (nCount > 0 ? static_cast<DWORD>(nCount) : 0) * 12 + 1;
        // Twelve characters cover a comma and the longest "%d" text, "-2147483648", and the extra
        // one is the NUL: 3 pages give 37 characters. A count that is negative as a SHORT is
        // treated as no pages.
        auto* pszList = static_cast<LPWSTR>(LocalAlloc(LPTR, cchList * sizeof(WCHAR)));
        BOOL bFailed = !pszList;
        INT cchUsed = 0;
        for (SHORT i = 0; !bFailed && i < nCount; ++i) {
            BYTE abRecord[PRIVESC_PAGE_RECORD_SIZE] = {};
            WORD wIndex = static_cast<WORD>(i);
            if (Udc_Escape(hdc, PRIVESC_GET_PAGE_COVERAGE, sizeof(wIndex), &wIndex, sizeof(abRecord),
                           abRecord) <= 0) {
                // One unreadable record drops the whole check, so the user is not asked about an
                // incomplete list.
                bFailed = TRUE;
                break;
            }
            FLOAT fCoverage = 0;
            DWORD dwPage = 0;
            memcpy(&fCoverage, abRecord + 540, sizeof(fCoverage));
            memcpy(&dwPage, abRecord + 4, sizeof(dwPage));
            // A coverage of 0.02 gives 98 percent blank, so with a limit of 95 the page is listed.
            // A page exactly at the limit is listed too.
            FLOAT fBlank = (1.0f - fCoverage) * 100.0f;
            if (fBlank >= static_cast<FLOAT>(pOem->nChkBlankRatio)) {
                // cchUsed is 0 only for the first entry, which therefore gets no comma: pages 3
                // and 7 give "3,7".
                cchUsed += wsprintfW(pszList + cchUsed, cchUsed ? TEXT(",%d") : TEXT("%d"),
                                     static_cast<INT>(dwPage));
            }
        }
        if (!bFailed && cchUsed > 0) {
            auto pfn = reinterpret_cast<PFN_Popup_ChkBlankRatioDlg>(
                reinterpret_cast<void*>(GetProcAddress(hOwn, "Popup_ChkBlankRatioDlg")));
            HANDLE hHeld = hPrinter;
            // The request points to local variables and to the list, so it is valid only during
            // the dialog call.
            BLANKCHKREQ req = {pOem, &hHeld, pszList};
            // A missing dialog export counts as 2, which is not IDNO, so the job goes on. Only an
            // explicit No cancels the output and then the print job.
            INT nAnswer = pfn ? pfn(&req) : 2;
            if (nAnswer == IDNO) {
                Udc_Escape(hdc, PRIVESC_CANCEL_OUTPUT);
                Udc_CancelPrintJob(hPrinter, ctx.LastJobId());
            }
        }
        if (pszList) {
            LocalFree(pszList);
        }
    }
    FreeLibrary(hOwn);
}

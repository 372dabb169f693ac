// Settings files: the list sections between a document and the printer's stores.
#include "setfilelists.h"

#include <string.h>

#include <printerkey.h>
#include <wmstore.h>

#include <memory>
#include <new>
#include <vector>

#include "../devmode/devmode.h"
#include "../framework/uipagehooks.h"
#include "../overlay/ovlformlist.h"
#include "../quality/profilelists.h"
#include "setsections.h"

namespace {

// Moves a printer's list data between its stores and a settings document.
// SetFile_WritePrinterLists reads each store and hands its records straight to the
// SetFile_Transfer functions. The way back has two steps: SetFile_ReadLists parses the sections
// into a _SETFILELISTS in memory, and SetFile_StoreLists then writes that object to the stores, so
// a section that is refused stops the load before a store has changed. The object belongs to the
// caller until SetFile_FreeLists. Small owning pointers tie each buffer to the function that must
// free it.
struct LocalDeleter {
    void operator()(void* p) const {
        if (p)
            LocalFree(p);
    }
};
template <typename T> using LocalPtr = std::unique_ptr<T, LocalDeleter>;

// A per-page list points to a separately allocated page array, so it is released through the
// list's own function and not as a single block.
struct InterSheetDeleter {
    void operator()(PINTERSHEETLIST p) const { FreeInterSheetList(p); }
};
using InterSheetPtr = std::unique_ptr<INTERSHEETLIST, InterSheetDeleter>;

// The names by which the form and per-page stores are addressed. With ok false (null handle or a
// failed lookup) the buffers must not be used.
struct Names {
    WCHAR szPrinter[PRINTERKEY_NAME_CHARS] = {};
    WCHAR szDriver[PRINTERKEY_NAME_CHARS] = {};
    bool ok = false;
    explicit Names(HANDLE hPrinter) {
        ok = hPrinter && Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS) &&
             Cmn_GetDriverName(hPrinter, szDriver, PRINTERKEY_NAME_CHARS);
    }
};

// The stored forms' paths (the store's order), at most SETDOC_FORMS_MAX.
std::vector<SETFILEFORM> StoredForms(const Names& names) {
    std::vector<SETFILEFORM> forms;
    POVLFORMFILELIST pList = Ovl_LoadFormFileList(WM_STORE_COMPANY, names.szPrinter, names.szDriver);
    if (!pList)
        return forms;
    for (POVLFORMFILE p = Ovl_GetFormFileListHead(pList); p; p = p->pNext) {
        SETFILEFORM f = {};
        // An entry without a path still takes a place, with an empty path; StoreForms skips such
        // entries on the way back.
        if (p->pszPath)
            lstrcpynW(f.szPath, p->pszPath, MAX_PATH);
        forms.push_back(f);
        if (forms.size() == SETDOC_FORMS_MAX)
            break;
    }
    Ovl_FreeFormFileList(pList);
    return forms;
}

// The forms as the store's own list, replacing what it held.
bool StoreForms(const Names& names, const SETFILEFORM* pForms, DWORD nForms) {
    POVLFORMFILELIST pList = Ovl_LoadFormFileList(WM_STORE_COMPANY, names.szPrinter, names.szDriver);
    if (!pList)
        return false;
    // Taking the head each time avoids stepping on from an entry that has just been removed.
    while (POVLFORMFILE p = Ovl_GetFormFileListHead(pList))
        Ovl_RemoveFormFile(pList, p);
    for (DWORD i = 0; i < nForms; i++) {
        if (pForms[i].szPath[0])
            Ovl_AddFormFile(pList, pForms[i].szPath);
    }
    // The results of the adds are not looked at: a form that cannot be added is left out, and only
    // the save decides success.
    const bool ok = Ovl_SaveFormFileList(pList) != FALSE;
    Ovl_FreeFormFileList(pList);
    return ok;
}

} // namespace

BOOL SetFile_WritePrinterLists(PSETDOC pDoc, HANDLE hPrinter) {
    if (!pDoc || !hPrinter) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Names names(hPrinter);
    bool ok = true;
    DWORD dwError = 0;
    // Keeps the first failure's error while the remaining lists are still written. The last error
    // is read at once, before another call can replace it.
    auto check = [&](BOOL b) {
        if (!b && ok) {
            ok = false;
            dwError = GetLastError();
        }
    };
    std::vector<SETFILEFORM> forms;
    if (names.ok)
        forms = StoredForms(names);
    DWORD n = static_cast<DWORD>(forms.size());
    // Without names or forms the section is still written, with a count of 0. Loading such a
    // document therefore empties the form store, where a missing section would leave it alone.
    check(SetFile_TransferForms(1, pDoc, forms.data(), &n, n));

    WMINFO* pRead = nullptr;
    DWORD nPublic = Wm_ReadPublicList(hPrinter, &pRead);
    LocalPtr<WMINFO> pPublic(pRead);
    // The first array is owned by pPublic now; clearing the pointer keeps a failed second read
    // from handing the same block to two owners.
    pRead = nullptr;
    DWORD nUser = Wm_ReadUserList(hPrinter, &pRead);
    LocalPtr<WMINFO> pUser(pRead);
    WMORDER* pReadOrder = nullptr;
    // The order is read against both watermark lists, so they have to be loaded first.
    DWORD nOrder = Wm_ReadOrderList(hPrinter, nPublic, pPublic.get(), nUser, pUser.get(), &pReadOrder);
    LocalPtr<WMORDER> pOrder(pReadOrder);
    check(SetFile_TransferWatermarks(1, pDoc, TRUE, pPublic.get(), &nPublic, nPublic));
    check(SetFile_TransferWatermarks(1, pDoc, FALSE, pUser.get(), &nUser, nUser));
    check(SetFile_TransferWmOrder(1, pDoc, pOrder.get(), &nOrder, nOrder));

    for (INT nList = 1; nList <= SETDOC_PERPAGE_LISTS; nList++) {
        InterSheetPtr pList(
            names.ok ? LoadInterSheetList(WM_STORE_COMPANY, names.szPrinter, names.szDriver, nList, FALSE)
                     : nullptr);
        INTERSHEETLIST empty = {};
        PINTERSHEETLIST p = pList ? pList.get() : &empty;
        UiInitPerPageList(p, nList);
        // A longer list is cut here, because SetFile_TransferPerPageList refuses a count above the
        // limit.
        if (p->ISPageListNum > SETDOC_PERPAGE_MAX)
            p->ISPageListNum = SETDOC_PERPAGE_MAX;
        check(SetFile_TransferPerPageList(1, pDoc, nList, p));
    }

    for (INT k = 0; k < SETDOC_PROFILE_KINDS; k++) {
        PPROFILEITEM pItems = nullptr;
        DWORD nItems = 0;
        Quality_LoadProfiles(hPrinter, k, &pItems, &nItems);
        LocalPtr<PROFILEITEM> pKeep(pItems);
        // A count without an array would be refused as a bad argument, so a failed load becomes an
        // empty list.
        if (!pItems)
            nItems = 0;
        check(SetFile_TransferProfiles(1, pDoc, k, pItems, &nItems, nItems));
    }
    if (!ok) {
        SetLastError(dwError);
        return FALSE;
    }
    return TRUE;
}

struct _SETFILELISTS {
    // Tells an absent section from an empty one: bHas with n 0 empties the store, bHas false
    // leaves it untouched. Per-page lists show absence by a null pointer instead.
    struct Has {
        bool bHas = false;
        DWORD n = 0;
    };
    Has forms, wmPublic, wmUser, wmOrder, profiles[SETDOC_PROFILE_KINDS];
    std::vector<SETFILEFORM> vForms;
    std::vector<WMINFO> vPublic, vUser;
    std::vector<WMORDER> vOrder;
    InterSheetPtr apLists[SETDOC_PERPAGE_LISTS];
    std::vector<PROFILEITEM> vProfiles[SETDOC_PROFILE_KINDS];
};

PSETFILELISTS SetFile_ReadLists(PSETDOC pDoc, BOOL bPublic) {
    if (!pDoc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::unique_ptr<_SETFILELISTS> p(new (std::nothrow) _SETFILELISTS);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto has = [&](LPCWSTR pszSection) { return SetFile_FindSection(pDoc, pszSection) != nullptr; };
    bool ok = true;
    p->vForms.resize(SETDOC_FORMS_MAX);
    p->forms.bHas = has(SETDOC_SECTION_FORMS);
    ok = SetFile_TransferForms(0, pDoc, p->vForms.data(), &p->forms.n, SETDOC_FORMS_MAX) != FALSE;

    p->vPublic.resize(WM_STORE_RECORDS_MAX);
    p->vUser.resize(WM_STORE_RECORDS_MAX);
    // An order record can name a public or a user watermark, hence room for both lists together.
    p->vOrder.resize(2 * WM_STORE_RECORDS_MAX);
    // Without bPublic the section is still parsed below, so damage in it refuses the document, but
    // it is never stored.
    p->wmPublic.bHas = bPublic && has(SETDOC_SECTION_WMPUBLIC);
    p->wmUser.bHas = has(SETDOC_SECTION_WMUSER);
    p->wmOrder.bHas = has(SETDOC_SECTION_WMORDER);
    ok = ok &&
         SetFile_TransferWatermarks(0, pDoc, TRUE, p->vPublic.data(), &p->wmPublic.n, WM_STORE_RECORDS_MAX);
    ok =
        ok && SetFile_TransferWatermarks(0, pDoc, FALSE, p->vUser.data(), &p->wmUser.n, WM_STORE_RECORDS_MAX);
    ok = ok && SetFile_TransferWmOrder(0, pDoc, p->vOrder.data(), &p->wmOrder.n, 2 * WM_STORE_RECORDS_MAX);

    for (INT nList = 1; ok && nList <= SETDOC_PERPAGE_LISTS; nList++) {
        WCHAR szSection[32];
        wsprintfW(szSection, SETDOC_SECTION_PERPAGE, nList);
        if (!has(szSection))
            continue;
        InterSheetPtr& pList = p->apLists[nList - 1];
        pList.reset(static_cast<PINTERSHEETLIST>(GlobalAlloc(GPTR, sizeof(INTERSHEETLIST))));
        if (!pList) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // The defaults go in before the transfer, so keys the section lacks keep them.
        UiInitPerPageList(pList.get(), nList);
        ok = SetFile_TransferPerPageList(0, pDoc, nList, pList.get()) != FALSE;
    }

    for (INT k = 0; ok && k < SETDOC_PROFILE_KINDS; k++) {
        WCHAR szSection[32];
        wsprintfW(szSection, SETDOC_SECTION_PROFILES, k);
        p->profiles[k].bHas = has(szSection);
        p->vProfiles[k].resize(PROFILE_LIST_CAPACITY);
        ok = SetFile_TransferProfiles(0, pDoc, k, p->vProfiles[k].data(), &p->profiles[k].n,
                                      PROFILE_LIST_CAPACITY) != FALSE;
    }
    return ok ? p.release() : nullptr;
}

BOOL SetFile_StoreLists(const _SETFILELISTS* p, HANDLE hPrinter) {
    const Names names(hPrinter);
    if (!p || !names.ok) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool stored = true;
    // The store call stands before "&& stored" on purpose: the other way round, one failure would
    // skip every later store.
    if (p->forms.bHas)
        stored = StoreForms(names, p->vForms.data(), p->forms.n) && stored;
    if (p->wmPublic.bHas)
        stored = Wm_WritePublicList(names.szPrinter, p->vPublic.data(), p->wmPublic.n) && stored;
    if (p->wmUser.bHas)
        stored = Wm_WriteUserList(hPrinter, p->vUser.data(), p->wmUser.n) && stored;
    if (p->wmOrder.bHas)
        stored = Wm_WriteOrderList(hPrinter, p->vOrder.data(), p->wmOrder.n) && stored;
    for (INT nList = 1; nList <= SETDOC_PERPAGE_LISTS; nList++) {
        if (p->apLists[nList - 1])
            stored = SaveInterSheetList(WM_STORE_COMPANY, names.szPrinter, names.szDriver, nList,
                                        p->apLists[nList - 1].get()) != 0 &&
                     stored;
    }
    // Quality_SaveProfiles reports success as ERROR_SUCCESS, while SaveInterSheetList above
    // reports it as nonzero, so the two tests differ.
    for (INT k = 0; k < SETDOC_PROFILE_KINDS; k++) {
        if (p->profiles[k].bHas)
            stored = Quality_SaveProfiles(hPrinter, k, p->vProfiles[k].data(), p->profiles[k].n) ==
                         ERROR_SUCCESS &&
                     stored;
    }
    return stored ? TRUE : FALSE;
}

void SetFile_FreeLists(PSETFILELISTS p) {
    delete p;
}

// Property sheet pages: CreatePropertySheetPageW keeps the caller's record (all dwSize bytes of it) and the
// activation context active at the call, and runs the page's callback and reference count;
// DestroyPropertySheetPage releases a page.
#include <prsht.h>

#include <winplat/propsheet.hpp>
#include <winplat/user.hpp>

#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

struct _PSP {
    // The caller's record as given, extra bytes included; the pages' WM_INITDIALOG gets a pointer to it.
    std::unique_ptr<std::max_align_t[]> storage;
    DWORD size = 0;
    // The activation context active when the page was made (held until the page goes); null for none.
    HANDLE actCtx = nullptr;
    PROPSHEETPAGEW* psp() { return reinterpret_cast<PROPSHEETPAGEW*>(storage.get()); }
};

namespace winplat::comctl {

namespace {

std::mutex& PagesMutex() {
    static auto* m = new std::mutex();
    return *m;
}
std::set<HPROPSHEETPAGE>& Pages() {
    static auto* pages = new std::set<HPROPSHEETPAGE>();
    return *pages;
}

} // namespace

bool IsLivePage(HPROPSHEETPAGE page) {
    std::lock_guard<std::mutex> lock(PagesMutex());
    return page && Pages().count(page) != 0;
}

PROPSHEETPAGEW* PageRecord(HPROPSHEETPAGE page) {
    return IsLivePage(page) ? page->psp() : nullptr;
}

HANDLE PageActivationContext(HPROPSHEETPAGE page) {
    PROPSHEETPAGEW* psp = PageRecord(page);
    if (!psp)
        return nullptr;
    if ((psp->dwFlags & PSP_USEFUSIONCONTEXT) && psp->dwSize >= PROPSHEETPAGEW_V3_SIZE)
        return psp->hActCtx == INVALID_HANDLE_VALUE ? nullptr : psp->hActCtx;
    return page->actCtx;
}

bool RunPageCreateCallback(HPROPSHEETPAGE page) {
    PROPSHEETPAGEW* psp = PageRecord(page);
    if (!psp)
        return false;
    if (!(psp->dwFlags & PSP_USECALLBACK) || !psp->pfnCallback)
        return true;
    return psp->pfnCallback(nullptr, PSPCB_CREATE, psp) != 0;
}

} // namespace winplat::comctl

extern "C" {

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW psp) {
    if (!psp || psp->dwSize < PROPSHEETPAGEW_V1_SIZE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD size = psp->dwSize;
    // A record the layer knows the block of must hold the size it claims.
    if (size_t known = winplat::user::KnownExtent(psp); known && known < size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto page = new _PSP();
    page->size = size;
    page->storage.reset(
        new std::max_align_t[(size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]);
    std::memcpy(page->storage.get(), psp, size);
    PROPSHEETPAGEW* copy = page->psp();
    // A page made while an activation context is active is made in it later (its dialog and controls), as a
    // page that names its own context with PSP_USEFUSIONCONTEXT.
    if (!(copy->dwFlags & PSP_USEFUSIONCONTEXT)) {
        HANDLE active = nullptr;
        if (GetCurrentActCtx(&active) && active)
            page->actCtx = active; // GetCurrentActCtx's reference is the page's
    }
    {
        std::lock_guard<std::mutex> lock(winplat::comctl::PagesMutex());
        winplat::comctl::Pages().insert(page);
    }
    if ((copy->dwFlags & PSP_USEREFPARENT) && copy->pcRefParent)
        ++*copy->pcRefParent;
    // The page's own record learns of its creation (records after the first version only).
    if ((copy->dwFlags & PSP_USECALLBACK) && copy->pfnCallback && size > PROPSHEETPAGEW_V1_SIZE)
        copy->pfnCallback(nullptr, PSPCB_ADDREF, copy);
    return page;
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
    {
        std::lock_guard<std::mutex> lock(winplat::comctl::PagesMutex());
        if (!page || !winplat::comctl::Pages().erase(page)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    PROPSHEETPAGEW* copy = page->psp();
    if ((copy->dwFlags & PSP_USECALLBACK) && copy->pfnCallback)
        copy->pfnCallback(nullptr, PSPCB_RELEASE, copy);
    if ((copy->dwFlags & PSP_USEREFPARENT) && copy->pcRefParent)
        --*copy->pcRefParent;
    if (page->actCtx)
        ReleaseActCtx(page->actCtx);
    delete page;
    return TRUE;
}

} // extern "C"

// A stand-in for the device-font library: a fixed list of device fonts, an initialisation that a test can
// make fail, and counts of the calls. Built once with every export and once without GetXLFontData.
#include <windows.h>

#include <cstring>

namespace {

struct DeviceFont {
    WORD wFamily;
    const char16_t* pszName;
};

// The last name fills the 64-byte buffer, so it comes without a terminator. The build without
// GetXLFontData only counts the list.
[[maybe_unused]] const DeviceFont kFonts[] = {
    {5, u"Arial"},
    {11, u"Courier"},
    {23, u"TIMES NEW ROMAN"},
    {0x0128, u"Univers"},
    {41, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
};

BOOL g_bInitResult = TRUE;
BOOL g_bLoaded = FALSE;
LONG g_nInit = 0;
LONG g_nTerm = 0;

} // namespace

extern "C" {

__declspec(dllexport) VOID WINAPI TestSetInitResult(BOOL bResult) {
    g_bInitResult = bResult;
    g_nInit = 0;
    g_nTerm = 0;
}

__declspec(dllexport) LONG WINAPI TestGetCalls(LONG* pnTerm) {
    *pnTerm = g_nTerm;
    return g_nInit;
}

__declspec(dllexport) BOOL WINAPI InitXLFontData(BOOL bAsciiNames) {
    ++g_nInit;
    g_bLoaded = g_bInitResult && !bAsciiNames;
    return g_bLoaded;
}

__declspec(dllexport) WORD WINAPI GetXLFontCount(void) {
    return g_bLoaded ? static_cast<WORD>(sizeof(kFonts) / sizeof(kFonts[0])) : 0;
}

#if !defined(FONTLIB_WITHOUT_DATA)
__declspec(dllexport) BOOL WINAPI
    GetXLFontData(WORD wIndex, WORD* pwFamily, LPVOID pName, WORD cbName, WORD* pwCharSet) {
    if (!g_bLoaded || wIndex >= GetXLFontCount())
        return FALSE;
    if (pwFamily)
        *pwFamily = kFonts[wIndex].wFamily;
    if (pName && cbName) {
        size_t cb = 0;
        while (kFonts[wIndex].pszName[cb / 2])
            cb += 2;
        cb += 2; // with the terminator
        size_t n = cb < cbName ? cb : cbName;
        n = n < 64 ? n : 64;
        std::memcpy(pName, kFonts[wIndex].pszName, n);
    }
    if (pwCharSet)
        *pwCharSet = 0;
    return TRUE;
}
#endif

__declspec(dllexport) VOID WINAPI TermXLFontData(void) {
    ++g_nTerm;
    g_bLoaded = FALSE;
}

} // extern "C"

// A device-font library for the Font Setting tests: 60 families "Resident 01" .. "Resident 60", family k
// numbered 0x0700 + k (its low 8 bits are k), family 2 renamed to a name of exactly 32
// characters that fills the caller's 64 bytes without a terminator.
#include <windows.h>

#include <string.h>

namespace {

void NameOf(WORD i, WCHAR (&name)[32], INT* pcch) {
    if (i == 1) {
        const char kLong[] = "Resident Font With Exactly 32 Ch"; // 32 characters
        static_assert(sizeof(kLong) - 1 == 32);
        for (INT c = 0; c < 32; c++)
            name[c] = static_cast<WCHAR>(kLong[c]);
        *pcch = 32;
        return;
    }
    const char kStem[] = "Resident ";
    INT n = 0;
    for (; kStem[n] != 0; n++)
        name[n] = static_cast<WCHAR>(kStem[n]);
    name[n++] = static_cast<WCHAR>(u'0' + (i + 1) / 10);
    name[n++] = static_cast<WCHAR>(u'0' + (i + 1) % 10);
    *pcch = n;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}

extern "C" __declspec(dllexport) BOOL WINAPI InitXLFontData(BOOL) {
    return TRUE;
}

extern "C" __declspec(dllexport) WORD WINAPI GetXLFontCount(void) {
    return 60;
}

extern "C" __declspec(dllexport) BOOL WINAPI
    GetXLFontData(WORD i, WORD* pwNumber, VOID* pName, WORD cbName, WORD* pwCharSet) {
    if (i >= 60 || !pName)
        return FALSE;
    WCHAR name[32] = {};
    INT cch = 0;
    NameOf(i, name, &cch);
    const size_t cb = static_cast<size_t>(cch) * sizeof(WCHAR);
    memset(pName, 0, cbName);
    memcpy(pName, name, cb < cbName ? cb : cbName);
    if (pwNumber)
        *pwNumber = static_cast<WORD>(0x0700 + i + 1);
    if (pwCharSet)
        *pwCharSet = 0;
    return TRUE;
}

extern "C" __declspec(dllexport) VOID WINAPI TermXLFontData(void) {}

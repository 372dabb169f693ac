// A stand-in for the user interface's procedure library: it answers the locale's default paper key with
// whatever key the test has set, and remembers how it was asked.
#include <windows.h>

#include <cstring>

namespace {

CHAR g_szKey[64];
LONG g_nCalls;
INT g_cbLastBuffer;
BOOL g_bLastHadFile;

} // namespace

// The key that Prc_GetDefaultInPaperKey answers; null or empty: there is none.
extern "C" __declspec(dllexport) VOID WINAPI TestSetDefaultPaperKey(LPCSTR pszKey) {
    memset(g_szKey, 0, sizeof(g_szKey));
    if (pszKey != nullptr) {
        strncpy(g_szKey, pszKey, sizeof(g_szKey) - 1);
    }
    g_nCalls = 0;
    g_cbLastBuffer = 0;
    g_bLastHadFile = FALSE;
}

// The number of calls since the key was set, with the buffer size and whether a file came with the last.
extern "C" __declspec(dllexport) LONG WINAPI TestGetPaperKeyCalls(INT* pcbBuffer, BOOL* pbHadFile) {
    *pcbBuffer = g_cbLastBuffer;
    *pbHadFile = g_bLastHadFile;
    return g_nCalls;
}

extern "C" __declspec(dllexport) INT WINAPI Prc_GetDefaultInPaperKey(LPSTR pszKey, INT cbKey, LPVOID pFile) {
    ++g_nCalls;
    g_cbLastBuffer = cbKey;
    g_bLastHadFile = pFile != nullptr;
    INT cchKey = static_cast<INT>(strlen(g_szKey));
    if (cchKey == 0) {
        return 0;
    }
    if (pszKey != nullptr && cbKey > 0) {
        strncpy(pszKey, g_szKey, static_cast<size_t>(cbKey));
        pszKey[cbKey - 1] = 0;
    }
    return cchKey + 1;
}

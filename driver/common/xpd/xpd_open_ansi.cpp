// Open with a path in the ANSI code page, as the device-font library builds its paths.
#include <xpdfile.h>

PXPDFILE XpdOpenFileExA(LPCSTR pszPath, DWORD dwFlags) {
    if (pszPath == NULL)
        return NULL;
    WCHAR szPath[MAX_PATH] = {};
    if (MultiByteToWideChar(CP_ACP, 0, pszPath, -1, szPath, MAX_PATH) == 0)
        return NULL; // not convertible, or longer than a path may be
    return XpdOpenFileEx(szPath, dwFlags);
}

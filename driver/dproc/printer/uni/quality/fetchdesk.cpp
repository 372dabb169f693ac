// Colour profiles: the profile download tool.
#include "fetchdesk.h"

#include <cmndcdata.h>

#include <stdio.h>
#include <string.h>

#include "../startup/uniglobals.h"

namespace {

// Locates an external tool's executable through an App Paths key of the registry and starts it.
// GetToolName settles the file name, the key's Path value gives the folder, and
// Quality_GetFetchDeskPath joins both in the caller's buffer, where an empty string is the failure
// signal its callers test. Quality_RunFetchDesk checks the model's feature flag and hands over to
// Quality_StartFetchDesk, which looks for the file and then resolves the path again before it
// creates the process.
constexpr DWORD kNameChars = 257; // the description's name: at most 256 characters

// The executable's name: the description's DLFileName, or the default when it is empty. FALSE when the
// name holds a path separator or a drive (only a file name of the tool's own folder is started).
BOOL GetToolName(LPWSTR pszName) {
    pszName[0] = 0;
    LPCSTR pszAnsi = GetDownloadManagerFileName();
    if (pszAnsi && pszAnsi[0]) {
        // A name that does not fit with its terminator makes the conversion return 0, so the
        // default below is used instead of a truncated name.
        if (MultiByteToWideChar(CP_ACP, 0, pszAnsi, -1, pszName, static_cast<int>(kNameChars)) == 0)
            pszName[0] = 0;
        pszName[kNameChars - 1] = 0;
    }
    if (!pszName[0])
        lstrcpynW(pszName, FETCHDESK_DEFAULT_NAME, static_cast<int>(kNameChars));
    for (LPCWSTR p = pszName; *p; p++)
        if (*p == TEXT('\\') || *p == TEXT('/') || *p == TEXT(':'))
            return FALSE;
    // These two hold no separator but name a folder, so the loop above would let them through.
    return lstrcmpW(pszName, TEXT(".")) != 0 && lstrcmpW(pszName, TEXT("..")) != 0;
}

size_t BoundedLength(LPCWSTR psz, size_t cap) {
    size_t n = 0;
    while (n < cap && psz[n])
        n++;
    return n;
}

} // namespace

void Quality_GetFetchDeskPath(LPWSTR pszPath, DWORD cch) {
    if (!pszPath || cch == 0)
        return;
    pszPath[0] = 0;
    WCHAR szName[kNameChars];
    if (!GetToolName(szName))
        return;
    WCHAR szKey[400];
    // A result of exactly 400 means the text filled the buffer without a terminator, so it is
    // refused like the negative result for longer text.
    const int nKey = _snwprintf(
        szKey, 400, TEXT("Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\%s"), szName);
    if (nKey < 0 || nKey >= 400)
        return;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, szKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return;
    DWORD dwType = 0;
    // One character is held back because a registry string may be stored without a terminator.
    // With cch 520 the query writes at most 1038 bytes, 519 characters, and the zero goes to index
    // 519.
    DWORD cb = (cch - 1) * sizeof(WCHAR);
    const LONG rc =
        RegQueryValueExW(hKey, TEXT("Path"), nullptr, &dwType, reinterpret_cast<LPBYTE>(pszPath), &cb);
    RegCloseKey(hKey);
    if (rc != ERROR_SUCCESS || (dwType != REG_SZ && dwType != REG_EXPAND_SZ)) {
        pszPath[0] = 0;
        return;
    }
    pszPath[cb / sizeof(WCHAR) < cch ? cb / sizeof(WCHAR) : cch - 1] = 0;
    size_t n = BoundedLength(pszPath, cch);
    const bool bSlash = n > 0 && pszPath[n - 1] == TEXT('\\');
    const size_t nName = BoundedLength(szName, kNameChars);
    // Counts folder, separator, name and terminator: "C:\Tool" with a 12-character name needs 7 +
    // 1 + 12 + 1 = 21 characters.
    if (n == 0 || n + (bSlash ? 0 : 1) + nName + 1 > cch) {
        pszPath[0] = 0;
        return;
    }
    if (!bSlash)
        pszPath[n++] = TEXT('\\');
    memcpy(pszPath + n, szName, (nName + 1) * sizeof(WCHAR));
}

extern "C" __declspec(dllexport) BOOL WINAPI IsInstalledFetchDesk(void) {
    WCHAR szPath[FETCHDESK_PATH_CHARS];
    Quality_GetFetchDeskPath(szPath, FETCHDESK_PATH_CHARS);
    if (!szPath[0])
        return FALSE;
    WIN32_FIND_DATAW fd;
    HANDLE hFind = FindFirstFileW(szPath, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return FALSE;
    FindClose(hFind);
    return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

INT Quality_RunFetchDesk(void) {
    if (!GetCmnDcFeatures().fgColorSetting_FDesk)
        return 1;
    return Quality_StartFetchDesk();
}

INT Quality_StartFetchDesk(void) {
    if (!IsInstalledFetchDesk())
        return 0;
    WCHAR szPath[FETCHDESK_PATH_CHARS];
    Quality_GetFetchDeskPath(szPath, FETCHDESK_PATH_CHARS);
    if (!szPath[0])
        return 0;
    // The program is named by its full path; the command line only repeats it, quoted.
    WCHAR szCommand[FETCHDESK_PATH_CHARS + 3];
    // CreateProcessW may write to its command line, so the text has to be in a writable array.
    _snwprintf(szCommand, FETCHDESK_PATH_CHARS + 3, TEXT("\"%s\""), szPath);
    szCommand[FETCHDESK_PATH_CHARS + 2] = 0;
    STARTUPINFOW si;
    memset(&si, 0, sizeof(si));
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi;
    memset(&pi, 0, sizeof(pi));
    if (!CreateProcessW(szPath, szCommand, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 0;
    // Closing the handles does not end the new process; it only releases this side's references.
    if (pi.hThread)
        CloseHandle(pi.hThread);
    if (pi.hProcess)
        CloseHandle(pi.hProcess);
    return 1;
}

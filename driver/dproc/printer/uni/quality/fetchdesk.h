// Colour profiles: the profile download tool of the driver package, found through its App Paths entry, and
// its start.
#pragma once

#include <windows.h>

#define FETCHDESK_PATH_CHARS 520
#define FETCHDESK_DEFAULT_NAME u"RTCOLDLX.EXE"

// TRUE when the tool's executable exists at its full path.
extern "C" __declspec(dllexport) BOOL WINAPI IsInstalledFetchDesk(void);
// The tool's full path ("<App Paths\<name>\Path>\<name>", one backslash between), or an empty buffer when the
// name is not a plain file name, the key or value is missing, or the path does not fit into cch characters.
void Quality_GetFetchDeskPath(LPWSTR pszPath, DWORD cch);
// 1 without starting anything when the model does not offer the tool here; 0 when it is not installed or
// does not start; non-zero when it was started (the caller does not wait for it).
INT Quality_RunFetchDesk(void);
// The tool started whatever the model's colour setting offers: 0 when it is not installed or does not start,
// non-zero when it was started.
INT Quality_StartFetchDesk(void);

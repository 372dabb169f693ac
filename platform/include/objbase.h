// The task allocator of the component libraries: memory the shell hands to callers (item lists).
#pragma once

#include <windef.h>

#ifdef __cplusplus
extern "C" {
#endif

WINBASEAPI LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb);
WINBASEAPI void WINAPI CoTaskMemFree(LPVOID pv); // a null pointer is allowed

#ifdef __cplusplus
}
#endif

// What the UI core's tests share: its exports taken by name.
#pragma once

#include <windows.h>

namespace uicoretest {

template <typename T> T Entry(HMODULE h, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(h, name)));
}

} // namespace uicoretest

// libFuzzer driver of the copy-protect stamp lists' body (cp_lists_fuzz_target.cpp): the start-up lists of
// the library compiled in, one window with the stamp combo for the whole run.
#include <cstddef>
#include <cstdint>

#include <windows.h>

#include <testkit/fuzz_counters.hpp>
#include <testkit/machine.hpp>

#include "cp_lists_fuzz.hpp"
#include "startup/startup_internal.h"

namespace {
HWND g_parent = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static auto* machine = new testkit::ScopedMachine();
    (void)machine;
    ResetOptionLists();
    g_parent = CreateWindowExW(0, u"STATIC", u"dialog", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                               nullptr);
    return g_parent &&
                   CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 200, 100, g_parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(2129)), nullptr, nullptr)
               ? 0
               : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return cplists_fuzz::Run(g_parent, data, size, &testkit::FuzzFeature);
}

// libFuzzer drivers of the colour-profile targets (profiles_fuzz_target.cpp): PROFILES_FUZZ_SORT picks the
// sort; the list load runs in one emulated machine for the whole run.
#include <cstddef>
#include <cstdint>

#include <testkit/fixture.hpp>
#include <testkit/fuzz_counters.hpp>

extern "C" int ProfileListFuzzOne(const uint8_t* data, size_t size);
extern "C" int ProfileSortFuzzOne(const uint8_t* data, size_t size);
extern void (*g_profileFuzzFeature)(uint32_t);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static auto* machine = new testkit::ScopedMachine();
    (void)machine;
    g_profileFuzzFeature = &testkit::FuzzFeature;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef PROFILES_FUZZ_SORT
    return ProfileSortFuzzOne(data, size);
#else
    return ProfileListFuzzOne(data, size);
#endif
}

// Coverage for the libFuzzer drivers of the fuzz targets. The build's compiler gives libFuzzer no coverage
// of its own, so each target reports the features an input reached into one table of inline 8-bit
// counters, registered with libFuzzer when the driver starts. Included by fuzz drivers only: the
// registration needs libFuzzer's runtime.
#pragma once

#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop);

namespace testkit {

inline constexpr uint32_t kFuzzCounters = 8192;
inline uint8_t g_fuzzCounters[kFuzzCounters];

#if defined(WDRX7T_FUZZ_COVERAGE)
// The fuzz build: the compiler's coverage of every object is libFuzzer's; a table without program counters
// beside it would be refused, so the features go nowhere.
inline const bool g_fuzzCountersRegistered = true;
#else
// The table is handed to libFuzzer before any input runs (static initialisation, before its main).
inline const bool g_fuzzCountersRegistered =
    (__sanitizer_cov_8bit_counters_init(g_fuzzCounters, g_fuzzCounters + kFuzzCounters), true);
#endif

// Counts one feature of the current input.
inline void FuzzFeature(uint32_t feature) {
    (void)g_fuzzCountersRegistered;
    ++g_fuzzCounters[feature % kFuzzCounters];
}

} // namespace testkit

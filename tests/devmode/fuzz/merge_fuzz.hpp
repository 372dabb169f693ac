// The merge fuzz target, shared by the corpus replay (GoogleTest) and the libFuzzer driver.
#pragma once

#include <cstddef>
#include <cstdint>

// Receives the features of one run (which bytes of the settings changed, which public fields came out), so
// that a driver without compiler coverage can tell inputs apart.
typedef void (*PFN_MERGEFEATURE)(uint32_t feature);

// One input: the bytes of an application's DEVMODE. Always 0.
int MergeFuzzOne(const uint8_t* data, size_t size, PFN_MERGEFEATURE pfnFeature = nullptr);

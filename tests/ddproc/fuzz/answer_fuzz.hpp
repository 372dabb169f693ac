// The fuzz target of WDRX7T_D's reader of the printer's answers: any bytes, read as the answers of one
// dialogue by every category's reader and turned into keys; nothing may fault, and every result stays within
// its bounds.
#pragma once

#include <cstddef>
#include <cstdint>

// Reports the features an input reached (for the libFuzzer driver's coverage), or null.
using PFN_DDPROCFUZZFEATURE = void (*)(uint32_t feature);

int DDProcAnswerFuzzOne(const uint8_t* data, size_t size, PFN_DDPROCFUZZFEATURE feature = nullptr);

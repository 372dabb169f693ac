// Fuzz target of the page-list parser and the chapter edit's cut (pagelist_fuzz_target.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte chooses the part: even, PageList_Normalize over UTF-16 text (bytes 1 to 4: the capacity and
// the two limits); odd, the chapter cut over ANSI bytes under code page 932. Aborts on a result outside the
// parts' promises.
// The libFuzzer driver passes a feature counter (the build's compiler gives it no coverage), the replay null.
int PageListFuzzOne(const uint8_t* data, size_t size, void (*feature)(uint32_t) = nullptr);

// Fuzz target of the My Tab arrangement copy: the first byte chooses the room of the page's buffer (1 to
// 256 entries), the rest is a stored value of any size and content. Source and buffer are allocated to
// their exact sizes, so a read or write past either is caught by AddressSanitizer; a result that breaks
// the arrangement's form aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "framework/uimytabload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const DWORD room = static_cast<DWORD>(data[0]) + 1;
    const size_t cSrc = (size - 1) / sizeof(INT);
    auto* src = static_cast<INT*>(std::malloc(cSrc ? cSrc * sizeof(INT) : 1));
    auto* dst = static_cast<INT*>(std::malloc(room * sizeof(INT)));
    if (cSrc)
        std::memcpy(src, data + 1, cSrc * sizeof(INT));
    const DWORD n = MyTabCopyLayout(dst, room, src, static_cast<DWORD>(cSrc));
    if (n < 1 || n > room || dst[n - 1] != 0)
        std::abort();
    int separators = 0;
    for (DWORD i = 0; i + 1 < n; i++) {
        if (dst[i] == -1) {
            separators++;
            continue;
        }
        if (dst[i] <= 0)
            std::abort();
        for (DWORD j = 0; j < i; j++) {
            if (dst[j] == dst[i])
                std::abort();
        }
    }
    if (separators > 1)
        std::abort();
    std::free(dst);
    std::free(src);
    return 0;
}

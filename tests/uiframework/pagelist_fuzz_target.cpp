// Fuzz target of the page-list parser and the chapter cut. Every buffer is allocated to its exact size, so a
// read or write past it is caught by AddressSanitizer; a result that breaks a promise aborts: a normalised
// list must stay as it is when normalised again, every other code leaves the text as typed, and the cut
// never splits a double-byte character.
#include "pagelist_fuzz.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <windows.h>

#include "pages/layoutpage.h"
#include "pages/pagelist.h"

namespace {

void (*s_feature)(uint32_t) = nullptr;

void Feature(uint32_t n) {
    if (s_feature)
        s_feature(n);
}

void NormalizeOne(const uint8_t* data, size_t size) {
    if (size < 4)
        return;
    const DWORD capacity = 1 + data[0] * 2u;                 // 1 to 511 characters
    const DWORD maxPage = 1 + data[1] * 40u;                 // 1 to 10201
    const DWORD maxCount = data[2] == 0xFF ? 9999 : data[2]; // 0 to 254, or 9999
    data += 3;
    size -= 3;
    const size_t cch = size / 2;
    if (cch + 1 > capacity)
        return; // the caller's text always fits its buffer
    std::vector<WCHAR> text(capacity, 0);
    for (size_t i = 0; i < cch; i++) {
        WCHAR c = static_cast<WCHAR>(data[2 * i] | (data[2 * i + 1] << 8));
        text[i] = c == 0 ? u'1' : c;
    }
    const std::vector<WCHAR> typed = text;
    PageList_SetMaxPage(maxPage);
    PageList_SetMaxCount(maxCount);
    LPWSTR conflicts = nullptr;
    const INT code = PageList_Normalize(text.data(), capacity, 0, 0x7FFF, &conflicts);
    if (code < 0 || code > 13 || code == 1 || code == 13)
        std::abort();
    if ((code == PAGELIST_OVERLAP) != (conflicts != nullptr))
        std::abort();
    if (conflicts)
        GlobalFree(conflicts);
    // What the input reached: its code, its length and its limits, in buckets.
    Feature(static_cast<uint32_t>(code) * 256 + static_cast<uint32_t>(cch < 64 ? cch : 64 + cch / 16) % 256);
    Feature(4096 + static_cast<uint32_t>(code) * 16 + (maxCount < 16 ? maxCount : 15));
    if (code != PAGELIST_OK) {
        if (text != typed)
            std::abort();
        return;
    }
    size_t n = 0;
    while (n < capacity && text[n] != 0)
        n++;
    if (n == capacity)
        std::abort(); // not terminated inside the buffer
    // A list that was not cut normalises to itself.
    std::vector<WCHAR> again = text;
    const INT second = PageList_Normalize(again.data(), capacity, 0, 0x7FFF, &conflicts);
    if (conflicts)
        GlobalFree(conflicts);
    if (n + 1 < capacity && (second != PAGELIST_OK || again != text))
        std::abort();
}

void CutOne(const uint8_t* data, size_t size) {
    std::vector<CHAR> bytes(data, data + size);
    const INT cb = static_cast<INT>(size);
    const INT keep = Layout_ChapterCutBytes(bytes.empty() ? nullptr : bytes.data(), cb, 932);
    Feature(6000 + static_cast<uint32_t>(keep < 0 ? 0 : keep) % 600);
    if (cb < 512) {
        if (keep != cb && !(bytes.empty() && keep == 0))
            std::abort();
        return;
    }
    if (keep != 510 && keep != 511)
        std::abort();
    // Walking the characters from the start lands exactly on the cut.
    INT i = 0;
    while (i < keep)
        i += IsDBCSLeadByteEx(932, static_cast<BYTE>(bytes[static_cast<size_t>(i)])) ? 2 : 1;
    if (i != keep)
        std::abort();
}

} // namespace

int PageListFuzzOne(const uint8_t* data, size_t size, void (*feature)(uint32_t)) {
    s_feature = feature;
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        NormalizeOne(data + 1, size - 1);
    else
        CutOne(data + 1, size - 1);
    PageList_SetMaxPage(9999);
    PageList_SetMaxCount(9999);
    return 0;
}

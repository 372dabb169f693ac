// Fuzz target of the user-paper reads and the derived paper lists. The input: a flag byte (inches, fine,
// switching, clamp, from OK, edited), four i32 (minimum, maximum, kept 0.1 mm, kept inch units), a 16-bit
// length n and n UTF-16 characters of edit text (at most 260), then the bytes of a custom-paper record
// ("CustomPaperData", any size; missing bytes are zeros). A stored value out of the limits where the read
// promises them, a list entry without its size word or an unterminated list aborts; reads outside the
// inputs are caught by AddressSanitizer (text and record are allocated to their exact sizes).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <windows.h>

#include "pages/userpaperdlg.h"
#include "printer/custpaperhook.h"

namespace {

void CheckList(PPAPERLISTITEM pList, INT n, INT nMax) {
    if (n < 0 || n > nMax || (n > 0 && pList == nullptr))
        std::abort();
    if (!pList)
        return;
    for (INT i = 0; i < n; i++)
        if (pList[i].cbSize != sizeof(PAPERLISTITEM) || pList[i].szName[47] != 0)
            std::abort();
    const BYTE* pEnd = reinterpret_cast<const BYTE*>(&pList[n]);
    for (size_t k = 0; k < sizeof(PAPERLISTITEM); k++)
        if (pEnd[k] != 0)
            std::abort();
    LocalFree(pList);
}

} // namespace

int UserPaperFuzzOne(const uint8_t* data, size_t size, void (*feature)(uint32_t)) {
    if (size < 19)
        return 0;
    const uint8_t f = data[0];
    INT v[4];
    std::memcpy(v, data + 1, sizeof(v));
    uint16_t n = 0;
    std::memcpy(&n, data + 17, 2);
    size_t at = 19;
    const size_t cch = std::min<size_t>({n, 260, (size - at) / 2});
    std::vector<WCHAR> text(cch + 1, 0);
    std::memcpy(text.data(), data + at, cch * 2);
    at += cch * 2;
    USERPAPERREAD r = {};
    r.pszText = text.data();
    r.bInch = f & 1, r.bFine = (f >> 1) & 1, r.bSwitching = (f >> 2) & 1, r.bClamp = (f >> 3) & 1;
    r.bFromOk = (f >> 4) & 1, r.bEdited = (f >> 5) & 1;
    // Limits as the description gives them: 0.1 mm, 0 to 65535, the minimum not above the maximum.
    r.nMin = static_cast<INT>(static_cast<uint32_t>(v[0]) % 65536u);
    r.nMax = static_cast<INT>(static_cast<uint32_t>(v[1]) % 65536u);
    if (r.nMin > r.nMax)
        std::swap(r.nMin, r.nMax);
    r.nKeptMm = v[2], r.nKeptInch = v[3];
    INT mm = 0, inch = 0;
    const INT stored = UserPaper_ReadValue(&r, &mm, &inch);
    if (stored && r.bClamp && !r.bSwitching && !r.bInch && (mm < r.nMin || mm > r.nMax))
        std::abort();
    if (feature) {
        feature((f & 0x3F) * 2u + static_cast<uint32_t>(stored));
        feature(200u + (mm == r.nMin) + 2u * (mm == r.nMax) + 4u * (cch > 0) + 8u * (mm < 0));
    }
    // The rest is a custom-paper record of the printer.
    CUSTOMPAPERDATA rec;
    std::memset(&rec, 0, sizeof(rec));
    std::memcpy(&rec, data + at, std::min(size - at, sizeof(rec)));
    PPAPERLISTITEM pPaper = nullptr, pOut = nullptr;
    const INT nPaper = CustPaper_BuildPaperSizeList(nullptr, &rec, FALSE, &pPaper, nullptr);
    const INT nOut = CustPaper_BuildOutPaperSizeList(&rec, pPaper, nPaper, &pOut, nullptr);
    if (feature)
        feature(300u + static_cast<uint32_t>(nPaper & 63) * 64u + static_cast<uint32_t>(nOut & 63));
    CheckList(pOut, nOut, 4096);
    CheckList(pPaper, nPaper, 4096);
    return 0;
}

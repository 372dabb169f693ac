// The TrueType readers' fuzz target (see font_fuzz.hpp).
#include "font_fuzz.hpp"

#include <cstring>
#include <memory>
#include <vector>

#include <windows.h>
#include <winddi.h>

#include "text/softfont.h"
#include "text/ttfread.h"

namespace texttest {
namespace {

// Drives the driver's TrueType readers over one image and reports each outcome as a small feature
// number. Each result feeds the next: the member's offset makes the source, the source fills the
// cache, and the cache turns codes into glyphs, locations, components and metrics. The lookups by
// code run only when FontParseImage succeeds; None replaces an absent callback.
void None(uint32_t) {}

// An IFIMETRICS of an ANSI font named "Softfont Coll B".
struct Ifi {
    IFIMETRICS ifi{};
    // Exactly 15 characters and the terminator, in the same block as ifi so that an offset can
    // reach it.
    char16_t name[16] = u"Softfont Coll B";
};

} // namespace

int FuzzFontImage(const uint8_t* data, size_t size, void (*feature)(uint32_t)) {
    if (feature == nullptr) {
        feature = None;
    }
    // An empty input still gets a one-byte block, while cb stays 0.
    std::unique_ptr<BYTE[]> image(new BYTE[size ? size : 1]);
    if (size > 0) {
        memcpy(image.get(), data, size);
    }
    const DWORD cb = static_cast<DWORD>(size);
    Ifi ifi;
    ifi.ifi.jWinCharSet = ANSI_CHARSET;
    ifi.ifi.dpwszFamilyName = offsetof(Ifi, name);
    DWORD base = FontFindCollectionMember(image.get(), cb, &ifi.ifi);
    feature(base == 0 ? 1 : 2);
    FONTSOURCE src = FontSourceFromImage(image.get(), cb, base);
    DWORD gt = FontWriteGTSegment(nullptr, &src, TRUE); // measuring writes nothing
    // Two yes/no results in one number, 3 to 6: a segment size without a sum gives 4.
    feature(3 + (gt != 0) + 2 * (FontPaddedTableSum(&src) != 0));
    TTPARSECACHE cache{};
    if (FontParseImage(&cache, &src)) {
        // The remainder keeps this within 10 to 17, clear of the next group at 20.
        feature(10 + cache.wEncodingId % 8);
        feature(20 + (cache.wIndexToLocFormat != 0));
        // Codes of the image's first bytes, and a few fixed ones.
        std::vector<WORD> codes = {0x20, 0x41, 0x3042, 0xFF71, 0xFFFF};
        // At most eight codes, read big-endian: bytes 30 42 give 0x3042.
        for (size_t i = 0; i + 1 < size && i < 16; i += 2) {
            codes.push_back(static_cast<WORD>((data[i] << 8) | data[i + 1]));
        }
        for (WORD c : codes) {
            WORD wc = c;
            WORD g = FontCmapLookupMem(cache.pCmapSubtable, cache.cbCmapSubtable, cache.cSegments,
                                       cache.cSegmentsX2, cache.wStartCodeOffset, cache.wEndCodeOffset,
                                       cache.wIdDeltaOffset, cache.wEncodingId, &wc);
            feature(30 + (g != 0));
            DWORD off = 0, len = 0;
            if (FontLocaLookupMem(&cache, &src, g, &off, &len)) {
                feature(40 + (len != 0));
                TTCOMPONENT comp[8];
                DWORD n = FontCompositeComponents(image.get() + cache.dwGlyfOffset + off, len, comp, 8);
                feature(50 + n);
                // Indexing comp relies on n staying within the 8 slots passed. Components are
                // located but not followed further.
                for (DWORD k = 0; k < n; ++k) {
                    DWORD o2 = 0, l2 = 0;
                    feature(60 + FontLocaLookupMem(&cache, &src, comp[k].wGlyph, &o2, &l2));
                }
            }
            BYTE adv[2], lsb[2];
            feature(70 + FontHmtxLookup(&cache, &src, g, adv, lsb));
        }
    }
    // Reached after a failed parse too; the cache starts zeroed, so the pointer is never
    // indeterminate.
    EngFreeMem(cache.pCmapSubtable);
    return 0;
}

} // namespace texttest

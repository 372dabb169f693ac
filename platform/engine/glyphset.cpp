// EngComputeGlyphSet: the FD_GLYPHSET of a single-byte range of a code page, in one EngAllocMem block.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include <winplat/engine.hpp>

namespace {
constexpr ULONG kGlyphSetTag = 0x74655347; // "GSet" in memory

using GlyphMap = std::vector<std::pair<WCHAR, HGLYPH>>;

// The sorted character -> code map of a range of a code page. Codes that are no character on their own
// are left out; where two codes map to one character the lower code is kept.
GlyphMap ComputeMap(UINT codePage, INT nFirstChar, INT cChars) {
    GlyphMap map;
    for (INT code = nFirstChar; code < nFirstChar + cChars; ++code) {
        const CHAR byte = static_cast<CHAR>(code);
        WCHAR wc = 0;
        if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &byte, 1, &wc, 1) == 1) {
            map.emplace_back(wc, static_cast<HGLYPH>(code));
        }
    }
    std::stable_sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    map.erase(
        std::unique(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        map.end());
    return map;
}

// The maps already made, one per (code page, range): a driver asks for the same few with every PDEV. Code
// page 0 is keyed by the ANSI code page it stands for, so a machine with another one gets its own; the
// other symbolic code pages (1-3) are not kept. Bounded: the table is emptied when it is full.
constexpr size_t kKeptMaps = 64;
std::mutex g_mapsMutex;
std::map<std::tuple<UINT, INT, INT>, GlyphMap>& KeptMaps() {
    static auto* maps = new std::map<std::tuple<UINT, INT, INT>, GlyphMap>();
    return *maps;
}

GlyphMap MapOf(INT nCodePage, INT nFirstChar, INT cChars) {
    if (nCodePage >= 1 && nCodePage <= 3) {
        return ComputeMap(static_cast<UINT>(nCodePage), nFirstChar, cChars);
    }
    const UINT codePage = nCodePage == 0 ? GetACP() : static_cast<UINT>(nCodePage);
    const auto key = std::make_tuple(codePage, nFirstChar, cChars);
    {
        std::lock_guard lock(g_mapsMutex);
        auto it = KeptMaps().find(key);
        if (it != KeptMaps().end()) {
            return it->second;
        }
    }
    GlyphMap map = ComputeMap(codePage, nFirstChar, cChars);
    std::lock_guard lock(g_mapsMutex);
    if (KeptMaps().size() >= kKeptMaps) {
        KeptMaps().clear();
    }
    KeptMaps().emplace(key, map);
    return map;
}
} // namespace

extern "C" {

// Glyph handles are the character codes of the code page (GS_8BIT_HANDLES); runs are the Unicode
// ranges they map to, in ascending order. Codes that are no character on their own (lead bytes of a
// double-byte code page) are left out; where two codes map to one character the lower code is kept.
// Code page 0 is the machine's ANSI code page. The block is freed with EngFreeMem.
FD_GLYPHSET* APIENTRY EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
    if (nCodePage < 0 || nFirstChar < 0 || cChars <= 0 || nFirstChar + cChars > 256) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const GlyphMap map = MapOf(nCodePage, nFirstChar, cChars);
    if (map.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }

    std::vector<std::pair<size_t, size_t>> runs; // first index into map, length
    for (size_t i = 0; i < map.size(); ++i) {
        if (!runs.empty() && map[i].first == map[i - 1].first + 1) {
            ++runs.back().second;
        } else {
            runs.emplace_back(i, 1);
        }
    }
    const size_t header = offsetof(FD_GLYPHSET, awcrun);
    const size_t size = header + runs.size() * sizeof(WCRUN) + map.size() * sizeof(HGLYPH);
    auto* block = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, static_cast<ULONG>(size), kGlyphSetTag));
    if (block == nullptr) {
        return nullptr;
    }
    auto* set = reinterpret_cast<FD_GLYPHSET*>(block);
    set->cjThis = static_cast<ULONG>(size);
    set->flAccel = GS_8BIT_HANDLES;
    set->cGlyphsSupported = static_cast<ULONG>(map.size());
    set->cRuns = static_cast<ULONG>(runs.size());
    auto* handles = reinterpret_cast<HGLYPH*>(block + header + runs.size() * sizeof(WCRUN));
    for (size_t r = 0; r < runs.size(); ++r) {
        WCRUN run{};
        run.wcLow = map[runs[r].first].first;
        run.cGlyphs = static_cast<USHORT>(runs[r].second);
        run.phg = handles + runs[r].first;
        std::memcpy(block + header + r * sizeof(WCRUN), &run, sizeof(run));
    }
    for (size_t i = 0; i < map.size(); ++i) {
        handles[i] = map[i].second;
    }
    return set;
}

} // extern "C"

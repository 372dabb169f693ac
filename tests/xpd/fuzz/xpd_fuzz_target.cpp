/*
 * Puts one input where the reader can open it, then runs the same sequence of reads over it twice,
 * the second time with ForceSeekMode on, and traps if the two hashes differ. Run drives the
 * sequence: sections by fixed name, sections named by the file's own bytes, the command version
 * chain, then raw reads at offsets the input suggests. Return values and output buffers go into a
 * Trace, and buffers start from fixed patterns, so bytes that a read leaves alone hash alike in
 * both runs. Anything added to the trace must therefore depend on the input alone, not on
 * addresses or uninitialised memory.
 */
#include "xpd_fuzz.hpp"

#include <xpdfile.h>

#include <cstring>

namespace {

// Everything a read returned, in order, as a hash; both modes must leave the same trace.
struct Trace {
    uint64_t hash = 1469598103934665603ull;
    void Add(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        // The XOR comes before the multiplication, so the hash depends on the order of the bytes
        // as well as on their values. The two runs must make their Add calls in the same sequence
        // to end with the same hash.
        for (size_t i = 0; i < n; i++)
            hash = (hash ^ b[i]) * 1099511628211ull;
    }
    void Add32(uint32_t v) { Add(&v, sizeof(v)); }
};

// The order matters at the front: Run passes bAlways for the first name, so the reads at offset 0
// happen once even when that section is missing.
const char* const kNames[] = {"Version",    "Staple",    "FeatureSetting", "DevInfo",     "UI_Encryption",
                              "PaperSize",  "InTray",    "Copies",         "MachineInfo", "Country",
                              "Resolution", "BeginPage", "PJL_Encryption", "A",           ""};
// Counts and links come from the input, so this caps the loops that follow them. A chain that
// points back to itself ends after at most 12 steps.
constexpr DWORD kMaxItems = 12;

// A buffer with guard bytes: a read that writes past its size is a fault of the reader.
template <size_t N> struct Guarded {
    uint8_t b[N + 16];
    // The guard bytes get their value before the read, and Check looks at the 16 bytes behind the
    // first N, so it must be called after the read it is meant to judge.
    Guarded() { memset(b, 0xA5, sizeof(b)); }
    void* p() { return b; }
    void Check() const {
        for (size_t i = N; i < N + 16; i++) {
            if (b[i] != 0xA5)
                __builtin_trap();
        }
    }
};

void ReadTexts(PXPDFILE f, DWORD dwOffset, Trace& t) {
    CHAR szA[XPD_TEXT_BUFFER + 8];
    memset(szA, 0x5A, sizeof(szA));
    t.Add32(XpdReadStringA(f, dwOffset, szA));
    // The whole array is hashed, including the 8 characters beyond XPD_TEXT_BUFFER, so a
    // difference between the modes shows there too, also after a refused read.
    t.Add(szA, sizeof(szA));
    WCHAR szW[XPD_TEXT_BUFFER + 8];
    memset(szW, 0x5A, sizeof(szW));
    t.Add32(XpdReadStringW(f, dwOffset, szW));
    t.Add(szW, sizeof(szW));
    Guarded<32> small;
    t.Add32(XpdReadStringExA(f, dwOffset, static_cast<LPSTR>(small.p()), 32));
    small.Check();
    t.Add(small.b, 32);
    // The size given to the wide read counts characters: 32 of them at 2 bytes each fill the 64
    // bytes before the guard.
    Guarded<64> smallW;
    t.Add32(XpdReadStringExW(f, dwOffset, static_cast<LPWSTR>(smallW.p()), 32));
    smallW.Check();
    t.Add(smallW.b, 64);
    // A refused read can leave the buffer full of 0x5A with no terminator. The number parsers
    // below take no length, so this zero is what stops them inside the array.
    szA[XPD_TEXT_BUFFER - 1] = 0;
    t.Add32(static_cast<uint32_t>(XpdAtoi(szA)));
    t.Add32(static_cast<uint32_t>(XpdParseFirstNumber(szA)));
    WORD w1 = 0xFFFF, w2 = 0xFFFF;
    XpdParseVersionPair(szA, &w1, &w2);
    t.Add32(w1 | (static_cast<uint32_t>(w2) << 16));
}

void ReadRecordsAt(PXPDFILE f, DWORD dwOffset, Trace& t) {
    // One buffer of the paper record's size takes the output of all the reads here. The guard
    // bytes are not refilled in between, so the single Check at the end covers the earlier reads
    // as well.
    Guarded<sizeof(XPDPAPERRECORD)> rec;
    t.Add32(XpdReadEntry(f, dwOffset, static_cast<PXPDENTRY>(rec.p())));
    t.Add32(XpdReadTabPaperRecord(f, dwOffset, static_cast<PXPDTABPAPERRECORD>(rec.p())));
    t.Add32(XpdReadResolutionRecord(f, dwOffset, static_cast<PXPDRESOLUTIONRECORD>(rec.p())));
    t.Add32(XpdReadOptionRecord(f, dwOffset, static_cast<PXPDOPTIONRECORD>(rec.p())));
    t.Add32(XpdReadTrayRecord(f, dwOffset, static_cast<PXPDTRAYRECORD>(rec.p())));
    t.Add32(XpdReadOutPaperRecord(f, dwOffset, static_cast<PXPDOUTPAPERRECORD>(rec.p())));
    // Clears what the other record reads left, so that the hash and the key and text offsets taken
    // below come from the paper read or are zero.
    memset(rec.b, 0, sizeof(XPDPAPERRECORD));
    t.Add32(XpdReadPaperRecord(f, dwOffset, static_cast<PXPDPAPERRECORD>(rec.p())));
    rec.Check();
    t.Add(rec.b, sizeof(XPDPAPERRECORD));
    XPDENTRY entry;
    memcpy(&entry, rec.b, sizeof(entry));
    ReadTexts(f, entry.dwKey, t);
    ReadTexts(f, entry.dwText, t);
}

void ReadSection(PXPDFILE f, LPCSTR pszName, Trace& t, bool bAlways) {
    DWORD dwSection = XpdFindSection(f, pszName);
    t.Add32(dwSection);
    if (dwSection == 0 && !bAlways)
        return; // what follows at offset 0 was read once already
    XPDSECTIONHEADER header = {};
    t.Add32(XpdReadSectionHeader(f, dwSection, &header));
    t.Add(&header, sizeof(header));
    XPDLISTHEADER list = {};
    t.Add32(XpdReadListHeader(f, dwSection + XPD_LIST_OFFSET, &list));
    t.Add(&list, sizeof(list));

    DWORD dwCount = XpdClampCount(f, list.dwCount, sizeof(DWORD));
    if (dwCount > kMaxItems)
        dwCount = kMaxItems;
    for (DWORD i = 0; i < dwCount; i++) {
        DWORD dwRecord = 0;
        t.Add32(XpdReadOffset(f, list.dwOffsetArray + 4 * i, &dwRecord));
        t.Add32(dwRecord);
        ReadRecordsAt(f, dwRecord, t);
    }
    // The entry chain, as the version readers walk it.
    DWORD dwEntry = header.dwFirstEntry;
    // Stops at a zero link or after dwCount steps, whichever comes first.
    for (DWORD i = 0; i < dwCount && dwEntry != 0; i++) {
        XPDENTRY entry = {};
        t.Add32(XpdReadEntry(f, dwEntry, &entry));
        ReadTexts(f, entry.dwKey, t);
        dwEntry = entry.dwNext;
    }
    XPDRANGE range = {1, 2, 3};
    t.Add32(XpdReadRange(f, dwSection + XPD_RECORD_OFFSET, &range));
    t.Add(&range, sizeof(range));

    DWORD dwPairs = 0, dwRecords = 0;
    t.Add32(XpdReadKeyValueBlock(f, dwSection, pszName, &dwPairs, &dwRecords));
    dwPairs = XpdClampCount(f, dwPairs, sizeof(XPDKEYVALUE));
    for (DWORD i = 0; i < dwPairs && i < kMaxItems; i++) {
        XPDKEYVALUE kv = {};
        t.Add32(XpdReadBlock(f, dwRecords + i * sizeof(kv), sizeof(kv), &kv));
        t.Add(&kv, sizeof(kv));
    }
    Guarded<32> key;
    t.Add32(XpdGetDefaultKey(f, pszName, static_cast<LPSTR>(key.p()), 32));
    key.Check();
    t.Add(key.b, 32);
}

void ReadCommandVersion(PXPDFILE f, Trace& t) {
    DWORD dwSection = XpdFindCommandSection(f, "Version");
    t.Add32(dwSection);
    XPDCMDSECTIONHEADER header = {};
    t.Add32(XpdReadCommandSectionHeader(f, dwSection, &header));
    DWORD dwCount = 0;
    // The entry count is the word directly behind the command section header. A missing section is
    // not skipped here, so the reads then start from offset 0.
    t.Add32(XpdReadOffset(f, dwSection + sizeof(header), &dwCount));
    dwCount = XpdClampCount(f, dwCount, sizeof(XPDENTRY));
    DWORD dwEntry = header.dwFirstEntry;
    for (DWORD i = 0; i < dwCount && i < kMaxItems; i++) {
        XPDENTRY entry = {};
        t.Add32(XpdReadEntry(f, dwEntry, &entry));
        ReadTexts(f, entry.dwKey, t);
        ReadTexts(f, entry.dwText, t);
        dwEntry = entry.dwNext;
    }
}

Trace Run(const std::u16string& path, const uint8_t* data, size_t size) {
    Trace t;
    PXPDFILE f = XpdOpenFile(reinterpret_cast<LPCWSTR>(path.c_str()));
    if (f == NULL) {
        t.Add32(0xDEAD);
        return t;
    }
    bool bFirst = true;
    for (const char* name : kNames) {
        ReadSection(f, name, t, bFirst);
        bFirst = false;
    }
    // Names that the file itself holds where a header would be.
    for (DWORD at : {8u, 60u, 120u}) {
        // One character more than is read, so the name stays terminated even when all 32 bytes are
        // non-zero.
        CHAR szName[33] = {};
        XpdReadAt(f, szName, 32, at);
        ReadSection(f, szName, t, false);
    }
    ReadCommandVersion(f, t);
    // Raw reads at offsets the file suggests, across and past its end.
    for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
        DWORD dwOffset;
        memcpy(&dwOffset, data + i, 4);
        uint8_t buf[96];
        memset(buf, 0x77, sizeof(buf));
        t.Add32(XpdReadAt(f, buf, sizeof(buf), dwOffset));
        t.Add(buf, sizeof(buf));
    }
    uint8_t tail[64];
    memset(tail, 0x33, sizeof(tail));
    // Asks for 64 bytes starting 10 before the end: with 100 bytes of input the read starts at 90
    // and 10 bytes are there. Inputs of 10 bytes or fewer are read from 0, which also keeps the
    // subtraction from wrapping.
    t.Add32(XpdReadAt(f, tail, sizeof(tail), size > 10 ? static_cast<DWORD>(size - 10) : 0));
    t.Add(tail, sizeof(tail));
    XpdCloseFile(f);
    return t;
}

} // namespace

int XpdFuzzOne(const uint8_t* data, size_t size) {
    std::u16string path;
    if (!xpdfuzz::PutFile("fuzz.xpd", data, size, path))
        return 0;
    Trace whole = Run(path, data, size);
    xpdfuzz::ForceSeekMode(true);
    Trace seek = Run(path, data, size);
    // Switched off again before the comparison, because the first Run of the next call relies on
    // the normal mode.
    xpdfuzz::ForceSeekMode(false);
    if (whole.hash != seek.hash)
        __builtin_trap(); // the two modes of the reader must read alike
    return 0;
}

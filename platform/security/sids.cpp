// Security identifiers: the binary record, its text form "S-1-...", and the SID functions of advapi32.
#include <winplat/security.hpp>
#include <winplat/text.hpp>

#include <windows.h>
#include <sddl.h>

#include <cstdlib>
#include <cstring>

namespace winplat {
namespace {

// Converts security identifiers between their binary record and the text form, and backs the
// advapi32 calls that measure, compare, copy, build and print them. The record is one revision
// byte, one count byte, six authority bytes with the highest first, then 4-byte sub-authorities in
// the machine's byte order. SidIsValid and SidLength are the base for the exported calls that
// check their input, and a length may be taken only from a record whose header has been checked.
// Text goes through SidFromString into a byte vector and comes back through SidToString; the
// exported converters copy those results into LocalAlloc memory.
uint64_t Authority(const BYTE* sid) {
    uint64_t v = 0;
    for (int i = 0; i < 6; ++i)
        v = (v << 8) | sid[2 + i];
    return v;
}

// Copies the four bytes out because a SID inside a byte buffer need not be aligned for a DWORD.
// The index is not checked here, so callers stay below the count in byte 1.
DWORD SubAuthorityAt(const BYTE* sid, int i) {
    DWORD v;
    std::memcpy(&v, sid + 8 + 4 * i, 4);
    return v;
}

// Accepts decimal digits, or hexadecimal after 0x, and rejects empty text, signs, blanks and
// values above limit. The text 0x alone is too short to select base 16 and then fails on the x.
// out is written only on success.
bool ParseUnsigned(std::u16string_view text, uint64_t limit, uint64_t& out) {
    if (text.empty())
        return false;
    int base = 10;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t v = 0;
    for (char16_t c : text) {
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return false;
        // Tests before multiplying, so v never wraps. With limit 255 and v at 25, the digit 5
        // gives 250 / 10 = 25 and passes as 255, while the digit 6 gives 249 / 10 = 24 and is
        // refused.
        if (v > (limit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base))
            return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    out = v;
    return true;
}

struct Abbreviation {
    const char16_t* code;
    const char16_t* sid;
};
const Abbreviation kAbbreviations[] = {
    {u"WD", u"S-1-1-0"}, {u"SY", u"S-1-5-18"}, {u"BA", u"S-1-5-32-544"}, {u"BU", u"S-1-5-32-545"}};

} // namespace

// Looks at the first two bytes alone; the caller must still own as many bytes as the count
// implies.
bool SidIsValid(const void* sid) {
    if (!sid)
        return false;
    auto* p = static_cast<const BYTE*>(sid);
    return p[0] == SID_REVISION && p[1] <= SID_MAX_SUB_AUTHORITIES;
}

// Eight header bytes plus four for each sub-authority: S-1-5-18 has one, so it takes 12 bytes.
DWORD SidLength(const void* sid) {
    return 8u + 4u * static_cast<const BYTE*>(sid)[1];
}

// Matches an abbreviation first, case-sensitively, and parses its full text by one nested call. On
// failure sid may already hold a partly filled record, so callers must use it only when the result
// is true.
bool SidFromString(std::u16string_view text, std::vector<BYTE>& sid) {
    for (const auto& a : kAbbreviations)
        if (text == a.code)
            return SidFromString(a.sid, sid);
    if (text.size() < 2 || (text[0] != u'S' && text[0] != u's') || text[1] != u'-')
        return false;
    std::vector<std::u16string_view> parts;
    size_t pos = 2;
    while (true) {
        size_t next = text.find(u'-', pos);
        parts.push_back(
            text.substr(pos, next == std::u16string_view::npos ? std::u16string_view::npos : next - pos));
        if (next == std::u16string_view::npos)
            break;
        pos = next + 1;
    }
    // parts holds the revision, the authority and then the sub-authorities, hence the 2 taken off.
    // S-1-5-32-544 splits into four parts and gives a count of 2. An empty part, as in a doubled
    // dash, is refused later by ParseUnsigned.
    if (parts.size() < 2 || parts.size() - 2 > SID_MAX_SUB_AUTHORITIES)
        return false;
    uint64_t revision = 0, authority = 0;
    if (!ParseUnsigned(parts[0], 255, revision) || revision != SID_REVISION ||
        !ParseUnsigned(parts[1], 0xFFFFFFFFFFFFull, authority))
        return false;
    sid.assign(8 + 4 * (parts.size() - 2), 0);
    sid[0] = SID_REVISION;
    sid[1] = static_cast<BYTE>(parts.size() - 2);
    // Writes the highest byte first, so authority 5 becomes 0 0 0 0 0 5.
    for (int i = 0; i < 6; ++i)
        sid[2 + i] = static_cast<BYTE>(authority >> (8 * (5 - i)));
    for (size_t i = 2; i < parts.size(); ++i) {
        uint64_t v = 0;
        if (!ParseUnsigned(parts[i], 0xFFFFFFFFull, v))
            return false;
        DWORD d = static_cast<DWORD>(v);
        std::memcpy(&sid[8 + 4 * (i - 2)], &d, 4);
    }
    return true;
}

std::u16string SidToString(const BYTE* sid) {
    std::string s = "S-" + std::to_string(sid[0]) + "-";
    uint64_t authority = Authority(sid);
    // An authority that does not fit in 32 bits is printed as 0x and twelve hex digits, a form
    // ParseUnsigned reads back; smaller ones are printed in decimal.
    if (authority >> 32) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%02x%02x%02x%02x%02x%02x", sid[2], sid[3], sid[4], sid[5], sid[6],
                      sid[7]);
        s += hex;
    } else {
        s += std::to_string(authority);
    }
    for (int i = 0; i < sid[1]; ++i)
        s += "-" + std::to_string(SubAuthorityAt(sid, i));
    return Utf8ToUtf16(s);
}

} // namespace winplat

using winplat::SidIsValid;
using winplat::SidLength;

extern "C" {

BOOL WINAPI IsValidSid(PSID pSid) {
    return SidIsValid(pSid) ? TRUE : FALSE;
}

DWORD WINAPI GetLengthSid(PSID pSid) {
    if (!SidIsValid(pSid)) {
        SetLastError(ERROR_INVALID_SID);
        return 0;
    }
    return SidLength(pSid);
}

PSID_IDENTIFIER_AUTHORITY WINAPI GetSidIdentifierAuthority(PSID pSid) {
    SetLastError(ERROR_SUCCESS);
    return &static_cast<PISID>(pSid)->IdentifierAuthority;
}

PUCHAR WINAPI GetSidSubAuthorityCount(PSID pSid) {
    SetLastError(ERROR_SUCCESS);
    return &static_cast<PISID>(pSid)->SubAuthorityCount;
}

PDWORD WINAPI GetSidSubAuthority(PSID pSid, DWORD nSubAuthority) {
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<PDWORD>(static_cast<BYTE*>(pSid) + 8 + 4 * nSubAuthority);
}

BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2) {
    if (!SidIsValid(pSid1) || !SidIsValid(pSid2)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    // Equal lengths are checked first, so the comparison never runs past the shorter record.
    DWORD n = SidLength(pSid1);
    return n == SidLength(pSid2) && std::memcmp(pSid1, pSid2, n) == 0;
}

BOOL WINAPI CopySid(DWORD nDestinationSidLength, PSID pDestinationSid, PSID pSourceSid) {
    if (!SidIsValid(pSourceSid)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    DWORD n = SidLength(pSourceSid);
    if (nDestinationSidLength < n || !pDestinationSid) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // memmove keeps the copy correct even when source and destination overlap.
    std::memmove(pDestinationSid, pSourceSid, n);
    return TRUE;
}

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                     DWORD s0, DWORD s1, DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6,
                                     DWORD s7, PSID* pSid) {
    if (!pIdentifierAuthority || !pSid || nSubAuthorityCount > 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Room for eight sub-authorities is reserved whatever the count, and calloc leaves the unused
    // ones zero. The block comes from the C heap, so it must be released with FreeSid and not with
    // LocalFree.
    auto* sid = static_cast<BYTE*>(std::calloc(1, 8 + 4 * 8));
    if (!sid) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    sid[0] = SID_REVISION;
    sid[1] = nSubAuthorityCount;
    std::memcpy(sid + 2, pIdentifierAuthority->Value, 6);
    const DWORD subs[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
    std::memcpy(sid + 8, subs, 4u * nSubAuthorityCount);
    *pSid = sid;
    return TRUE;
}

PVOID WINAPI FreeSid(PSID pSid) {
    std::free(pSid);
    return nullptr;
}

BOOL WINAPI ConvertSidToStringSidW(PSID Sid, LPWSTR* StringSid) {
    if (!StringSid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!SidIsValid(Sid)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    std::u16string text = winplat::SidToString(static_cast<const BYTE*>(Sid));
    // The caller releases this text with LocalFree; the extra character is the terminating NUL.
    auto* out = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(WCHAR)));
    if (!out) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    *StringSid = out;
    return TRUE;
}

BOOL WINAPI ConvertStringSidToSidW(LPCWSTR StringSid, PSID* Sid) {
    if (!StringSid || !Sid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<BYTE> bytes;
    if (!winplat::SidFromString(StringSid, bytes)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    // Parsing is finished before anything is allocated, so a failed parse leaves *Sid untouched.
    // The caller frees the block with LocalFree.
    auto* out = LocalAlloc(LMEM_FIXED, bytes.size());
    if (!out) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::memcpy(out, bytes.data(), bytes.size());
    *Sid = out;
    return TRUE;
}

} // extern "C"

#include "infocache_fuzz.hpp"

#include <sddl.h>
#include <winspool.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kCacheName = u"WDRX7T_C.PrinterInfoCache";
// The shared entry's layout: valid mark, DEVMODE size, reserved, printer name, DEVMODE, the user's SID text.
constexpr DWORD kNameAt = 16;
constexpr DWORD kDevmodeAt = kNameAt + 264 * 2;
constexpr DWORD kSidAt = kDevmodeAt + 20480;
constexpr DWORD kCacheSize = kSidAt + 192 * 2;

std::u16string g_queue;
HANDLE g_printer = nullptr;
LONG g_cbDevmode = 0;
std::vector<BYTE> g_sound; // the entry as the UI core filled it

// The shared entry, mapped for the call.
struct Section {
    HANDLE hSection = nullptr;
    BYTE* pView = nullptr;
    Section() {
        hSection =
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kCacheSize, kCacheName);
        if (hSection != nullptr) {
            pView = static_cast<BYTE*>(MapViewOfFile(hSection, FILE_MAP_ALL_ACCESS, 0, 0, kCacheSize));
        }
    }
    ~Section() {
        if (pView != nullptr) {
            UnmapViewOfFile(pView);
        }
        if (hSection != nullptr) {
            CloseHandle(hSection);
        }
    }
};

LONG DefaultSettings(std::vector<BYTE>& out) {
    out.assign(static_cast<size_t>(g_cbDevmode), 0);
    return DocumentPropertiesW(nullptr, g_printer, g_queue.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                               nullptr, DM_OUT_BUFFER);
}

} // namespace

BOOL InfoCacheFuzzSetPrinter(const char16_t* pszQueue) {
    if (g_printer != nullptr) {
        ClosePrinter(g_printer);
        g_printer = nullptr;
    }
    g_sound.clear();
    g_queue = pszQueue ? pszQueue : u"";
    if (pszQueue == nullptr || !OpenPrinterW(g_queue.data(), &g_printer, nullptr)) {
        return FALSE;
    }
    g_cbDevmode = DocumentPropertiesW(nullptr, g_printer, g_queue.data(), nullptr, nullptr, 0);
    std::vector<BYTE> dm;
    if (g_cbDevmode < static_cast<LONG>(sizeof(DEVMODEW)) || DefaultSettings(dm) != IDOK) {
        return FALSE;
    }
    // The sound entry: this printer's and this user's default settings, as the UI core caches them (the valid
    // mark, the size, the printer's name, the DEVMODE and the user's SID text).
    g_sound.assign(kCacheSize, 0);
    DWORD one = 1, cb = static_cast<DWORD>(dm.size());
    memcpy(g_sound.data(), &one, 4);
    memcpy(g_sound.data() + 4, &cb, 4);
    DWORD needed = 0;
    GetPrinterW(g_printer, 1, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (needed < sizeof(PRINTER_INFO_1W) || !GetPrinterW(g_printer, 1, info.data(), needed, &needed)) {
        return FALSE;
    }
    std::u16string name = reinterpret_cast<PRINTER_INFO_1W*>(info.data())->pName;
    memcpy(g_sound.data() + kNameAt, name.c_str(), std::min<size_t>(name.size(), 263) * 2);
    memcpy(g_sound.data() + kDevmodeAt, dm.data(), std::min<size_t>(dm.size(), 20480));
    HANDLE token = nullptr;
    BYTE user[256] = {};
    DWORD cbUser = 0;
    LPWSTR sid = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) ||
        !GetTokenInformation(token, TokenUser, user, sizeof(user), &cbUser) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &sid)) {
        return FALSE;
    }
    CloseHandle(token);
    std::u16string sidText = sid;
    LocalFree(sid);
    memcpy(g_sound.data() + kSidAt, sidText.c_str(), std::min<size_t>(sidText.size(), 191) * 2);
    return TRUE;
}

int InfoCacheFuzzOne(const uint8_t* data, size_t size) {
    if (g_printer == nullptr || g_sound.empty()) {
        std::abort();
    }
    {
        // The sound entry with the bytes' changes: each a place (two bytes, little endian, within the entry)
        // and the byte put there; a first byte of 0xFF puts the rest of the input at the entry's start.
        Section section;
        if (section.pView == nullptr) {
            std::abort();
        }
        memcpy(section.pView, g_sound.data(), kCacheSize);
        if (size != 0 && data[0] == 0xFF) {
            memcpy(section.pView, data + 1, size - 1 < kCacheSize ? size - 1 : kCacheSize);
        } else {
            for (size_t at = 0; at + 3 <= size; at += 3) {
                DWORD place =
                    (static_cast<DWORD>(data[at]) | (static_cast<DWORD>(data[at + 1]) << 8)) % kCacheSize;
                section.pView[place] = data[at + 2];
            }
        }
    }
    std::vector<BYTE> dm;
    if (DefaultSettings(dm) != IDOK) {
        std::abort(); // the printer's own settings are always there
    }
    const auto* pdm = reinterpret_cast<const DEVMODEW*>(dm.data());
    if (pdm->dmSize != sizeof(DEVMODEW) ||
        static_cast<LONG>(pdm->dmSize) + pdm->dmDriverExtra != g_cbDevmode) {
        std::abort();
    }
    return 0;
}

// Fuzz targets of the colour profiles: the list load over arbitrary registry values, and the sort of the
// printer's answer over arbitrary 5,364-byte buffers. Anything read or written outside its block is the
// sanitizers' to find; a load that reports more records than the block holds, a name without its
// terminator, or a sorted block whose counts exceed what the answer can carry aborts.
//
// List input: byte 0 the count value's type (0: REG_DWORD, 1: REG_BINARY, else none), bytes 1-4 its value
// (little-endian), then entry values 0, 1, ...: a length byte, a type byte (0: REG_BINARY, else REG_SZ)
// and that many bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "quality/profilelists.h"
#include "quality/profileresident.h"

// The features an input reached, for the libFuzzer drivers (null: none reported).
void (*g_profileFuzzFeature)(uint32_t) = nullptr;

namespace {
void Feature(uint32_t f) {
    if (g_profileFuzzFeature)
        g_profileFuzzFeature(f);
}
} // namespace

extern "C" int ProfileListFuzzOne(const uint8_t* data, size_t size) {
    if (size < 5)
        return 0;
    Feature(1000u + data[0] % 3);
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ProfileFuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &hKey, nullptr) != ERROR_SUCCESS)
        return 0;
    for (int i = 0; i < 20; i++) {
        WCHAR name[16];
        wsprintfW(name, u"RGBSc%d", i);
        RegDeleteValueW(hKey, name);
    }
    DWORD count = 0;
    std::memcpy(&count, data + 1, 4);
    if (data[0] < 2)
        RegSetValueExW(hKey, u"RGBScNum", 0, data[0] == 0 ? REG_DWORD : REG_BINARY,
                       reinterpret_cast<const BYTE*>(&count), 4);
    else
        RegDeleteValueW(hKey, u"RGBScNum");
    size_t at = 5;
    for (int i = 0; at + 2 <= size && i < 20; i++) {
        const size_t len = data[at];
        const DWORD type = data[at + 1] == 0 ? REG_BINARY : REG_SZ;
        at += 2;
        const size_t n = len < size - at ? len : size - at;
        WCHAR name[16];
        wsprintfW(name, u"RGBSc%d", i);
        RegSetValueExW(hKey, name, 0, type, data + at, static_cast<DWORD>(n));
        Feature(2000u + static_cast<uint32_t>(i) * 8u +
                (n < 172    ? 0u
                 : n == 172 ? 1u
                            : 2u) +
                (type == REG_SZ ? 4u : 0u));
        at += n;
    }
    PPROFILEITEM list = Quality_AllocProfileBlock();
    DWORD loaded = 0;
    if (list) {
        Quality_LoadProfilesFromKey(hKey, PROFILE_RGBSOURCE, list, &loaded);
        Feature(3000u + loaded);
        if (loaded > PROFILE_LIST_CAPACITY)
            std::abort();
        for (DWORD i = 0; i < loaded; i++)
            if (list[i].szProfileName[PROFILE_NAME_CHARS] || list[i].szDownloadName[PROFILE_NAME_CHARS])
                std::abort();
        LocalFree(list);
    }
    RegCloseKey(hKey);
    return 0;
}

extern "C" int ProfileSortFuzzOne(const uint8_t* data, size_t size) {
    DEVPROFILELIST* p = static_cast<DEVPROFILELIST*>(std::malloc(sizeof(DEVPROFILELIST)));
    if (!p)
        return 0;
    std::memset(p, 0, sizeof(*p));
    std::memcpy(p, data, size < sizeof(*p) ? size : sizeof(*p));
    PROFILEINFO* info = Quality_SortDeviceProfiles(p);
    if (info) {
        Feature(4000u + info->nRgbCount * 32u + info->nSimCount);
        Feature(5000u + static_cast<uint32_t>(p->nCount < 0 ? 0 : p->nCount > 40 ? 40 : p->nCount));
        if (info->nRgbCount + info->nSimCount > DEVPROFILE_MAX || info->nSimCount != info->nDestCount)
            std::abort();
        const PROFILEINFOITEM* all = info->pRgb;
        for (DWORD i = 0; i < info->nRgbCount + 2 * info->nSimCount; i++)
            if (strnlen(all[i].szProfileName, 128) == 128 || strnlen(all[i].szFileName, 128) == 128 ||
                strnlen(all[i].szLocation, 32) == 32)
                std::abort();
        LocalFree(info);
    }
    std::free(p);
    return 0;
}

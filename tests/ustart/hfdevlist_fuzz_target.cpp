// Fuzz target of the printer's header/footer list (see hfdevlist_fuzz.hpp).
#include "hfdevlist_fuzz.hpp"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include <drvrecords.h>

#include "stamps/hfdevlist.h"

namespace {
constexpr size_t kRow = 145;
} // namespace

// 20 setting rows keyed as the start-up list keys them, and the empty row.
std::vector<uint8_t> HfSettingRows() {
    std::vector<uint8_t> rows(21 * kRow, 0);
    for (int i = 0; i < 20; i++) {
        char key[32] = {};
        snprintf(key, sizeof(key), "HFE_DevSetting%02d", i + 1);
        memcpy(rows.data() + i * kRow + offsetof(OPTLISTITEM, szKey), key, strlen(key));
        const char16_t start[] = u"Setting";
        memcpy(rows.data() + i * kRow + offsetof(OPTLISTITEM, szText), start, sizeof(start));
    }
    return rows;
}

std::u16string HfSettingRowText(const std::vector<uint8_t>& rows, int i) {
    char16_t t[49] = {};
    memcpy(t, rows.data() + i * kRow + offsetof(OPTLISTITEM, szText), 96);
    return t;
}

// The fuzz body: any bytes as the device list, converted with rows; every text ends inside its field.
int HfDevListFuzzOne(const uint8_t* data, size_t size, void (*feature)(uint32_t)) {
    std::vector<HFDEVENTRY> table(HFDEV_ENTRIES);
    std::vector<uint8_t> rows = HfSettingRows();
    const std::vector<uint8_t> input(data, data + size);
    const INT n = Hf_ConvertDeviceList(input.empty() ? nullptr : input.data(),
                                       static_cast<DWORD>(input.size()), table.data(), rows.data());
    if (n > static_cast<INT>(HFDEV_ENTRIES) || n < -1)
        return 1;
    // What the input reached, for a driver without coverage of its own: the count, and per entry its state,
    // formats and the lengths of its name and texts.
    auto reached = [&](uint32_t f) {
        if (feature)
            feature(f);
    };
    reached(static_cast<uint32_t>(n + 1));
    for (size_t i = 0; i < table.size(); i++) {
        const HFDEVENTRY& e = table[i];
        const uint32_t base = 64 + static_cast<uint32_t>(i) * 256;
        reached(base + e.bOn);
        reached(base + 4 + e.wDateFormat % 8);
        reached(base + 12 + e.wTimeFormat % 4);
        reached(base + 16 +
                static_cast<uint32_t>(
                    std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(e.szName)) % 32));
        reached(base + 48 +
                static_cast<uint32_t>(
                    std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(e.szHeader)) % 128));
    }
    for (const HFDEVENTRY& e : table) {
        if (std::char_traits<char16_t>::find(reinterpret_cast<const char16_t*>(e.szName), 32, 0) == nullptr ||
            std::char_traits<char16_t>::find(reinterpret_cast<const char16_t*>(e.szHeader), 128, 0) ==
                nullptr ||
            std::char_traits<char16_t>::find(reinterpret_cast<const char16_t*>(e.szFooter), 128, 0) ==
                nullptr)
            return 1;
        if (e.bOn > 1 || e.wDateFormat > 4 || e.wTimeFormat > 2)
            return 1;
    }
    for (int i = 0; i <= 20; i++) {
        if (HfSettingRowText(rows, i).size() > 47)
            return 1;
    }
    return 0;
}

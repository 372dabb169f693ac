// Fuzz target of the preset store: arbitrary stored values (the printer's default, public presets and counts,
// the user's presets, counts and order) written to an installed printer's stores, then the list loaded,
// every preset applied to a copy of the private settings and checked as an imported header would be, and
// the presets that reproduce the settings found again. Each header's text is also written as a preset file
// and put through the import dialog's checks of a chosen file and the import itself. Values of any size,
// counts of any value, order entries naming missing presets and headers with fields that run to their ends
// (also in a file's header lines) must neither overrun nor leave the sheet's limits.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <windows.h>
#include <winspool.h>

#include <drvdefaults.h>
#include <printerkey.h>

#include <vector>

#include "presets/easyset.h"
#include "presets/easysetfiledlg.h"
#include "presets_fuzz.hpp"

namespace {

// One input: records of {u8 kind, u16 length (little-endian), bytes}; kind % 8 names the value:
// 0 "DefaultEasySet", 1 public "EasySetData%04d" (next index), 2 the public count, 3 a per-user preset (next
// index), 4 the per-user count, 5 "EasySetOrder%02d" (next index), 6 "EasySetOrderCnt", 7 a public preset
// built from the record as a header's text behind a whole header (the text size taken from the header); the
// record's bytes are also the file that is checked and imported.
struct Reader {
    const uint8_t* p;
    size_t left;
    bool Next(uint8_t* kind, std::vector<BYTE>* bytes) {
        if (left < 3)
            return false;
        *kind = p[0];
        size_t n = static_cast<size_t>(p[1]) | (static_cast<size_t>(p[2]) << 8);
        p += 3;
        left -= 3;
        if (n > left)
            n = left;
        bytes->assign(p, p + n);
        p += n;
        left -= n;
        return true;
    }
};

void Clear(HANDLE hPrinter, HKEY hUser) {
    WCHAR sz[32];
    for (int i = 1; i <= 64; i++) {
        wsprintfW(sz, EASYSET_VALUE_DATA, i);
        DeletePrinterDataW(hPrinter, sz);
        RegDeleteValueW(hUser, sz);
        wsprintfW(sz, EASYSET_VALUE_ORDER, i);
        RegDeleteValueW(hUser, sz);
    }
    DeletePrinterDataW(hPrinter, const_cast<LPWSTR>(EASYSET_VALUE_DEFAULT));
    DeletePrinterDataW(hPrinter, const_cast<LPWSTR>(EASYSET_VALUE_COUNT));
    RegDeleteValueW(hUser, EASYSET_VALUE_COUNT);
    RegDeleteValueW(hUser, EASYSET_VALUE_ORDERCOUNT);
}

void Feature(uint32_t feature) {
    if (PresetStoreFuzzFeature)
        PresetStoreFuzzFeature(feature);
}

// A text that ends within its array.
bool Terminated(const WCHAR* p, size_t cch) {
    for (size_t i = 0; i < cch; i++)
        if (p[i] == 0)
            return true;
    return false;
}

// The record's bytes as a preset file, checked as the import dialog checks a chosen file (on the colour and
// on the monochrome model) and imported when the checks let it through.
void CheckAsImportFile(const std::vector<BYTE>& bytes, LPCWSTR pszDriver) {
    WCHAR szPath[MAX_PATH] = {};
    const DWORD n = GetTempPathW(MAX_PATH - 32, szPath);
    if (n == 0 || n >= MAX_PATH - 32)
        return;
    lstrcatW(szPath, TEXT("fuzz_import.QSF"));
    HANDLE h = CreateFileW(szPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    const BOOL ok =
        bytes.empty() || WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    if (!ok)
        return;
    for (INT bMono = 0; bMono < 2; bMono++) {
        EASYSETIMPORTCHECK check;
        std::memset(&check, 0xCC, sizeof(check));
        const UINT nMessage =
            EasySet_CheckImportFile(szPath, TEXT("Imported"), nullptr, pszDriver, bMono, &check);
        if (nMessage != check.nMessage || !Terminated(check.szFirst, MAX_PATH) ||
            !Terminated(check.szSecond, MAX_PATH))
            std::abort();
        switch (nMessage) {
        case 0:
        case 30:
        case 31:
        case 87:
        case 88:
        case 89:
        case 256:
            break;
        default:
            std::abort();
        }
        Feature(0x200 + nMessage);
        if (nMessage != 0 && nMessage != 88)
            continue;
        PEASYSETITEM pItem = EasySet_CreateFromFile(szPath, TEXT("Imported"), TEXT(""));
        Feature(0x300 + (pItem ? 1u : 0u));
        if (pItem && (!Terminated(pItem->Header.name, 32) || !Terminated(pItem->Header.comment, 256)))
            std::abort();
        EasySet_FreeItem(pItem);
    }
    DeleteFileW(szPath);
}

DWORD Dword(const std::vector<BYTE>& b) {
    DWORD v = 0;
    if (!b.empty())
        std::memcpy(&v, b.data(), b.size() < 4 ? b.size() : 4);
    return v;
}

} // namespace

int PresetStoreFuzzOne(HANDLE hPrinter, LPCWSTR pszCompany, const uint8_t* data, size_t size) {
    WCHAR szDriver[64], szPrinter[MAX_PATH], szPath[300];
    if (!hPrinter || !Cmn_GetDriverName(hPrinter, szDriver, 64) ||
        !Cmn_GetPrinterName(hPrinter, szPrinter, MAX_PATH))
        return 0;
    LPCWSTR pszName = szPrinter;
    while (*pszName == TEXT('\\'))
        pszName++;
    wsprintfW(szPath, TEXT("Software\\%s\\%s\\%s"), pszCompany, szDriver, pszName);
    HKEY hUser = nullptr;
    if (Udc_OpenUserRegKey(TRUE, szPath, &hUser) != ERROR_SUCCESS)
        return 0;
    Feature(1);
    Clear(hPrinter, hUser);
    Reader r{data, size};
    uint8_t kind = 0;
    std::vector<BYTE> bytes;
    int nPublic = 0, nUser = 0, nOrder = 0;
    WCHAR sz[32];
    while (r.Next(&kind, &bytes)) {
        BYTE* pb = bytes.empty() ? nullptr : bytes.data();
        const DWORD cb = static_cast<DWORD>(bytes.size());
        switch (kind % 8) {
        case 0:
            SetPrinterDataW(hPrinter, const_cast<LPWSTR>(EASYSET_VALUE_DEFAULT), REG_BINARY, pb, cb);
            break;
        case 1:
        case 7: {
            if (nPublic >= 60)
                break;
            std::vector<BYTE> v = bytes;
            if (kind % 8 == 7) {
                CheckAsImportFile(v, szDriver);
                // A whole header with the magic and version in front of the record, its text size the
                // record's.
                std::vector<BYTE> h(sizeof(EASYSETHEADER), 0);
                std::memcpy(h.data(), EASYSET_MAGIC, 4);
                h[4] = 1;
                if (!v.empty())
                    std::memcpy(h.data() + 8, v.data(), v.size() < 64 ? v.size() : 64);
                const DWORD text = static_cast<DWORD>(v.size());
                std::memcpy(h.data() + offsetof(EASYSETHEADER, dwTextBytes), &text, 4);
                h.insert(h.end(), v.begin(), v.end());
                v.swap(h);
            }
            wsprintfW(sz, EASYSET_VALUE_DATA, ++nPublic);
            SetPrinterDataW(hPrinter, sz, REG_BINARY, v.empty() ? nullptr : v.data(),
                            static_cast<DWORD>(v.size()));
            break;
        }
        case 2: {
            DWORD n = Dword(bytes);
            SetPrinterDataW(hPrinter, const_cast<LPWSTR>(EASYSET_VALUE_COUNT),
                            cb == 4 ? REG_DWORD : REG_BINARY, reinterpret_cast<LPBYTE>(&n),
                            cb == 4 ? 4 : (cb < 4 ? cb : 4));
            break;
        }
        case 3:
            if (nUser < 60) {
                wsprintfW(sz, EASYSET_VALUE_DATA, ++nUser);
                RegSetValueExW(hUser, sz, 0, REG_BINARY, pb, cb);
            }
            break;
        case 4: {
            DWORD n = Dword(bytes);
            RegSetValueExW(hUser, EASYSET_VALUE_COUNT, 0, REG_DWORD, reinterpret_cast<BYTE*>(&n), 4);
            break;
        }
        case 5:
            if (nOrder < 60) {
                wsprintfW(sz, EASYSET_VALUE_ORDER, ++nOrder);
                RegSetValueExW(hUser, sz, 0, (cb & 1) ? REG_BINARY : REG_SZ, pb, cb);
            }
            break;
        case 6: {
            DWORD n = Dword(bytes);
            RegSetValueExW(hUser, EASYSET_VALUE_ORDERCOUNT, 0, REG_DWORD, reinterpret_cast<BYTE*>(&n), 4);
            break;
        }
        }
    }
    RegCloseKey(hUser);

    PEASYSETLIST pList = EasySet_LoadStored(hPrinter, pszCompany, GetBuiltinDefaultOEMDev());
    if (!pList)
        return 0;
    Feature(2);
    // The stored limits hold whatever the counts say.
    if (EasySet_CountPublic(pList) > 1 + static_cast<INT>(EASYSET_ORDER_MAX) ||
        EasySet_CountPerUser(pList) > static_cast<INT>(EASYSET_ORDER_MAX))
        std::abort();
    Feature(0x10 + static_cast<uint32_t>(EasySet_CountAll(pList) & 0x7F));
    auto* pOemDev = static_cast<POEMDEV>(std::malloc(sizeof(OEMDEV)));
    for (PEASYSETITEM p = EasySet_GetHead(pList); p; p = EasySet_GetNext(p)) {
        std::memcpy(pOemDev, GetBuiltinDefaultOEMDev(), sizeof(OEMDEV));
        Feature(0x100 + (EasySet_ApplyToOemDev(p, pOemDev, nullptr) ? 1u : 0u));
        Feature(0x110 + static_cast<uint32_t>(EasySet_CheckFileHeader(&p->Header, szDriver, 0)));
        Feature(0x120 + static_cast<uint32_t>(EasySet_Reproduces(p, pOemDev, nullptr)));
    }
    std::memcpy(pOemDev, GetBuiltinDefaultOEMDev(), sizeof(OEMDEV));
    Feature(0x130 + (EasySet_ReselectFromOemDev(pList, pOemDev, nullptr, TRUE) ? 1u : 0u));
    std::free(pOemDev);
    EasySet_FreeList(pList);
    return 0;
}

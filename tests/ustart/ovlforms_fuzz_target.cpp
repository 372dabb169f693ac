// Fuzz target of the overlay form inputs from outside (see ovlforms_fuzz.hpp).
#include "ovlforms_fuzz.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <windows.h>

#include <formfile.h>

#include "overlay/ovldevdlgs.h"
#include "overlay/ovldevlist.h"
#include "overlay/ovldrvforms.h"
#include "overlay/ovlformlist.h"

namespace {

void Feature(void (*feature)(uint32_t), uint32_t n) {
    if (feature)
        feature(n);
}

void Require(bool b) {
    if (!b)
        std::abort();
}

// The terminated length of a buffer, aborting when no terminator lies inside it.
size_t BoundedLength(const WCHAR* p, size_t cch) {
    for (size_t i = 0; i < cch; i++)
        if (!p[i])
            return i;
    std::abort();
}

void HeaderPart(const uint8_t* data, size_t size, void (*feature)(uint32_t)) {
    const char16_t kPath[] = u"C:\\fuzzform.qfo";
    HANDLE h = CreateFileW(kPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    Require(h != INVALID_HANDLE_VALUE);
    DWORD n = 0;
    if (size)
        WriteFile(h, data, static_cast<DWORD>(size), &n, nullptr);
    CloseHandle(h);
    QFOHEADER header;
    const BOOL bValid = Ovl_ReadFormFileHeader(kPath, &header);
    // The rule of the format, restated: magic, a version with its size, the file at least that long.
    unsigned version = size >= 6 ? data[4] | data[5] << 8 : 0;
    unsigned cb = size >= 8 ? data[6] | data[7] << 8 : 0;
    const size_t need = version == 1 && cb == 96 ? 96 : version == 2 && cb == 224 ? 224 : 0;
    const bool bExpected = size >= 8 && memcmp(data, "QFO1", 4) == 0 && need && size >= need;
    Require(!!bValid == bExpected);
    Feature(feature, bValid ? 1 + version : 0);
    if (bValid) {
        Require(memcmp(&header, data, need) == 0);
        for (size_t i = need; i < sizeof(header); i++)
            Require(reinterpret_cast<const BYTE*>(&header)[i] == 0);
    }
    WCHAR szName[100];
    memset(szName, 0xFF, sizeof(szName));
    Ovl_GetFormNameOfHeader(&header, szName, 100);
    const size_t cchName = BoundedLength(szName, 100);
    Require(cchName <= 64);
    Feature(feature, 10 + static_cast<uint32_t>(cchName));
    WCHAR szSmall[5];
    Ovl_GetFormNameOfHeader(&header, szSmall, 5);
    Require(BoundedLength(szSmall, 5) <= 4);
    // Into a list (no store behind it): taken exactly when the header is valid.
    OVLFORMFILELIST list;
    memset(&list, 0, sizeof(list));
    POVLFORMFILE p = Ovl_AddSharedForm(&list, kPath);
    Require((p != nullptr) == !!bValid);
    if (p) {
        Require(lstrcmpW(Ovl_GetNodeFileName(p), u"fuzzform.qfo") == 0);
        Ovl_GetNodeFormName(p, szName, 100);
        Require(BoundedLength(szName, 100) == cchName);
    }
    Ovl_FreeSharedForms(&list);
}

void TextPart(const uint8_t* data, size_t size, void (*feature)(uint32_t)) {
    std::vector<WCHAR> text(size / 2 + 1, 0);
    memcpy(text.data(), data, size / 2 * 2);
    CHAR szFile[OVLDRV_FILENAME_BYTES + 8], szName[OVLDRV_OVLNAME_BYTES + 8];
    memset(szFile, 0x7F, sizeof(szFile));
    memset(szName, 0x7F, sizeof(szName));
    LONG nLocation = 0;
    Ovl_ParseDrvFormText(text.data(), 77, szFile, szName, &nLocation);
    Require(strlen(szFile) < OVLDRV_FILENAME_BYTES);
    Require(strlen(szName) < OVLDRV_OVLNAME_BYTES);
    Require(static_cast<BYTE>(szFile[OVLDRV_FILENAME_BYTES]) == 0x7F);
    Require(static_cast<BYTE>(szName[OVLDRV_OVLNAME_BYTES]) == 0x7F);
    Feature(feature, 100 + static_cast<uint32_t>(strlen(szFile)));
    Feature(feature, 200 + static_cast<uint32_t>(strlen(szName)));
    Feature(feature, nLocation == 77 ? 300 : nLocation == 0 ? 301 : 302);
}

void AnswerPart(const uint8_t* data, size_t size, void (*feature)(uint32_t)) {
    uint32_t count = 0;
    memcpy(&count, data, size < 4 ? size : 4);
    const size_t have = size > 4 ? (size - 4) / OVLDEV_ENTRY_BYTES : 0;
    std::vector<OVLDEVENTRY> entries(have ? have : 1);
    if (have)
        memcpy(entries.data(), data + 4, have * OVLDEV_ENTRY_BYTES);
    // The answer says how many it holds; a count beyond the entries is the device library's to keep true, so
    // the target gives the real number when the bytes say more.
    OVLDEVANSWER answer = {count <= have ? count : static_cast<DWORD>(have), 0, entries.data()};
    OVLDRVFORMLIST list;
    memset(&list, 0, sizeof(list));
    Ovl_AddDrvForm(&list, "known", 0)->bRegistered = 1;
    Ovl_MergeDeviceAnswer(&list, &answer);
    size_t n = 0;
    for (POVLDRVFORM p = list.pHead; p; p = p->pNext, n++) {
        Require(memchr(p->szFileName, 0, sizeof(p->szFileName)) != nullptr);
        Require(memchr(p->szOvlName, 0, sizeof(p->szOvlName)) != nullptr);
        for (POVLDRVFORM q = p->pNext; q; q = q->pNext)
            Require(!(q->nLocation == p->nLocation && lstrcmpiA(q->szFileName, p->szFileName) == 0));
    }
    Require(n <= 1 + answer.dwCount);
    Feature(feature, 400 + static_cast<uint32_t>(n));
    Ovl_PurgeDeviceOnlyForms(&list);
    for (POVLDRVFORM p = list.pHead; p; p = p->pNext)
        Require(p->bRegistered);
    while (list.pHead)
        Ovl_RemoveDrvForm(&list, list.pHead);
}

// The printer's overlay answer of any bytes and length into the display table: only numbers 1..100 are
// present, every text terminated within its field.
void DevicePart(const uint8_t* data, size_t size, void (*feature)(uint32_t)) {
    static DEVOVLDISPENTRY table[DEVOVL_NUMBERS];
    std::vector<uint8_t> answer(data, data + size);
    Ovl_ResetDevOvlTable(table);
    Ovl_BuildDevOvlTable(answer.data(), static_cast<DWORD>(answer.size()), table);
    uint32_t present = 0;
    for (const DEVOVLDISPENTRY& e : table) {
        for (const WCHAR* p : {e.szName, e.szPaper, e.szOrientation, e.szColor, e.szDate, e.szResolution})
            BoundedLength(p, DEVOVL_TEXT_CHARS);
        present += e.bPresent ? 1 : 0;
    }
    Require(present <= (size >= 4 ? (size - 4) / DEVOVL_RECORD_BYTES : 0));
    Feature(feature, 500 + present);
}

// A stored order of the device overlay file list of any bytes and length: used only when it is exactly 400
// bytes forming a permutation of 1..100, else the identity; either way a permutation.
void OrderPart(const uint8_t* data, size_t size, void (*feature)(uint32_t)) {
    std::vector<uint8_t> value(data, data + size);
    INT order[DEVOVL_NUMBERS];
    memset(order, 0x7F, sizeof(order));
    const BOOL bUsed = DevOvl_ParseFileOrder(value.empty() ? nullptr : value.data(),
                                             static_cast<DWORD>(value.size()), order);
    bool bPermutation = size == DEVOVL_ORDER_BYTES;
    bool seen[DEVOVL_NUMBERS + 1] = {};
    for (size_t i = 0; bPermutation && i < DEVOVL_NUMBERS; i++) {
        uint32_t n = 0;
        memcpy(&n, data + 4 * i, 4);
        bPermutation = n >= 1 && n <= DEVOVL_NUMBERS && !seen[n];
        if (bPermutation)
            seen[n] = true;
    }
    Require(!!bUsed == bPermutation);
    bool out[DEVOVL_NUMBERS + 1] = {};
    for (size_t i = 0; i < DEVOVL_NUMBERS; i++) {
        Require(order[i] >= 1 && order[i] <= static_cast<INT>(DEVOVL_NUMBERS) && !out[order[i]]);
        out[order[i]] = true;
        uint32_t n = 0;
        if (bUsed)
            memcpy(&n, data + 4 * i, 4);
        Require(order[i] == (bUsed ? static_cast<INT>(n) : static_cast<INT>(i + 1)));
    }
    Feature(feature, bUsed ? 601 : 600 + (size == DEVOVL_ORDER_BYTES ? 2 : 0));
}

} // namespace

int OvlFormsFuzzOne(const uint8_t* data, size_t size, void (*feature)(uint32_t)) {
    if (size == 0)
        return 0;
    switch (data[0] % 5) {
    case 0:
        HeaderPart(data + 1, size - 1, feature);
        break;
    case 1:
        TextPart(data + 1, size - 1, feature);
        break;
    case 2:
        AnswerPart(data + 1, size - 1, feature);
        break;
    case 3:
        DevicePart(data + 1, size - 1, feature);
        break;
    default:
        OrderPart(data + 1, size - 1, feature);
        break;
    }
    return 0;
}

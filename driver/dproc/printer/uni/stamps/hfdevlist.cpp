// The device's header/footer settings: the printer's list converted within its bounds.
#include "hfdevlist.h"

#include <udccontext.h>

#include <printerkey.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <stddef.h>
#include <string.h>

#include "../framework/uisheetwork.h"
#include "../startup/uniglobals.h"

namespace {

constexpr size_t kRowSize = 145;
constexpr size_t kRowText = 48; // the row's display text, 48 characters
constexpr size_t kRowFromDevice = 144;

// Where the fields of a device entry lie and how wide they are.
constexpr size_t kState = 0, kName = 34, kDate = 360, kTime = 392, kHeader = 424, kHeaderSwitches = 584,
                 kFooter = 712, kFooterSwitches = 872, kSwitch = 32;

// The bytes of a field up to its NUL or its end.
size_t FieldLength(const BYTE* p, size_t cbField) {
    size_t n = 0;
    while (n < cbField && p[n] != 0)
        n++;
    return n;
}

bool FieldIs(const BYTE* p, size_t cbField, const char* psz) {
    const size_t n = strlen(psz);
    return FieldLength(p, cbField) == n && memcmp(p, psz, n) == 0;
}

// A UTF-8 field converted whole (a field of n bytes gives at most n characters), then cut to the table's
// field and terminated: a long text keeps its beginning instead of failing the conversion.
constexpr size_t kWidestField = kDate - kName;
void TakeText(const BYTE* p, size_t cbField, LPWSTR pszOut, size_t cchOut) {
    WCHAR szWide[kWidestField + 1] = {};
    const size_t cb = FieldLength(p, cbField);
    if (cb > 0) {
        const int n = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<LPCCH>(p), static_cast<int>(cb),
                                          szWide, static_cast<int>(kWidestField));
        szWide[n > 0 ? n : 0] = 0;
    }
    size_t i = 0;
    for (; i + 1 < cchOut && szWide[i] != 0; i++)
        pszOut[i] = szWide[i];
    pszOut[i] = 0;
}

WORD DateKey(const BYTE* p) {
    static const char* const kKeys[] = {"Date1", "Date2", "Date3", "Date4", "Date5"};
    for (WORD i = 0; i < 5; i++) {
        if (FieldIs(p, kSwitch, kKeys[i]))
            return i;
    }
    return 0;
}

WORD TimeKey(const BYTE* p) {
    return FieldIs(p, kSwitch, "Time1") ? 1 : FieldIs(p, kSwitch, "Time2") ? 2 : 0;
}

void Convert(const BYTE* pEntry, HFDEVENTRY* pOut) {
    TakeText(pEntry + kName, kDate - kName, pOut->szName, 32);
    pOut->wDateFormat = DateKey(pEntry + kDate);
    pOut->wTimeFormat = TimeKey(pEntry + kTime);
    TakeText(pEntry + kHeader, kHeaderSwitches - kHeader, pOut->szHeader, 128);
    TakeText(pEntry + kFooter, kFooterSwitches - kFooter, pOut->szFooter, 128);
    for (size_t s = 0; s < 4; s++) {
        pOut->abHeader[s] = FieldIs(pEntry + kHeaderSwitches + s * kSwitch, kSwitch, "On") ? 1 : 0;
        pOut->abFooter[s] = FieldIs(pEntry + kFooterSwitches + s * kSwitch, kSwitch, "On") ? 1 : 0;
    }
}

// What one printer shows: its converted settings and its setting list's rows (the description's rows and
// their ending row).
constexpr size_t kMaxRows = 64;
struct PrinterHf {
    HFDEVENTRY aDevice[HFDEV_ENTRIES] = {};
    BYTE abRows[(kMaxRows + 1) * kRowSize] = {};
};

std::mutex& StoreLock() {
    static std::mutex m;
    return m;
}
// Entries are never removed, so a row pointer that a combo keeps stays valid.
std::map<std::u16string, std::unique_ptr<PrinterHf>>& Store() {
    static std::map<std::u16string, std::unique_ptr<PrinterHf>> s;
    return s;
}

std::u16string PrinterKey(LPCPROPSHEETPAGEW pSheet) {
    WCHAR szName[260] = {};
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    if (!hPrinter || hPrinter == INVALID_HANDLE_VALUE || !Cmn_GetPrinterName(hPrinter, szName, 260))
        szName[0] = 0;
    szName[259] = 0;
    return std::u16string(szName);
}

// The description's setting rows into the printer's copy: texts and device marks as the description has
// them.
void ResetRows(PrinterHf& hf) {
    memset(hf.abRows, 0, sizeof(hf.abRows));
    DWORD cb = 0;
    const BYTE* pFrom = static_cast<const BYTE*>(GetStartupOptionList("HFE_SelectDevSetting_Copy", 0, &cb));
    if (!pFrom || cb != kRowSize)
        pFrom = static_cast<const BYTE*>(GetStartupOptionList("HFE_SelectDevSetting", 0, &cb));
    if (!pFrom || cb != kRowSize)
        return;
    for (size_t i = 0; i < kMaxRows && pFrom[i * kRowSize + offsetof(OPTLISTITEM, szKey)] != 0; i++)
        memcpy(hf.abRows + i * kRowSize, pFrom + i * kRowSize, kRowSize);
}

PrinterHf* ForSheet(LPCPROPSHEETPAGEW pSheet) {
    if (!pSheet)
        return nullptr;
    const std::u16string key = PrinterKey(pSheet);
    std::lock_guard<std::mutex> lock(StoreLock());
    std::unique_ptr<PrinterHf>& p = Store()[key];
    if (!p) {
        p = std::make_unique<PrinterHf>();
        ResetRows(*p);
    }
    return p.get();
}

} // namespace

PHFDEVENTRY Hf_GetDeviceTable(LPCPROPSHEETPAGEW pSheet) {
    PrinterHf* p = ForSheet(pSheet);
    return p ? p->aDevice : nullptr;
}

const HFDEVENTRY* Hf_GetDeviceEntry(LPCPROPSHEETPAGEW pSheet, INT nSetting) {
    if (nSetting < 1 || nSetting > static_cast<INT>(HFDEV_ENTRIES))
        return nullptr;
    PHFDEVENTRY pTable = Hf_GetDeviceTable(pSheet);
    return pTable ? &pTable[nSetting - 1] : nullptr;
}

const BYTE* Hf_GetDevSettingRows(LPCPROPSHEETPAGEW pSheet, DWORD* pcbRow) {
    PrinterHf* p = ForSheet(pSheet);
    if (pcbRow)
        *pcbRow = p ? static_cast<DWORD>(kRowSize) : 0;
    return p ? p->abRows : nullptr;
}

INT Hf_IsDeviceListUsed(LPCPROPSHEETPAGEW pSheet) {
    return SheetWork_GetInt(pSheet ? UiGetSheetWork(pSheet) : nullptr, SHEETWORK_HF_DEVICE) != 0;
}

INT Hf_IsDeviceListEmpty(LPCPROPSHEETPAGEW pSheet) {
    return SheetWork_GetInt(pSheet ? UiGetSheetWork(pSheet) : nullptr, SHEETWORK_HF_LISTEMPTY) != 0;
}

INT Hf_ConvertDeviceList(const BYTE* pList, DWORD cbList, PHFDEVENTRY pTable, LPBYTE pRows) {
    if (!pTable)
        return -1;
    SHORT nCount = 0;
    if (pList && cbList >= sizeof(nCount))
        memcpy(&nCount, pList, sizeof(nCount));
    // Only whole entries of the buffer are read.
    const DWORD nWhole = pList && cbList >= 4 ? (cbList - 4) / HFDEV_ENTRY_SIZE : 0;
    INT nRead = nCount < 0 ? 0 : nCount;
    if (nRead > static_cast<INT>(HFDEV_ENTRIES))
        nRead = HFDEV_ENTRIES;
    if (nRead > static_cast<INT>(nWhole))
        nRead = static_cast<INT>(nWhole);
    for (INT i = 0; i < static_cast<INT>(HFDEV_ENTRIES); i++) {
        memset(&pTable[i], 0, sizeof(HFDEVENTRY));
        if (i >= nRead)
            continue; // beyond the count: nothing of an earlier list stays
        const BYTE* pEntry = pList + 4 + static_cast<size_t>(i) * HFDEV_ENTRY_SIZE;
        if (!FieldIs(pEntry + kState, kName - kState, "On"))
            continue;
        pTable[i].bOn = 1;
        Convert(pEntry, &pTable[i]);
        if (pRows) {
            BYTE* pRow = pRows + static_cast<size_t>(i) * kRowSize;
            if (pRow[offsetof(OPTLISTITEM, szKey)] == 0)
                continue;
            WCHAR szText[kRowText] = {};
            for (size_t c = 0; c + 1 < kRowText && pTable[i].szName[c] != 0; c++)
                szText[c] = pTable[i].szName[c];
            memcpy(pRow + offsetof(OPTLISTITEM, szText), szText, sizeof(szText));
            pRow[kRowFromDevice] = 1;
        }
    }
    return nCount < 1 ? -1 : nRead;
}

void Hf_LoadDeviceList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    (void)hPage;
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    if (!pWork || SheetWork_GetInt(pWork, SHEETWORK_HF_DEVICE) == 0)
        return;
    const BYTE* pList = SheetWork_Read<const BYTE*>(pWork, SHEETWORK_HEADERFOOTER);
    const DWORD cbList = SheetWork_Read<DWORD>(pWork, SHEETWORK_HEADERFOOTER_SIZE);
    PrinterHf* pHf = ForSheet(pSheet);
    if (!pList || !pHf)
        return;
    ResetRows(*pHf);
    const INT n = Hf_ConvertDeviceList(pList, cbList < HFDEV_LIST_SIZE ? cbList : HFDEV_LIST_SIZE,
                                       pHf->aDevice, pHf->abRows);
    SheetWork_SetInt(pWork, SHEETWORK_HF_LISTEMPTY, n < 0 ? 1 : 0);
}

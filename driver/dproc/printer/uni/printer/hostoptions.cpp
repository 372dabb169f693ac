// The host's installable-option items: each named by a string of the image library and standing for one
// installable-option item; the free-memory item (name: resource id 400) follows the memory's value.
#include "hostoptions.h"

#include <compstui.h>
#include <printoem.h>
#include <winspool.h>

#include "../framework/uisheet.h"
#include "../startup/uniglobals.h"

namespace {

// Brings the device options into a plug-in host's own array of option items and later stores the
// free memory from that array as printer data. HostOf reaches the array and the host's update
// interface through the sheet's plug-in record, and on a core sheet it finds nothing, so both
// entry points do nothing there. Dev_SyncInstallableOptItems matches the host items by their
// loaded names, sets their selection and reports each one through Update. Dev_StoreFreeMem reads
// the selection of the free-memory items, so it stores what the last synchronisation left in them.
constexpr UINT kFreeMemItem = 400;
// Indexed by the value index of the memory option, so the entries must stay in the order of that
// option's values.
constexpr DWORD kFreeMem[10] = {11534, 12582, 12582, 12582, 12582, 12582, 12582, 12582, 12582, 0};
constexpr DWORD kPrinterProperties = 2; // DrvUpdateUISetting's printer-properties mode

struct HostName {
    UINT nString;
    LPCSTR pszItem;
};
// In the order the names are compared.
constexpr HostName kNames[] = {{9002, "OpMemory"},     {9950, "OpInTray1"},    {9951, "OpInTray2"},
                               {9952, "OpInTray3"},    {9953, "OpInTray4"},    {9955, "OpInTray5"},
                               {9004, "OpDuplex"},     {9005, "OpManualFeed"}, {9006, "OpHDD"},
                               {9062, "OpMemoryCard1"}};

// Copies the bytes instead of casting the pointer, so an offset needs no alignment; T must be a
// plain value or pointer type.
template <typename T> T ReadAt(const BYTE* p, size_t off) {
    T v{};
    memcpy(&v, p + off, sizeof(T));
    return v;
}

// The position of an item in the option table (whole key, case-insensitive), -1 when absent.
LONG PositionOf(const DEVOPTITEM* pItems, LPCSTR pszKey) {
    // A null table, an empty first key or a full scan without a hit all end in -1; the scan stops
    // at the first empty key.
    for (LONG i = 0; pItems && i < static_cast<LONG>(DEVOPTION_MAX_OPTIONS) && pItems[i].szKey[0] != 0; i++)
        if (lstrcmpiA(pItems[i].szKey, pszKey) == 0)
            return i;
    return -1;
}

// The name is either a string pointer or an id held in the pointer's value. The low word alone
// would not do: a real pointer such as 0x00020190 also ends in 0x0190, which is 400.
bool IsFreeMemItem(const OPTITEM& item) {
    return IS_INTRESOURCE(item.pName) && LOWORD(reinterpret_cast<ULONG_PTR>(item.pName)) == kFreeMemItem &&
           item.pName != nullptr;
}

// Borrowed pointers into the host's structures; nothing here is freed. The item array may be null
// even after HostOf succeeds, so callers test it themselves.
struct Host {
    POPTITEM pItems = nullptr;
    DWORD cItems = 0;
    IPrintOemDriverUI* pUi = nullptr;
    PVOID pObj = nullptr;
};

bool HostOf(LPCPROPSHEETPAGEW pSheet, Host* h) {
    if (!pSheet || UiIsCoreSheet(pSheet))
        return false;
    const BYTE* pDoc = UiGetPluginDocRecord(pSheet);
    if (!pDoc)
        return false;
    const BYTE* pCuip = ReadAt<const BYTE*>(pDoc, PLUGINDOC_CUIPPARAM);
    const BYTE* pUips = ReadAt<const BYTE*>(pDoc, PLUGINDOC_UIPSPARAM);
    h->pUi = ReadAt<IPrintOemDriverUI*>(pDoc, PLUGINDOC_DRIVERUI);
    if (pCuip) {
        h->pItems = ReadAt<POPTITEM>(pCuip, OEMCUIPPARAM_DRVOPTITEMS);
        h->cItems = ReadAt<DWORD>(pCuip, OEMCUIPPARAM_CDRVOPTITEMS);
    }
    h->pObj = pUips ? ReadAt<PVOID>(pUips, OEMUIPSPARAM_OEMUIOBJ) : nullptr;
    return true;
}

// The selection and flags must be set before the call, because the host gets the item itself.
// Without the interface or its function the item keeps the new values and nobody is told.
void Update(const Host& h, OPTITEM& item) {
    if (h.pUi && h.pUi->lpVtbl && h.pUi->lpVtbl->DrvUpdateUISetting)
        h.pUi->lpVtbl->DrvUpdateUISetting(h.pUi, h.pObj, &item, 0, kPrinterProperties);
}

} // namespace

// Index 0 gives 11534, index 3 gives 12582; index 9, a negative index and anything above 9 give 0.
DWORD Dev_FreeMemOfIndex(LONG nIndex) {
    return nIndex >= 0 && nIndex < 10 ? kFreeMem[nIndex] : 0;
}

void Dev_SyncInstallableOptItems(LPCPROPSHEETPAGEW pSheet, const DEVOPTION* pDevOption) {
    Host h;
    if (!pDevOption || !HostOf(pSheet, &h) || !h.pItems)
        return;
    const DEVOPTITEM* pTable = GetDevOptItemTable();
    WCHAR aszNames[10][32] = {};
    LONG anPos[10];
    for (UINT n = 0; n < 10; n++) {
        // A string that fails to load leaves its name empty, and the comparison below passes over
        // it.
        LoadStringW(GetImgResInst(), kNames[n].nString, aszNames[n], 32);
        anPos[n] = PositionOf(pTable, kNames[n].pszItem);
    }
    for (DWORD i = 0; i < h.cItems && i < 4096; i++) {
        OPTITEM& item = h.pItems[i];
        // Names that are resource ids must be ruled out before the first character is read, or the
        // id would be used as an address.
        if (item.Level != 2 || !item.pName || IS_INTRESOURCE(item.pName) || item.pName[0] == 0)
            continue;
        for (UINT n = 0; n < 10; n++) {
            const INT cch = lstrlenW(aszNames[n]);
            // Only as many characters as the loaded name has are compared, so a host item whose
            // text goes on after the name still matches. Case counts, and the first match in the
            // order of kNames ends the search.
            if (cch == 0 ||
                CompareStringW(LOCALE_INVARIANT, 0, item.pName, cch, aszNames[n], cch) != CSTR_EQUAL)
                continue;
            if (anPos[n] < 0)
                break; // the table has no such item: the host item is left as it is
            const LONG nSel = pDevOption->nOptionIndex[anPos[n]];
            // The memory's selection is the value index itself, while the other items below become
            // a plain 0 or 1.
            if (n == 0) {
                // The memory is updated without being shown; the free-memory items follow its index.
                item.Sel = nSel;
                item.Flags |= OPTIF_CHANGED;
                Update(h, item);
                item.Flags |= OPTIF_HIDE;
                // The whole array is searched again, since a free-memory item may stand before or
                // after the memory item.
                for (DWORD j = 0; j < h.cItems && j < 4096; j++) {
                    if (!IsFreeMemItem(h.pItems[j]))
                        continue;
                    h.pItems[j].Sel = static_cast<LONG>(Dev_FreeMemOfIndex(nSel));
                    h.pItems[j].Flags |= OPTIF_CHANGED;
                    Update(h, h.pItems[j]);
                }
            } else {
                const OPTLISTITEM* v = pTable[anPos[n]].pValues;
                LPCSTR pszKey = nullptr;
                // Walks to the selected value instead of indexing it, so an index past the end of
                // the list, or a negative one, leaves the key null and the item becomes 0.
                for (LONG k = 0; v && k <= nSel && k < 1024 && v[k].szKey[0] != 0; k++)
                    if (k == nSel)
                        pszKey = v[k].szKey;
                // At most three characters are compared, in any case: "Enable" gives 1, "Disable"
                // gives 0, and a two-letter key such as "En" gives 0 because the lengths differ.
                item.Sel =
                    pszKey && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, pszKey,
                                             static_cast<int>(strnlen(pszKey, 3)), "Ena", 3) == CSTR_EQUAL
                        ? 1
                        : 0;
                // The item is unhidden for the update only; the hide flag goes back on as soon as
                // the host has been told.
                item.Flags &= ~static_cast<DWORD>(OPTIF_HIDE);
                item.Flags |= OPTIF_CHANGED;
                Update(h, item);
                item.Flags |= OPTIF_HIDE;
            }
            break;
        }
    }
}

void Dev_StoreFreeMem(LPCPROPSHEETPAGEW pSheet) {
    Host h;
    if (!HostOf(pSheet, &h) || !h.pItems)
        return;
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    for (DWORD i = 0; i < h.cItems && i < 4096; i++) {
        if (!IsFreeMemItem(h.pItems[i]))
            continue;
        DWORD dw = static_cast<DWORD>(h.pItems[i].Sel);
        // The value is written as a four-byte DWORD, once for each free-memory item found, so with
        // several the last one stands.
        SetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("FreeMem")), REG_DWORD,
                        reinterpret_cast<LPBYTE>(&dw), sizeof(dw));
    }
}

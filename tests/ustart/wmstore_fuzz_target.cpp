// Fuzz target of the watermark stores: values of any type, size and count under the public, per-user and
// order names, read by the stores' readers within their bounds, then the working settings' watermark
// (unterminated titles, any list position) fitted to what was read by the sheet's sync.
#include "wmstore_fuzz.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <winreg.h>
#include <winspool.h>

#include <drvrecords.h>
#include <printerkey.h>
#include <wmstore.h>

#include "../devmode/sheet_fixture.hpp"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"
#include "presets/wmsheetlists.h"

namespace {

// The input, read front to back; a short input reads zeros.
struct Reader {
    // The bytes are borrowed from the caller, so the reader must not outlive the input.
    const uint8_t* p;
    size_t n, at = 0;
    // The position stops at the end of the input, so any number of reads stays in bounds.
    uint8_t Byte() { return at < n ? p[at++] : 0; }
    uint32_t U32() {
        // Assembled low byte first, so an input means the same on any host.
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return v;
    }
    // The result has exactly len bytes even when the input has run out; callers copy from it by
    // that length.
    std::vector<uint8_t> Bytes(size_t len) {
        std::vector<uint8_t> v;
        for (size_t i = 0; i < len; i++)
            v.push_back(Byte());
        return v;
    }
};

const DWORD kTypes[] = {REG_BINARY, REG_DWORD, REG_SZ, REG_NONE};

// Aborting is how a broken promise reaches the fuzzer, which treats it as a crash and keeps the
// input.
void Check(bool promise) {
    if (!promise)
        std::abort();
}

} // namespace

int WmStoreFuzzOne(HANDLE hPrinter, const uint8_t* data, size_t size, void (*feature)(uint32_t)) {
    auto report = [&](uint32_t n) {
        if (feature)
            feature(n);
    };
    WCHAR path[PRINTERKEY_PATH_CHARS] = {};
    if (!hPrinter || !Udc_MakeUserPrinterKeyPath(hPrinter, u"ORVANTE", path))
        return 0;
    const std::u16string user = path;
    Reader r{data, size};
    HKEY key = nullptr, order = nullptr;
    if (Udc_OpenUserRegKey(TRUE, user.c_str(), &key) != ERROR_SUCCESS)
        return 0;
    if (Udc_OpenUserRegKey(TRUE, (user + u"\\WMOrder").c_str(), &order) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return 0;
    }
    // Store 0 is the public list in the printer's data, store 1 the user's list in the registry;
    // both take the same value names.
    for (int store = 0; store < 2; store++) {
        const DWORD type = kTypes[r.Byte() % 4];
        const uint32_t count = r.U32();
        // The count value is 0 to 5 bytes long: a length of 2 keeps its low two bytes, and 5 adds
        // a zero byte. It is drawn apart from the number of records, so it can claim far more than
        // the 0 to 7 written.
        const size_t countLen = r.Byte() % 6;
        std::vector<uint8_t> c(reinterpret_cast<const uint8_t*>(&count),
                               reinterpret_cast<const uint8_t*>(&count) + 4);
        c.resize(countLen);
        const int records = r.Byte() % 8;
        auto put = [&](const char16_t* name, DWORD t, const std::vector<uint8_t>& v) {
            if (store == 0)
                SetPrinterDataW(hPrinter, const_cast<LPWSTR>(name), t, const_cast<BYTE*>(v.data()),
                                static_cast<DWORD>(v.size()));
            else
                RegSetValueExW(key, name, 0, t, v.data(), static_cast<DWORD>(v.size()));
        };
        put(u"WMInfoCnt", type, c);
        for (int i = 0; i < records; i++) {
            WCHAR name[24];
            wsprintfW(name, u"WaterMark%d", i + 1);
            // Half of the draws give 449 bytes, the size copied into the working watermark further
            // down. The others give an even length from 0 to 510, too short or too long.
            const size_t len = (r.Byte() % 2) ? 449 : r.Byte() * 2;
            put(name, kTypes[r.Byte() % 4], r.Bytes(len));
        }
    }
    const int entries = r.Byte() % 6;
    for (int i = 0; i < entries; i++) {
        WCHAR name[24];
        // Order values are numbered from 0, unlike the watermark records, which start at 1.
        wsprintfW(name, u"WMOrder%02d", i);
        const size_t len = (r.Byte() % 2) ? 100 : r.Byte();
        const std::vector<uint8_t> v = r.Bytes(len);
        RegSetValueExW(order, name, 0, kTypes[r.Byte() % 4], v.data(), static_cast<DWORD>(v.size()));
    }
    RegCloseKey(order);
    RegCloseKey(key);
    WMINFO *pub = nullptr, *usr = nullptr;
    WMORDER* ord = nullptr;
    const DWORD nPub = Wm_ReadPublicList(hPrinter, &pub);
    const DWORD nUser = Wm_ReadUserList(hPrinter, &usr);
    Check(nPub <= WM_STORE_RECORDS_MAX && nUser <= WM_STORE_RECORDS_MAX);
    // A count above zero must come with a list, since the copies below read from it. With a count
    // of zero the pointer may be either.
    Check((nPub == 0) == (pub == nullptr) || nPub == 0);
    const DWORD nOrd = Wm_ReadOrderList(hPrinter, nPub, pub, nUser, usr, &ord);
    // The order may not name more entries than both lists hold together.
    Check(nOrd <= nPub + nUser);
    // Packs the three counts into one feature: 2 public, 3 user and 5 order entries give 128 + 24
    // + 5 = 157. The order count is capped at 7 to stay below the user count's step of 8.
    report(nPub * 64 + nUser * 8 + (nOrd < 8 ? nOrd : 7));
    // The sheet's lists, as the sheet holds them (room for its caps), and the working settings fitted to them
    // through the sheet's sync.
    sheettest::CoreSheet sheet;
    PSHEETWORK w = UiGetSheetWork(sheet.Ctx());
    auto* sheetPub = static_cast<WMINFO*>(LocalAlloc(LPTR, WM_PUBLIC_MAX * sizeof(WMINFO)));
    auto* sheetUser = static_cast<WMINFO*>(LocalAlloc(LPTR, WM_USER_MAX * sizeof(WMINFO)));
    auto* sheetOrder = static_cast<WMORDER*>(LocalAlloc(LPTR, WM_ORDER_MAX * sizeof(WMORDER)));
    // The readers' bound and the sheet's caps are separate limits, so each count is cut to the
    // room allocated above before anything is copied.
    const INT cPub = static_cast<INT>(nPub < WM_PUBLIC_MAX ? nPub : WM_PUBLIC_MAX);
    const INT cUser = static_cast<INT>(nUser < WM_USER_MAX ? nUser : WM_USER_MAX);
    const INT cOrd = static_cast<INT>(nOrd < WM_ORDER_MAX ? nOrd : WM_ORDER_MAX);
    if (w && sheetPub && sheetUser && sheetOrder) {
        // An empty list may have a null pointer, which memcpy must not be given.
        if (cPub)
            memcpy(sheetPub, pub, cPub * sizeof(WMINFO));
        if (cUser)
            memcpy(sheetUser, usr, cUser * sizeof(WMINFO));
        if (cOrd)
            memcpy(sheetOrder, ord, cOrd * sizeof(WMORDER));
        SheetWork_Write<WMINFO*>(w, SHEETWORK_WM_PUBLIC, sheetPub);
        SheetWork_Write<INT>(w, SHEETWORK_WM_PUBLIC_COUNT, cPub);
        SheetWork_Write<WMINFO*>(w, SHEETWORK_WM_USER, sheetUser);
        SheetWork_Write<INT>(w, SHEETWORK_WM_USER_COUNT, cUser);
        SheetWork_Write<WMORDER*>(w, SHEETWORK_WM_ORDER, sheetOrder);
        SheetWork_Write<INT>(w, SHEETWORK_WM_ORDER_COUNT, cOrd);
        POEMDEV dev = UiGetPrivDevmode(sheet.Ctx());
        // Raw bytes fill the whole record, so its texts may lack a terminator.
        const std::vector<uint8_t> wm = r.Bytes(449);
        memcpy(&dev->WmkInfo, wm.data(), 449);
        dev->bWmk = r.Byte() & 1;
        // Four bytes are consumed but only the low 16 bits are kept, so the position can lie far
        // outside the list.
        dev->wWmkListPos = static_cast<WORD>(r.U32());
        const WORD before = dev->wWmkListPos;
        Wm_SyncDModeWatermark(sheet.Ctx(), dev);
        // With 3 order entries a position of 500 must end up as 0, 1 or 2. With none there is
        // nothing to fit to, and the position must stay as it was.
        Check(cOrd > 0 ? dev->wWmkListPos < cOrd : dev->wWmkListPos == before);
        // Bit 20 marks the report made after the sync; the low bit tells whether the position was
        // kept.
        report(1u << 20 | (dev->wWmkListPos == before ? 1u : 0u));
        // The sheet object lives until the function returns, after the lists are freed below, so
        // it must not keep pointers to them.
        SheetWork_Write<WMINFO*>(w, SHEETWORK_WM_PUBLIC, nullptr);
        SheetWork_Write<WMINFO*>(w, SHEETWORK_WM_USER, nullptr);
        SheetWork_Write<WMORDER*>(w, SHEETWORK_WM_ORDER, nullptr);
    }
    // Runs even when the sheet part was skipped, so whatever was allocated or read is released;
    // lists that were never made are null and passed over.
    for (void* p :
         {static_cast<void*>(sheetPub), static_cast<void*>(sheetUser), static_cast<void*>(sheetOrder),
          static_cast<void*>(pub), static_cast<void*>(usr), static_cast<void*>(ord)})
        if (p)
            LocalFree(p);
    return 0;
}

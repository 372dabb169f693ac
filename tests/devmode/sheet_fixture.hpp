// Sheet records of the three layouts, built from their documented offsets: a UI core context, a plug-in
// host's document record and its printer record, each behind a PROPSHEETPAGEW.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include <windows.h>

#include <compstui.h>
#include <prsht.h>

#include <drvrecords.h>

namespace sheettest {

// A zeroed, 16-byte aligned block with typed writes and reads at byte offsets.
class Block {
public:
    explicit Block(size_t cb) : words_((cb + 15) / 16 * 2, 0) {}
    BYTE* Bytes() { return reinterpret_cast<BYTE*>(words_.data()); }
    BYTE* At(size_t off) { return Bytes() + off; }
    template <typename T> void Put(size_t off, T value) { std::memcpy(At(off), &value, sizeof(value)); }
    template <typename T> T Get(size_t off) {
        T v;
        std::memcpy(&v, At(off), sizeof(v));
        return v;
    }

private:
    std::vector<unsigned long long> words_;
};

// The host's parameter blocks (OEMCUIPPARAM, OEMUIPSPARAM) as zeroed bytes.
struct HostBlocks {
    Block cuip{120};
    Block uips{88};
};

// A PROPSHEETPAGEW whose lParam is the record.
struct Sheet {
    PROPSHEETPAGEW page{};
    void Point(Block& record) {
        std::memset(&page, 0, sizeof(page));
        page.dwSize = sizeof(page);
        page.lParam = reinterpret_cast<LPARAM>(record.Bytes());
    }
    LPCPROPSHEETPAGEW Ctx() const { return &page; }
};

// A UI core context: the kind word at 0, the working SELFDMODE pointer at 5776.
struct CoreSheet {
    Block record{129664};
    std::unique_ptr<SELFDMODE> self = std::make_unique<SELFDMODE>();
    Sheet sheet;
    explicit CoreSheet(bool printer = false) {
        std::memset(self.get(), 0, sizeof(SELFDMODE));
        record.Put<WORD>(0, printer ? 256 : 0);
        record.Put<PSELFDMODE>(5776, self.get());
        sheet.Point(record);
    }
    POEMDEV Oem() { return reinterpret_cast<POEMDEV>(reinterpret_cast<BYTE*>(self.get()) + 224); }
    LPCPROPSHEETPAGEW Ctx() const { return sheet.Ctx(); }
};

// A plug-in document record: marker 1, kind 1, OEMCUIPPARAM at 32, OEMUIPSPARAM at 48.
struct PluginDocSheet {
    Block record{102336};
    HostBlocks host;
    std::unique_ptr<OEMDEV> oem = std::make_unique<OEMDEV>();
    Sheet sheet;
    PluginDocSheet() {
        std::memset(oem.get(), 0, sizeof(OEMDEV));
        record.Put<BYTE>(0, 1);
        record.Put<BYTE>(1, 1);
        record.Put<BYTE*>(32, host.cuip.Bytes());
        record.Put<BYTE*>(48, host.uips.Bytes());
        host.uips.Put<POEMDEV>(56, oem.get());
        sheet.Point(record);
    }
    void Items(POPTITEM items, DWORD count) {
        host.cuip.Put<POPTITEM>(72, items);
        host.cuip.Put<DWORD>(80, count);
    }
    LPCPROPSHEETPAGEW Ctx() const { return sheet.Ctx(); }
};

// A plug-in printer record: marker 1, kind 2, its document record at 79224, its own OEMDEV at 79232.
struct PluginPrinterSheet {
    PluginDocSheet doc;
    Block record{94568};
    Sheet sheet;
    PluginPrinterSheet() {
        record.Put<BYTE>(0, 1);
        record.Put<BYTE>(1, 2);
        record.Put<BYTE*>(79224, doc.record.Bytes());
        sheet.Point(record);
    }
    POEMDEV Oem() { return reinterpret_cast<POEMDEV>(record.At(79232)); }
    LPCPROPSHEETPAGEW Ctx() const { return sheet.Ctx(); }
};

} // namespace sheettest

// Stored watermark values of any type, size and count read by the stores' readers, and the working settings'
// watermark (unterminated titles, any list position) fitted to what was read. The kept inputs and a run of
// generated ones are replayed by every build under the sanitizers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <windows.h>
#include <winreg.h>
#include <winspool.h>

#include <drvrecords.h>
#include <printerkey.h>
#include <testkit/printer_fixture.hpp>
#include <wmstore.h>

#include "presets/wmsheetlists.h"

namespace {

// The input, read front to back; a short input reads zeros.
struct Reader {
    const uint8_t* p;
    size_t n, at = 0;
    uint8_t Byte() { return at < n ? p[at++] : 0; }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return v;
    }
    std::vector<uint8_t> Bytes(size_t len) {
        std::vector<uint8_t> v;
        for (size_t i = 0; i < len; i++)
            v.push_back(Byte());
        return v;
    }
};

const DWORD kTypes[] = {REG_BINARY, REG_DWORD, REG_SZ, REG_NONE};

class WmStoreFuzz : public testkit::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        Machine().Set("admin", "1");
        printer_ = Open(PRINTER_ALL_ACCESS);
        ASSERT_NE(printer_, nullptr);
        WCHAR path[PRINTERKEY_PATH_CHARS] = {};
        ASSERT_TRUE(Udc_MakeUserPrinterKeyPath(printer_, u"ORVANTE", path));
        user_ = path;
    }
    void TearDown() override {
        ClosePrinter(printer_);
        PrinterTest::TearDown();
    }
    // Count, records and order values as the input gives them, then everything read and fitted.
    void One(const uint8_t* data, size_t size) {
        Reader r{data, size};
        HKEY key = nullptr, order = nullptr;
        ASSERT_EQ(Udc_OpenUserRegKey(TRUE, user_.c_str(), &key), ERROR_SUCCESS);
        ASSERT_EQ(Udc_OpenUserRegKey(TRUE, (user_ + u"\\WMOrder").c_str(), &order), ERROR_SUCCESS);
        for (int store = 0; store < 2; store++) {
            const DWORD type = kTypes[r.Byte() % 4];
            const uint32_t count = r.U32();
            const size_t countLen = r.Byte() % 6;
            std::vector<uint8_t> c(reinterpret_cast<const uint8_t*>(&count),
                                   reinterpret_cast<const uint8_t*>(&count) + 4);
            c.resize(countLen);
            const int records = r.Byte() % 8;
            auto put = [&](const char16_t* name, DWORD t, const std::vector<uint8_t>& v) {
                if (store == 0)
                    SetPrinterDataW(printer_, const_cast<LPWSTR>(name), t, const_cast<BYTE*>(v.data()),
                                    static_cast<DWORD>(v.size()));
                else
                    RegSetValueExW(key, name, 0, t, v.data(), static_cast<DWORD>(v.size()));
            };
            put(u"WMInfoCnt", type, c);
            for (int i = 0; i < records; i++) {
                WCHAR name[24];
                wsprintfW(name, u"WaterMark%d", i + 1);
                const size_t len = (r.Byte() % 2) ? 449 : r.Byte() * 2;
                put(name, kTypes[r.Byte() % 4], r.Bytes(len));
            }
        }
        const int entries = r.Byte() % 6;
        for (int i = 0; i < entries; i++) {
            WCHAR name[24];
            wsprintfW(name, u"WMOrder%02d", i);
            const size_t len = (r.Byte() % 2) ? 100 : r.Byte();
            const std::vector<uint8_t> v = r.Bytes(len);
            RegSetValueExW(order, name, 0, kTypes[r.Byte() % 4], v.data(), static_cast<DWORD>(v.size()));
        }
        RegCloseKey(order);
        RegCloseKey(key);
        WMINFO *pub = nullptr, *user = nullptr;
        WMORDER* ord = nullptr;
        const DWORD nPub = Wm_ReadPublicList(printer_, &pub);
        const DWORD nUser = Wm_ReadUserList(printer_, &user);
        EXPECT_LE(nPub, WM_STORE_RECORDS_MAX);
        EXPECT_LE(nUser, WM_STORE_RECORDS_MAX);
        const DWORD nOrd = Wm_ReadOrderList(printer_, nPub, pub, nUser, user, &ord);
        EXPECT_LE(nOrd, nPub + nUser);
        auto dev = std::make_unique<OEMDEV>();
        memset(dev.get(), 0, sizeof(OEMDEV));
        const std::vector<uint8_t> wm = r.Bytes(449);
        memcpy(&dev->WmkInfo, wm.data(), 449);
        dev->bWmk = r.Byte() & 1;
        dev->wWmkListPos = static_cast<WORD>(r.U32());
        WMSHEETLISTS l = {pub,  static_cast<INT>(nPub < WM_PUBLIC_MAX ? nPub : WM_PUBLIC_MAX),
                          user, static_cast<INT>(nUser < WM_USER_MAX ? nUser : WM_USER_MAX),
                          ord,  static_cast<INT>(nOrd < WM_ORDER_MAX ? nOrd : WM_ORDER_MAX)};
        const WORD before = dev->wWmkListPos;
        Wm_SyncWatermarkToLists(l, dev.get());
        if (l.nOrder > 0) {
            EXPECT_LT(dev->wWmkListPos, l.nOrder);
        } else {
            EXPECT_EQ(dev->wWmkListPos, before) << "no order: nothing changes";
        }
        for (void* p : {static_cast<void*>(pub), static_cast<void*>(user), static_cast<void*>(ord)})
            if (p)
                LocalFree(p);
    }
    HANDLE printer_ = nullptr;
    std::u16string user_;
};

TEST_F(WmStoreFuzz, KeptAndGeneratedStoreValuesAreReadWithinBounds) {
    size_t kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(USTART_WMSTORE_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        One(bytes.data(), bytes.size());
        ++kept;
    }
    EXPECT_GE(kept, 4u);
    uint32_t seed = 0x5EEDu;
    for (int round = 0; round < 40; round++) {
        std::vector<uint8_t> bytes(1 + seed % 2400);
        for (uint8_t& b : bytes) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
        SCOPED_TRACE(round);
        One(bytes.data(), bytes.size());
    }
}

} // namespace

// The Watermark/Overlay page as an application meets it: DocumentPropertiesW with DM_IN_PROMPT on the
// installed Q8450N shows the printing preferences over the application's DEVMODE; the page (tab 4) is set by
// clicks and list picks as a user sets it, and the DEVMODE handed back carries the page's fields with a
// checksum that an independent sum of its words confirms. Cancel hands back nothing.
#include <winspool.h>

#include <testkit/driver_fixture.hpp>
#include <testkit/ui.hpp>

#include <commctrl.h>
#include <prsht.h>
#include <gtest/gtest.h>

#include <drvrecords.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kTab = 4;            // My Tab, Basics, Layout, Cover Page, Watermark/Overlay
constexpr size_t kOem = 224;       // the private settings in the DEVMODE
constexpr size_t kSumWords = 1915; // the words the checksum adds
constexpr size_t kChecksum = 7660; // its place in the private settings

DWORD ReadU32(const std::vector<BYTE>& v, size_t at) {
    return static_cast<DWORD>(v[at]) | static_cast<DWORD>(v[at + 1]) << 8 |
           static_cast<DWORD>(v[at + 2]) << 16 | static_cast<DWORD>(v[at + 3]) << 24;
}

// The checksum word of the private settings equals the 32-bit sum of the little-endian words before it.
bool ChecksumHolds(const std::vector<BYTE>& dm) {
    DWORD sum = 0;
    for (size_t i = 0; i < kSumWords; i++)
        sum += ReadU32(dm, kOem + 4 * i);
    return ReadU32(dm, kOem + kChecksum) == sum;
}

std::u16string Title(const WMINFO& wm) {
    WCHAR s[33] = {};
    memcpy(s, wm.szWmkTitle, sizeof(wm.szWmkTitle));
    return s;
}

WMINFO Own(const char16_t* title) {
    WMINFO wm;
    memset(&wm, 0, sizeof(wm));
    for (size_t i = 0; title[i] && i < 31; i++)
        wm.szWmkTitle[i] = wm.szWmkStr[i] = title[i];
    memcpy(wm.szFontName, u"Arial", 12);
    wm.nStyle = 1;
    wm.wSize = 60;
    return wm;
}

class WoPromptTest : public testkit::InstalledDriverTest {
protected:
    WoPromptTest() : testkit::InstalledDriverTest(PRINTER_ALL_ACCESS) {}
    void SetUp() override {
        InstalledDriverTest::SetUp();
        const LONG size = DocumentPropertiesW(nullptr, printer_, name_.data(), nullptr, nullptr, 0);
        ASSERT_GT(size, 0);
        in_.assign(static_cast<size_t>(size), 0);
        ASSERT_GE(DocumentPropertiesW(nullptr, printer_, name_.data(), Dm(in_), nullptr, DM_OUT_BUFFER), 0);
        ASSERT_EQ(offsetof(DRVDEVMODE, OemDev), kOem);
    }
    static PDEVMODEW Dm(std::vector<BYTE>& v) { return reinterpret_cast<PDEVMODEW>(v.data()); }
    static OEMDEV& Oem(std::vector<BYTE>& v) { return reinterpret_cast<DRVDEVMODE*>(v.data())->OemDev; }
    // The application's DEVMODE as it would hand it in: its private checksum made right after an edit.
    void Seal(std::vector<BYTE>& v) {
        DWORD sum = 0;
        for (size_t i = 0; i < kSumWords; i++)
            sum += ReadU32(v, kOem + 4 * i);
        memcpy(v.data() + kOem + kChecksum, &sum, 4);
    }
    // The printer's public watermarks written as the store keeps them: each record of 449 bytes, then the
    // count.
    void StorePublic(const std::vector<WMINFO>& list) {
        for (size_t i = 0; i < list.size(); i++) {
            std::u16string name = u"WaterMark";
            for (char c : std::to_string(i + 1))
                name += static_cast<char16_t>(c);
            WMINFO wm = list[i];
            ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_BINARY, reinterpret_cast<LPBYTE>(&wm), 449),
                      0u);
        }
        DWORD count = static_cast<DWORD>(list.size());
        WCHAR value[] = u"WMInfoCnt";
        ASSERT_EQ(SetPrinterDataW(printer_, value, REG_DWORD, reinterpret_cast<LPBYTE>(&count), 4), 0u);
    }
    // The sheet over in_ with `step` run on the Watermark/Overlay page, ended with `end`; the result.
    LONG Prompt(std::function<void(testkit::Ui&, HWND page, HWND sheet)> step, int end) {
        ui_->Steps({[step](testkit::Ui& u, HWND sheet) {
                        u.ClickTab(sheet, kTab);
                        step(u, testkit::Ui::CurrentPage(sheet), sheet);
                    },
                    [end](testkit::Ui& u, HWND sheet) {
                        u.PressSheetButton(sheet, end == IDOK ? PSBTN_OK : PSBTN_CANCEL);
                    }});
        return DocumentPropertiesW(nullptr, printer_, name_.data(), Dm(out_), Dm(in_),
                                   DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT);
    }
    static bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }

    std::vector<BYTE> in_, out_;
};

// The page's actions, each on the application's default DEVMODE (edited first where the row says so), ended
// with OK: what the handed-back settings hold, what the page showed, and that their checksum holds.
TEST_F(WoPromptTest, EachActionOfThePageReachesTheHandedBackSettingsWithAValidChecksum) {
    struct Row {
        const char* name;
        std::function<void(OEMDEV&)> before; // the application's settings
        bool threeStored;                    // the printer holds three public watermarks
        std::function<void(testkit::Ui&, HWND page)> act;
        std::function<void(const OEMDEV&)> expect;
        int onButton = 0; // a button the action unlocks
    };
    const Row rows[] = {
        {"1208 on: the selected watermark is taken", [](OEMDEV& o) { o.bWmk = 0, o.wWmkListPos = 1; }, false,
         [](testkit::Ui& u, HWND page) { u.Check(page, 1208, true); },
         [](const OEMDEV& o) {
             EXPECT_EQ(o.bWmk, 1);
             EXPECT_EQ(o.wWmkListPos, 1);
             EXPECT_EQ(Title(o.WmkInfo), u"TOP SECRET");
         }},
        {"DRAFT picked", [](OEMDEV& o) { o.bWmk = 0; }, false,
         [](testkit::Ui& u, HWND page) {
             u.Check(page, 1208, true);
             u.Select(page, 1280, 4);
         },
         [](const OEMDEV& o) {
             EXPECT_EQ(o.bWmk, 1);
             EXPECT_EQ(o.wWmkListPos, 4);
             EXPECT_EQ(Title(o.WmkInfo), u"DRAFT");
             WCHAR text[130] = {};
             memcpy(text, o.WmkInfo.szWmkStr, sizeof(o.WmkInfo.szWmkStr));
             EXPECT_EQ(std::u16string(text), u"Draft") << "the built-in record's own text";
         }},
        {"a stored position 5 of three watermarks", [](OEMDEV& o) { o.bWmk = 1, o.wWmkListPos = 5; }, true,
         [](testkit::Ui&, HWND page) {
             EXPECT_EQ(SendDlgItemMessageW(page, 1280, LB_GETCOUNT, 0, 0), 3);
             EXPECT_EQ(SendDlgItemMessageW(page, 1280, LB_GETCURSEL, 0, 0), 0);
         },
         [](const OEMDEV& o) {
             EXPECT_EQ(o.wWmkListPos, 0);
             EXPECT_EQ(Title(o.WmkInfo), u"First");
         }},
        {"Default", [](OEMDEV& o) { o.bWmk = 1, o.wWmkListPos = 4; }, false,
         [](testkit::Ui& u, HWND page) { u.ClickItem(page, 1032); },
         [](const OEMDEV& o) { EXPECT_EQ(o.bWmk, 0) << "the printer's default is off"; }},
        {"1164 copy protection on", [](OEMDEV& o) { o.bCopyProtect = 0; }, false,
         [](testkit::Ui& u, HWND page) { u.Check(page, 1164, true); },
         [](const OEMDEV& o) { EXPECT_EQ(o.bCopyProtect, 1); }, 1166},
        {"1202 header/footer on", [](OEMDEV& o) { o.bHeadFooter = 0; }, false,
         [](testkit::Ui& u, HWND page) { u.Check(page, 1202, true); },
         [](const OEMDEV& o) { EXPECT_EQ(o.bHeadFooter, 1); }, 1162},
        {"2113 date and time on", [](OEMDEV& o) { o.DateTimePageNo.bDateTime = 0; }, false,
         [](testkit::Ui& u, HWND page) { u.Check(page, 2113, true); },
         [](const OEMDEV& o) { EXPECT_EQ(o.DateTimePageNo.bDateTime, 1); }, 2115},
    };
    const std::vector<BYTE> defaults = in_;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.threeStored)
            StorePublic({Own(u"First"), Own(u"Second"), Own(u"Third")});
        in_ = defaults;
        r.before(Oem(in_));
        Seal(in_);
        const std::vector<BYTE> given = in_;
        out_.assign(in_.size(), 0);
        bool unlocked = r.onButton == 0, shown = true;
        ASSERT_EQ(Prompt(
                      [&](testkit::Ui& u, HWND page, HWND) {
                          for (int id : {1208, 1280, 1164, 1202, 2113})
                              shown = shown && IsWindowVisible(GetDlgItem(page, id));
                          r.act(u, page);
                          if (r.onButton)
                              unlocked = Enabled(page, r.onButton);
                      },
                      IDOK),
                  IDOK);
        EXPECT_EQ(ui_->StepsLeft(), 0u);
        EXPECT_TRUE(shown) << "the page's switches are offered";
        EXPECT_TRUE(unlocked) << "the setting's button is usable";
        EXPECT_EQ(in_, given) << "the input is never written";
        EXPECT_TRUE(ChecksumHolds(out_));
        EXPECT_EQ(reinterpret_cast<DRVDEVMODE*>(out_.data())->dwDrvSignature, DRVDEVMODE_SIGNATURE);
        r.expect(Oem(out_));
    }
}

// Cancel after the same clicks leaves the output buffer as it was, byte for byte, and the input unwritten.
TEST_F(WoPromptTest, CancelHandsBackNothing) {
    Oem(in_).bWmk = 0;
    Seal(in_);
    const std::vector<BYTE> given = in_;
    out_.assign(in_.size(), 0xCD);
    ASSERT_EQ(Prompt(
                  [](testkit::Ui& u, HWND page, HWND) {
                      u.Check(page, 1208, true);
                      u.Select(page, 1280, 4);
                      u.Check(page, 1202, true);
                  },
                  IDCANCEL),
              IDCANCEL);
    EXPECT_EQ(ui_->StepsLeft(), 0u);
    EXPECT_EQ(in_, given);
    EXPECT_EQ(out_, std::vector<BYTE>(in_.size(), 0xCD));
}

} // namespace

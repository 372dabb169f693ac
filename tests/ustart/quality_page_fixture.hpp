// The Quality and Other pages' fixture: the probe build's pages on a UI core record of the shipped model (or
// of one that differs from it), and the fuzz target of Font Setting and the e-mail address that
// quality_page_test.cpp replays and quality_fuzz_main.cpp runs under libFuzzer's driver.
#pragma once

#include "page_sheet_fixture.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include <drvdefaults.h>
#include <udccontext.h>

#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>

#include "quality/otherpage.h"
#include "ustart_fixture.hpp"

namespace qualitytest {

inline INT_PTR CALLBACK PlainProc(HWND, UINT uMsg, WPARAM, LPARAM) {
    return uMsg == WM_INITDIALOG ? TRUE : FALSE;
}

class QualityPageTest : public ustart::PageSheetTest {
protected:
    void SetUp() override {
        PageSheetTest::SetUp();
        // The device-font library beside it, for the Font Setting dialog's printer fonts.
        ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_F.DLL", folder_ + "/WDRX7T_F.DLL"));
        MakeCoreRecord();
    }
    void TearDown() override {
        if (plain_ && IsWindow(plain_))
            DestroyWindow(plain_);
        PageSheetTest::TearDown();
    }
    // The probe build on the shipped model, or on one with these texts of the sources replaced.
    void Load(const std::vector<std::pair<std::string, std::string>>& edits = {}) {
        if (!edits.empty()) {
            ASSERT_TRUE(ustart::CompileShippedWithAll(folder_, edits));
        }
        LoadProbe();
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), Dev(), admin_), nullptr);
    }
    POEMDEV Dev() { return CoreDev(); }
    void OpenSheet(int templateId = 105, const char* proc = "Prc_DocQualityProc") {
        OpenPage(templateId, proc);
        // The untouched template beside it, as the page's own rectangles start.
        plain_ = CreateDialogParamW(templates_, MAKEINTRESOURCEW(templateId), sheet_, PlainProc, 0);
        ASSERT_NE(plain_, nullptr);
    }
    RECT At(HWND dialog, INT id) {
        RECT r{};
        HWND h = GetDlgItem(dialog, id);
        EXPECT_NE(h, nullptr) << id;
        if (h) {
            GetWindowRect(h, &r);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&r), 2);
        }
        return r;
    }
    RECT Page(INT id) { return At(page_, id); }
    RECT Plain(INT id) { return At(plain_, id); }
    INT D() {
        RECT r{0, 0, 3, 3};
        MapDialogRect(page_, &r);
        return r.bottom;
    }
    LRESULT Sel(INT id) {
        return SendDlgItemMessageW(page_, id, id == 1028 ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
    }
    std::vector<std::u16string> Items(INT id) {
        std::vector<std::u16string> out;
        const LRESULT n = SendDlgItemMessageW(page_, id, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++) {
            WCHAR text[64] = {};
            SendDlgItemMessageW(page_, id, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                reinterpret_cast<LPARAM>(text));
            out.emplace_back(text);
        }
        return out;
    }

    HWND plain_ = nullptr;
};

// The fuzz target of the Font Setting dialog and the e-mail address: the input's first bytes lie over the
// settings from the font switch to the e-mail address (the substitution table, its row count, the Other
// page's switches and the address, unterminated as an application may leave them), the rest is the text typed
// into the address box (UTF-16). Font Setting opens from the Quality page, takes Default, then OK; the Other
// page shows the address, takes the typed text (cut to what the setting holds) and is left (its check). A
// read or write past a field is caught by AddressSanitizer; a row count past the table, an address without
// its terminator or longer than 128 ANSI bytes breaks a promise.
class QualityFuzzReplay : public QualityPageTest {
protected:
    static constexpr size_t kFirst = offsetof(OEMDEV, nTTFont);
    static constexpr size_t kEnd = offsetof(OEMDEV, nUserAuthMode);
    int One(const std::vector<uint8_t>& input) {
        runs_++;
        *Dev() = defaults_;
        const size_t n = std::min(input.size(), kEnd - kFirst);
        if (n != 0)
            memcpy(reinterpret_cast<BYTE*>(Dev()) + kFirst, input.data(), n);
        std::u16string typed;
        for (size_t k = n; k + 1 < input.size() && typed.size() < 300; k += 2)
            typed += static_cast<char16_t>(input[k] | (input[k + 1] << 8));
        OpenSheet();
        ui_->Script(121, {[&](testkit::Ui& ui, HWND d) {
                        opened_++;
                        ui.ClickItem(d, 1032);
                        ui.ClickItem(d, IDOK);
                    }},
                    IDCANCEL);
        SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1301, BN_CLICKED), 0);
        if (Dev()->SubFontEntryNum > OEMDEV_SUBFONT_ROWS)
            return 1;
        DestroyWindow(sheet_);
        DestroyWindow(plain_);
        OpenSheet(187, "Prc_DocOtherProc");
        SetDlgItemTextW(page_, 1880, typed.c_str());
        Notify(PSN_KILLACTIVE);
        const WCHAR* a = Dev()->szEmailAddress;
        const size_t cch = std::char_traits<char16_t>::length(a);
        if (cch >= std::size(Dev()->szEmailAddress))
            return 2;
        const int ansi =
            WideCharToMultiByte(CP_ACP, 0, a, static_cast<int>(cch), nullptr, 0, nullptr, nullptr);
        if (ansi > 128)
            return 3;
        // What the input reached, for a libFuzzer driver without the compiler's coverage.
        if (feature_) {
            feature_(Dev()->SubFontEntryNum);
            feature_(100u + Dev()->nTTFont * 4u + Dev()->nFontDownLoad % 4u);
            feature_(2000u + static_cast<uint32_t>(ansi));
            feature_(2200u + Dev()->nEmailNotify % 4u + (Other_IsValidEmailAddress(a) ? 4u : 0u));
        }
        DestroyWindow(sheet_);
        DestroyWindow(plain_);
        sheet_ = plain_ = nullptr;
        return 0;
    }
    OEMDEV defaults_{};
    int runs_ = 0, opened_ = 0;
    void (*feature_)(uint32_t) = nullptr;
};

} // namespace qualitytest

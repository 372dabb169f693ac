// DoConstraints through the built UI library on pages of a UI-core sheet: the Basics page (dialog 100) and
// the Layout page (dialog 101) from in-memory templates, the sheet's settings in its working records, the
// answers of the boxes scripted.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

#include "constraints/cstentry.h"

namespace {

using testkit::WinPath;

INT_PTR CALLBACK PlainDialog(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// A page with a drop-down list for each control id.
std::vector<WORD> PageTemplate(std::initializer_list<WORD> combos) {
    std::vector<WORD> t = {LOWORD(WS_POPUP | WS_VISIBLE),
                           HIWORD(WS_POPUP | WS_VISIBLE),
                           0,
                           0,
                           static_cast<WORD>(combos.size()),
                           0,
                           0,
                           300,
                           200,
                           0,
                           0,
                           0};
    short y = 10;
    for (WORD id : combos) {
        if (t.size() % 2 != 0)
            t.push_back(0);
        DWORD style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
        std::vector<WORD> item = {LOWORD(style), HIWORD(style), 0, 0, 10, static_cast<WORD>(y), 100, 80, id,
                                  0xFFFF,        0x0085,        0, 0};
        t.insert(t.end(), item.begin(), item.end());
        y = static_cast<short>(y + 20);
    }
    return t;
}

class DoConstraintsTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        module_ = LoadLibraryW(WinPath(std::string(CST_DRIVER_DIR) + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        do_ = reinterpret_cast<PFN_DoConstraints>(GetProcAddress(module_, "DoConstraints"));
        ASSERT_NE(do_, nullptr);
        // A document sheet of the UI core: its record and the working settings it points at.
        record_.assign(129664, 0);
        self_.assign(SELFDMODE_SIZE + 16, 0);
        BYTE* self = Self();
        memcpy(record_.data() + 5776, &self, sizeof(self));
        page_.dwSize = sizeof(page_);
        page_.lParam = reinterpret_cast<LPARAM>(record_.data());
        // Messages are shown; every tray is the automatic one.
        SHORT one = 1, automatic = 7;
        memcpy(Dev() + 954, &one, 2);
        memcpy(Oem() + 128, &automatic, 2);
    }
    void TearDown() override {
        for (HWND h : pages_)
            DestroyWindow(h);
        ui_.reset();
        if (module_ != nullptr)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }
    BYTE* Self() { return self_.data() + (16 - reinterpret_cast<uintptr_t>(self_.data()) % 16) % 16; }
    BYTE* Oem() { return Self() + DRVDEVMODE_OEMDEV_OFFSET; }
    BYTE* Dev() { return Self() + SELFDMODE_DEVOPTION_OFFSET; }
    HWND Page(WORD id, std::initializer_list<WORD> combos) {
        templates_.push_back(PageTemplate(combos));
        HWND h = CreateDialogIndirectParamW(
            nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(templates_.back().data()), nullptr, PlainDialog, 0);
        EXPECT_NE(h, nullptr);
        SetWindowLongPtrW(h, GWLP_ID, id);
        SetWindowLongPtrW(h, DWLP_USER, reinterpret_cast<LONG_PTR>(&page_));
        pages_.push_back(h);
        ui_->Pump();
        return h;
    }
    void SetMediaType(SHORT value) { memcpy(Oem() + 135 + 36, &value, 2); } // the automatic tray's paper type
    std::vector<BYTE> Settings() { return std::vector<BYTE>(Oem(), Oem() + sizeof(OEMDEV)); }

    std::unique_ptr<testkit::Ui> ui_;
    HMODULE module_ = nullptr;
    PFN_DoConstraints do_ = nullptr;
    std::vector<BYTE> record_, self_;
    PROPSHEETPAGEW page_ = {};
    std::vector<std::vector<WORD>> templates_;
    std::vector<HWND> pages_;
};

// Description values: MediaEnvelope 269, MediaLabels 268; DoubleSides Simplex 1, Duplex 2, Booklet 3.
TEST_F(DoConstraintsTest, AChangeAnsweredNoKeepsEverySetting) {
    HWND basics = Page(100, {1003, 1006});
    Oem()[2436] = 2;
    SetMediaType(269);
    const std::vector<BYTE> before = Settings();
    ui_->AnswerMessageBoxes({IDNO});
    EXPECT_EQ(do_(0, basics, nullptr, 1003, -1, 0), 100u);
    EXPECT_EQ(Settings(), before);
    auto boxes = ui_->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].flags & MB_YESNO, static_cast<UINT>(MB_YESNO));
    EXPECT_NE(boxes[0].text.find(u"Envelopes print on one side only"), std::u16string::npos);
    // Answered Yes: the document becomes one-sided.
    ui_->AnswerMessageBoxes({IDYES});
    EXPECT_EQ(do_(0, basics, nullptr, 1003, -1, 0), 199u);
    EXPECT_EQ(Oem()[2436], 1);
}

TEST_F(DoConstraintsTest, PickingAnOptionARuleMarkedShowsTheWarning) {
    HWND layout = Page(101, {1286});
    SetMediaType(268);
    Oem()[2436] = 1;
    // The page is shown: labels mark booklets unavailable.
    EXPECT_EQ(do_(0, layout, nullptr, 0, -1, 0), 199u);
    EXPECT_TRUE(ui_->MessageBoxes().empty());
    // The user picks Booklet.
    Oem()[2436] = 3;
    ui_->AnswerMessageBoxes({IDOK});
    EXPECT_EQ(do_(0, layout, nullptr, 1286, -1, 0), 101u);
    auto boxes = ui_->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The lead line with its escape expanded, then each rule's message; no duplex unit is installed either.
    EXPECT_EQ(boxes[0].text,
              u"This setting cannot be combined with the current settings. \n"
              u"Booklets cannot be printed on envelopes, postcards, labels or transparencies.\r\n"
              u"2-sided printing needs the duplex unit, which is not installed.");
    EXPECT_EQ(boxes[0].flags & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
}

} // namespace

// Texts built from the description for the dialogs: a slider end's label from a display-string record used
// as the format of its value, a control's own text as the format of two numbers, the page-number sample of
// the settings and the duplex option keys of the image and string library. A record or control text that
// asks for more than these fill is refused and leaves the control as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include <testkit/alloc_failure.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "framework/uidispstr.h"
#include "library_sheet_fixture.hpp"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

LRESULT CALLBACK PlainProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(h, msg, wParam, lParam);
}

std::u16string TextOf(HWND dlg, int id) {
    WCHAR text[200] = {};
    GetDlgItemTextW(dlg, id, text, 200);
    return text;
}

class DisplayTextsTest : public uiftest::LibrarySheetTest {
protected:
    void SetUp() override {
        LibrarySheetTest::SetUp();
        SetImgResInst(module_);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = u"DisplayTextsTest";
        RegisterClassExW(&wc);
        dlg_ = CreateWindowExW(0, u"DisplayTextsTest", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(dlg_, nullptr);
        for (int id : {2097, 2098, 1178, 2549})
            CreateWindowExW(0, u"STATIC", u"placeholder", WS_CHILD | WS_VISIBLE, 0, 0, 100, 12, dlg_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    void TearDown() override {
        DestroyWindow(dlg_);
        SetImgResInst(nullptr);
        LibrarySheetTest::TearDown();
    }
    HWND dlg_ = nullptr;
};

DLGDISPSTR Record(int id, const std::u16string& text, const char* key) {
    DLGDISPSTR r{};
    r.anCtrlId[0] = id;
    std::copy(text.begin(), text.end(), r.szText);
    strncpy(r.szKey, key, sizeof(r.szKey));
    return r;
}

TEST_F(DisplayTextsTest, ASliderEndShowsItsValueThroughTheRecordsText) {
    std::vector<DLGDISPSTR> table = {
        Record(2097, u"", "CPE_CP_Density_Light"),
        Record(2098, u"", "CPE_CP_Density_Dark"),
        Record(2097, u"Light", "NME_Density_Light"),
        Record(2097, u"Level %d", "Level"),
        Record(2097, u"%d to %d", "TwoNumbers"),
        Record(2097, u"%s", "AText"),
        Record(2097, u"%x", "Hex"),
        Record(2097, u"100% lighter: %d", "Percent"),
        DLGDISPSTR{},
    };
    struct Case {
        const char* prefix;
        INT length;
        INT value;
        INT ctrl;
        BOOL plain;
        INT result;
        std::u16string shown; // the control's text afterwards
    } cases[] = {
        // An empty record text: the lower end, plain, shows -5 for -5; the upper end shows +5 for 5.
        {"CPE_CP_Density_Light", 20, -5, 2097, TRUE, 1, u"-5"},
        {"CPE_CP_Density_Dark", 19, 5, 2098, FALSE, 1, u"+5"},
        {"CPE_CP_Density_Light", 20, 0, 2097, TRUE, 1, u"0"},
        // The prefix is compared over its length: the first record that begins with it.
        {"CPE_CP_Density", 14, 7, 2098, FALSE, 1, u"+7"},
        // A label without a conversion shows as written; a "%d" takes the value.
        {"NME_Density_Light", 17, -9, 2097, TRUE, 1, u"Light"},
        {"Level", 5, 3, 2097, TRUE, 1, u"Level 3"},
        {"Percent", 7, 4, 2097, TRUE, 1, u"100% lighter: 4"},
        // No record, or a prefix longer than any key: nothing happens.
        {"Nothing", 7, 1, 2097, TRUE, 0, u"placeholder"},
        {"CPE_CP_Density_Light_And_Much_More", 33, 1, 2097, TRUE, 0, u"placeholder"},
        // A record that asks for more than the one value, or for another kind: refused.
        {"TwoNumbers", 10, 1, 2097, TRUE, 0, u"placeholder"},
        {"AText", 5, 1, 2097, TRUE, 0, u"placeholder"},
        {"Hex", 3, 1, 2097, TRUE, 0, u"placeholder"},
    };
    for (const Case& c : cases) {
        SetDlgItemTextW(dlg_, 2097, u"placeholder");
        SetDlgItemTextW(dlg_, 2098, u"placeholder");
        EXPECT_EQ(DlgSetValueTextFromTable(dlg_, nullptr, c.prefix, c.length, table.data(), c.value, c.ctrl,
                                           c.plain),
                  c.result)
            << c.prefix;
        EXPECT_EQ(TextOf(dlg_, c.ctrl), c.shown) << c.prefix;
    }
    EXPECT_EQ(DlgSetValueTextFromTable(dlg_, nullptr, "Level", 5, nullptr, 1, 2097, TRUE), 0);
    EXPECT_EQ(DlgSetValueTextFromTable(dlg_, nullptr, nullptr, 5, table.data(), 1, 2097, TRUE), 0);

    // A record text that fills its whole field: read within the field; a long value is cut to the label's
    // 95 characters.
    DLGDISPSTR full = Record(2097, u"", "Full");
    std::fill(std::begin(full.szText), std::end(full.szText), u'w');
    full.szText[92] = u'%';
    full.szText[93] = u'd';
    std::vector<DLGDISPSTR> one = {full, DLGDISPSTR{}};
    EXPECT_EQ(DlgSetValueTextFromTable(dlg_, nullptr, "Full", 4, one.data(), 1234, 2097, TRUE), 1);
    EXPECT_EQ(TextOf(dlg_, 2097), std::u16string(92, u'w') + u"123");
}

TEST_F(DisplayTextsTest, AControlsOwnTextIsTheFormatOfTwoNumbers) {
    struct Case {
        std::u16string before;
        INT first, second;
        INT result;
        std::u16string after;
    } cases[] = {
        {u"Zoom (%d - %d)", 25, 400, 1, u"Zoom (25 - 400)"},
        {u"(%d - %d)", -3, 0, 1, u"(-3 - 0)"},
        {u"%d%%", 25, 9, 1, u"25%"},
        {u"Copies", 1, 999, 1, u"Copies"},
        // More conversions than the two numbers, or a text conversion: refused, the text stays.
        {u"%d %d %d", 1, 2, 0, u"%d %d %d"},
        {u"%s to %d", 1, 2, 0, u"%s to %d"},
        {u"%ld", 1, 2, 0, u"%ld"},
    };
    for (const Case& c : cases) {
        SetDlgItemTextW(dlg_, 1178, c.before.c_str());
        EXPECT_EQ(DlgFormatItemText(dlg_, 1178, c.first, c.second), c.result)
            << std::string(c.before.begin(), c.before.end());
        EXPECT_EQ(TextOf(dlg_, 1178), c.after);
    }
    EXPECT_EQ(DlgFormatItemText(dlg_, 4242, 1, 2), 0);
    EXPECT_EQ(DlgFormatItemText(nullptr, 1178, 1, 2), 0);
    // Only the control's first 95 characters are its format.
    const std::u16string longText = std::u16string(94, u'a') + u"%d";
    SetDlgItemTextW(dlg_, 1178, longText.c_str());
    EXPECT_EQ(DlgFormatItemText(dlg_, 1178, 7, 8), 1);
    EXPECT_EQ(TextOf(dlg_, 1178), std::u16string(94, u'a') + u"%");
}

TEST_F(DisplayTextsTest, ThePageNumberSampleOfEachStyle) {
    // The description's total-pages placeholder is "N".
    ASSERT_EQ(std::u16string(GetPageNumPreviewSample()), u"N");
    OEMDEV d{};
    struct Case {
        BYTE style;
        LONG chapter, start;
        std::u16string sample;
    } cases[] = {
        {1, 2, 5, u"5/N"},  {2, 2, 5, u"5"},       {3, 2, 5, u"-5-"},
        {4, 2, 5, u"2-5"},  {0, 2, 5, u"P5"},      {5, 2, 5, u"P5"},
        {255, 2, 5, u"P5"}, {3, 1, -12, u"--12-"}, {4, 100, 99999, u"100-99999"},
    };
    for (const Case& c : cases) {
        d.DateTimePageNo.bPN_PageNumFormat = c.style;
        d.DateTimePageNo.nPN_ChapterNum = c.chapter;
        d.DateTimePageNo.nPN_StartNum = c.start;
        WCHAR text[32];
        std::fill(std::begin(text), std::end(text), u'#');
        EXPECT_EQ(UiFormatPageNumberSample(&d, text, 32), 1) << int(c.style);
        EXPECT_EQ(std::u16string(text), c.sample) << int(c.style);
    }
    // At most length - 1 characters; a length of 0, a null buffer or settings, and no memory: unchanged.
    d.DateTimePageNo.bPN_PageNumFormat = 4;
    d.DateTimePageNo.nPN_ChapterNum = 12;
    d.DateTimePageNo.nPN_StartNum = 345;
    WCHAR text[8] = u"keep";
    EXPECT_EQ(UiFormatPageNumberSample(&d, text, 3), 1);
    EXPECT_EQ(std::u16string(text), u"12");
    lstrcpyW(text, u"keep");
    EXPECT_EQ(UiFormatPageNumberSample(&d, text, 0), 0);
    EXPECT_EQ(UiFormatPageNumberSample(nullptr, text, 8), 0);
    EXPECT_EQ(UiFormatPageNumberSample(&d, nullptr, 8), 0);
    {
        testkit::FailNthAllocation fail(1, {"LocalAlloc"});
        EXPECT_EQ(UiFormatPageNumberSample(&d, text, 8), 0);
    }
    EXPECT_EQ(std::u16string(text), u"keep");

    // The sample of a sheet's working settings as a control's text.
    sheettest::CoreSheet core;
    core.Oem()->DateTimePageNo.bPN_PageNumFormat = 4;
    core.Oem()->DateTimePageNo.nPN_ChapterNum = 2;
    core.Oem()->DateTimePageNo.nPN_StartNum = 5;
    DlgSetPageNumberSample(dlg_, core.Ctx(), 2549);
    EXPECT_EQ(TextOf(dlg_, 2549), u"2-5");
    // A context without settings builds nothing and leaves the text.
    DlgSetPageNumberSample(dlg_, nullptr, 2549);
    EXPECT_EQ(TextOf(dlg_, 2549), u"2-5");
}

TEST_F(DisplayTextsTest, TheDuplexOptionKeysOfTheImageLibrary) {
    using Load = INT (*)(LPCPROPSHEETPAGEW, LPWSTR, INT);
    struct Case {
        Load load;
        std::u16string key;
    } cases[] = {
        {UiLoadDuplexKeyNone, u"None"},
        {UiLoadDuplexKeyNoTumble, u"DuplexNoTumble"},
        {UiLoadDuplexKeyTumble, u"DuplexTumble"},
    };
    for (const Case& c : cases) {
        WCHAR text[32] = {};
        EXPECT_EQ(c.load(nullptr, text, 32), static_cast<INT>(c.key.size()));
        EXPECT_EQ(std::u16string(text), c.key);
        // Cut to the buffer; no room, no text (and no pointer written in its place).
        WCHAR shortText[5] = {};
        EXPECT_EQ(c.load(nullptr, shortText, 5), 4);
        EXPECT_EQ(std::u16string(shortText), c.key.substr(0, 4));
        WCHAR untouched[8] = u"keep";
        EXPECT_EQ(c.load(nullptr, untouched, 0), 0);
        EXPECT_EQ(std::u16string(untouched), u"keep");
        EXPECT_EQ(c.load(nullptr, nullptr, 32), 0);
    }
}

} // namespace

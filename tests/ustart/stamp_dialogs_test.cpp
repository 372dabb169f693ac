// The stamp dialogs of the Watermark/Overlay page as the user meets them: the numbering/date/time/page
// dialog from the page's date/time button, the date and time format dialog from its Date Edit button, and
// the numbering and share number dialogs as their openers open them; settings read back from the sheet's
// record. Expected texts come from the description's sources.
#include "page_sheet_fixture.hpp"

#include <drvdefaults.h>
#include <drvrecords.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/uisheetwork.h"
#include "stamps/stamptext.h"
#include "startup/uniglobals.h"

namespace {

typedef INT_PTR(WINAPI* PFN_OPENSTAMP)(INT, BYTE, HWND, LPCPROPSHEETPAGEW);

std::u16string TextOf(HWND h) {
    WCHAR text[128] = {};
    GetWindowTextW(h, text, 128);
    return text;
}

// A field of the packed settings by value.
template <typename T> T V(T v) {
    return v;
}

std::string Ascii(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

class StampDialogTest : public ustart::PageSheetTest {
protected:
    void SetUp() override {
        PageSheetTest::SetUp();
        if (const auto edits = DescriptionEdits(); !edits.empty()) {
            ASSERT_TRUE(ustart::CompileShippedWithAll(folder_, edits));
        }
        LoadProbe();
        MakeCoreRecord();
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
        memcpy(&defaults_, CoreDev(), sizeof(defaults_));
        // The date stamp on, so the page's date/time button is enabled.
        CoreDev()->DateTimePageNo.bDateTime = 1;
    }
    // Texts of the description sources replaced for the model the sheet uses; none: the shipped model.
    virtual std::vector<std::pair<std::string, std::string>> DescriptionEdits() { return {}; }
    void OpenWoPage() { OpenPage(190, "Prc_DocWOProc"); }
    POEMDEV Dev() { return CoreDev(); }
    std::vector<BYTE> Bytes() {
        const BYTE* p = reinterpret_cast<const BYTE*>(Dev());
        return std::vector<BYTE>(p, p + OEMDEV_SIZE);
    }
    // The date/time/page dialog from the page's button, with the actions in it and the button that ends it.
    void RunDateTimePage(std::vector<testkit::UiAction> actions, int end) {
        ASSERT_TRUE(Enabled(2115));
        ui_->Script(224, std::move(actions), end);
        ui_->ClickItem(page_, 2115);
        ui_->Pump();
    }
    INT_PTR OpenStamp(int templateId, BYTE target, std::vector<testkit::UiAction> actions, int end) {
        auto open = reinterpret_cast<PFN_OPENSTAMP>(GetProcAddress(probe_, "Probe_OpenStampDialog"));
        EXPECT_NE(open, nullptr);
        if (!open)
            return -1;
        ui_->Script(templateId, std::move(actions), end);
        return open(templateId, target, page_, sheetCore_->Ctx());
    }
    std::u16string Message(const std::string& key) { return src_.Text("MessageStr", key); }
    // Message nText's "%d to %d" with the two numbers, as the box shows it after general message 2.
    std::u16string Range(const std::string& key, int a, int b) {
        std::u16string t = Message(key);
        for (int v : {a, b}) {
            const size_t at = t.find(u"%d");
            if (at == std::u16string::npos)
                break;
            const std::string n = std::to_string(v);
            t.replace(at, 2, std::u16string(n.begin(), n.end()));
        }
        return t;
    }
    void ExpectOneRangeBox(const std::u16string& tail) {
        const auto boxes = winplat::user::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, Message("MSG_001"));
        std::u16string lead = Message("MSG_002");
        for (size_t at; (at = lead.find(u"\\n")) != std::u16string::npos;)
            lead.replace(at, 2, u"\n");
        EXPECT_NE(boxes[0].text.find(tail), std::u16string::npos) << Ascii(boxes[0].text);
        EXPECT_NE(boxes[0].flags & MB_ICONWARNING, 0u);
        winplat::user::ClearMessageBoxes();
    }

    OEMDEV defaults_{};
    ustart::SourceText src_;
};

// ---- The date/time format text -------------------------------------------------------------------------

TEST(StampTextTest, TheFormatTextDropsTheEnclosingCharactersAndIsCutToItsBuffer) {
    struct Case {
        const char16_t* date;
        const char16_t* time;
        BOOL on;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"(YYYY/MM/DD)", u"(HH:MM)", TRUE, u"YYYY/MM/DD HH:MM"},
        {u"(YYYY/MM/DD)", u"(HH:MM)", FALSE, u"YYYY/MM/DD"},
        {u" DD Mon YYYY ", u" H:MM AM/PM ", TRUE, u"DD Mon YYYY H:MM AM/PM"},
        {u"ab", u"xy", TRUE, u" "}, // a date of two characters leaves nothing of itself
        {u"", u"", FALSE, u""},
    };
    for (const Case& c : cases) {
        WCHAR out[STAMP_DATETIME_TEXT_CHARS] = {};
        ASSERT_TRUE(Stamp_JoinDateTimeText(c.date, c.time, c.on, out, STAMP_DATETIME_TEXT_CHARS));
        EXPECT_EQ(std::u16string(out), c.text) << Ascii(c.date);
    }
    // Two texts of 47 characters: 45 + 1 + 46 characters, cut to the 71 the buffer holds, then the last
    // character dropped as always.
    const std::u16string d = u"[" + std::u16string(45, u'd') + u"]",
                         t = u"[" + std::u16string(45, u't') + u"]";
    WCHAR out[STAMP_DATETIME_TEXT_CHARS] = {};
    ASSERT_TRUE(Stamp_JoinDateTimeText(d.c_str(), t.c_str(), TRUE, out, STAMP_DATETIME_TEXT_CHARS));
    EXPECT_EQ(std::u16string(out), std::u16string(45, u'd') + u" " + std::u16string(24, u't'));
    // No row: no text, the buffer as it was.
    WCHAR kept[8] = u"kept";
    EXPECT_FALSE(Stamp_JoinDateTimeText(nullptr, u"(x)", TRUE, kept, 8));
    EXPECT_EQ(std::u16string(kept), u"kept");
}

TEST(StampTextTest, TheShareNumberHasEightDigitsOrTheNeededOnes) {
    struct Case {
        INT digit;
        LONG number;
        const char16_t* text;
    };
    for (const Case& c : {Case{0, 123, u"00000123"}, Case{1, 123, u"123"}, Case{0, 99999999, u"99999999"},
                          Case{5, 1, u"1"}}) {
        WCHAR out[STAMP_SHARENUMBER_CHARS] = {};
        EXPECT_EQ(Cp_FormatShareNumber(c.digit, out, STAMP_SHARENUMBER_CHARS, c.number),
                  static_cast<INT>(std::u16string(c.text).size()));
        EXPECT_EQ(std::u16string(out), c.text);
    }
    WCHAR small[4] = u"xyz";
    EXPECT_EQ(Cp_FormatShareNumber(0, small, 4, 123), 0) << "no room: nothing but an empty text";
    EXPECT_EQ(small[0], 0);
}

// ---- The numbering/date/time/page dialog -------------------------------------------------------------

TEST_F(StampDialogTest, NumberingTickedAndAPastedNumberIsCutAtTheLetterAndStoredAtOk) {
    OpenWoPage();
    std::u16string shown;
    DWORD selStart = 99, selEnd = 99;
    RunDateTimePage({[&](testkit::Ui& ui, HWND d) {
                        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1714)));
                        ui.Check(d, 2602);
                        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1714)));
                        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 2605)));
                        ui.SetText(d, 1714, u"12a3");
                        shown = TextOf(GetDlgItem(d, 1714));
                        SendDlgItemMessageW(d, 1714, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                                            reinterpret_cast<LPARAM>(&selEnd));
                    }},
                    IDOK);
    EXPECT_EQ(shown, u"12");
    EXPECT_EQ(selStart, 2u);
    EXPECT_EQ(selEnd, 2u);
    EXPECT_EQ(V(Dev()->DateTimePageNo.bNumberingPRN), 1);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nNM_StartNumPRN), 12);
    EXPECT_TRUE(Checked(2338)) << "the page shows the printer's numbering switch again";
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(StampDialogTest, AnEmptyNumberIsRefusedWhileNumberingIsOnAndReplacedByTheDefaultWhileOff) {
    OpenWoPage();
    HWND focus = nullptr, edit = nullptr;
    RunDateTimePage({[&](testkit::Ui& ui, HWND d) {
                        ui.Check(d, 2602);
                        ui.SetText(d, 1714, u"");
                        ui.ClickItem(d, IDOK);
                        focus = GetFocus();
                        edit = GetDlgItem(d, 1714);
                    }},
                    IDCANCEL);
    // The range of the description (1 to 99999) fitted to the 16-bit field.
    ExpectOneRangeBox(Range("MSG_099", 1, 32767));
    EXPECT_EQ(focus, edit);
    EXPECT_EQ(V(Dev()->DateTimePageNo.bNumberingPRN), 0) << "Cancel";

    Dev()->DateTimePageNo.nNM_StartNumPRN = 77;
    RunDateTimePage({[&](testkit::Ui& ui, HWND d) { ui.SetText(d, 1714, u""); }}, IDOK);
    EXPECT_TRUE(winplat::user::MessageBoxes().empty());
    EXPECT_EQ(V(Dev()->DateTimePageNo.bNumberingPRN), 0);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nNM_StartNumPRN), V(defaults_.DateTimePageNo.nNM_StartNumPRN));
}

TEST_F(StampDialogTest, AnOutOfRangePageStartNumberGivesMessage98WhilePageNumbersAreOn) {
    OpenWoPage();
    RunDateTimePage({[&](testkit::Ui& ui, HWND d) {
                        ui.Check(d, 2239);
                        ui.SetText(d, 2241, u"0");
                        ui.ClickItem(d, IDOK);
                    }},
                    IDCANCEL);
    ExpectOneRangeBox(Range("MSG_098", 1, 9999));
}

TEST_F(StampDialogTest, CancelLeavesEveryByteAsAtTheOpeningAfterChangesAndTheFormatDialog) {
    OpenWoPage();
    std::vector<BYTE> opened;
    ui_->OnOpen([&](HWND, int templateId) {
        if (templateId == 224)
            opened = Bytes();
    });
    ui_->Script(2083, {[&](testkit::Ui& ui, HWND d) { ui.Select(d, 2085, 3); }}, IDOK);
    RunDateTimePage({[&](testkit::Ui& ui, HWND d) {
                        ui.Check(d, 2602);
                        ui.SetText(d, 1714, u"345");
                        ui.Check(d, 2239);
                        ui.SetText(d, 2241, u"12");
                        ui.ClickItem(d, 2060);
                        ui.ClickItem(d, 1032);
                        ui.Check(d, 2237, false);
                    }},
                    IDCANCEL);
    ASSERT_EQ(opened.size(), OEMDEV_SIZE);
    EXPECT_EQ(memcmp(opened.data(), Dev(), OEMDEV_SIZE), 0);
}

TEST_F(StampDialogTest, DefaultResetsTheUnshownFieldsAndKeepsTheFormatAndStyle) {
    DATETIMEPAGENO& d = Dev()->DateTimePageNo;
    d.bNumberingPRN = 1;
    d.nNM_StartNumPRN = 40;
    d.nNM_TextSizePRN = 2;
    d.nDT_Color = 5;
    d.nPN_StartPage = 9;
    d.bPN_PageNumFormat = 4;
    Dev()->DPE_DateTime.wDateFormat = 3;
    OpenWoPage();
    RunDateTimePage({[&](testkit::Ui& ui, HWND dlg) { ui.ClickItem(dlg, 1032); }}, IDOK);
    const DATETIMEPAGENO& s = defaults_.DateTimePageNo;
    EXPECT_EQ(V(d.bNumberingPRN), V(s.bNumberingPRN));
    EXPECT_EQ(V(d.nNM_StartNumPRN), V(s.nNM_StartNumPRN));
    EXPECT_EQ(V(d.nNM_TextSizePRN), V(s.nNM_TextSizePRN));
    EXPECT_EQ(V(d.nDT_Color), V(s.nDT_Color));
    EXPECT_EQ(V(d.nPN_StartPage), V(s.nPN_StartPage));
    EXPECT_EQ(V(d.bDateTime), V(s.bDateTime));
    EXPECT_EQ(V(d.bPN_PageNumFormat), 4) << "the page-number style stays";
    EXPECT_EQ(V(Dev()->DPE_DateTime.wDateFormat), 3) << "the date/time format stays";
}

TEST_F(StampDialogTest, PositionsAreStoredAsTheirRowsIdsAndTheListsShowEveryRowsText) {
    OpenWoPage();
    std::vector<std::u16string> texts;
    RunDateTimePage({[&](testkit::Ui& ui, HWND d) {
                        const int n = static_cast<int>(SendDlgItemMessageW(d, 2066, CB_GETCOUNT, 0, 0));
                        for (int i = 0; i < n; i++) {
                            WCHAR t[64] = {};
                            SendDlgItemMessageW(d, 2066, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t));
                            texts.push_back(t);
                        }
                        ui.Select(d, 2066, 8);
                        ui.Check(d, 2239);
                        ui.Select(d, 2082, 2);
                    }},
                    IDOK);
    // Every row is listed with a text. An entry goes to the first row its key matches over the shorter
    // length, so the right-hand corners' entries land on "Top" and "Bottom" (whose own entries follow and
    // win) and those two rows keep their built-in texts.
    const std::vector<std::u16string> expected = {src_.Text("DPE_DateTimePosition", "DPE_DateTimeTopLeft"),
                                                  src_.Text("DPE_DateTimePosition", "DPE_DateTimeTop_"),
                                                  u"Top Right",
                                                  src_.Text("DPE_DateTimePosition", "DPE_DateTimeLeft"),
                                                  src_.Text("DPE_DateTimePosition", "DPE_DateTimeCenter"),
                                                  src_.Text("DPE_DateTimePosition", "DPE_DateTimeRight"),
                                                  src_.Text("DPE_DateTimePosition", "DPE_DateTimeBottomLeft"),
                                                  src_.Text("DPE_DateTimePosition", "DPE_DateTimeBottom_"),
                                                  u"Bottom Right"};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nDT_Position), 9);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nPN_PrintNumPos), 3);
    EXPECT_EQ(V(Dev()->DateTimePageNo.bPageNo), 1);
}

// ---- The date and time format dialog -------------------------------------------------------------------

// The text the dialog shows for a date row and a time row of the sources.
std::u16string FormatText(const std::u16string& date, const std::u16string& time, bool on) {
    std::u16string t = date.substr(1, date.size() - 2) + u" ";
    if (on)
        t += time.substr(1);
    t.pop_back();
    return t;
}

TEST_F(StampDialogTest, TheFormatDialogPreviewsTheChosenRowsAndStoresTheDateStampsRecord) {
    OpenWoPage();
    struct Case {
        int dateIndex; // list order is not id order
        WORD dateId;
        const char* dateKey;
        bool time;
        int timeIndex;
        WORD timeId;
        const char* timeKey;
    };
    const Case cases[] = {{3, 4, "DateFormat_DDMMYY", false, 0, 1, "TimeFormat_HMMI"},
                          {1, 3, "DateFormat_DDMYYYY", true, 1, 2, "TimeFormat_HHMM"},
                          {2, 1, "DateFormat_MDDYYYY", true, 0, 1, "TimeFormat_HMMI"}};
    const DATETIMEFORMAT cp = Dev()->CP_DateTime;
    for (const Case& c : cases) {
        std::u16string preview, shownInParent;
        bool timeListEnabled = true;
        ui_->Script(2083, {[&](testkit::Ui& ui, HWND d) {
                        ui.Select(d, 2085, c.dateIndex);
                        ui.Check(d, 2086, c.time);
                        ui.Select(d, 2087, c.timeIndex);
                        preview = TextOf(GetDlgItem(d, 2089));
                        timeListEnabled = IsWindowEnabled(GetDlgItem(d, 2087)) != FALSE;
                    }},
                    IDOK);
        RunDateTimePage({[&](testkit::Ui& ui, HWND d) {
                            ui.ClickItem(d, 2060);
                            shownInParent = TextOf(GetDlgItem(d, 2059));
                        }},
                        IDOK);
        const std::u16string expected =
            FormatText(src_.Text("DateFormat", c.dateKey), src_.Text("TimeFormat", c.timeKey), c.time);
        EXPECT_EQ(preview, expected) << c.dateKey;
        EXPECT_EQ(shownInParent, expected);
        EXPECT_EQ(timeListEnabled, c.time);
        EXPECT_EQ(V(Dev()->DPE_DateTime.wDateFormat), c.dateId);
        EXPECT_EQ(V(Dev()->DPE_DateTime.bTimeFormat), c.time ? 1 : 0);
        EXPECT_EQ(V(Dev()->DPE_DateTime.wTimeFormat), c.timeId) << "read also while the time is off";
    }
    EXPECT_EQ(memcmp(&cp, &Dev()->CP_DateTime, sizeof(cp)), 0) << "target 2 leaves the copy-protect record";
}

TEST_F(StampDialogTest, TargetOneEditsOnlyTheCopyProtectRecordAndCancelRestoresIt) {
    OpenWoPage();
    const DATETIMEFORMAT dpe = Dev()->DPE_DateTime;
    EXPECT_EQ(OpenStamp(2083, 1, {[&](testkit::Ui& ui, HWND d) {
                            ui.Select(d, 2085, 4);
                            ui.Check(d, 2086);
                        }},
                        IDOK),
              1);
    EXPECT_EQ(V(Dev()->CP_DateTime.wDateFormat), 2);
    EXPECT_EQ(V(Dev()->CP_DateTime.bTimeFormat), 1);
    EXPECT_EQ(memcmp(&dpe, &Dev()->DPE_DateTime, sizeof(dpe)), 0);
    const std::vector<BYTE> before = Bytes();
    EXPECT_EQ(OpenStamp(2083, 1, {[&](testkit::Ui& ui, HWND d) { ui.Select(d, 2085, 0); }}, IDCANCEL), 2);
    EXPECT_EQ(memcmp(before.data(), Dev(), OEMDEV_SIZE), 0);
}

TEST_F(StampDialogTest, AFormatIdOfNoRowLeavesTheListUnselectedAndOkOnIt) {
    Dev()->DPE_DateTime.wDateFormat = 77;
    OpenWoPage();
    LRESULT sel = 0;
    HWND focus = nullptr, list = nullptr;
    EXPECT_EQ(OpenStamp(2083, 2, {[&](testkit::Ui& ui, HWND d) {
                            sel = SendDlgItemMessageW(d, 2085, CB_GETCURSEL, 0, 0);
                            ui.ClickItem(d, IDOK);
                            focus = GetFocus();
                            list = GetDlgItem(d, 2085);
                        }},
                        IDCANCEL),
              2);
    EXPECT_EQ(sel, CB_ERR);
    EXPECT_EQ(focus, list);
    EXPECT_EQ(V(Dev()->DPE_DateTime.wDateFormat), 77);
}

// ---- The numbering and share number dialogs ----------------------------------------------------------

TEST_F(StampDialogTest, TheNumberingDialogChecksItsFirstNumberAtOkAndStoresTheLists) {
    OpenWoPage();
    HWND focus = nullptr, edit = nullptr;
    EXPECT_EQ(OpenStamp(193, 0, {[&](testkit::Ui& ui, HWND d) {
                            ui.SetText(d, 1714, u"0");
                            ui.ClickItem(d, IDOK);
                            focus = GetFocus();
                            edit = GetDlgItem(d, 1714);
                            ui.SetText(d, 1714, u"12x");
                            ui.Select(d, 1039, 2);
                            ui.Select(d, 1708, 1);
                        }},
                        IDOK),
              1);
    ExpectOneRangeBox(Range("MSG_096", 1, 9999));
    EXPECT_EQ(focus, edit);
    EXPECT_EQ(V(Dev()->nNumberingStartNum), 12);
    EXPECT_EQ(V(Dev()->nNumberingColor), 2);
    EXPECT_EQ(V(Dev()->nNumberingMode), 1);
    EXPECT_EQ(V(Dev()->bNumbering), V(defaults_.bNumbering)) << "the switch stays the page's";
}

TEST_F(StampDialogTest, TheShareNumberPreviewFollowsTheDigitsAndOnlyTheTargetsFieldsChange) {
    OpenWoPage();
    std::u16string fixed, needed, afterLetter;
    const LONG cpNumber = Dev()->dwStartNumber;
    const LONG cpDigit = Dev()->bDigit;
    EXPECT_EQ(OpenStamp(183, 2, {[&](testkit::Ui& ui, HWND d) {
                            ui.SetText(d, 2109, u"123");
                            ui.ClickItem(d, 2167);
                            fixed = TextOf(GetDlgItem(d, 2169));
                            ui.ClickItem(d, 2168);
                            needed = TextOf(GetDlgItem(d, 2169));
                            ui.SetText(d, 2109, u"0");
                            afterLetter = TextOf(GetDlgItem(d, 2169));
                            ui.SetText(d, 2109, u"123");
                            ui.ClickItem(d, 2167);
                        }},
                        IDOK),
              1);
    EXPECT_EQ(fixed, u"00000123");
    EXPECT_EQ(needed, u"123");
    EXPECT_EQ(afterLetter, u"123") << "an invalid number leaves the last valid one";
    EXPECT_EQ(V(Dev()->dwHFE_StartNumber), 123);
    EXPECT_EQ(V(Dev()->bHFE_Digit), 0);
    EXPECT_EQ(V(Dev()->dwStartNumber), cpNumber);
    EXPECT_EQ(V(Dev()->bDigit), cpDigit);
}

TEST_F(StampDialogTest, AShareNumberOfZeroShowsTheCheckedRangeAndCancelKeepsTheOpenersBackup) {
    OpenWoPage();
    POEMDEV backup = UiGetDlgBackupDevmode(sheetCore_->Ctx());
    ASSERT_NE(backup, nullptr);
    memset(backup, 0x5A, OEMDEV_SIZE);
    const std::vector<BYTE> before = Bytes();
    HWND focus = nullptr, edit = nullptr;
    EXPECT_EQ(OpenStamp(183, 1, {[&](testkit::Ui& ui, HWND d) {
                            ui.SetText(d, 2109, u"4567");
                            ui.ClickItem(d, 2168);
                            ui.SetText(d, 2109, u"0");
                            ui.ClickItem(d, IDOK);
                            focus = GetFocus();
                            edit = GetDlgItem(d, 2109);
                        }},
                        IDCANCEL),
              2);
    ExpectOneRangeBox(Range("MSG_544", 1, 99999999));
    EXPECT_EQ(focus, edit);
    EXPECT_EQ(memcmp(before.data(), Dev(), OEMDEV_SIZE), 0);
    for (size_t i = 0; i < OEMDEV_SIZE; i++)
        ASSERT_EQ(reinterpret_cast<const BYTE*>(backup)[i], 0x5A) << "the opener's backup at " << i;
}

// ---- The page-number start number dialog --------------------------------------------------------------

TEST_F(StampDialogTest, ThePageNumberSampleFollowsTheStyleChapterAndStartNumber) {
    OpenWoPage();
    std::u16string chapterStyle, plain;
    const std::vector<BYTE> before = Bytes();
    EXPECT_EQ(OpenStamp(2551, 0, {[&](testkit::Ui& ui, HWND d) {
                            ui.Select(d, 2553, 4);
                            ui.SetText(d, 2555, u"3");
                            ui.SetText(d, 2241, u"12");
                            chapterStyle = TextOf(GetDlgItem(d, 2560));
                            ui.Select(d, 2553, 0);
                            plain = TextOf(GetDlgItem(d, 2560));
                        }},
                        IDCANCEL),
              2);
    EXPECT_EQ(chapterStyle, u"3-12");
    EXPECT_EQ(plain, u"P12");
    EXPECT_EQ(memcmp(before.data(), Dev(), OEMDEV_SIZE), 0) << "Cancel";
    EXPECT_EQ(OpenStamp(2551, 0, {[&](testkit::Ui& ui, HWND d) {
                            ui.Select(d, 2553, 4);
                            ui.SetText(d, 2555, u"3");
                            ui.SetText(d, 2241, u"12");
                        }},
                        IDOK),
              1);
    EXPECT_EQ(V(Dev()->DateTimePageNo.bPN_PageNumFormat), 4);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nPN_ChapterNum), 3);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nPN_StartNum), 12);
}

TEST_F(StampDialogTest, AChapterOutOfRangeIsRefusedAtOkOnTheChapterEdit) {
    OpenWoPage();
    HWND focus = nullptr, edit = nullptr;
    LONG stored = 0;
    EXPECT_EQ(OpenStamp(2551, 0, {[&](testkit::Ui& ui, HWND d) {
                            ui.SetText(d, 2555, u"101");
                            stored = Dev()->DateTimePageNo.nPN_ChapterNum;
                            ui.ClickItem(d, IDOK);
                            focus = GetFocus();
                            edit = GetDlgItem(d, 2555);
                        }},
                        IDCANCEL),
              2);
    EXPECT_EQ(stored, V(defaults_.DateTimePageNo.nPN_ChapterNum)) << "101 is not stored while typing";
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].flags & MB_ICONWARNING, 0u);
    EXPECT_NE(boxes[0].text.find(u"Chapter: 1 to 100"), std::u16string::npos) << Ascii(boxes[0].text);
    EXPECT_EQ(boxes[0].text.find(u"password"), std::u16string::npos) << "not the password mismatch text";
    EXPECT_EQ(focus, edit);
}

// ---- Pictures ------------------------------------------------------------------------------------------

TEST_F(StampDialogTest, PicturesOfTheStampDialogs) {
    OpenWoPage();
    std::vector<int> pictured;
    ui_->OnOpen([&](HWND d, int templateId) {
        ui_->Pump();
        const std::string path =
            std::string(USTART_PICTURE_DIR) + "/stamp_" + std::to_string(templateId) + ".png";
        EXPECT_TRUE(ui_->SaveWindowPng(d, path));
        if (templateId == 224) {
            std::string why;
            EXPECT_TRUE(
                testkit::Ui::MatchesGolden(ui_->WindowPicture(d), USTART_GOLDEN_DIR "/stamp_224.png", &why))
                << why;
        }
        pictured.push_back(templateId);
    });
    ui_->Script(2083, {}, IDCANCEL);
    RunDateTimePage({[&](testkit::Ui& ui, HWND d) { ui.ClickItem(d, 2060); }}, IDCANCEL);
    OpenStamp(193, 0, {}, IDCANCEL);
    OpenStamp(183, 2, {}, IDCANCEL);
    OpenStamp(2551, 0, {}, IDCANCEL);
    EXPECT_EQ(pictured, (std::vector<int>{224, 2083, 193, 183, 2551}));
}

} // namespace

// ---- The header/footer detail dialog ---------------------------------------------------------------------

namespace {

// A device list of 20,004 bytes: the count, then entries of 1,000 bytes.
std::vector<BYTE> DeviceList(int16_t count) {
    std::vector<BYTE> b(20004, 0);
    memcpy(b.data(), &count, 2);
    return b;
}
void PutEntry(std::vector<BYTE>& b, int i, const std::string& state, const std::string& name,
              const std::string& date, const std::string& time, const std::string& header,
              std::vector<std::string> hs, const std::string& footer, std::vector<std::string> fs) {
    BYTE* e = b.data() + 4 + 1000 * i;
    auto put = [&](size_t at, const std::string& s) { memcpy(e + at, s.data(), s.size()); };
    put(0, state);
    put(34, name);
    put(360, date);
    put(392, time);
    put(424, header);
    put(712, footer);
    for (size_t s = 0; s < 4; s++) {
        put(584 + 32 * s, hs[s]);
        put(872 + 32 * s, fs[s]);
    }
}

std::vector<std::vector<std::u16string>> Cells(HWND list) {
    std::vector<std::vector<std::u16string>> rows;
    const int n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < n; r++) {
        std::vector<std::u16string> row;
        for (int c = 0; c < 3; c++) {
            WCHAR t[128] = {};
            LVITEMW item{};
            item.iSubItem = c;
            item.pszText = t;
            item.cchTextMax = 128;
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
            row.push_back(t);
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

class HeaderFooterDialogTest : public StampDialogTest {
protected:
    // The sheet's fetched device list, as the page's view hook converts it when the page opens.
    void GiveDeviceList(std::vector<BYTE> list) {
        list_ = std::move(list);
        PSHEETWORK w = UiGetSheetWork(sheetCore_->Ctx());
        SheetWork_Write<const BYTE*>(w, SHEETWORK_HEADERFOOTER, list_.data());
        SheetWork_Write<DWORD>(w, SHEETWORK_HEADERFOOTER_SIZE, static_cast<DWORD>(list_.size()));
        SheetWork_SetInt(w, SHEETWORK_HF_DEVICE, 1);
    }
    void RunDetail(std::vector<testkit::UiAction> actions, int end) {
        ui_->Script(185, std::move(actions), end);
        ui_->ClickItem(page_, 1162);
        ui_->Pump();
    }
    std::u16string D(const char* key) { return src_.Text("Dlg_HeaderFooterEdit", key); }
    std::vector<BYTE> list_;
};

TEST_F(HeaderFooterDialogTest, BeforeAnyFetchEveryCellIsUnknownAndReflectIsHidden) {
    Dev()->bHeadFooter = 1;
    OpenWoPage();
    std::vector<std::vector<std::u16string>> cells;
    bool reflectShown = true;
    RunDetail({[&](testkit::Ui&, HWND d) {
                  cells = Cells(GetDlgItem(d, 2245));
                  reflectShown = IsWindowVisible(GetDlgItem(d, 2582)) != FALSE;
              }},
              IDOK);
    ASSERT_EQ(cells.size(), 5u);
    const char* rows[] = {"HFE_Detail_String", "HFE_Detail_DateTime", "HFE_Detail_SerialNum",
                          "HFE_Detail_JobNum", "HFE_Detail_UserName"};
    for (size_t r = 0; r < 5; r++) {
        EXPECT_EQ(cells[r][0], D(rows[r]));
        EXPECT_EQ(cells[r][1], D("HFE_Detail_Unknown"));
        EXPECT_EQ(cells[r][2], D("HFE_Detail_Unknown"));
    }
    EXPECT_FALSE(reflectShown) << "the printer offers no device web service";
    EXPECT_TRUE(ApplyEnabled());
}

// The shipped Q8450N gives its machine a device web-service version.
class VersionedMachineHeaderFooterTest : public HeaderFooterDialogTest {
protected:
    std::vector<std::pair<std::string, std::string>> DescriptionEdits() override {
        return {{"    item EncryptionKey \"QX8400\"\n  group Q8440N",
                 "    item EncryptionKey \"QX8400\"\n    item VXLKVersion \"4.5\"\n  group Q8440N"}};
    }
};

TEST_F(VersionedMachineHeaderFooterTest, AMachineWithAWebServiceVersionShowsReflect) {
    Dev()->bHeadFooter = 1;
    OpenWoPage();
    bool reflectShown = false;
    RunDetail({[&](testkit::Ui&, HWND d) { reflectShown = IsWindowVisible(GetDlgItem(d, 2582)) != FALSE; }},
              IDOK);
    EXPECT_TRUE(reflectShown) << "the selected machine's description gives version 4.5";
}

// Reflect resolves the printer's host address into the sheet before it asks the printer (here no web-service
// client is installed, so the fetch fails and nothing else changes).
TEST_F(VersionedMachineHeaderFooterTest, ReflectResolvesThePrintersHostIntoTheSheetFirst) {
    PDEVOPTION opt = UiGetDevOption(sheetCore_->Ctx());
    ASSERT_NE(opt, nullptr);
    opt->nDestCustomize = 2;
    memcpy(opt->szHostAddress, u"10.0.0.9", sizeof(u"10.0.0.9"));
    Dev()->bHeadFooter = 1;
    OpenWoPage();
    PSHEETWORK w = UiGetSheetWork(sheetCore_->Ctx());
    ASSERT_STREQ(w->szPrinterHost, "10.0.0.9");
    memcpy(opt->szHostAddress, u"10.0.0.77", sizeof(u"10.0.0.77")); // the address changed since
    RunDetail({[&](testkit::Ui& ui, HWND d) { ui.ClickItem(d, 2582); }}, IDOK);
    EXPECT_STREQ(w->szPrinterHost, "10.0.0.77");
}

TEST_F(HeaderFooterDialogTest, TheChosenDeviceSettingsTableAndAnEntryThatIsOff) {
    std::vector<BYTE> list = DeviceList(25);
    PutEntry(list, 2, "On", "Office", "Date4", "Time2", "Quarterly", {"On", "", "On", ""}, "Footnote",
             {"", "On", "", "On"});
    PutEntry(list, 3, "Off", "Spare", "", "", "", {"On", "On", "On", "On"}, "", {"", "", "", ""});
    GiveDeviceList(list);
    Dev()->bHeadFooter = 1;
    Dev()->nHFE_DevSetting = 3;
    OpenWoPage();
    std::vector<std::vector<std::u16string>> on, off;
    std::u16string row3, row4;
    RunDetail({[&](testkit::Ui& ui, HWND d) {
                  on = Cells(GetDlgItem(d, 2245));
                  WCHAR t[64] = {};
                  SendDlgItemMessageW(d, 2244, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(t));
                  row3 = t;
                  SendDlgItemMessageW(d, 2244, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(t));
                  row4 = t;
                  ui.Select(d, 2244, 3);
                  off = Cells(GetDlgItem(d, 2245));
              }},
              IDOK);
    ASSERT_EQ(on.size(), 5u);
    EXPECT_EQ(on[0][1], u"Quarterly");
    EXPECT_EQ(on[0][2], u"Footnote");
    // Date key 4 is date format id 3, time key 2 time format id 2, as the format dialog builds the text.
    const std::u16string d3 = src_.Text("DateFormat", "DateFormat_DDMYYYY"),
                         t2 = src_.Text("TimeFormat", "TimeFormat_HHMM");
    EXPECT_EQ(on[1][1], D("HFE_Detail_OFF")) << "the header prints no date";
    EXPECT_EQ(on[1][2], d3.substr(1, d3.size() - 2) + u" " + t2.substr(1, t2.size() - 2));
    EXPECT_EQ(on[2][1], D("HFE_Detail_ON"));
    EXPECT_EQ(on[2][2], D("HFE_Detail_OFF"));
    EXPECT_EQ(on[3][2], D("HFE_Detail_ON"));
    EXPECT_EQ(on[4][1], D("HFE_Detail_ON"));
    EXPECT_EQ(row3, u"Office");
    EXPECT_EQ(row4, src_.Text("HFE_SelectDevSetting", "HFE_DevSetting04"));
    for (size_t r = 0; r < off.size(); r++)
        for (size_t c = 1; c < 3; c++)
            EXPECT_EQ(off[r][c], D("HFE_Detail_OFF")) << r << " " << c;
    EXPECT_EQ(V(Dev()->nHFE_DevSetting), 4);
}

TEST_F(HeaderFooterDialogTest, AFetchedEmptyListLeavesEveryCellEmpty) {
    GiveDeviceList(DeviceList(0));
    Dev()->bHeadFooter = 1;
    OpenWoPage();
    std::vector<std::vector<std::u16string>> cells;
    RunDetail({[&](testkit::Ui&, HWND d) { cells = Cells(GetDlgItem(d, 2245)); }}, IDOK);
    ASSERT_EQ(cells.size(), 5u);
    for (const auto& row : cells) {
        EXPECT_FALSE(row[0].empty());
        EXPECT_EQ(row[1], u"");
        EXPECT_EQ(row[2], u"");
    }
}

TEST_F(HeaderFooterDialogTest, ASettingOfNoRowRefusesOkOnTheListAndCancelRestoresEveryByte) {
    Dev()->bHeadFooter = 1;
    Dev()->nHFE_DevSetting = 99;
    OpenWoPage();
    const std::vector<BYTE> before = Bytes();
    HWND focus = nullptr, list = nullptr;
    LRESULT sel = 0;
    RunDetail({[&](testkit::Ui& ui, HWND d) {
                  sel = SendDlgItemMessageW(d, 2244, CB_GETCURSEL, 0, 0);
                  ui.ClickItem(d, IDOK);
                  focus = GetFocus();
                  list = GetDlgItem(d, 2244);
                  ui.Check(d, 2247, false);
                  ui.Select(d, 2255, 3);
              }},
              IDCANCEL);
    EXPECT_EQ(sel, CB_ERR);
    EXPECT_EQ(focus, list);
    EXPECT_EQ(memcmp(before.data(), Dev(), OEMDEV_SIZE), 0);
}

TEST_F(HeaderFooterDialogTest, PicturesBeforeAndAfterAFetch) {
    Dev()->bHeadFooter = 1;
    OpenWoPage();
    ui_->OnOpen([&](HWND d, int templateId) {
        if (templateId != 185)
            return;
        ui_->Pump();
        std::string why;
        EXPECT_TRUE(ui_->SaveWindowPng(d, std::string(USTART_PICTURE_DIR) + "/hf_185_unknown.png"));
        EXPECT_TRUE(testkit::Ui::MatchesGolden(ui_->WindowPicture(d), USTART_GOLDEN_DIR "/hf_185.png", &why))
            << why;
    });
    RunDetail({}, IDCANCEL);
}

TEST_F(HeaderFooterDialogTest, PictureWithAFetchedList) {
    std::vector<BYTE> list = DeviceList(2);
    PutEntry(list, 0, "On", "Office", "Date1", "Time1", "Quarterly", {"On", "On", "", ""}, "Footnote",
             {"", "On", "On", ""});
    GiveDeviceList(list);
    Dev()->bHeadFooter = 1;
    OpenWoPage();
    ui_->OnOpen([&](HWND d, int templateId) {
        if (templateId == 185) {
            ui_->Pump();
            EXPECT_TRUE(ui_->SaveWindowPng(d, std::string(USTART_PICTURE_DIR) + "/hf_185_fetched.png"));
        }
    });
    RunDetail({}, IDCANCEL);
}

// The Custom Paper Setting dialog as an administrator meets it: opened from the printer's Settings page
// (template 107) of a UI core record, driven through the kit's clicks and typing, with the printer's stored
// record ("CustomPaperData", read back as raw bytes) and the spooler's forms checked afterwards. The model
// takes user widths of 90 to 320 mm and lengths of 148 to 457 mm; its figures are whole millimetres and
// hundredths of an inch (1 inch = 25.4 mm).
#include "page_sheet_fixture.hpp"

#include <cstring>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <commctrl.h>
#include <winspool.h>

#include <winplat/hooks.hpp>
#include <winplat/user.hpp>

#include "devmode/devmode.h"
#include "startup/uniglobals.h"
#include "printer/custpaperdlg.h"
#include "printer/custpaperhook.h"

namespace {

// A paper as a test writes it down. The margins are left out because RecordOf derives them from
// the size; unit 0 is millimetres and 1 is inches, and custom ids start at 512.
struct Paper {
    std::u16string name;
    LONG width, length; // 0.001 mm
    SHORT id;
    WORD unit = 0;
};

std::u16string TextOf(HWND h) {
    WCHAR text[300] = {};
    GetWindowTextW(h, text, 300);
    return text;
}

// Each test starts without a stored record and without recorded message boxes. Store and PutForm
// prepare the printer, RunDialog drives the dialog, and StoredRecord, Stored and Forms read the
// result back through the spooler, so the checks do not rely on the dialog's own view of its data.
class CustPaperDialogTest : public ustart::PageSheetTest {
protected:
    void SetUp() override {
        PageSheetTest::SetUp();
        // Edits is called from SetUp and not from a constructor, so the override of a derived
        // fixture is reached. The changed description has to be compiled before LoadProbe, or the
        // library would start with the shipped one.
        if (!Edits().empty()) {
            ASSERT_TRUE(ustart::CompileShippedWithAll(folder_, Edits()));
        }
        LoadProbe();
        MakeCoreRecord();
        ASSERT_NE(LoadDefaultDevOption(sheetCore_->Ctx()), nullptr);
        // The result is ignored on purpose: there may be no value to delete.
        DeletePrinterDataW(admin_, const_cast<LPWSTR>(u"CustomPaperData"));
        winplat::user::ClearMessageBoxes();
    }
    // Texts of the description sources replaced before the library loads (none: the shipped model).
    virtual std::vector<std::pair<std::string, std::string>> Edits() { return {}; }
    void TearDown() override {
        // Cleared here as well as in the test that sets it, so that a test left early by a failed
        // ASSERT cannot make later tests' writes fail.
        winplat::SetRegistryWriteHook({});
        PageSheetTest::TearDown();
    }
    // Builds the record with margins of 4.2 mm on every side: a width of 100000 gets a left edge
    // of 4200 and a right edge of 95800. Nothing is checked here, so callers must pass no more
    // than ten papers and names of at most 35 characters.
    static CUSTOMPAPERDATA RecordOf(const std::vector<Paper>& papers) {
        CUSTOMPAPERDATA rec;
        // Zeroing the whole record ends the names, which are copied without a terminator, and
        // gives unused entries fixed bytes for the comparisons of raw values.
        std::memset(&rec, 0, sizeof(rec));
        rec.nCount = static_cast<SHORT>(papers.size());
        for (size_t i = 0; i < papers.size(); i++) {
            CUSTOMPAPER& c = rec.Papers[i];
            std::memcpy(c.szName, papers[i].name.data(), papers[i].name.size() * 2);
            c.nWidth = papers[i].width;
            c.nLength = papers[i].length;
            c.nImageLeft = c.nImageTop = 4200;
            c.nImageRight = c.nWidth - 4200;
            c.nImageBottom = c.nLength - 4200;
            c.nPaperId = papers[i].id;
            c.wUnit = papers[i].unit;
        }
        return rec;
    }
    // Writes through the spooler and not through CustPaper_WritePrinterData, so the reading side
    // is tested apart from the driver's writer.
    void Store(const std::vector<Paper>& papers) {
        CUSTOMPAPERDATA rec = RecordOf(papers);
        ASSERT_EQ(SetPrinterDataW(admin_, const_cast<LPWSTR>(u"CustomPaperData"), REG_BINARY,
                                  reinterpret_cast<LPBYTE>(&rec), sizeof(rec)),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    // The stored value's bytes (empty when there is none).
    std::vector<BYTE> Stored() {
        // The first call passes no buffer and only learns the size; cb stays 0 when there is no
        // value. A stored value of zero bytes gives the same empty vector as a missing one.
        DWORD type = 0, cb = 0;
        GetPrinterDataW(admin_, const_cast<LPWSTR>(u"CustomPaperData"), &type, nullptr, 0, &cb);
        std::vector<BYTE> b(cb);
        if (cb == 0 || GetPrinterDataW(admin_, const_cast<LPWSTR>(u"CustomPaperData"), &type, b.data(), cb,
                                       &cb) != ERROR_SUCCESS)
            return {};
        return b;
    }
    CUSTOMPAPERDATA StoredRecord() {
        CUSTOMPAPERDATA rec;
        std::memset(&rec, 0, sizeof(rec));
        const std::vector<BYTE> b = Stored();
        EXPECT_EQ(b.size(), sizeof(rec));
        // The size check above does not stop the function, so the copy is held to the shorter
        // length; a short value leaves zeros in the rest of the record.
        std::memcpy(&rec, b.data(), std::min(b.size(), sizeof(rec)));
        return rec;
    }
    // The spooler's forms by name.
    std::map<std::u16string, FORM_INFO_1W> Forms() {
        std::map<std::u16string, FORM_INFO_1W> forms;
        DWORD cb = 0, n = 0;
        // The call without a buffer is expected to fail and is made only for the size it puts in
        // cb.
        EnumFormsW(admin_, 1, nullptr, 0, &cb, &n);
        std::vector<BYTE> buf(cb);
        if (cb == 0 || !EnumFormsW(admin_, 1, buf.data(), cb, &cb, &n))
            return forms;
        const FORM_INFO_1W* f = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
        for (DWORD i = 0; i < n; i++) {
            FORM_INFO_1W copy = f[i];
            // pName points into buf, which is gone when the function returns. The name lives on as
            // the map's key, and the copy's pointer is cleared so that nobody follows it.
            copy.pName = nullptr;
            forms[f[i].pName] = copy;
        }
        return forms;
    }
    // The imageable area is the whole form. Pass must = false for a form the spooler is free to
    // refuse, such as one of zero or negative size; otherwise a refusal fails the test.
    void PutForm(const std::u16string& name, LONG cx, LONG cy, bool must = true) {
        FORM_INFO_1W form = {};
        form.pName = const_cast<LPWSTR>(name.c_str());
        form.Size = {cx, cy};
        form.ImageableArea = {0, 0, cx, cy};
        const BOOL added = AddFormW(admin_, 1, reinterpret_cast<LPBYTE>(&form));
        if (must) {
            ASSERT_TRUE(added);
        }
    }
    // A line is the name, a tab and the size in brackets, for example "Card", tab, "(100 x
    // 148mm)". The tab is part of the text and must be in the expected strings.
    static std::vector<std::u16string> Lines(HWND d) {
        std::vector<std::u16string> lines;
        const LRESULT n = SendDlgItemMessageW(d, 1547, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++) {
            WCHAR text[300] = {};
            SendDlgItemMessageW(d, 1547, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            lines.emplace_back(text);
        }
        return lines;
    }
    static bool On(HWND d, INT id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
    // IsWindowVisible also needs every parent to be visible, so this is true only while the dialog
    // itself is on screen.
    static bool Shown(HWND d, INT id) { return IsWindowVisible(GetDlgItem(d, id)) != FALSE; }
    // The Settings page, then the dialog from its Custom Paper button with the actions; the button that
    // ends it (0: none, the kit presses Escape).
    void RunDialog(std::vector<testkit::UiAction> actions, int end) {
        // The Settings page is opened once and used again by a later call in the same test. Store
        // must come before RunDialog, because the dialog is opened, driven and ended within this
        // call.
        if (!page_)
            OpenPage(107, "Prc_PrnSettingsProc");
        ui_->Script(CUSTPAPER_DIALOG_ID, std::move(actions), end);
        ui_->ClickItem(page_, 1232);
    }
    // The lambda holds the answer by value because it is called after this function has returned.
    // Set the answer before the click that raises the question: the box is answered during that
    // click.
    static void Answer(int answer) {
        winplat::user::SetMessageBoxAnswer(
            [answer](const winplat::user::MessageBoxRecord&) -> std::optional<int> { return answer; });
    }
    // Counts every box recorded since the last ClearMessageBoxes, not just the newest, so an
    // expected count includes the boxes of earlier steps.
    size_t BoxesWith(const std::u16string& part) {
        size_t n = 0;
        for (const auto& b : winplat::user::MessageBoxes())
            if (b.text.find(part) != std::u16string::npos)
                n++;
        return n;
    }
};

// Adding a paper moves the focus to its empty name (1553). While the name is empty or blank, OK is
// off, and the test also expects Add (1549) off beside the empty name.
TEST_F(CustPaperDialogTest, ANewPaperNamedAndSizedIsStoredAndRegisteredAsAFormOnOk) {
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  EXPECT_TRUE(Lines(d).empty());
                  EXPECT_FALSE(On(d, 1553)) << "no paper: no fields";
                  ui.ClickItem(d, 1549);
                  ASSERT_EQ(Lines(d).size(), 1u);
                  EXPECT_TRUE(On(d, 1553));
                  EXPECT_EQ(GetFocus(), GetDlgItem(d, 1553));
                  EXPECT_FALSE(On(d, IDOK)) << "an empty name keeps OK off";
                  EXPECT_FALSE(On(d, 1549));
                  ui.TypeInto(d, 1553, u"   ");
                  EXPECT_FALSE(On(d, IDOK)) << "blanks only";
                  ui.TypeInto(d, 1553, u"Label 100");
                  EXPECT_TRUE(On(d, IDOK));
                  // The unit is chosen before the sizes are typed, so that 100 and 150 are read as
                  // millimetres whatever unit the new paper started with.
                  ui.ClickItem(d, 1240);
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1557)), u"mm [90...320]");
                  ui.TypeInto(d, 1555, u"100");
                  ui.TypeInto(d, 1559, u"150");
                  EXPECT_EQ(Lines(d), std::vector<std::u16string>{u"Label 100\t(100 x 150mm)"});
              }},
              IDOK);
    const CUSTOMPAPERDATA rec = StoredRecord();
    // The unary plus hands EXPECT_EQ a copied value. The macro takes its arguments by reference,
    // and GCC does not bind a reference to a field of a packed struct.
    ASSERT_EQ(+rec.nCount, 1);
    const CUSTOMPAPER& c = rec.Papers[0];
    EXPECT_EQ(std::u16string(c.szName), u"Label 100");
    EXPECT_EQ(+c.nPaperId, 512);
    EXPECT_EQ(+c.nWidth, 100000);
    EXPECT_EQ(+c.nLength, 150000);
    EXPECT_EQ(+c.wUnit, 0);
    EXPECT_GT(+c.nImageLeft, 0) << "the user paper's margins";
    // The paper was resized after it was added, so the right edge must have moved with the width:
    // with a left margin m it lies at 100000 - m.
    EXPECT_EQ(c.nWidth - c.nImageRight, +c.nImageLeft) << "the margins kept their distance from the edges";
    const auto forms = Forms();
    ASSERT_EQ(forms.count(u"Label 100"), 1u);
    const FORM_INFO_1W& f = forms.at(u"Label 100");
    EXPECT_EQ(f.Size.cx, 100000);
    EXPECT_EQ(f.Size.cy, 150000);
    EXPECT_EQ(f.ImageableArea.left, +c.nImageLeft);
    EXPECT_EQ(f.ImageableArea.top, +c.nImageTop);
    EXPECT_EQ(f.ImageableArea.right, +c.nImageRight);
    EXPECT_EQ(f.ImageableArea.bottom, +c.nImageBottom);
}

TEST_F(CustPaperDialogTest, AnAddedPaperTakesTheSmallestFreeIdAndACopyOfTheSelectedSize) {
    // The ids leave a gap at 514. Taking 512 plus the count would give 515, which C already has,
    // so the new paper must get the gap.
    Store({{u"A", 100000, 150000, 512}, {u"B", 120000, 180000, 513}, {u"C", 140000, 200000, 515}});
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  // B is selected when Add is clicked, so the new paper starts as 120 x 180 mm;
                  // its line goes to the end of the list, not below B.
                  ui.Select(d, 1547, 1);
                  ui.ClickItem(d, 1549);
                  ui.TypeInto(d, 1553, u"D");
                  EXPECT_EQ(Lines(d).back(), u"D\t(120 x 180mm)");
              }},
              IDOK);
    const CUSTOMPAPERDATA rec = StoredRecord();
    ASSERT_EQ(+rec.nCount, 4);
    EXPECT_EQ(+rec.Papers[3].nPaperId, 514);
    EXPECT_EQ(+rec.Papers[3].nWidth, 120000);
    EXPECT_EQ(std::u16string(rec.Papers[3].szName), u"D");
}

TEST_F(CustPaperDialogTest, TenPapersTurnAddOffAndShowTheStopIconDeleteAsksAndCancelKeepsEverything) {
    std::vector<Paper> ten;
    // Ten papers P0 to P9 with widths of 100 to 109 mm and ids 512 to 521 fill the record. Each is
    // also registered as a form below, so that Cancel can be checked against the forms too.
    for (int i = 0; i < 10; i++)
        ten.push_back({u"P" + std::u16string(1, static_cast<char16_t>(u'0' + i)), 100000 + i * 1000, 150000,
                       static_cast<SHORT>(512 + i)});
    Store(ten);
    for (const Paper& p : ten)
        PutForm(p.name, p.width, p.length);
    const std::vector<BYTE> before = Stored();
    const size_t formsBefore = Forms().size();
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  EXPECT_EQ(Lines(d).size(), 10u);
                  EXPECT_FALSE(On(d, 1549));
                  EXPECT_TRUE(Shown(d, 1548));
                  ui.SaveWindowPng(d, USTART_PICTURE_DIR "/custpaper_115_ten.png");
                  ui.Select(d, 1547, 3);
                  Answer(IDNO);
                  ui.ClickItem(d, 1550);
                  EXPECT_EQ(Lines(d).size(), 10u) << "No keeps the paper";
                  EXPECT_EQ(BoxesWith(u"P3"), 1u) << "the question names the paper";
                  Answer(IDYES);
                  ui.ClickItem(d, 1550);
                  ASSERT_EQ(Lines(d).size(), 9u);
                  // Row 3 held P3; once that is deleted the later papers move up and the same row
                  // shows P4.
                  EXPECT_EQ(Lines(d)[3].substr(0, 3), u"P4\t") << "the next paper takes the place";
                  EXPECT_TRUE(On(d, 1549));
                  EXPECT_FALSE(Shown(d, 1548));
              }},
              IDCANCEL);
    // The deletion was confirmed inside the dialog, yet neither the record nor the forms may
    // change until OK.
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(Forms().size(), formsBefore);
    EXPECT_EQ(Forms().count(u"P3"), 1u);
}

TEST_F(CustPaperDialogTest, ANameOfTheModelAnotherLineOrAForeignFormIsRefusedAndTheDialogStays) {
    Store({{u"First", 100000, 150000, 512}, {u"Second", 120000, 180000, 513}});
    PutForm(u"Server Form", 100000, 200000);
    PutForm(u"First", 100000, 150000); // the record's own paper: its name is free to keep
    const std::vector<BYTE> before = Stored();
    // One name for each source of conflict: the model's papers, the other line of the list and a
    // form that is not in the record. All differ from the existing name in case, so the comparison
    // must ignore case.
    const std::u16string refused[] = {u"a4", u"SECOND", u"server form"};
    std::vector<testkit::UiAction> actions;
    // The name is captured by value because the actions run later, when this loop is over. Each
    // action selects the first line again and types over the name refused before it.
    for (const auto& name : refused)
        actions.push_back([&, name](testkit::Ui& ui, HWND d) {
            ui.Select(d, 1547, 0);
            ui.TypeInto(d, 1553, name);
            // Counted right before the click, so the check is for one box more and not for a
            // total.
            const size_t boxes = winplat::user::MessageBoxes().size();
            ui.ClickItem(d, IDOK);
            EXPECT_EQ(winplat::user::MessageBoxes().size(), boxes + 1) << "one warning";
            EXPECT_EQ(BoxesWith(u"'" + name + u"' cannot be used"), 1u);
            EXPECT_TRUE(IsWindow(d)) << "the dialog stays";
            EXPECT_EQ(GetFocus(), GetDlgItem(d, 1553));
        });
    // The form "First" is already at the spooler but belongs to this record's own paper, so it
    // must not be treated as a foreign form when the name is typed back.
    actions.push_back([&](testkit::Ui& ui, HWND d) { ui.TypeInto(d, 1553, u"First"); });
    RunDialog(actions, IDOK);
    EXPECT_EQ(Stored(), before) << "the names put back: the record as it was";
}

TEST_F(CustPaperDialogTest, SwitchingTheUnitShowsTheStoredSizeWithoutChangingIt) {
    // 215.9 mm is 8.5 inches but shows as 216 in whole millimetres. If a switch of unit read the
    // field back, the stored width would become 216000, so the unchanged 215900 shows that only
    // the display was converted.
    Store({{u"Letter Wide", 215900, 279400, 512}});
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1555)), u"216");
                  ui.ClickItem(d, 1241);
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1555)), u"8.50");
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1559)), u"11.00");
                  EXPECT_EQ(Lines(d)[0], u"Letter Wide\t(8.50 x 11.00inch)");
                  ui.ClickItem(d, 1240);
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1555)), u"216");
                  EXPECT_EQ(Lines(d)[0], u"Letter Wide\t(216 x 279mm)");
              }},
              IDOK);
    const CUSTOMPAPERDATA rec = StoredRecord();
    EXPECT_EQ(+rec.Papers[0].nWidth, 215900);
    EXPECT_EQ(+rec.Papers[0].nLength, 279400);
    EXPECT_EQ(+rec.Papers[0].wUnit, 0);
}

// A click on an arrow of an up-down control steps its field by one shown unit, held within the limits, and
// the paper takes the stepped size.
TEST_F(CustPaperDialogTest, AnArrowStepsTheSizeByOneShownUnitWithinTheLimits) {
    Store({{u"Card", 100000, 150000, 512}, {u"Top", 320000, 400000, 513}});
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  // Clicks in the middle of the control's width, one pixel below its top edge for
                  // up and just above its bottom edge for down, so that each click lands on the
                  // arrow meant.
                  auto arrow = [&](INT spin, bool up) {
                      RECT rc = {};
                      GetClientRect(GetDlgItem(d, spin), &rc);
                      ui.ClickAt(GetDlgItem(d, spin), POINT{rc.right / 2, up ? 1 : rc.bottom - 2});
                  };
                  arrow(1556, true);
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1555)), u"101");
                  arrow(1560, false);
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1559)), u"149");
                  EXPECT_EQ(Lines(d)[0], u"Card\t(101 x 149mm)");
                  ui.Select(d, 1547, 1);
                  arrow(1556, true);
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1555)), u"320") << "held at the largest width";
                  // In inches a step is a hundredth: 12.59 is the largest width shown.
                  ui.ClickItem(d, 1241);
                  // 320 mm is 12.598 inches. The shown maximum is cut to 12.59 and not rounded to
                  // 12.60, which would be 320.04 mm and beyond the limit.
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1555)), u"12.59");
                  arrow(1556, false);
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1555)), u"12.58");
              }},
              IDOK);
    EXPECT_TRUE(winplat::user::MessageBoxes().empty());
    const CUSTOMPAPERDATA rec = StoredRecord();
    EXPECT_EQ(+rec.Papers[0].nWidth, 101000);
    EXPECT_EQ(+rec.Papers[0].nLength, 149000);
    // A stepped size is stored from what the field shows: 12.58 x 25.4 = 319.532 mm. The length
    // was not stepped and keeps its exact 400000 although the unit changed.
    EXPECT_EQ(+rec.Papers[1].nWidth, 319532) << "12.58 inches";
    EXPECT_EQ(+rec.Papers[1].nLength, 400000);
    EXPECT_EQ(+rec.Papers[1].wUnit, 1);
}

TEST_F(CustPaperDialogTest, ARefusedWriteLeavesRecordAndFormsAndTellsTheUser) {
    Store({{u"First", 100000, 150000, 512}});
    PutForm(u"First", 100000, 150000);
    const std::vector<BYTE> before = Stored();
    // Only the write of this one value is refused; 0 lets every other write through.
    winplat::SetRegistryWriteHook([](const std::u16string& name) -> long {
        return name == u"CustomPaperData" ? ERROR_ACCESS_DENIED : 0;
    });
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  ui.TypeInto(d, 1553, u"Renamed");
                  // OK is clicked as an action because it must not end the dialog here; Cancel
                  // ends it afterwards.
                  ui.ClickItem(d, IDOK);
                  EXPECT_EQ(BoxesWith(u"cannot be saved"), 1u);
                  EXPECT_TRUE(IsWindow(d)) << "the edits are still there to keep or cancel";
              }},
              IDCANCEL);
    winplat::SetRegistryWriteHook({});
    EXPECT_EQ(Stored(), before);
    // The paper was renamed in the dialog, so a save that stopped halfway would show as a missing
    // old form or an extra new one.
    const auto forms = Forms();
    EXPECT_EQ(forms.count(u"First"), 1u);
    EXPECT_EQ(forms.count(u"Renamed"), 0u);
}

TEST_F(CustPaperDialogTest, APaperSavedHereIsInTheNextDocumentSheetsPaperList) {
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  ui.ClickItem(d, 1549);
                  ui.TypeInto(d, 1553, u"Ticket");
                  ui.ClickItem(d, 1240);
                  ui.TypeInto(d, 1555, u"100");
                  ui.TypeInto(d, 1559, u"200");
              }},
              IDOK);
    // The sheet that held the Settings page is destroyed and both handles are cleared before the
    // next page opens, so nothing goes on using the dead windows.
    DestroyWindow(sheet_);
    sheet_ = page_ = nullptr;
    OpenPage(100, "Prc_DocPaper1Proc");
    const PAPERLISTITEM* list = CustPaper_GetPaperSizeList(sheetCore_->Ctx());
    const INT n = CustPaper_GetPaperSizeCount(sheetCore_->Ctx());
    int found = 0;
    for (INT i = 0; list && i < n; i++)
        if (std::u16string(list[i].szName) == u"Ticket") {
            found++;
            // The paper was also registered as a form, and forms get ids with the 0x1000 bit set.
            // Id 512 shows that the custom entry was listed and not its form.
            EXPECT_EQ(list[i].nPaperId, 512u) << "the custom id, not a server form's";
            // The list counts in 0.1 mm and the record in 0.001 mm: 100 mm is 1000 here and 100000
            // there.
            EXPECT_EQ(list[i].nWidth, 1000);
            EXPECT_EQ(list[i].nLength, 2000);
        }
    EXPECT_EQ(found, 1) << "listed once though it is also a spooler form";
    const int item = ui_->ItemIndex(page_, 1000, u"Ticket");
    ASSERT_GE(item, 0) << "the Basics page offers it";
    ui_->Select(page_, 1000, item);
    const POEMDEV p = CoreDev();
    EXPECT_EQ(+p->nPaperSize, 512) << "chosen, the job's paper is the custom paper";
    EXPECT_EQ(+p->sizServerPaper.cx, 1000) << "at its size in 0.1 mm";
    EXPECT_EQ(+p->sizServerPaper.cy, 2000);
    EXPECT_EQ(+p->sizPaper.cx, 1000) << "the job's paper size";
    EXPECT_EQ(+p->sizPaper.cy, 2000);
}

// The stored record as any reader gets it: a value of any size and content reads as a record whose count
// lies within 0 to 10 and within the whole entries stored, with every name terminated.
TEST_F(CustPaperDialogTest, AStoredRecordOfAnySizeReadsWithinItsLimits) {
    // The value is a 2-byte count followed by 100 bytes for each paper, 1002 bytes for ten. So 202
    // bytes hold two whole papers whatever the count says, 150 bytes hold one, and 1003 bytes are
    // refused. Counts of 11 and -1 are held to 10 and 0.
    const struct {
        size_t bytes;
        SHORT count;
        BOOL ok;
        SHORT read;
    } cases[] = {{1003, 1, FALSE, 0}, {1002, 11, TRUE, 10}, {1002, -1, TRUE, 0}, {1002, 3, TRUE, 3},
                 {202, 5, TRUE, 2},   {150, 2, TRUE, 1},    {1, 0, TRUE, 0},     {0, 0, TRUE, 0}};
    for (const auto& c : cases) {
        std::vector<BYTE> value(c.bytes, 0);
        // Starts behind the count and steps from paper to paper, filling the 36 characters of each
        // name. Only the low byte of each character is written, the high byte staying 0, and a
        // paper cut off by the end of the value gets as much as fits.
        for (size_t i = 2; i + 100 <= value.size() || i < value.size(); i += 100)
            for (size_t k = 0; k < 72 && i + k < value.size(); k += 2)
                value[i + k] = 'X'; // 36 characters: no terminator
        if (value.size() >= 2)
            std::memcpy(value.data(), &c.count, 2);
        ASSERT_EQ(SetPrinterDataW(admin_, const_cast<LPWSTR>(u"CustomPaperData"), REG_BINARY, value.data(),
                                  static_cast<DWORD>(value.size())),
                  static_cast<DWORD>(ERROR_SUCCESS));
        CUSTOMPAPERDATA rec;
        // Filling the record with 0x5A makes anything the reader leaves untouched visible: papers
        // beyond the count must come back with empty names, not with this pattern.
        std::memset(&rec, 0x5A, sizeof(rec));
        EXPECT_EQ(CustPaper_ReadPrinterData(admin_, &rec), c.ok) << c.bytes;
        EXPECT_EQ(+rec.nCount, c.read) << c.bytes << " bytes, count " << c.count;
        for (INT i = 0; i < CUSTOMPAPER_COUNT; i++) {
            const std::u16string name(rec.Papers[i].szName);
            // The stored names use all 36 characters, so the reader has to give up the last one
            // for the terminator, which leaves 35.
            EXPECT_EQ(name.size(), i < rec.nCount ? 35u : 0u) << "paper " << i << " of " << c.bytes;
        }
        EXPECT_EQ(Stored(), value) << "reading changes nothing stored";
    }
    DeletePrinterDataW(admin_, const_cast<LPWSTR>(u"CustomPaperData"));
    // Left uninitialised on purpose: the reader must set the count to 0 even when it returns
    // FALSE. A missing value fails, whereas the value of zero bytes above was read as an empty
    // record.
    CUSTOMPAPERDATA rec;
    EXPECT_FALSE(CustPaper_ReadPrinterData(admin_, &rec)) << "no value";
    EXPECT_EQ(+rec.nCount, 0);
    EXPECT_FALSE(CustPaper_ReadPrinterData(admin_, nullptr));
}

TEST_F(CustPaperDialogTest, TheWriterStoresTheWholeRecordWithItsCountHeldWithinTen) {
    CUSTOMPAPERDATA rec = RecordOf({{u"One", 100000, 150000, 512}});
    ASSERT_TRUE(CustPaper_WritePrinterData(admin_, &rec));
    // The expected bytes are the full struct with its unused papers, not just the part the count
    // covers.
    std::vector<BYTE> expected(sizeof(rec));
    std::memcpy(expected.data(), &rec, sizeof(rec));
    EXPECT_EQ(Stored(), expected);
    // Only the count is out of range; the writer stores 10 and succeeds instead of refusing the
    // record.
    rec.nCount = 12;
    ASSERT_TRUE(CustPaper_WritePrinterData(admin_, &rec));
    EXPECT_EQ(+StoredRecord().nCount, 10);
    EXPECT_FALSE(CustPaper_WritePrinterData(user_, &rec)) << "a user's handle may not write";
    EXPECT_FALSE(CustPaper_WritePrinterData(admin_, nullptr));
}

// The dialog as it opens on a paper in millimetres and with a paper in inches selected; the pictures are
// kept beside the goldens they are compared with.
TEST_F(CustPaperDialogTest, TheDialogIsPicturedInMillimetresAndInches) {
    // The second paper carries unit 1, so selecting it is enough to turn the fields to inches
    // without a click on a unit button.
    Store({{u"Label 100", 100000, 150000, 512}, {u"Letter Wide", 215900, 279400, 513, 1}});
    std::string why;
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  ASSERT_TRUE(ui.SaveWindowPng(d, USTART_PICTURE_DIR "/custpaper_115_mm.png"));
                  EXPECT_TRUE(testkit::Ui::MatchesGolden(ui.WindowPicture(d),
                                                         USTART_GOLDEN_DIR "/custpaper_115_mm.png", &why))
                      << why;
                  ui.Select(d, 1547, 1);
                  // The limits are rounded inwards: 90 mm is 3.543 inches and shows as 3.55, and
                  // 320 mm is 12.598 and shows as 12.59. So a value typed at either shown limit is
                  // still within the real one.
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1557)), u"inch [3.55...12.59]");
                  ASSERT_TRUE(ui.SaveWindowPng(d, USTART_PICTURE_DIR "/custpaper_115_inch.png"));
                  EXPECT_TRUE(testkit::Ui::MatchesGolden(ui.WindowPicture(d),
                                                         USTART_GOLDEN_DIR "/custpaper_115_inch.png", &why))
                      << why;
              }},
              IDCANCEL);
}

TEST_F(CustPaperDialogTest, ALongPaperNarrowerThanLongPapersMayBeIsAskedAboutNoKeepsItYesWidensIt) {
    // 150 x 600 mm: 600 mm is a long-length paper, whose width runs from 210 mm.
    Store({{u"Banner", 150000, 600000, 512}});
    const std::vector<BYTE> before = Stored();
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  // The first OK is an action answered with No: the dialog must stay open, put the
                  // focus in the width field and store nothing.
                  Answer(IDNO);
                  ui.ClickItem(d, IDOK);
                  EXPECT_EQ(BoxesWith(u"below the range for long-length paper"), 1u);
                  EXPECT_TRUE(IsWindow(d));
                  EXPECT_EQ(GetFocus(), GetDlgItem(d, 1555));
                  EXPECT_EQ(Stored(), before);
                  // Set in the last action for the OK that ends the dialog; that click raises the
                  // question again and now gets Yes.
                  Answer(IDYES);
              }},
              IDOK);
    const CUSTOMPAPERDATA rec = StoredRecord();
    EXPECT_EQ(+rec.Papers[0].nWidth, 210000) << "the smallest long-length width";
    EXPECT_EQ(+rec.Papers[0].nLength, 600000);
    // The right edge has to follow the widened paper: 210000 - 4200 = 205800. An edge left at its
    // old 145800 would make the margin 64.2 mm.
    EXPECT_EQ(rec.Papers[0].nWidth - rec.Papers[0].nImageRight, 4200) << "the right margin kept";
}

// The texts of sizes in 0.001 mm, worked out here from 1 inch = 25.4 mm; limits 90 to 320 mm.
TEST(CustPaperSizeTexts, FieldsLinesAndTypedValuesInEveryFormat) {
    // Sizes are in 0.001 mm but the limits 900 and 3200 are in 0.1 mm. In inches a size outside
    // the limits shows the nearest limit, so 89 mm gives 3.55 and 400 mm gives 12.59; in
    // millimetres the size is shown as it is, so 89 mm stays 89.
    const struct {
        INT size, unit;
        BOOL fine;
        const char16_t* field;
    } shown[] = {{215900, 0, FALSE, u"216"},  {215900, 1, FALSE, u"8.50"}, {210000, 0, TRUE, u"210.0"},
                 {210000, 1, TRUE, u"8.268"}, {89000, 1, FALSE, u"3.55"},  {400000, 1, FALSE, u"12.59"},
                 {89000, 0, FALSE, u"89"},    {215949, 0, TRUE, u"215.9"}, {0, 0, FALSE, u"0"}};
    for (const auto& c : shown) {
        WCHAR text[32] = {};
        INT pos = -1;
        CustPaper_FormatField(c.size, c.unit, c.fine, 900, 3200, text, 32, &pos);
        EXPECT_EQ(std::u16string(text), c.field) << c.size << " unit " << c.unit << " fine " << c.fine;
    }
    // An inch value is held within the limits: 99.99 inches becomes 320000. A millimetre value is
    // not, and stops only at the ends of the INT range. 8.268 inches is 210.0072 mm, stored as
    // 210007, and an empty field is 0.
    const struct {
        const char16_t* text;
        INT unit;
        BOOL fine;
        INT size;
    } typed[] = {{u"100", 0, FALSE, 100000},
                 {u"", 0, FALSE, 0},
                 {u"90", 0, FALSE, 90000},
                 {u"8.50", 1, FALSE, 215900},
                 {u"99.99", 1, FALSE, 320000},
                 {u"210.5", 0, TRUE, 210500},
                 {u"8.268", 1, TRUE, 210007},
                 {u"99999999999", 0, FALSE, 0x7FFFFFFF},
                 {u"-99999999999", 0, FALSE, -0x7FFFFFFF - 1}};
    for (const auto& c : typed)
        EXPECT_EQ(CustPaper_ParseField(c.text, c.unit, c.fine, 900, 3200), c.size)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    // Whole millimetres typed as the rounded limit stand for the exact limit (a minimum of 90.4 mm shows 90).
    EXPECT_EQ(CustPaper_ParseField(u"90", 0, FALSE, 904, 3200), 90400);
    CUSTOMPAPER p = {};
    // Copies the four characters without a terminator; the zeroed struct supplies it.
    std::memcpy(p.szName, u"Card", 8);
    p.nWidth = 100000, p.nLength = 148000;
    const INT w[2] = {900, 3200}, l[2] = {1480, 4570};
    WCHAR line[260] = {};
    CustPaper_FormatLine(&p, FALSE, w, l, line, 260);
    EXPECT_EQ(std::u16string(line), u"Card\t(100 x 148mm)");
    p.nWidth = 50000; // held within the limits in the list
    CustPaper_FormatLine(&p, FALSE, w, l, line, 260);
    EXPECT_EQ(std::u16string(line), u"Card\t(90 x 148mm)");
    p.wUnit = 1;
    p.nWidth = 215900, p.nLength = 279400;
    CustPaper_FormatLine(&p, TRUE, w, l, line, 260);
    EXPECT_EQ(std::u16string(line), u"Card\t(8.500 x 11.000inch)");
    // A buffer of 8 takes seven characters and the terminator, so the line is cut after the first
    // digit of 8.50.
    CustPaper_FormatLine(&p, FALSE, w, l, line, 8);
    EXPECT_EQ(std::u16string(line), u"Card\t(8");
    const SHORT ids[] = {512, 513, 515};
    EXPECT_EQ(CustPaper_FreeId(ids, 3), 514);
    // With 512 to 522 all taken there is no id to give, and 0 says so.
    const SHORT all[] = {512, 513, 514, 515, 516, 517, 518, 519, 520, 521, 522};
    EXPECT_EQ(CustPaper_FreeId(all, 11), 0);
}

// The sheet's lists from the model's papers, the record's papers and the spooler's forms, with ids and
// acceptance worked out here from the model's limits (widths 90 to 320 mm, lengths 148 to 457 mm, long
// lengths to 1200 mm, never wider than long).
TEST_F(CustPaperDialogTest, TheListsHoldTheModelsPapersTheRecordsPapersAndTheAcceptedForms) {
    // Small fits under either length limit. Tall A3 is 420 mm long and passes only with the A3
    // unit, since the limit without it is 355.6 mm.
    CUSTOMPAPERDATA rec = RecordOf({{u"Small", 100000, 150000, 512}, {u"Tall A3", 297000, 420000, 513}});
    // Two forms have no usable size, one is wider than long and one is so large that arithmetic on
    // it could overflow. Board is a size the model has itself. They are added with must = false
    // because the spooler may refuse some of them.
    const std::vector<std::pair<std::u16string, std::pair<LONG, LONG>>> added = {
        {u"Good form", {100000, 200000}},
        {u"Zero form", {0, 0}},
        {u"Wide form", {250000, 200000}},
        {u"Board", {257000, 364000}},
        {u"user defined size", {120000, 180000}},
        {u"Huge form", {0x7FFFFFFF, 0x7FFFFFFF}},
        {u"Negative", {-100, -200}}};
    for (const auto& f : added)
        PutForm(f.first, f.second.first, f.second.second, false);
    // The positions of the spooler's enumeration (forms it already had come first).
    std::vector<std::u16string> order;
    {
        // Read after the forms are added, because a form's id depends on its place in the full
        // enumeration.
        DWORD cb = 0, n = 0;
        EnumFormsW(admin_, 1, nullptr, 0, &cb, &n);
        std::vector<BYTE> buf(cb);
        ASSERT_TRUE(EnumFormsW(admin_, 1, buf.data(), cb, &cb, &n));
        for (DWORD i = 0; i < n; i++)
            order.emplace_back(reinterpret_cast<const FORM_INFO_1W*>(buf.data())[i].pName);
    }
    // Positions count from 1 and carry the 0x1000 bit, so the first form has id 0x1001. An unknown
    // name gives 0, which no form can have.
    auto idOf = [&](const std::u16string& name) {
        for (size_t i = 0; i < order.size(); i++)
            if (order[i] == name)
                return static_cast<DWORD>((i + 1) | 0x1000);
        return 0u;
    };
    const CMNDCDATA* cmn = GetCmnDcData();
    // Both model tables end with an entry whose key is empty. They are counted here because the
    // custom papers and forms are expected right behind the model's entries.
    INT nModel = 0, nModelOut = 0;
    while (cmn->pPaperSize[nModel].head.szKey[0] != 0)
        nModel++;
    while (cmn->pOutPaperSize[nModelOut].head.szKey[0] != 0)
        nModelOut++;
    PDEVOPTION options = UiGetDevOption(sheetCore_->Ctx());
    ASSERT_NE(options, nullptr);
    // With the A3 unit installed, and without it (the longest user length is then 355.6 mm).
    for (const bool a3 : {true, false}) {
        SCOPED_TRACE(a3 ? "A3 unit" : "no A3 unit");
        const DEVOPTITEM* items = GetDevOptItemTable();
        // The option is found by its key, and nIndex then says which slot of nOptionIndex holds
        // its state.
        for (INT i = 0; items[i].szKey[0] != 0; i++)
            if (std::string(items[i].szKey) == "OpA3Unit")
                options->nOptionIndex[items[i].nIndex] = a3 ? 1 : 0;
        PPAPERLISTITEM paper = nullptr, out = nullptr;
        const std::u16string printer = PrinterName();
        // The output list is built from the paper list, so that list must stay alive until both
        // exist. Each pass owns the two lists and releases them with LocalFree.
        const INT n = CustPaper_BuildPaperSizeList(printer.c_str(), &rec, TRUE, &paper, options);
        const INT nOut = CustPaper_BuildOutPaperSizeList(&rec, paper, n, &out, options);
        const INT nCustom = a3 ? 2 : 1;
        ASSERT_GE(n, nModel + nCustom);
        // Runs one past the last entry on purpose: the list must end with an entry whose cbSize is
        // 0.
        for (INT i = 0; i <= n; i++)
            EXPECT_EQ(paper[i].cbSize, i < n ? 188u : 0u) << i;
        for (INT i = 0; i < nModel; i++)
            EXPECT_EQ(paper[i].nPaperId, static_cast<DWORD>(cmn->pPaperSize[i].head.nId)) << i;
        EXPECT_EQ(std::u16string(paper[nModel].szName), u"Small");
        EXPECT_EQ(std::string(paper[nModel].szKey), "CustomPaper");
        EXPECT_EQ(paper[nModel].nPaperId, 512u);
        EXPECT_EQ(paper[nModel].nWidth, 1000);
        EXPECT_EQ(paper[nModel].nLength, 1500);
        EXPECT_EQ(paper[nModel].nPreciseWidth, 100000);
        if (a3) {
            EXPECT_EQ(std::u16string(paper[nModel + 1].szName), u"Tall A3");
        }
        // Every entry after the custom papers is a form, under the id of its position among all forms.
        std::vector<std::u16string> ours;
        // The spooler may hold forms of its own, so the id is checked for every form listed but
        // only the names added by this test are collected.
        for (INT i = nModel + nCustom; i < n; i++) {
            const std::u16string name(paper[i].szName);
            EXPECT_EQ(std::string(paper[i].szKey), "OutServerPaper");
            EXPECT_EQ(paper[i].nPaperId, idOf(name)) << "its position among every form";
            for (const auto& f : added)
                if (f.first == name)
                    ours.push_back(name);
        }
        // Sorted because the order of the spooler's enumeration is not for this test to fix;
        // capitals sort before small letters, which puts "user defined size" last.
        std::sort(ours.begin(), ours.end());
        EXPECT_EQ(ours, (std::vector<std::u16string>{u"Board", u"Good form", u"user defined size"}))
            << "a name differing from the model's in case only is another name";
        // Output sizes: the model's, the custom papers, then the forms of a custom size. Without the A3 unit
        // the B4-sized form (364 mm) is longer than custom papers may be and is taken only for its equal in
        // the model's table: not as an output size. (The spooler itself holds form names in any case once:
        // "a4" could not be added beside "A4".)
        ASSERT_GE(nOut, nModelOut + nCustom);
        EXPECT_EQ(std::string(out[nModelOut].szKey), "OutCustomPaper");
        EXPECT_EQ(out[nOut].cbSize, 0u);
        // Counted and not just looked for, so a form listed twice would fail as well.
        int good = 0, b4 = 0;
        for (INT i = nModelOut + nCustom; i < nOut; i++) {
            good += std::u16string(out[i].szName) == u"Good form";
            b4 += std::u16string(out[i].szName) == u"Board";
        }
        EXPECT_EQ(good, 1);
        EXPECT_EQ(b4, a3 ? 1 : 0);
        LocalFree(paper);
        LocalFree(out);
    }
}

TEST_F(CustPaperDialogTest, AnEmptiedSizeFieldStoresZeroAndAUnitSwitchMovesItToTheMinimum) {
    Store({{u"Card", 100000, 150000, 512}});
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  // The emptied field makes the width 0, while the list line shows the minimum of
                  // 90. The stored size and the shown line may therefore differ until a unit
                  // switch brings the size within the limits.
                  ui.SetText(d, 1555, u"");
                  EXPECT_EQ(Lines(d)[0], u"Card\t(90 x 150mm)")
                      << "the list holds the line within the limits";
                  // A size not above the minimum shows the minimum in inches (100 mm would show 3.94).
                  ui.ClickItem(d, 1241);
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1555)), u"3.55");
                  // Back in millimetres the size outside the limits becomes the minimum.
                  ui.ClickItem(d, 1240);
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1555)), u"90");
                  EXPECT_EQ(Lines(d)[0], u"Card\t(90 x 150mm)");
              }},
              IDOK);
    // The switch to inches and back has replaced the 0 by the minimum, so OK stores 90000.
    EXPECT_EQ(+StoredRecord().Papers[0].nWidth, 90000);
}

// A model whose custom papers print within the printable width (CustomPaperType "TYPE3"), 297 mm on both of
// its machines, and whose user widths run to 431.8 mm.
class CustPaperType3Test : public CustPaperDialogTest {
protected:
    // The figures are in 0.1 mm: 2970 is 297 mm and 4318 is 431.8 mm. The printable width is
    // listed twice, once for each machine, and the greater maximum goes into both the paper's
    // entry and the width field's values, so that a paper of 330 mm is accepted.
    std::vector<std::pair<std::string, std::string>> Edits() override {
        return {{"pair CustomPaperType \"TYPE1\"", "pair CustomPaperType \"TYPE3\""},
                {"item PrintableWidth \"2870\"", "item PrintableWidth \"2970\""},
                {"item PrintableWidth \"2870\"", "item PrintableWidth \"2970\""},
                {"width=900 length=1480 maxwidth=3200", "width=900 length=1480 maxwidth=4318"},
                {"values lengthkind=102 minlength=1 maxlength=6 min=900 max=3200 default=2100",
                 "values lengthkind=102 minlength=1 maxlength=6 min=900 max=4318 default=2100"}};
    }
};

TEST_F(CustPaperType3Test, APaperWiderThanThePrintableWidthIsRegisteredWithItsImageableAreaClipped) {
    Store({{u"Wide", 330000, 400000, 512}, {u"Narrow", 200000, 300000, 513}});
    // No action is needed: OK alone registers the stored papers as forms, and neither was one
    // before.
    RunDialog({}, IDOK);
    const auto forms = Forms();
    ASSERT_EQ(forms.count(u"Wide"), 1u);
    const FORM_INFO_1W& wide = forms.at(u"Wide");
    EXPECT_EQ(wide.Size.cx, 330000) << "the form keeps the paper's size";
    // The right margin of Wide would lie at 325800, beyond the printable 297000, so the area runs
    // from 0 to 297000. Only the sides are clipped; the top margin stays at 4200.
    EXPECT_EQ(wide.ImageableArea.left, 0);
    EXPECT_EQ(wide.ImageableArea.right, 297000);
    EXPECT_EQ(wide.ImageableArea.top, 4200);
    ASSERT_EQ(forms.count(u"Narrow"), 1u);
    EXPECT_EQ(forms.at(u"Narrow").ImageableArea.left, 4200) << "a paper within the width keeps its margins";
    // Narrow ends at 200000 - 4200 = 195800, within the printable width, and is left alone.
    EXPECT_EQ(forms.at(u"Narrow").ImageableArea.right, 195800);
    EXPECT_EQ(+StoredRecord().Papers[0].nImageLeft, 4200) << "the record keeps the paper's own margins";
}

} // namespace

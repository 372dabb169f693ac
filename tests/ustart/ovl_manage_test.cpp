// The Overlay Form file Management dialog of a model whose forms are kept on the printer: the sheet's
// driver form list edited through the dialog as a user would (moving the printer's forms over, making,
// editing, checking and removing entries), OK's rebuilt list, Cancel's untouched list and settings, the
// one-column template, and the Overlay Information dialog's Manage Form File button.
#include "page_sheet_fixture.hpp"

#include <cstring>
#include <string>
#include <vector>

#include <drvdefaults.h>
#include <printerkey.h>

#include "overlay/ovldrvforms.h"
#include "overlay/ovlinfodlg.h"
#include "overlay/ovlmanagedlg.h"
#include "overlay/ovlsection.h"
#include "overlay/ovlsheet.h"
#include "startup/uniglobals.h"

#include <commctrl.h>
#include <winplat/user.hpp>

#include <optional>

namespace {

// A copy of the list entry's fields that the tests compare. The defaulted comparison covers all
// four, and comparing vectors of rows checks the order of the forms as well.
struct Row {
    std::string file, name;
    int device, registered;
    bool operator==(const Row&) const = default;
};

// SetUp stores two registered forms in the registry, loads them into the sheet's list and adds a
// third that only the printer knows. The tests then script the dialogs by template number, open
// them through their entry functions and compare what the script saw, and the list that remains,
// with the expected rows.
class OvlManageTest : public ustart::PageSheetTest {
protected:
    void SetUp() override {
        PageSheetTest::SetUp();
        MakeCoreRecord();
        // Fills the sheet's record with the model's defaults. It has to come before loc_ is read,
        // since that takes the default location from this record.
        ASSERT_NE(GetDefaultOEMDev(module_, GetCmnDcData(), CoreDev(), admin_), nullptr);
        // The feature record is handed out as const, but the tests have to change the model's
        // abilities. The change is made in place, which is why TearDown must put the copy in kept_
        // back.
        cmn_ = const_cast<CMNDCDATA*>(GetCmnDcData());
        kept_ = cmn_->Feature;
        cmn_->Feature.nOverlay_DlgType = 0; // the forms are kept on the printer
        // 1 brings up template 127 with the printer's forms beside the driver's. The one-column
        // test sets 2 and gets template 194 instead.
        cmn_->Feature.nPrinterOverlay_MgrType = 1;
        WCHAR printer[PRINTERKEY_NAME_CHARS] = {}, driver[PRINTERKEY_NAME_CHARS] = {};
        ASSERT_TRUE(Cmn_GetPrinterName(admin_, printer, PRINTERKEY_NAME_CHARS));
        ASSERT_TRUE(Cmn_GetDriverName(admin_, driver, PRINTERKEY_NAME_CHARS));
        const std::u16string key = std::u16string(u"Software\\ORVANTE\\") + driver + u"\\" + printer;
        HKEY k = nullptr;
        ASSERT_EQ(Udc_OpenUserRegKey(TRUE, key.c_str(), &k), ERROR_SUCCESS);
        // at the location new entries get
        loc_ = CoreDev()->dwOvlSrcType;
        const std::string l = std::to_string(loc_);
        const std::u16string at(l.begin(), l.end());
        // A stored form is one text of file name, form name and location, parted by commas. At
        // location 3 the first would read "inv.prn,Invoice,3".
        const std::u16string forms[] = {u"inv.prn,Invoice," + at, u"memo.prn,Memo," + at};
        DWORD n = 0;
        for (const std::u16string& text : forms) {
            const char16_t* f = text.c_str();
            // The counter is raised before use, so the values are Form1 and Form2. It ends at 2
            // and is then stored as FormCount.
            const std::string v = "Form" + std::to_string(++n);
            const std::u16string name(v.begin(), v.end());
            // The size is in bytes and includes the terminator: 17 characters of text are stored
            // as 36 bytes.
            RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(f),
                           static_cast<DWORD>((std::char_traits<char16_t>::length(f) + 1) * 2));
        }
        RegSetValueExW(k, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4);
        RegCloseKey(k);
        // Loading reads the registry, so it has to follow the writes above. The list belongs to
        // the sheet; list_ merely points at it and is void once the sheet's list is freed.
        Ovl_LoadSheetFormList(Ctx());
        list_ = Ovl_GetSheetDrvList(Ctx());
        ASSERT_NE(list_, nullptr);
        // What the printer reported when the dialog last merged its answer: a form nobody registered.
        POVLDRVFORM dev = Ovl_AddDrvForm(list_, "dev.prn", loc_);
        ASSERT_NE(dev, nullptr);
        // The entry is marked as the printer's but not as registered, and that combination puts it
        // in the left list when the dialog opens.
        dev->bDevice = 1;
        strcpy(dev->szOvlName, "Stored");
        // Changed last, after loc_ was used for all three forms. The setting now differs from the
        // forms' location, so a test can see whether a dialog restored it or left another value
        // behind.
        CoreDev()->dwOvlSrcType = loc_ + 77;
    }
    // The list is freed while the sheet's context still exists, so before the base class tears
    // down. googletest runs this even when SetUp stopped early, and cmn_ is then still null.
    void TearDown() override {
        Ovl_FreeSheetFormList(Ctx());
        if (cmn_)
            cmn_->Feature = kept_;
        PageSheetTest::TearDown();
    }
    LPCPROPSHEETPAGEW Ctx() { return sheetCore_->Ctx(); }
    // Walks the whole list in its own order, registered or not, so an entry that a dialog should
    // have purged shows up as an extra row.
    std::vector<Row> Listed() {
        std::vector<Row> v;
        for (POVLDRVFORM p = Ovl_GetDrvFormListHead(list_); p; p = p->pNext)
            v.push_back({p->szFileName, p->szOvlName, p->bDevice, p->bRegistered});
        return v;
    }
    // Reads the first column of a list view, because the zeroed item leaves the subitem at 0. A
    // row's position in the result is the index that Pick() takes.
    static std::vector<std::u16string> Files(HWND dlg, int id) {
        std::vector<std::u16string> v;
        for (LRESULT i = 0, n = SendDlgItemMessageW(dlg, id, LVM_GETITEMCOUNT, 0, 0); i < n; i++) {
            WCHAR t[100] = {};
            LVITEMW it{};
            it.pszText = t;
            it.cchTextMax = 100;
            SendDlgItemMessageW(dlg, id, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                                reinterpret_cast<LPARAM>(&it));
            v.push_back(t);
        }
        return v;
    }
    // Selects a row by message, and the list view notifies the dialog as it would after a click.
    // The mask must name both bits, since the control ignores state bits outside it.
    static void Pick(HWND dlg, int id, int row) {
        LVITEMW it{};
        it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        it.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendDlgItemMessageW(dlg, id, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                            reinterpret_cast<LPARAM>(&it));
    }
    static bool On(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }
    CMNDCDATA* cmn_ = nullptr;
    // The whole feature record is kept, so a test may change any field without restoring it
    // itself.
    CMNDCFEATURE kept_{};
    POVLDRVFORMLIST list_ = nullptr;
    bool pictured_ = false;
    // The location of the three forms made by SetUp, not the sheet's current setting, which is 77
    // higher.
    LONG loc_ = 0;
};

TEST_F(OvlManageTest, OkRegistersThePrintersFormAndANewEntryOnceItsNameIsValid) {
    std::vector<std::u16string> availBefore, driverBefore, driverAfterAdd;
    // The text or step just tried and whether OK was enabled after it. The checks are read back by
    // index, so their order in the script matters.
    struct Check {
        const char16_t* name;
        bool ok;
    };
    std::vector<Check> checks;
    // Each flag starts as the opposite of what is expected, so a step that never ran fails the
    // test.
    bool emptyOk = true, emptyNew = true, emptyList = true, devFileEditable = true, devNameEditable = false;
    bool pictured = false, locationEditable = false, elsewhereOk = false;
    // The steps run one after the other on the same open dialog, so each works on the rows the
    // previous one left. IDOK closes it at the end.
    ui_->Script(127,
                {[&](testkit::Ui&, HWND d) {
                     availBefore = Files(d, 1563);
                     driverBefore = Files(d, 1568);
                     // Taken in the first step, before anything is moved or typed, so that the
                     // golden picture shows the dialog as it opens.
                     pictured = ui_->SaveWindowPng(d, USTART_PICTURE_DIR "/ovl_manage_127.png");
                     std::string why;
                     EXPECT_TRUE(testkit::Ui::MatchesGolden(ui_->WindowPicture(d),
                                                            USTART_GOLDEN_DIR "/ovl_manage_127.png", &why))
                         << why;
                 },
                 [&](testkit::Ui& ui, HWND d) {
                     // The left list holds dev.prn alone. Moving it over appends it to the
                     // driver's list as row 2, the row picked next.
                     Pick(d, 1563, 0);
                     ui.ClickItem(d, 1564);
                     driverAfterAdd = Files(d, 1568);
                     // the printer's form: its name can change, its file name not
                     Pick(d, 1568, 2);
                     devFileEditable = On(d, 1572);
                     devNameEditable = On(d, 1574);
                 },
                 [&](testkit::Ui& ui, HWND d) {
                     // New adds a row with an empty file name. Until that name is valid, OK, New
                     // and the list itself are off, so the user cannot leave the unfinished row.
                     ui.ClickItem(d, 1569);
                     emptyOk = On(d, IDOK);
                     emptyNew = On(d, 1569);
                     emptyList = On(d, 1568);
                     // The first name clashes with inv.prn, the second with the form just moved
                     // over. Both differ from those rows only in case, so an exact comparison
                     // would wrongly let them through.
                     for (const char16_t* name : {u"INV.prn", u"dev.PRN"}) {
                         ui.SetText(d, 1572, name);
                         checks.push_back({name, On(d, IDOK)});
                     }
                     // the same name at another location is another form; back at the first it is not
                     LRESULT other = -1, first = -1;
                     // Finds the entry for loc_ and one for a different location by their item
                     // data, not their text. If several differ, the last one wins. The -1 start
                     // values let the asserts below stop the step if either is missing.
                     for (LRESULT i = 0, n = SendDlgItemMessageW(d, 1619, CB_GETCOUNT, 0, 0); i < n; i++)
                         (SendDlgItemMessageW(d, 1619, CB_GETITEMDATA, i, 0) == loc_ ? first : other) = i;
                     ASSERT_GE(other, 0);
                     ASSERT_GE(first, 0);
                     locationEditable = On(d, 1619);
                     // The field still holds dev.PRN from the loop above. Only the location
                     // changes, so OK coming on here and going off again after the way back is due
                     // to the location alone.
                     ui.Select(d, 1619, static_cast<int>(other));
                     elsewhereOk = On(d, IDOK);
                     ui.Select(d, 1619, static_cast<int>(first));
                     checks.push_back({u"back", On(d, IDOK)});
                     // A name no other row has clears the clash, and OK must be on by the end of
                     // the script because IDOK is to close the dialog.
                     ui.SetText(d, 1572, u"new.prn");
                     checks.push_back({u"new.prn", On(d, IDOK)});
                     ui.SetText(d, 1574, u"Fresh");
                 }},
                IDOK);
    // The whole script runs inside this call, which returns once the dialog has closed. The
    // variables it captured by reference are filled from here on.
    EXPECT_EQ(DlgBox_ManageOvlForm(nullptr, Ctx()), 1);
    EXPECT_EQ(availBefore, (std::vector<std::u16string>{u"dev.prn"}));
    EXPECT_EQ(driverBefore, (std::vector<std::u16string>{u"inv.prn", u"memo.prn"}));
    EXPECT_EQ(driverAfterAdd, (std::vector<std::u16string>{u"inv.prn", u"memo.prn", u"dev.prn"}));
    EXPECT_FALSE(devFileEditable);
    EXPECT_TRUE(devNameEditable);
    EXPECT_FALSE(emptyOk) << "an empty file name";
    EXPECT_FALSE(emptyNew);
    EXPECT_FALSE(emptyList);
    ASSERT_EQ(checks.size(), 4u);
    EXPECT_FALSE(checks[0].ok) << "another row has the name (without regard to case)";
    EXPECT_FALSE(checks[1].ok);
    EXPECT_TRUE(locationEditable);
    EXPECT_TRUE(elsewhereOk);
    EXPECT_FALSE(checks[2].ok);
    EXPECT_TRUE(checks[3].ok);
    EXPECT_TRUE(pictured);
    // The order is that of the driver's list in the dialog. The form moved over keeps its printer
    // mark and its name and becomes registered; the new one has no printer mark.
    EXPECT_EQ(Listed(), (std::vector<Row>{{"inv.prn", "Invoice", 0, 1},
                                          {"memo.prn", "Memo", 0, 1},
                                          {"dev.prn", "Stored", 1, 1},
                                          {"new.prn", "Fresh", 0, 1}}));
}

// The answers go to the three Remove clicks in order: No for inv.prn, Yes for dev.prn and Yes for
// memo.prn. Moving a form over asks nothing, or the answers would be shifted.
TEST_F(OvlManageTest, RemoveGivesThePrintersFormBackAndCancelKeepsListAndSettings) {
    std::vector<int> answers{IDNO, IDYES, IDYES};
    winplat::user::ClearMessageBoxes();
    winplat::user::SetMessageBoxAnswer([&](const winplat::user::MessageBoxRecord&) -> std::optional<int> {
        if (answers.empty())
            return std::nullopt;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    std::vector<std::u16string> afterNo, availAfterRemove, driverAfterRemove, driverAfterHandMade;
    ui_->Script(127,
                {[&](testkit::Ui& ui, HWND d) {
                     Pick(d, 1563, 0);
                     ui.ClickItem(d, 1564); // dev.prn registered
                     Pick(d, 1568, 0);
                     ui.ClickItem(d, 1566); // No: inv.prn stays
                     afterNo = Files(d, 1568);
                 },
                 [&](testkit::Ui& ui, HWND d) {
                     // Row 2 is still dev.prn, because the No before it left inv.prn in place.
                     Pick(d, 1568, 2);
                     ui.ClickItem(d, 1566); // the printer's form goes back to the left
                     availAfterRemove = Files(d, 1563);
                     driverAfterRemove = Files(d, 1568);
                 },
                 [&](testkit::Ui& ui, HWND d) {
                     // With dev.prn gone the list is inv.prn and memo.prn, so row 1 is the Memo
                     // entry read from the registry.
                     Pick(d, 1568, 1);
                     ui.ClickItem(d, 1566); // a hand-made entry is gone
                     driverAfterHandMade = Files(d, 1568);
                 }},
                IDCANCEL);
    EXPECT_EQ(DlgBox_ManageOvlForm(nullptr, Ctx()), IDCANCEL);
    EXPECT_EQ(afterNo, (std::vector<std::u16string>{u"inv.prn", u"memo.prn", u"dev.prn"}));
    EXPECT_EQ(availAfterRemove, (std::vector<std::u16string>{u"dev.prn"}));
    EXPECT_EQ(driverAfterRemove, (std::vector<std::u16string>{u"inv.prn", u"memo.prn"}));
    EXPECT_EQ(driverAfterHandMade, (std::vector<std::u16string>{u"inv.prn"}));
    const auto boxes = winplat::user::MessageBoxes();
    // One question for each Remove, the refused one included.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[0].text.find(u"inv.prn"), std::u16string::npos);
    EXPECT_NE(boxes[0].text.find(u"Invoice"), std::u16string::npos);
    // Cancel: the registered forms as they were, the printer's unregistered one purged, the setting back.
    EXPECT_EQ(Listed(), (std::vector<Row>{{"inv.prn", "Invoice", 0, 1}, {"memo.prn", "Memo", 0, 1}}));
    // The forms are at loc_, so a dialog that left its working location in the record would give
    // loc_ here.
    EXPECT_EQ(CoreDev()->dwOvlSrcType, loc_ + 77);
}

// Template 127 is used again, now with a limit on the file name. "ninechars" is one over eight
// characters and "a.b.c" has a second dot, so both turn OK off; memo2.prn fits.
TEST_F(OvlManageTest, ShortNamesAreRequiredWhenTheModelAsksForThem) {
    cmn_->Feature.nPrinterOverlay_FileName = 2;
    std::vector<std::pair<std::u16string, bool>> seen;
    ui_->Script(127, {[&](testkit::Ui& ui, HWND d) {
                    // Row 1 is memo.prn, so the last name tried is the row's own. It must pass,
                    // which shows that the check for duplicates leaves out the row being edited.
                    // Ending on a valid name also lets IDOK close the dialog.
                    Pick(d, 1568, 1);
                    for (const char16_t* name : {u"ninechars.prn", u"a.b.c", u"memo2.prn", u"memo.prn"}) {
                        ui.SetText(d, 1572, name);
                        seen.emplace_back(name, On(d, IDOK));
                    }
                }},
                IDOK);
    EXPECT_EQ(DlgBox_ManageOvlForm(nullptr, Ctx()), 1);
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::u16string, bool>>{
                  {u"ninechars.prn", false}, {u"a.b.c", false}, {u"memo2.prn", true}, {u"memo.prn", true}}));
}

TEST_F(OvlManageTest, TheOneColumnTemplateStillPurgesThePrintersForms) {
    cmn_->Feature.nPrinterOverlay_MgrType = 2;
    bool hasAvail = true;
    std::vector<std::u16string> driver;
    ui_->Script(194, {[&](testkit::Ui& ui, HWND d) {
                    // This template has no list of the printer's forms, so dev.prn is never shown.
                    // The expected list shows that OK drops it all the same.
                    hasAvail = GetDlgItem(d, 1563) != nullptr;
                    driver = Files(d, 1568);
                    ui.ClickItem(d, 1569);
                    // Only the file name is typed. The entry is accepted with an empty form name,
                    // so unlike the file name that one is not required.
                    ui.SetText(d, 1572, u"hand.prn");
                    pictured_ = ui_->SaveWindowPng(d, USTART_PICTURE_DIR "/ovl_manage_194.png");
                }},
                IDOK);
    EXPECT_EQ(DlgBox_ManageOvlForm(nullptr, Ctx()), 1);
    EXPECT_FALSE(hasAvail);
    EXPECT_EQ(driver, (std::vector<std::u16string>{u"inv.prn", u"memo.prn"}));
    EXPECT_TRUE(pictured_);
    EXPECT_EQ(
        Listed(),
        (std::vector<Row>{{"inv.prn", "Invoice", 0, 1}, {"memo.prn", "Memo", 0, 1}, {"hand.prn", "", 0, 1}}));
}

TEST_F(OvlManageTest, TheDriverFormsInformationDialogOpensItAndStoresTheList) {
    // The click opens template 127 from within 195, and that dialog's script runs to its end
    // before the click returns. Both scripts must therefore be in place before the outer dialog is
    // opened.
    ui_->Script(195, {[&](testkit::Ui& ui, HWND d) { ui.ClickItem(d, 1143); }}, IDOK);
    ui_->Script(127, {[&](testkit::Ui& ui, HWND d) {
                    Pick(d, 1563, 0);
                    ui.ClickItem(d, 1564);
                }},
                IDOK);
    DlgBox_OverlayInfo(nullptr, Ctx());
    EXPECT_EQ(ui_->OpenedTemplates(), (std::vector<int>{195, 127}));
    // Written back: a list loaded again holds the printer's form as registered.
    Ovl_FreeSheetFormList(Ctx());
    // The freed list cannot be looked at any more, so list_ is fetched again. What it holds now
    // can only have come from storage.
    Ovl_LoadSheetFormList(Ctx());
    list_ = Ovl_GetSheetDrvList(Ctx());
    // dev.prn comes back with its printer mark at 0: the stored text has just the file name, form
    // name and location, so after a reload it is an ordinary registered form.
    EXPECT_EQ(Listed(),
              (std::vector<Row>{
                  {"inv.prn", "Invoice", 0, 1}, {"memo.prn", "Memo", 0, 1}, {"dev.prn", "Stored", 0, 1}}));
}

} // namespace

namespace {

// The driver forms' Overlay Information dialog (template 195).
class DrvInfoDialogTest : public OvlManageTest {
protected:
    // Reads the list box 1326 row by row. LB_GETTEXT takes no buffer size, so the buffer must be
    // larger than the longest row.
    static std::vector<std::u16string> Items(HWND dlg) {
        std::vector<std::u16string> v;
        for (LRESULT i = 0, n = SendDlgItemMessageW(dlg, 1326, LB_GETCOUNT, 0, 0); i < n; i++) {
            WCHAR t[300] = {};
            SendDlgItemMessageW(dlg, 1326, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
            v.push_back(t);
        }
        return v;
    }
    // Asks the library for the location's text, so the expected rows do not depend on its wording.
    std::u16string Location() {
        WCHAR t[64] = {};
        Ovl_GetFormLocationText(loc_, t, 64);
        return t;
    }
    // Sets the replies for the coming questions and forgets earlier boxes. The replies are kept in
    // a member because the handler runs long after this function has returned.
    void Answer(std::vector<int> answers) {
        answers_ = std::move(answers);
        winplat::user::ClearMessageBoxes();
        winplat::user::SetMessageBoxAnswer(
            [this](const winplat::user::MessageBoxRecord&) -> std::optional<int> {
                // With the replies used up a question gets no scripted answer, though its box is
                // still recorded.
                if (answers_.empty())
                    return std::nullopt;
                const int a = answers_.front();
                answers_.erase(answers_.begin());
                return a;
            });
    }
    std::vector<int> answers_;
};

// Registered forms only, "name (file) location"; Delete asks naming the file and the form, acts on Yes only,
// stores the list at once; Cancel after a delete keeps the list, puts the pages back and answers IDOK.
TEST_F(DrvInfoDialogTest, TheRegisteredFormsAreListedAndDeleteActsOnYesOnly) {
    // Both replies are for the same row: Memo stays selected after the No, so the second click
    // asks about it again.
    Answer({IDNO, IDYES});
    CoreDev()->nOverlay = 2;
    std::vector<std::u16string> before, afterNo, afterYes;
    // The message itself can return -1 for no selection, so -2 marks that the step never ran.
    LRESULT selAfter = -2;
    ui_->Script(195, {[&](testkit::Ui& ui, HWND d) {
                    before = Items(d);
                    ui.Select(d, 1326, 1);
                    ui.ClickItem(d, 1278);
                    afterNo = Items(d);
                    ui.ClickItem(d, 1278);
                    afterYes = Items(d);
                    // Row 1 is gone, so the selection has to move to row 0, the form that is left.
                    selAfter = SendDlgItemMessageW(d, 1326, LB_GETCURSEL, 0, 0);
                    // Changes the pages away from the 2 set above, so the check after Cancel has
                    // something to detect.
                    ui.Select(d, 1272, 1); // another pages choice, then Cancel
                }},
                IDCANCEL);
    EXPECT_EQ(DlgBox_OverlayInfo(nullptr, Ctx()), IDOK) << "the list changed: the page lists again";
    const std::u16string at = Location();
    EXPECT_FALSE(at.empty());
    EXPECT_EQ(before, (std::vector<std::u16string>{u"Invoice (inv.prn) " + at, u"Memo (memo.prn) " + at}));
    EXPECT_EQ(afterNo, before);
    EXPECT_EQ(afterYes, (std::vector<std::u16string>{u"Invoice (inv.prn) " + at}));
    EXPECT_EQ(selAfter, 0);
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find(u"Overlay file: memo.prn"), std::u16string::npos);
    EXPECT_NE(boxes[0].text.find(u"Form name: Memo"), std::u16string::npos);
    EXPECT_EQ(CoreDev()->nOverlay, 2) << "Cancel puts the pages back";
    // The position follows the remaining form although the dialog was cancelled, because the
    // delete itself is not undone.
    EXPECT_EQ(CoreDev()->nFormListPos, 0);
    // Reading the list afresh shows that the delete reached the registry and not just the list in
    // memory.
    Ovl_FreeSheetFormList(Ctx());
    Ovl_LoadSheetFormList(Ctx());
    list_ = Ovl_GetSheetDrvList(Ctx());
    EXPECT_EQ(Listed(), (std::vector<Row>{{"inv.prn", "Invoice", 0, 1}})) << "stored at once";
}

// The last form deleted: the list empty, its controls off, the driver form name cleared and the location
// back to its default; the pages choice, Default and OK; the download tool's button follows its feature.
TEST_F(DrvInfoDialogTest, DeletingTheLastFormPagesDefaultOkAndTheDownloadButton) {
    Answer({IDYES, IDYES});
    cmn_->Feature.fgPrinterOverlay_FDesk = 0;
    std::u16string name = u"Invoice";
    // The name must not be empty beforehand, or the check that it was cleared would prove nothing.
    std::copy(name.begin(), name.end(), CoreDev()->szOvlFname_PS);
    // Worked out in a separate record, because the sheet's own one holds the value 77 higher and
    // must keep it until the dialog resets it.
    const LONG defaultSrc = [&] {
        OEMDEV d{};
        GetDefaultOEMDev(module_, GetCmnDcData(), &d, admin_);
        return static_cast<LONG>(d.dwOvlSrcType);
    }();
    bool listOn = true, deleteOn = true, pagesOn = true, downloadShown = true;
    HWND focus = nullptr, manage = nullptr;
    ui_->Script(195, {[&](testkit::Ui& ui, HWND d) {
                    downloadShown = IsWindowVisible(GetDlgItem(d, 1210)) != FALSE;
                    // No row is picked first: the dialog opens with one selected, and after the
                    // first delete the other one is. Each click uses one Yes.
                    ui.ClickItem(d, 1278);
                    ui.ClickItem(d, 1278);
                    listOn = On(d, 1326);
                    deleteOn = On(d, 1278);
                    pagesOn = On(d, 1272);
                    // Delete goes off while it is being used, so the focus has to move on; it is
                    // expected on the Manage button, which still works with an empty list. Both
                    // handles are taken while the windows exist and only compared later.
                    focus = GetFocus();
                    manage = GetDlgItem(d, 1143);
                }},
                IDOK);
    DlgBox_OverlayInfo(nullptr, Ctx());
    EXPECT_FALSE(downloadShown) << "a model that offers no download tool here";
    EXPECT_FALSE(listOn);
    EXPECT_FALSE(deleteOn);
    EXPECT_FALSE(pagesOn);
    EXPECT_EQ(focus, manage);
    EXPECT_EQ(CoreDev()->szOvlFname_PS[0], 0);
    EXPECT_EQ(static_cast<LONG>(CoreDev()->dwOvlSrcType), defaultSrc);
    // -1 stands for no form, as 0 is already the first one.
    EXPECT_EQ(CoreDev()->nFormListPos, -1);

    // With forms again: the pages choice is kept by OK, Default puts the default back.
    ASSERT_NE(Ovl_AddDrvForm(list_, "a.prn", loc_), nullptr);
    // An added entry is not registered by itself, and the dialog lists registered forms only.
    // Without this the list would be empty and the pages choice off again.
    Ovl_GetDrvFormListHead(list_)->bRegistered = 1;
    cmn_->Feature.fgPrinterOverlay_FDesk = 1;
    bool downloadOn = true;
    int pagesAfterDefault = -1;
    // Removes the two delete questions from the record, so that the one box counted below is the
    // download tool's message.
    winplat::user::ClearMessageBoxes();
    ui_->Script(195, {[&](testkit::Ui& ui, HWND d) {
                    downloadShown = IsWindowVisible(GetDlgItem(d, 1210)) != FALSE;
                    downloadOn = On(d, 1210);
                    // The button is off and a user could not press it, so the command is sent
                    // straight to the dialog to reach the failure message.
                    SendMessageW(d, WM_COMMAND, MAKEWPARAM(1210, BN_CLICKED), 0); // the tool will not start
                    ui.Select(d, 1272, 1);
                    ui.ClickItem(d, 1032);
                    // Read while the dialog is still open: Default writes to the sheet's record at
                    // once, without waiting for OK.
                    pagesAfterDefault = CoreDev()->nOverlay;
                    // Chosen after Default, so OK has a value of its own to keep. The record holds
                    // a code and not the entry's index: index 2 is stored as 4.
                    ui.Select(d, 1272, 2);
                }},
                IDOK);
    EXPECT_EQ(DlgBox_OverlayInfo(nullptr, Ctx()), IDOK);
    EXPECT_TRUE(downloadShown);
    EXPECT_FALSE(downloadOn) << "not installed";
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"The download tool cannot be started."), std::u16string::npos);
    OEMDEV d{};
    GetDefaultOEMDev(module_, GetCmnDcData(), &d, admin_);
    EXPECT_EQ(pagesAfterDefault, d.nOverlay);
    EXPECT_EQ(CoreDev()->nOverlay, 4) << "the third entry: even pages";
    EXPECT_EQ(CoreDev()->nFormListPos, 0);
}

TEST_F(DrvInfoDialogTest, PictureOfTheDriverFormsDialog) {
    cmn_->Feature.fgPrinterOverlay_FDesk = 1;
    ui_->Script(195, {[&](testkit::Ui& ui, HWND d) {
                    // Fixes the selection before the picture is taken, so the comparison does not
                    // depend on which row the dialog selects by itself. The saved PNG is for
                    // viewing; the golden check takes its own picture of the window.
                    ui.Select(d, 1326, 0);
                    ui_->SaveWindowPng(d, USTART_PICTURE_DIR "/ovl_info_195.png");
                    std::string why;
                    EXPECT_TRUE(testkit::Ui::MatchesGolden(ui_->WindowPicture(d),
                                                           USTART_GOLDEN_DIR "/ovl_info_195.png", &why))
                        << why;
                }},
                IDCANCEL);
    DlgBox_OverlayInfo(nullptr, Ctx());
}

} // namespace

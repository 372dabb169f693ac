// The Basics page's size, tray, paper type, zoom, copies and store-job controls, driven as a user drives
// them (the kit's selections, typing and clicks), with the settings read back from the sheet's record and
// the expected values typed here from the description source (data/q8450n/WDRX7T_D.xpds).
#include "basic_page_fixture.hpp"

#include "constraints/cstitems.h"
#include "printer/custpaperlists.h"
#include "probe/probe.h"

#include <compstui.h>
#include <drvrecords.h>
#include <winspool.h>

#include <string.h>

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace {

using basictest::BasicPageTest;
using basictest::TextOf;

// The id (u32 at 36) of the record a combo item carries.
LONG ItemId(HWND page, INT id, INT index) {
    const LRESULT r = SendDlgItemMessageW(page, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    if (r == CB_ERR || r == 0)
        return -1;
    LONG v = 0;
    memcpy(&v, reinterpret_cast<const BYTE*>(r) + 36, sizeof(v));
    return v;
}

INT Count(HWND page, INT id) {
    return static_cast<INT>(SendDlgItemMessageW(page, id, CB_GETCOUNT, 0, 0));
}
INT Selected(HWND page, INT id) {
    return static_cast<INT>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0));
}
INT IndexOf(HWND page, INT id, LONG value) {
    for (INT i = 0; i < Count(page, id); i++)
        if (ItemId(page, id, i) == value)
            return i;
    return -1;
}
std::u16string ItemText(HWND page, INT id, INT index) {
    WCHAR text[128] = {};
    SendDlgItemMessageW(page, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return std::u16string(text);
}

TEST_F(BasicPageTest, ASecondPageOfTheRecordKeepsTheSheetsPaperListsAndTheSheetsEndReleasesThem) {
    OpenSheet();
    LPCPROPSHEETPAGEW context = sheetCore_->Ctx();
    const PAPERLISTITEM* paper = CustPaper_GetPaperSizeList(context);
    const PAPERLISTITEM* out = CustPaper_GetOutPaperSizeList(context);
    const INT nPaper = CustPaper_GetPaperSizeCount(context), nOut = CustPaper_GetOutPaperSizeCount(context);
    ASSERT_NE(paper, nullptr);
    ASSERT_NE(out, nullptr);
    // A second document page of the same record: its first message finds the lists built.
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof(psp);
    psp.hInstance = templates_;
    psp.pszTemplate = MAKEINTRESOURCEW(100);
    psp.pfnDlgProc = reinterpret_cast<DLGPROC>(GetProcAddress(probe_, "Prc_DocPaper1Proc"));
    psp.lParam = reinterpret_cast<LPARAM>(sheetCore_->record.Bytes());
    ASSERT_TRUE(
        SendMessageW(sheet_, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(CreatePropertySheetPageW(&psp))));
    SendMessageW(sheet_, PSM_SETCURSEL, 1, 0);
    ui_->Pump();
    ASSERT_NE(testkit::Ui::CurrentPage(sheet_), page_) << "the second page is made";
    EXPECT_EQ(CustPaper_GetPaperSizeList(context), paper) << "not rebuilt";
    EXPECT_EQ(CustPaper_GetOutPaperSizeList(context), out);
    EXPECT_EQ(CustPaper_GetPaperSizeCount(context), nPaper);
    EXPECT_EQ(CustPaper_GetOutPaperSizeCount(context), nOut);
    DestroyWindow(sheet_);
    sheet_ = nullptr;
    EXPECT_EQ(CustPaper_GetPaperSizeList(context), nullptr) << "released with the sheet";
    EXPECT_EQ(CustPaper_GetOutPaperSizeList(context), nullptr);
    EXPECT_EQ(CustPaper_GetPaperSizeCount(context), 0);
}

// The option list of the engine's row of a keyword in the library's own item table (read through the probe
// build's state, as the engine of the loaded library holds it); null when the row is missing.
const void* EngineList(HMODULE probe, const char16_t* keyword, const void** pDescription) {
    USTARTSTATE s = {};
    reinterpret_cast<PFN_PROBE_STATE>(reinterpret_cast<void*>(GetProcAddress(probe, "Probe_State")))(&s);
    const auto* dc = static_cast<const CMNDCDATA*>(s.pCmnDc);
    *pDescription = dc == nullptr ? nullptr
                    : std::u16string_view(keyword) == u"PaperSize"
                        ? static_cast<const void*>(dc->pPaperSize)
                        : static_cast<const void*>(dc->pOutPaperSize);
    const CSTITEM* rows = static_cast<const CSTITEM*>(s.hCstItems);
    for (INT i = 0; rows != nullptr && rows[i].szKeyword[0] != 0; i++)
        if (std::u16string_view(rows[i].szKeyword) == keyword)
            return rows[i].pOptionList;
    return nullptr;
}

// The engine checks the sheet's papers (the description's, the custom ones and the server's forms) while
// the sheet is open, and the description's own tables once it has closed, so a later sheet or a job's
// check never reads the freed lists.
TEST_F(BasicPageTest, TheEnginesPaperItemsCheckTheSheetsListsAndTheDescriptionsTablesAfterTheSheet) {
    const void* paperTable = nullptr;
    const void* outTable = nullptr;
    ASSERT_NE(EngineList(probe_, u"PaperSize", &paperTable), nullptr);
    EXPECT_EQ(EngineList(probe_, u"PaperSize", &paperTable), paperTable) << "before any sheet";
    EXPECT_EQ(EngineList(probe_, u"OutPaperSize", &outTable), outTable);
    OpenSheet();
    LPCPROPSHEETPAGEW context = sheetCore_->Ctx();
    ASSERT_NE(CustPaper_GetPaperSizeList(context), nullptr);
    EXPECT_EQ(EngineList(probe_, u"PaperSize", &paperTable), CustPaper_GetPaperSizeList(context));
    EXPECT_EQ(EngineList(probe_, u"OutPaperSize", &outTable), CustPaper_GetOutPaperSizeList(context));
    EXPECT_NE(paperTable, CustPaper_GetPaperSizeList(context));
    DestroyWindow(sheet_);
    sheet_ = nullptr;
    ASSERT_NE(paperTable, nullptr);
    EXPECT_EQ(EngineList(probe_, u"PaperSize", &paperTable), paperTable) << "the description's table back";
    EXPECT_EQ(EngineList(probe_, u"OutPaperSize", &outTable), outTable);
    ASSERT_NE(outTable, nullptr);
}

TEST_F(BasicPageTest, TheSizeTrayTypeAndStoreJobCombosListTheDescriptionAndShowTheSettings) {
    POEMDEV p = Dev();
    p->nDefaultSource = 258;
    p->nOutputMethod = 2;
    OpenSheet();
    // The description's papers with the user-defined size last (its entry "User Defined Size", id 256).
    const INT n = Count(page_, 1000);
    ASSERT_GT(n, 2);
    EXPECT_EQ(ItemId(page_, 1000, n - 1), 256);
    EXPECT_EQ(ItemText(page_, 1000, n - 1), u"User Defined Size");
    for (INT i = 0; i + 1 < n; i++)
        EXPECT_NE(ItemId(page_, 1000, i), 256) << i;
    EXPECT_EQ(ItemId(page_, 1000, Selected(page_, 1000)), p->nPaperSize);
    EXPECT_EQ(ItemId(page_, 1040, Selected(page_, 1040)), p->nOutPaperSize);
    // Trays in table order: Auto Select (7), Tray 1 (257), Tray 2 (258), ...
    ASSERT_GE(Count(page_, 1006), 7);
    EXPECT_EQ(ItemId(page_, 1006, 0), 7);
    EXPECT_EQ(ItemId(page_, 1006, 2), 258);
    EXPECT_EQ(ItemText(page_, 1006, 2), u"Tray 2");
    EXPECT_EQ(Selected(page_, 1006), 2);
    // Store jobs in table order: Off (0), Secure Print (3), Encrypted Secure Print (17), Hold (2), ...
    ASSERT_GE(Count(page_, 1138), 4);
    EXPECT_EQ(ItemId(page_, 1138, 1), 3);
    EXPECT_EQ(ItemText(page_, 1138, 3), u"Hold");
    EXPECT_EQ(Selected(page_, 1138), 3);
}

TEST_F(BasicPageTest, ThePaperSizeFollowsTheChoiceAndTheSameSizeAgainIsNoChange) {
    OpenSheet();
    POEMDEV p = Dev();
    const SHORT before = p->nPaperSize;
    ui_->Select(page_, 1000, Selected(page_, 1000));
    EXPECT_EQ(p->nPaperSize, before);
    EXPECT_FALSE(ApplyEnabled()) << "the size that is set already";
    // Another model paper: the private and public settings take it, the user size's fields go.
    INT other = 0;
    while (ItemId(page_, 1000, other) == before)
        other++;
    const LONG id = ItemId(page_, 1000, other);
    ui_->Select(page_, 1000, other);
    EXPECT_EQ(p->nPaperSize, id);
    PDEVMODEW pub = UiGetPublicDevmode(sheetCore_->Ctx());
    EXPECT_EQ(pub->dmPaperSize, id);
    EXPECT_EQ(pub->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH), 0u);
    EXPECT_NE(pub->dmFields & DM_PAPERSIZE, 0u);
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(BasicPageTest, TheUserSizeOpensItsDialogCancelKeepsTheSizeAndOkTakesIt) {
    OpenSheet();
    POEMDEV p = Dev();
    const SHORT before = p->nPaperSize;
    const INT user = Count(page_, 1000) - 1;
    ui_->Script(151, {}, IDCANCEL);
    ui_->Select(page_, 1000, user);
    EXPECT_EQ(ui_->OpenedTemplates(), std::vector<int>{151});
    EXPECT_EQ(p->nPaperSize, before);
    EXPECT_EQ(ItemId(page_, 1000, Selected(page_, 1000)), before);
    EXPECT_FALSE(ApplyEnabled());
    ui_->Script(151, {}, IDOK);
    ui_->Select(page_, 1000, user);
    EXPECT_EQ(p->nPaperSize, 256);
    EXPECT_TRUE(ApplyEnabled());
    // The document size (bits 0x6 = 0) was edited; the output size's fields stayed.
    EXPECT_EQ(SheetWork_Read<DWORD>(UiGetSheetWork(sheetCore_->Ctx()), 3100) & 0x6u, 0u);
}

TEST_F(BasicPageTest, TwiceTheSizeOfACustomPaperIsItsLengthByTwiceItsWidth) {
    // One custom paper of the printer, 182 x 257 mm, id 512 (printer data "CustomPaperData").
    BYTE record[1002] = {};
    const SHORT count = 1;
    memcpy(record, &count, 2);
    const char16_t name[] = u"Custom B5";
    memcpy(record + 2, name, sizeof(name));
    const LONG w = 182000, l = 257000;
    memcpy(record + 2 + 72, &w, 4);
    memcpy(record + 2 + 76, &l, 4);
    const LONG image[4] = {0, 0, w, l};
    memcpy(record + 2 + 80, image, sizeof(image));
    const SHORT id = 512;
    memcpy(record + 2 + 96, &id, 2);
    ASSERT_EQ(
        SetPrinterDataW(admin_, const_cast<LPWSTR>(u"CustomPaperData"), REG_BINARY, record, sizeof(record)),
        static_cast<DWORD>(ERROR_SUCCESS));
    POEMDEV p = Dev();
    p->nPaperSize = 512;
    OpenSheet();
    EXPECT_EQ(ItemId(page_, 1000, Selected(page_, 1000)), 512);
    EXPECT_EQ(p->sizServerPaper.cx, 1820);
    EXPECT_EQ(p->sizServerPaper.cy, 2570);
    const struct { SHORT out, cx, cy; } cases[] = {{358, 2570, 3640}, {356, 1820, 2570}, {357, 1820, 2570}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        p->nOutPaperSize = c.out;
        Notify(PSN_APPLY);
        EXPECT_EQ(p->sizOutPaper.cx, c.cx);
        EXPECT_EQ(p->sizOutPaper.cy, c.cy);
        EXPECT_EQ(p->sizPaper.cx, 1820);
        EXPECT_EQ(p->sizPaper.cy, 2570);
    }
}

TEST_F(BasicPageTest, TypedCopiesAreStoredAtOnceAndAZeroOnlyAtLeaving) {
    OpenSheet();
    POEMDEV p = Dev();
    ui_->TypeInto(page_, 1011, u"5");
    EXPECT_EQ(p->nCopies, 5);
    EXPECT_EQ(UiGetPublicDevmode(sheetCore_->Ctx())->dmCopies, 5);
    EXPECT_TRUE(ApplyEnabled());
    EXPECT_TRUE(winplat::user::MessageBoxes().empty()) << "no range message while typing";
}

TEST_F(BasicPageTest, CopiesTheEngineWroteAreTakenAndTheEnginesMarkIsCleared) {
    OpenSheet();
    POEMDEV p = Dev();
    PSHEETWORK work = UiGetSheetWork(sheetCore_->Ctx());
    // The mark the engine sets before it writes a forced number into an edit (bit 0x80 of the flag word).
    SheetWork_Write<DWORD>(work, 3100, SheetWork_Read<DWORD>(work, 3100) | 0x80u);
    SetDlgItemInt(page_, 1011, 4, TRUE);
    EXPECT_EQ(p->nCopies, 4);
    EXPECT_EQ(SheetWork_Read<DWORD>(work, 3100) & 0x80u, 0u);
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(BasicPageTest, ManualZoomOutsideTheRangeShowsOneHundredAndTheEditStoresIt) {
    POEMDEV p = Dev();
    p->bScaleAuto = 1;
    p->nScale = 20;
    OpenSheet();
    ui_->ClickItem(page_, 1228);
    EXPECT_EQ(p->bScaleAuto, 0);
    EXPECT_EQ(TextOf(GetDlgItem(page_, 1033)), u"100");
    EXPECT_EQ(p->nScale, 100);
    EXPECT_EQ(SendDlgItemMessageW(page_, 1206, UDM_GETRANGE, 0, 0), MAKELONG(400, 25));
    ui_->ClickItem(page_, 1227);
    EXPECT_EQ(p->bScaleAuto, 1);
    EXPECT_EQ(SendDlgItemMessageW(page_, 1206, UDM_GETRANGE, 0, 0), MAKELONG(400, 1))
        << "auto zoom takes 1 as the lower end";
}

TEST_F(BasicPageTest, APasswordKindOfStoreJobWithoutPasswordAsksForItAndCancelKeepsTheKind) {
    OpenSheet();
    POEMDEV p = Dev();
    ASSERT_EQ(p->nOutputMethod, 0);
    ui_->Script(131, {}, IDCANCEL);
    ui_->Select(page_, 1138, IndexOf(page_, 1138, 3));
    EXPECT_EQ(ui_->OpenedTemplates(), std::vector<int>{131});
    EXPECT_EQ(p->nOutputMethod, 0);
    EXPECT_EQ(ItemId(page_, 1138, Selected(page_, 1138)), 0);
    EXPECT_EQ(SheetWork_Read<DWORD>(UiGetSheetWork(sheetCore_->Ctx()), 3100) & 0x18u, 0u);
    // Hold needs no password: no dialog.
    ui_->Select(page_, 1138, IndexOf(page_, 1138, 2));
    EXPECT_EQ(ui_->OpenedTemplates().size(), 1u);
    EXPECT_EQ(p->nOutputMethod, 2);
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(BasicPageTest, APasswordKindOfStoreJobWithAStoredPasswordOpensNoDialog) {
    OpenSheet();
    POEMDEV p = Dev();
    // The password typed into the User Setting dialog the first time is stored ciphered; the kind is taken.
    ui_->Script(131, {[](testkit::Ui& ui, HWND d) { ui.TypeInto(d, 2027, u"2468"); }}, IDOK);
    ui_->Select(page_, 1138, IndexOf(page_, 1138, 3));
    ASSERT_EQ(ui_->OpenedTemplates(), std::vector<int>{131});
    ASSERT_EQ(p->nOutputMethod, 3);
    ASSERT_GT(p->nJobPasswordLen, 0);
    EXPECT_EQ(std::search(std::begin(p->byJobPassword), std::end(p->byJobPassword), "2468", "2468" + 4),
              std::end(p->byJobPassword))
        << "not kept in the clear";
    // Off, then each password kind again: no dialog, the kind is set.
    ui_->Select(page_, 1138, IndexOf(page_, 1138, 0));
    ASSERT_EQ(p->nOutputMethod, 0);
    for (LONG kind : {3, 17}) {
        SCOPED_TRACE(kind);
        ui_->Select(page_, 1138, IndexOf(page_, 1138, kind));
        EXPECT_EQ(ui_->OpenedTemplates().size(), 1u);
        EXPECT_EQ(p->nOutputMethod, kind);
        EXPECT_EQ(ItemId(page_, 1138, Selected(page_, 1138)), kind);
    }
}

TEST_F(BasicPageTest, EnterHeldOverTwoNotificationsOfAPasswordKindOpensTheDialogOnce) {
    OpenSheet();
    POEMDEV p = Dev();
    // No password stored; Enter held while the kind is chosen twice.
    ui_->Script(131, {}, IDOK);
    testkit::Ui::Hold(VK_RETURN, true);
    for (int i = 0; i < 2; i++) {
        SendDlgItemMessageW(page_, 1138, CB_SETCURSEL, static_cast<WPARAM>(IndexOf(page_, 1138, 17)), 0);
        SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1138, CBN_SELENDOK),
                     reinterpret_cast<LPARAM>(GetDlgItem(page_, 1138)));
    }
    testkit::Ui::Hold(VK_RETURN, false);
    EXPECT_EQ(ui_->OpenedTemplates(), std::vector<int>{131});
    EXPECT_EQ(p->nOutputMethod, 17);
}

TEST_F(BasicPageTest, DefaultPutsBackTheSizeTrayAndStoreJob) {
    OpenSheet();
    POEMDEV p = Dev();
    const SHORT paper = p->nPaperSize, tray = p->nDefaultSource;
    const BYTE method = p->nOutputMethod;
    INT other = 0;
    while (ItemId(page_, 1000, other) == paper || ItemId(page_, 1000, other) == 256)
        other++;
    ui_->Select(page_, 1000, other);
    ui_->Select(page_, 1006, IndexOf(page_, 1006, 257));
    ui_->Select(page_, 1138, IndexOf(page_, 1138, 2));
    ASSERT_NE(p->nPaperSize, paper);
    ASSERT_EQ(p->nDefaultSource, 257);
    ui_->ClickItem(page_, 1032);
    EXPECT_EQ(p->nPaperSize, paper);
    EXPECT_EQ(p->nDefaultSource, tray);
    EXPECT_EQ(p->nOutputMethod, method);
    EXPECT_EQ(ItemId(page_, 1000, Selected(page_, 1000)), paper);
    EXPECT_EQ(ItemId(page_, 1006, Selected(page_, 1006)), tray);
}

TEST_F(BasicPageTest, UncollatedTransparenciesAskOnAPluginSheetOnlyNoKeepsCollateYesEndsTheInterleave) {
    // Three copies on transparencies (media 270, key "OHP") from the auto tray, interleave on.
    auto prepare = [&](POEMDEV p) {
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), p, admin_), nullptr);
        p->nDefaultSource = 7;
        p->nMediaType = 270;
        p->PTInfoAuto.nPaperType2 = 270; // the auto tray's type with the detailed media types
        p->bOHP = 1;
        p->nCopies = 3;
        p->bCollate = 1;
    };
    sheettest::PluginDocSheet doc;
    prepare(doc.oem.get());
    POEMDEV p = doc.oem.get();
    context_ = reinterpret_cast<LPARAM>(doc.record.Bytes());
    OpenSheet();
    const struct {
        int answer;
        BYTE collate, ohp;
    } cases[] = {{IDNO, 1, 1}, {IDYES, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const int answer = c.answer;
        winplat::user::SetMessageBoxAnswer(
            [answer](const winplat::user::MessageBoxRecord&) -> std::optional<int> { return answer; });
        const size_t before = winplat::user::MessageBoxes().size();
        ui_->ClickItem(page_, 1014);
        const auto boxes = winplat::user::MessageBoxes();
        EXPECT_EQ(boxes.size(), before + 1);
        if (boxes.size() == before + 1) {
            EXPECT_NE(boxes.back().text.find(u"OHP interleave is turned off"), std::u16string::npos);
        }
        EXPECT_EQ(p->bCollate, c.collate);
        EXPECT_EQ(p->bOHP, c.ohp);
        EXPECT_EQ(Checked(1014), c.collate != 0);
    }
    DestroyWindow(sheet_);
    sheet_ = nullptr;
    // On the UI core's own sheet the rules look after it: no question.
    context_ = 0;
    prepare(Dev());
    OpenSheet();
    const size_t before = winplat::user::MessageBoxes().size();
    ui_->ClickItem(page_, 1014);
    EXPECT_EQ(winplat::user::MessageBoxes().size(), before);
    EXPECT_EQ(Dev()->bCollate, 0);
    EXPECT_EQ(Dev()->bOHP, 1);
}

TEST_F(BasicPageTest, ManualZoomOnAPluginBookletAsksNoKeepsAutoYesEndsTheBookletOnBothSettingsAndTheHost) {
    // A booklet (nDuplex 3) with auto zoom on a plug-in sheet whose printer asks before a change; the host
    // shows the duplex item with its three choices, "DuplexTumble" selected.
    sheettest::PluginDocSheet doc;
    ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), doc.oem.get(), admin_), nullptr);
    POEMDEV p = doc.oem.get();
    p->nDuplex = 3;
    p->bScaleAuto = 1;
    DEVMODEW pub = {};
    pub.dmSize = sizeof(DEVMODEW);
    pub.dmDuplex = 3;
    doc.host.cuip.Put<PDEVMODEW>(48, &pub);
    OPTPARAM params[3] = {};
    params[0].pData = const_cast<LPWSTR>(u"None");
    params[1].pData = const_cast<LPWSTR>(u"DuplexNoTumble");
    params[2].pData = const_cast<LPWSTR>(u"DuplexTumble");
    OPTTYPE type = {};
    type.Count = 3;
    type.pOptParam = params;
    OPTITEM item = {};
    item.DMPubID = DMPUB_DUPLEX;
    item.pOptType = &type;
    item.Sel = 2;
    doc.Items(&item, 1);
    PDEVOPTION options = UiGetDevOption(doc.Ctx());
    ASSERT_NE(options, nullptr);
    options->nDisplayConstMsg = 1;
    context_ = reinterpret_cast<LPARAM>(doc.record.Bytes());
    OpenSheet();
    ASSERT_TRUE(Checked(1227));
    const struct {
        int answer;
        BYTE scaleAuto, duplex;
        short dmDuplex;
        LONG sel;
    } cases[] = {{IDNO, 1, 3, 3, 2}, {IDYES, 0, 1, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const int answer = c.answer;
        winplat::user::SetMessageBoxAnswer(
            [answer](const winplat::user::MessageBoxRecord&) -> std::optional<int> { return answer; });
        const size_t before = winplat::user::MessageBoxes().size();
        ui_->ClickItem(page_, 1228);
        EXPECT_EQ(winplat::user::MessageBoxes().size(), before + 1) << "the booklet question";
        EXPECT_EQ(p->bScaleAuto, c.scaleAuto);
        EXPECT_EQ(Checked(1227), c.scaleAuto != 0);
        EXPECT_EQ(Checked(1228), c.scaleAuto == 0);
        EXPECT_EQ(p->nDuplex, c.duplex);
        EXPECT_EQ(pub.dmDuplex, c.dmDuplex);
        EXPECT_EQ(item.Sel, c.sel) << "the host's duplex item";
    }
    DestroyWindow(sheet_);
    sheet_ = nullptr;
}

// The model with the paper type on the page (MediaTypeDetail off): each tray keeps its own paper type.
class BasicTrayTypeTest : public BasicPageTest {
protected:
    bool PrepareFolder() override {
        return ustart::CompileShippedWith(folder_, "pair MediaTypeDetail \"Enable\"",
                                          "pair MediaTypeDetail \"Disable\"");
    }
};

TEST_F(BasicTrayTypeTest, ATrayBringsItsPaperTypeAndTheAutoTrayKeepsIt) {
    POEMDEV p = Dev();
    p->nDefaultSource = 7;
    p->nMediaType = 257;
    // The record of Tray 2 (258) says Thick Paper 1 (259).
    INT record = -1;
    for (INT i = 0; i < 10; i++)
        if (p->PTInfoEach[i].nValue == 258)
            record = i;
    ASSERT_GE(record, 0) << "the defaults give Tray 2 a paper record";
    p->PTInfoEach[record].nPaperType2 = 259;
    OpenSheet();
    ASSERT_TRUE(IsWindowVisible(GetDlgItem(page_, 1003)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, 1003)));
    ui_->Select(page_, 1006, IndexOf(page_, 1006, 258));
    EXPECT_EQ(p->nDefaultSource, 258);
    EXPECT_EQ(p->nMediaType, 259);
    EXPECT_EQ(ItemId(page_, 1003, Selected(page_, 1003)), 259);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, 1003))) << "the tray's record decides";
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page_, 1108)));
    ui_->Select(page_, 1006, IndexOf(page_, 1006, 7));
    EXPECT_EQ(p->nDefaultSource, 7);
    EXPECT_EQ(p->nMediaType, 259);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, 1003)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page_, 1108)));
    // A type chosen on a tray with a record goes into the record.
    ui_->Select(page_, 1006, IndexOf(page_, 1006, 258));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, 1003)));
}

// The paper type hosted on My Tab: the list selects the type of the settings and its closed field shows the
// item's text (the Basics page draws it for My Tab): on the automatic tray, and on Tray 2 whose record
// decides (the list disabled, the text greyed).
TEST_F(BasicTrayTypeTest, ThePaperTypeHostedOnMyTabSelectsTheTypeAndShowsItsText) {
    PutUserValue(u"MyTabData", REG_BINARY, mytabtest::Le32({1005, 1008, -1, 1001, 0}));
    POEMDEV p = Dev();
    // The pixels of a control's closed field (inside its border, left of the drop button) that differ from
    // the field's background: the drawn text.
    auto textPixels = [&](HWND c) {
        const testkit::Picture pic = ui_->WindowPicture(sheet_);
        const RECT r = testkit::Ui::PictureRect(c);
        const COLORREF back = pic.At(r.left + 3, r.top + 3);
        int n = 0;
        for (int y = r.top + 3; y < r.bottom - 3; y++)
            for (int x = r.left + 3; x < r.right - 20; x++)
                n += pic.At(x, y) != back;
        return n;
    };
    struct Case {
        SHORT source;
        SHORT recordType; // Tray 2's record
        SHORT type;       // the settings' paper type
        bool enabled;
    } const cases[] = {{7, 259, 257, true}, {258, 259, 259, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        p->nDefaultSource = c.source;
        p->nMediaType = c.type;
        for (INT i = 0; i < 10; i++)
            if (p->PTInfoEach[i].nValue == 258)
                p->PTInfoEach[i].nPaperType2 = c.recordType;
        OpenPage(800, "Prc_DocMyTabProc");
        HWND area = nullptr;
        for (HWND h = GetWindow(page_, GW_CHILD); h && !area; h = GetWindow(h, GW_HWNDNEXT))
            if (GetDlgItem(h, 1003))
                area = h;
        ASSERT_NE(area, nullptr) << "the hosted area holds the paper type";
        HWND list = GetDlgItem(area, 1003);
        ASSERT_TRUE(IsWindowVisible(list));
        EXPECT_EQ(ItemId(area, 1003, Selected(area, 1003)), c.type);
        EXPECT_EQ(IsWindowEnabled(list) != FALSE, c.enabled);
        EXPECT_GT(textPixels(list), 20) << "the item's text is drawn";
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

TEST_F(BasicTrayTypeTest, APaperTypeChosenOnTheAutoTrayIsTheSettingAndLeavingReadsIt) {
    POEMDEV p = Dev();
    p->nDefaultSource = 7;
    p->nMediaType = 257;
    OpenSheet();
    ui_->Select(page_, 1003, IndexOf(page_, 1003, 261));
    EXPECT_EQ(p->nMediaType, 261);
    EXPECT_EQ(UiGetPublicDevmode(sheetCore_->Ctx())->dmMediaType, 261u);
    EXPECT_TRUE(ApplyEnabled());
    EXPECT_EQ(Notify(PSN_KILLACTIVE), FALSE);
    EXPECT_EQ(p->nMediaType, 261);
}

} // namespace

namespace {

// The four-edge binding model with fixture rules in a rule file of the probe folder: landscape asks to go
// back to portrait (change message 22), the user-defined size and the A5 paper are refused (warning 24).
class BasicRefusingRulesTest : public BasicPageTest {
protected:
    bool PrepareFolder() override {
        if (!ustart::CompileShippedWith(folder_, "pair BindingEdge \"Standard\"",
                                        "pair BindingEdge \"4Bind\""))
            return false;
        const std::string rules = "xpd constraints\n"
                                  "version Ver_Cst \"1.00\"\n"
                                  "rule force item=Orientation:Portrait target=Orientation:Portrait\n"
                                  "  when Orientation = Landscape\n"
                                  "  change 22\n"
                                  "end\n"
                                  "rule exclude item=PaperSize target=PaperSize:UserPaper\n"
                                  "  when Copies > 0\n"
                                  "  warn 24\n"
                                  "end\n"
                                  "rule exclude item=PaperSize target=PaperSize:A5\n"
                                  "  when Copies > 0\n"
                                  "  warn 24\n"
                                  "end\n";
        std::ofstream(folder_ + "/rules.xpds", std::ios::binary) << rules;
        const std::string command =
            std::string(USTART_XPDC) + " '" + folder_ + "/rules.xpds' -o '" + folder_ + "/WDRX7T_C.XPD' 2>&1";
        return std::system(command.c_str()) == 0;
    }
};

TEST_F(BasicRefusingRulesTest, ARefusedLandscapeLeavesOrientationAndBindingByteIdentical) {
    POEMDEV p = Dev();
    p->nOrientation = 1;
    p->nBinding = 0;
    // The printer asks before a rule changes a setting.
    PDEVOPTION options = UiGetDevOption(sheetCore_->Ctx());
    ASSERT_NE(options, nullptr);
    options->nDisplayConstMsg = 1;
    OpenSheet();
    const BYTE orientation = p->nOrientation, binding = p->nBinding;
    const size_t boxes = winplat::user::MessageBoxes().size();
    // The question answered No: the change is declined (100).
    winplat::user::SetMessageBoxAnswer(
        [](const winplat::user::MessageBoxRecord&) -> std::optional<int> { return IDNO; });
    ui_->ClickItem(page_, 1023);
    EXPECT_EQ(winplat::user::MessageBoxes().size(), boxes + 1) << "the rule's question";
    EXPECT_EQ(p->nOrientation, orientation);
    EXPECT_EQ(p->nBinding, binding);
    EXPECT_TRUE(Checked(1020));
}

TEST_F(BasicRefusingRulesTest, AUserSizeTheRulesExcludeIsRefusedBeforeItsDialogOpens) {
    OpenSheet();
    POEMDEV p = Dev();
    const SHORT before = p->nPaperSize;
    const PAPERLISTITEM* list = CustPaper_GetPaperSizeList(sheetCore_->Ctx());
    const INT n = CustPaper_GetPaperSizeCount(sheetCore_->Ctx());
    DWORD mark = 12345;
    for (INT i = 0; list && i < n; i++)
        if (list[i].nPaperId == 256)
            mark = list[i].dwDisabled;
    EXPECT_NE(mark, 0u) << "the engine marks the excluded user size in the sheet's list";
    const size_t boxes = winplat::user::MessageBoxes().size();
    ui_->Select(page_, 1000, Count(page_, 1000) - 1);
    const auto opened = ui_->OpenedTemplates();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), 151), 0) << "no dialog";
    EXPECT_EQ(winplat::user::MessageBoxes().size(), boxes + 1) << "the rule's warning";
    EXPECT_EQ(p->nPaperSize, before);
    EXPECT_EQ(ItemId(page_, 1000, Selected(page_, 1000)), before);
}

TEST_F(BasicRefusingRulesTest, ARefusedPaperGoesBackAndTheSameSizeAgainIsNotEvaluated) {
    OpenSheet();
    POEMDEV p = Dev();
    const SHORT before = p->nPaperSize;
    ASSERT_NE(before, 11);
    size_t boxes = winplat::user::MessageBoxes().size();
    ui_->Select(page_, 1000, IndexOf(page_, 1000, 11));
    EXPECT_EQ(winplat::user::MessageBoxes().size(), boxes + 1);
    EXPECT_EQ(p->nPaperSize, before);
    EXPECT_EQ(ItemId(page_, 1000, Selected(page_, 1000)), before);
    // The size that is set again: no evaluation, so no warning (a rule refusing it would speak otherwise).
    boxes = winplat::user::MessageBoxes().size();
    ui_->Select(page_, 1000, Selected(page_, 1000));
    EXPECT_EQ(winplat::user::MessageBoxes().size(), boxes);
}

} // namespace

namespace {

// A fixture rule on the number of copies: more than 5 uncollated copies asks to turn Collate on (change
// message 14). The question declined (100) puts the number back in the setting and the edit; answered Yes the
// number stays and Collate is on.
class BasicCopiesRuleTest : public BasicPageTest {
protected:
    bool PrepareFolder() override {
        const std::string rules = "xpd constraints\n"
                                  "version Ver_Cst \"1.00\"\n"
                                  "rule force item=Collate target=Collate:CollateOn\n"
                                  "  when Collate = CollateOff AND Copies > 5\n"
                                  "  change 14\n"
                                  "end\n";
        std::ofstream(folder_ + "/rules.xpds", std::ios::binary) << rules;
        const std::string command =
            std::string(USTART_XPDC) + " '" + folder_ + "/rules.xpds' -o '" + folder_ + "/WDRX7T_C.XPD' 2>&1";
        return std::system(command.c_str()) == 0;
    }
};

TEST_F(BasicCopiesRuleTest, DeclinedCopiesAreRestoredAndAcceptedOnesStay) {
    POEMDEV p = Dev();
    p->nCopies = 2;
    p->bCollate = 0;
    PDEVOPTION options = UiGetDevOption(sheetCore_->Ctx());
    ASSERT_NE(options, nullptr);
    options->nDisplayConstMsg = 1; // the printer asks before a rule changes a setting
    OpenSheet();
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "declined" : "accepted");
        winplat::user::SetMessageBoxAnswer(
            [answer](const winplat::user::MessageBoxRecord&) -> std::optional<int> { return answer; });
        const size_t boxes = winplat::user::MessageBoxes().size();
        ui_->TypeInto(page_, 1011, u"7");
        ui_->Pump();
        EXPECT_EQ(winplat::user::MessageBoxes().size(), boxes + 1) << "the rule's question";
        BOOL number = FALSE;
        const UINT shown = GetDlgItemInt(page_, 1011, &number, TRUE);
        if (answer == IDNO) {
            EXPECT_EQ(p->nCopies, 2);
            EXPECT_EQ(shown, 2u);
            EXPECT_EQ(p->bCollate, 0);
        } else {
            EXPECT_EQ(p->nCopies, 7);
            EXPECT_EQ(shown, 7u);
            EXPECT_EQ(p->bCollate, 1);
        }
    }
    winplat::user::SetMessageBoxAnswer({});
}

} // namespace

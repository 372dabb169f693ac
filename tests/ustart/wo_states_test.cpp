// The Watermark/Overlay page's controls over models that offer its sections differently: which controls a
// model shows (copy protection, header/footer, date/time and numbering, the three overlay forms), which a
// sheet without the right to change settings leaves disabled, and the overlay check box under a booklet
// layout.
#include "ovl_forms_fixture.hpp"
#include "page_sheet_fixture.hpp"

#include <cstddef>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <drvdefaults.h>
#include <drvrecords.h>

#include <testkit/printer.hpp>

#include "framework/uisheet.h"
#include "startup/uniglobals.h"

namespace {

// The page's own controls whose presence depends on the model.
const std::vector<INT> kModelControls = {2191, 1164, 1166, 1202, 1162, 2194, 2113, 2114,
                                         2115, 2192, 2193, 2338, 2340, 1326, 1205, 1219,
                                         1279, 1276, 2533, 3103, 3104, 3105, 3106, 3107};

class WoStatesTest : public ustart::PageSheetTest {
protected:
    void Open(const std::vector<std::pair<std::string, std::string>>& edits, bool mayChange = true) {
        if (!edits.empty()) {
            ASSERT_TRUE(ustart::CompileShippedWithAll(folder_, edits));
        }
        LoadProbe();
        MakeCoreRecord();
        if (!mayChange)
            sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 0);
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
        if (prepare_)
            prepare_(CoreDev());
        OpenPage(190, "Prc_DocWOProc");
    }
    std::set<INT> Shown() {
        std::set<INT> shown;
        for (INT id : kModelControls)
            if (Visible(id))
                shown.insert(id);
        return shown;
    }
    std::function<void(POEMDEV)> prepare_;
};

// What each model shows, from the availability of each control: copy protection by the CopyProtect value
// (its check box and button only for the driver's own), header/footer by either kind the model names, the
// overlay controls by the overlay form; the switch form shows its summary in the list's place while the
// switch is off.
TEST_F(WoStatesTest, EachModelShowsTheControlsItOffers) {
    const std::set<INT> stamps = {2191, 1164, 1166, 1202, 1162, 2194, 2113,
                                  2114, 2115, 2192, 2193, 2338, 2340};
    auto with = [](std::set<INT> a, std::initializer_list<INT> b) {
        a.insert(b);
        return a;
    };
    auto without = [](std::set<INT> a, std::initializer_list<INT> b) {
        for (INT id : b)
            a.erase(id);
        return a;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> edits;
        std::set<INT> shown;
    };
    const std::vector<Case> cases = {
        {"shipped: overlay switch", {}, with(stamps, {3103, 3104, 3105, 3106, 3107})},
        {"soft overlay",
         {{"pair Overlay_DlgType \"SoftAndPrinter2Overlay\"", "pair Overlay_DlgType \"SoftOverlay\""}},
         with(stamps, {1326, 1205, 1219, 1279, 1276, 2533})},
        {"printer overlay",
         {{"pair Overlay_DlgType \"SoftAndPrinter2Overlay\"", "pair Overlay_DlgType \"PrinterOverlay\""}},
         with(stamps, {1326, 1205, 1219, 1279, 2533})},
        {"no overlay", {{"pair Overlay \"Enable\"", "pair Overlay \"Disable\""}}, with(stamps, {2533})},
        {"no copy protection",
         {{"pair CopyProtect \"Driver\"", "pair CopyProtect \"Disable\""}},
         with(without(stamps, {2191, 1164, 1166}), {3103, 3104, 3105, 3106, 3107})},
        {"the printer's copy protection",
         {{"pair CopyProtect \"Driver\"", "pair CopyProtect \"TYPE2\""}},
         with(without(stamps, {1164, 1166}), {3103, 3104, 3105, 3106, 3107})},
        {"date and time without numbering",
         {{"pair DateTimePage_DlgType \"TYPE4\"", "pair DateTimePage_DlgType \"TYPE3\""}},
         with(without(stamps, {2338, 2340}), {3103, 3104, 3105, 3106, 3107})},
        {"neither header/footer nor numbering kind",
         {{"pair HeaderFooterNumber \"HeaderFooter\"", "pair HeaderFooterNumber \"Disable\""}},
         with(without(stamps, {1202, 1162, 2194}), {3103, 3104, 3105, 3106, 3107})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.edits);
        EXPECT_EQ(Shown(), c.shown);
        DestroyWindow(sheet_);
        sheet_ = nullptr;
        FreeLibrary(templates_);
        FreeLibrary(probe_);
        templates_ = probe_ = nullptr;
        ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_D.XPD", folder_ + "/WDRX7T_D.XPD"));
    }
}

// Without the right to change document settings the listed controls are disabled; the Setting buttons
// follow their own switches.
TEST_F(WoStatesTest, ASheetThatMayNotChangeSettingsDisablesTheListedControls) {
    prepare_ = [](POEMDEV p) {
        p->bHeadFooter = 1;
        p->bCopyProtect = 1;
        p->DateTimePageNo.bDateTime = 1;
    };
    Open({}, false);
    for (INT id : {1235, 1123, 1130, 1131, 1132, 1133, 1134, 3103, 3104, 3106, 1032, 1208, 1280, 2113, 2114,
                   1202, 1164, 2338})
        EXPECT_FALSE(Enabled(id)) << id;
    for (INT id : {1162, 1166, 2115})
        EXPECT_TRUE(Enabled(id)) << id;
}

// On a model with the form-file check boxes: ticking the overlay with no form chosen chooses the first form
// listed; ticking "make a form" takes the overlay check box away while the form is being made.
TEST_F(WoStatesTest, TheOverlayCheckChoosesTheFirstFormAndMakingAFormDisablesIt) {
    CreateDirectoryW(u"C:\\Forms", nullptr);
    ustart::RegisterForms(ustart::FormListKey(admin_),
                          {{u"C:\\Forms\\a.QFO", "Invoice"}, {u"C:\\Forms\\b.QFO", "Letter"}});
    prepare_ = [](POEMDEV p) {
        p->bOverlay = 0;
        p->bCreateForm = 0;
        p->nFormListPos = -1;
    };
    Open({{"pair Overlay_DlgType \"SoftAndPrinter2Overlay\"", "pair Overlay_DlgType \"SoftOverlay\""}});
    ASSERT_EQ(SendDlgItemMessageW(page_, 1326, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendDlgItemMessageW(page_, 1326, LB_GETCURSEL, 0, 0), LB_ERR);
    ASSERT_TRUE(Enabled(1205));
    ui_->ClickItem(page_, 1205);
    EXPECT_EQ(CoreDev()->bOverlay, 1);
    EXPECT_EQ(CoreDev()->nFormListPos, 0);
    EXPECT_EQ(SendDlgItemMessageW(page_, 1326, LB_GETCURSEL, 0, 0), 0);
    ui_->ClickItem(page_, 1205);
    ASSERT_EQ(CoreDev()->bOverlay, 0);
    ui_->ClickItem(page_, 1276);
    EXPECT_EQ(CoreDev()->bCreateForm, 1);
    EXPECT_FALSE(Enabled(1205));
    ui_->ClickItem(page_, 1276);
    EXPECT_EQ(CoreDev()->bCreateForm, 0);
    EXPECT_TRUE(Enabled(1205));
}

// A booklet layout takes the overlay away where the model prints booklets: on a model with form-file
// overlays and a registered form, the overlay check box is enabled for one- and two-sided printing and
// disabled for both booklet layouts; a model without booklet printing leaves it enabled.
TEST_F(WoStatesTest, ABookletLayoutDisablesTheOverlayCheckBoxWhereTheModelPrintsBooklets) {
    const std::pair<std::string, std::string> soft = {"pair Overlay_DlgType \"SoftAndPrinter2Overlay\"",
                                                      "pair Overlay_DlgType \"SoftOverlay\""};
    struct Case {
        bool booklets;
        BYTE duplex;
        bool enabled;
    };
    const Case cases[] = {{true, 1, true},  {true, 2, true},  {true, 3, false},
                          {true, 4, false}, {false, 3, true}, {false, 4, true}};
    CreateDirectoryW(u"C:\\Forms", nullptr);
    ustart::RegisterForms(ustart::FormListKey(admin_), {{u"C:\\Forms\\a.QFO", "Invoice"}});
    int compiledFor = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "booklets " << c.booklets << ", duplex " << int(c.duplex));
        if (compiledFor != int(c.booklets)) {
            if (probe_) {
                FreeLibrary(templates_);
                FreeLibrary(probe_);
                templates_ = probe_ = nullptr;
            }
            std::vector<std::pair<std::string, std::string>> edits = {soft};
            if (!c.booklets)
                edits.push_back({"pair BookletPrint \"Driver\"", "pair BookletPrint \"Disable\""});
            ASSERT_TRUE(ustart::CompileShippedWithAll(folder_, edits));
            LoadProbe();
            compiledFor = int(c.booklets);
        }
        MakeCoreRecord();
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
        CoreDev()->nDuplex = c.duplex;
        OpenPage(190, "Prc_DocWOProc");
        EXPECT_EQ(SendDlgItemMessageW(page_, 1326, LB_GETCOUNT, 0, 0), 1) << "the form is listed";
        EXPECT_TRUE(Visible(1205));
        EXPECT_EQ(Enabled(1205), c.enabled);
        EXPECT_EQ(CoreDev()->nDuplex, c.duplex) << "the layout stays";
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

// The 32-bit printing host cannot carry a watermark on an application's own (plug-in) sheet of a connection
// printer: there the switch is disabled and the watermark cleared, also when the setting comes back on before
// the next refresh. A local printer, another host and the UI core's own sheet keep both. The sheet's notices
// are off, so what is seen is the page's own rule.
TEST_F(WoStatesTest, AConnectionsPluginSheetInThe32BitHostHasNoWatermark) {
    testkit::PrinterSetup remote = Installed();
    remote.server = u"PRINTSRV";
    remote.printerName = u"Floor 3";
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(remote, &message), 0u) << message;
    std::u16string remoteName = testkit::QueueNameOf(remote);
    HANDLE hRemote = nullptr;
    ASSERT_TRUE(OpenPrinterW(remoteName.data(), &hRemote, nullptr));
    LoadProbe();
    struct Case {
        const char* name;
        bool plugin, connection;
        const char* image;
        bool kept;
    };
    const Case cases[] = {
        {"plug-in sheet, connection, 32-bit host", true, true, "C:\\Windows\\SysWOW64\\SPLWOW64.EXE", false},
        {"plug-in sheet, local printer, 32-bit host", true, false, "C:\\Windows\\SysWOW64\\SPLWOW64.EXE",
         true},
        {"plug-in sheet, connection, another host", true, true, "C:\\Program Files\\App\\WORDPAD.EXE", true},
        {"core sheet, connection, 32-bit host", false, true, "C:\\Windows\\SysWOW64\\SPLWOW64.EXE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine().Set("image", c.image);
        MakeCoreRecord();
        sheettest::PluginDocSheet plugin;
        HANDLE hPrinter = c.connection ? hRemote : admin_;
        POEMDEV p = c.plugin ? plugin.oem.get() : CoreDev();
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), p, admin_), nullptr);
        if (c.plugin)
            plugin.host.uips.Put<HANDLE>(16, hPrinter);
        else
            sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, hPrinter);
        LPCPROPSHEETPAGEW ctx = c.plugin ? plugin.Ctx() : sheetCore_->Ctx();
        if (PDEVOPTION dev = UiGetDevOption(ctx))
            dev->nDisplayConstMsg = 0;
        p->bWmk = 1;
        OpenPage(190, "Prc_DocWOProc", c.plugin ? reinterpret_cast<LPARAM>(plugin.record.Bytes()) : 0);
        EXPECT_TRUE(Visible(1208));
        EXPECT_EQ(Enabled(1208), c.kept);
        EXPECT_EQ(p->bWmk, c.kept ? 1 : 0);
        EXPECT_EQ(Checked(1208), c.kept);
        EXPECT_EQ(Enabled(1280), c.kept) << "the watermark list follows the setting";
        // The setting back on: the next refresh of the page clears it again.
        p->bWmk = 1;
        Notify(PSN_SETACTIVE);
        ui_->Pump();
        EXPECT_EQ(p->bWmk, c.kept ? 1 : 0);
        EXPECT_EQ(Enabled(1208), c.kept);
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
    ClosePrinter(hRemote);
}

// On a system before Vista, the UI core's own sheet of a connection printer that spools in EMF cannot carry
// the password-protected copy option while copy protection is off: the page puts the option back to the
// printer's default before it selects it in its list. On Vista or later, on a local printer or without EMF
// spooling the stored option stays.
TEST_F(WoStatesTest, BeforeVistaAConnectionSpoolingInEmfGivesThePasswordOptionBackToItsDefault) {
    ASSERT_TRUE(ustart::CompileShippedWithAll(
        folder_, {{"pair CopyProtect \"Driver\"\n  pair CopyProtect_DlgType \"DriverTYPE3\"",
                   "pair CopyProtect \"TYPE2\"\n  pair CopyProtect_DlgType \"TYPE1\""}}));
    testkit::PrinterSetup remote = Installed();
    remote.server = u"PRINTSRV";
    remote.printerName = u"Floor 3";
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(remote, &message), 0u) << message;
    std::u16string remoteName = testkit::QueueNameOf(remote);
    HANDLE hRemote = nullptr;
    ASSERT_TRUE(OpenPrinterW(remoteName.data(), &hRemote, nullptr));
    LoadProbe();
    constexpr BYTE kPasswordCopy = 2;
    struct Case {
        const char* name;
        const char* winver;
        bool connection;
        SHORT emfSpool;
        bool fixed;
    };
    const Case cases[] = {
        {"XP, connection, EMF spooling", "5.1.2600", true, 1, true},
        {"Windows 10, connection, EMF spooling", "10.0.19045", true, 1, false},
        {"XP, local printer, EMF spooling", "5.1.2600", false, 1, false},
        {"XP, connection, no EMF spooling", "5.1.2600", true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine().Set("winver", c.winver);
        MakeCoreRecord();
        HANDLE hPrinter = c.connection ? hRemote : admin_;
        sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, hPrinter);
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), hPrinter), nullptr);
        const BYTE byDefault = CoreDev()->nCSE_CopyProtectOp;
        ASSERT_NE(byDefault, kPasswordCopy) << "the model's default is another option";
        PDEVOPTION dev = UiGetDevOption(sheetCore_->Ctx());
        ASSERT_NE(dev, nullptr);
        dev->nDisplayConstMsg = 0;
        dev->nEmfSpool = c.emfSpool;
        CoreDev()->bCopyProtect = 0;
        CoreDev()->nCSE_CopyProtectOp = kPasswordCopy;
        OpenPage(104, "Prc_DocWOProc");
        HWND hList = GetDlgItem(page_, 3175);
        ASSERT_NE(hList, nullptr);
        // The list offers the password option, so there is something to take back.
        bool offered = false;
        for (LRESULT i = 0; i < SendMessageW(hList, CB_GETCOUNT, 0, 0); i++) {
            const auto* row = reinterpret_cast<const BYTE*>(SendMessageW(hList, CB_GETITEMDATA, i, 0));
            LONG id = 0;
            if (row)
                memcpy(&id, row + offsetof(OPTLISTITEM, nId), sizeof(id));
            offered = offered || id == kPasswordCopy;
        }
        EXPECT_TRUE(offered);
        EXPECT_EQ(CoreDev()->nCSE_CopyProtectOp, c.fixed ? byDefault : kPasswordCopy);
        const LRESULT sel = SendMessageW(hList, CB_GETCURSEL, 0, 0);
        ASSERT_GE(sel, 0);
        const auto* row = reinterpret_cast<const BYTE*>(SendMessageW(hList, CB_GETITEMDATA, sel, 0));
        ASSERT_NE(row, nullptr);
        LONG shown = 0;
        memcpy(&shown, row + offsetof(OPTLISTITEM, nId), sizeof(shown));
        EXPECT_EQ(shown, c.fixed ? byDefault : kPasswordCopy) << "the list shows the option kept";
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
    ClosePrinter(hRemote);
}

} // namespace

// The Watermark/Overlay page's controls over models that offer its sections differently: which controls a
// model shows (copy protection, header/footer, date/time and numbering, the three overlay forms), and which a
// sheet without the right to change settings leaves disabled.
#include "page_sheet_fixture.hpp"

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <drvdefaults.h>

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

} // namespace

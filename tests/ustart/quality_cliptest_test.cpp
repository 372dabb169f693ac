// The label-clipping self-test on the Help buttons of the Quality, Other and Version pages and of the
// Quality page's dialogs (with the colour dialogs they open: Color Setting, Color Adjust and Color Profile
// Management): with the printer's "ClipTest" value set and the left Shift, Ctrl and Alt keys
// held, Help writes the screen's banners around one line per shown caption and list item and opens no
// help; without the keys it opens the screen's topic. The lines expected are read from the live window
// (every shown button, captioned label, combo box item and list box item), not from the pages' tables.
#include "quality_page_fixture.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <memory>
#include <vector>

#include <commctrl.h>
#include <htmlhelp.h>
#include <prsht.h>
#include <winspool.h>

#include <testkit/machine.hpp>
#include <testkit/ui.hpp>
#include <winplat/help.hpp>
#include <winplat/user.hpp>

#include "../devmode/sheet_fixture.hpp"

namespace {

using qualitytest::QualityPageTest;

std::u16string TextOf(HWND h) {
    WCHAR text[300] = {};
    GetWindowTextW(h, text, 300);
    return text;
}

// The caption as the test measures it: a single '&' goes, "&&" stays as one '&'.
std::u16string WithoutMnemonics(const std::u16string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == u'&') {
            if (i + 1 < s.size() && s[i + 1] == u'&')
                out += s[++i];
            continue;
        }
        out += s[i];
    }
    return out;
}

std::u16string ClassOf(HWND h) {
    WCHAR name[64] = {};
    GetClassNameW(h, name, 64);
    return name;
}

// The texts a caption-fit report of this window must name: each shown button that is not owner-drawn,
// each shown label with a caption, and every item of each shown combo box and list box; with `pages`, also
// those of each shown child page (a dialog inside the window).
void AddShownTexts(HWND window, bool pages, std::vector<std::string>& texts) {
    for (HWND h = GetWindow(window, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
        if (!IsWindowVisible(h))
            continue;
        const std::u16string cls = ClassOf(h);
        if (cls == u"#32770") {
            if (pages)
                AddShownTexts(h, false, texts);
            continue;
        }
        const LONG style = GetWindowLongW(h, GWL_STYLE);
        if (cls == u"Button") {
            if ((style & BS_TYPEMASK) != BS_OWNERDRAW)
                texts.push_back(testkit::U8(WithoutMnemonics(TextOf(h))));
        } else if (cls == u"Static") {
            const LONG type = style & SS_TYPEMASK;
            const bool text = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
                              type == SS_LEFTNOWORDWRAP;
            if (text && !TextOf(h).empty())
                texts.push_back(testkit::U8(WithoutMnemonics(TextOf(h))));
        } else if (cls == u"ComboBox" || cls == u"ListBox") {
            const bool combo = cls == u"ComboBox";
            const LRESULT n = SendMessageW(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < n; i++) {
                WCHAR item[300] = {};
                SendMessageW(h, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                             reinterpret_cast<LPARAM>(item));
                texts.push_back(testkit::U8(item));
            }
        }
    }
}

std::vector<std::string> ShownTexts(HWND window, bool pages) {
    std::vector<std::string> texts;
    AddShownTexts(window, pages, texts);
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The quoted text of each report line between the banners of `screen` (empty when a banner is missing).
std::vector<std::string> ReportedTexts(const std::string& log, const std::string& screen, bool* framed) {
    const std::string start = "********** " + screen + " Start  ********************\n";
    const std::string finish = "********** " + screen + " Finish ********************\n";
    const size_t a = log.find(start);
    const size_t b = a == std::string::npos ? a : log.find(finish, a);
    *framed = a != std::string::npos && b != std::string::npos && b + finish.size() == log.size();
    std::vector<std::string> texts;
    if (!*framed)
        return texts;
    std::istringstream lines(log.substr(a + start.size(), b - a - start.size()));
    for (std::string line; std::getline(lines, line);) {
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        EXPECT_TRUE(line.rfind("Ok     ", 0) == 0 || line.rfind("Check!!", 0) == 0) << line;
        EXPECT_NE(open, close) << line;
        if (open != close)
            texts.push_back(line.substr(open + 1, close - open - 1));
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

struct Screen {
    const char* name;    // the banner's screen name
    const char* variant; // the model text replaced, or none
    const char* by;
    int page;         // the page's template
    const char* proc; // and its procedure
    int dialog;       // 0: the page's own Help; else the dialog the page's button `opener` opens
    int opener;
    ULONG_PTR topic;
    int colorMatch; // the colour matching the Quality page opens with (8 Custom: Setting opens Color Setting)
    int via;        // 0, or the dialog `opener` opens, whose button `viaOpener` opens `dialog`
    int viaOpener;
    bool plugin; // on a plug-in host's sheet rather than the UI core's
    bool pages;  // the report covers the child page shown in the dialog
    int tab;     // -1, or the tab of the dialog's tab control 1877 chosen before Help
};

const Screen kScreens[] = {
    {"Quality Tab", nullptr, nullptr, 105, "Prc_DocQualityProc", 0, 0, 6000, 7, 0, 0, false, false, -1},
    {"Other Tab", nullptr, nullptr, 187, "Prc_DocOtherProc", 0, 0, 9200, 7, 0, 0, false, false, -1},
    {"Version Tab", nullptr, nullptr, 106, "Prc_DocVersionProc", 0, 0, 9000, 7, 0, 0, false, false, -1},
    {"Color Adjustment Dialog", nullptr, nullptr, 105, "Prc_DocQualityProc", 197, 1295, 6150, 7, 0, 0, false,
     false, -1},
    {"Color Adjustment Dialog", "pair Dlg_ColorAdjust \"TYPE2\"", "pair Dlg_ColorAdjust \"TYPE3\"", 105,
     "Prc_DocQualityProc", 225, 1295, 6150, 7, 0, 0, false, false, -1},
    {"ICM Setting Dialog", nullptr, nullptr, 105, "Prc_DocQualityProc", 129, 1007, 6520, 7, 0, 0, false,
     false, -1},
    {"Font Setting Dialog", nullptr, nullptr, 105, "Prc_DocQualityProc", 121, 1301, 6350, 7, 0, 0, false,
     false, -1},
    {"Color Setting Dialog", nullptr, nullptr, 105, "Prc_DocQualityProc", 125, 1007, 6632, 8, 0, 0, false,
     false, -1},
    {"Color Setting Dialog", nullptr, nullptr, 105, "Prc_DocQualityProc", 124, 1007, 6633, 8, 0, 0, true,
     false, -1},
    {"Color Adjust Dialog", nullptr, nullptr, 105, "Prc_DocQualityProc", 146, 1007, 6180, 8, 125, 1146, false,
     true, -1},
    {"Color Profile Management Dialog", nullptr, nullptr, 105, "Prc_DocQualityProc", 218, 1007, 6900, 8, 124,
     1528, true, true, -1},
    {"Color Adjust Dialog", nullptr, nullptr, 105, "Prc_DocQualityProc", 146, 1007, 6220, 8, 125, 1146, false,
     true, 1},
    {"Color Adjust Dialog", nullptr, nullptr, 105, "Prc_DocQualityProc", 146, 1007, 6260, 8, 125, 1146, false,
     true, 2},
    {"Color Adjust Dialog", nullptr, nullptr, 105, "Prc_DocQualityProc", 146, 1007, 6330, 8, 124, 1146, true,
     true, 1},
};

void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.name << " (" << (s.dialog ? s.dialog : s.page) << ")";
}

class QualityClipFixture : public QualityPageTest {
protected:
    void TearDown() override {
        HoldKeys(false);
        QualityPageTest::TearDown();
    }
    std::string Log() {
        std::ifstream in(Machine().Root() + "/debug.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The debugger output since the last call.
    std::string Fresh() {
        const std::string all = Log();
        std::string fresh = all.substr(std::min(mark_, all.size()));
        mark_ = all.size();
        return fresh;
    }
    static void HoldKeys(bool down) {
        for (UINT vk : {VK_LSHIFT, VK_LCONTROL, VK_LMENU})
            winplat::user::SetKeyDown(vk, down);
    }
    void SwitchOn() {
        WCHAR name[] = u"ClipTest";
        DWORD mode = 1;
        ASSERT_EQ(SetPrinterDataW(admin_, name, REG_DWORD, reinterpret_cast<LPBYTE>(&mode), 4), 0u);
    }
    // Help on `window` (the page's PSN_HELP or the dialog's button 9) with the keys held, then without.
    void HelpTwice(HWND window, const std::function<void()>& help, const Screen& s) {
        winplat::ClearRecordedHelpRequests();
        Fresh();
        HoldKeys(true);
        help();
        HoldKeys(false);
        const std::string log = Fresh();
        bool framed = false;
        const std::vector<std::string> reported = ReportedTexts(log, s.name, &framed);
        EXPECT_TRUE(framed) << log;
        const std::vector<std::string> shown = ShownTexts(window, s.pages);
        EXPECT_GT(shown.size(), 3u);
        EXPECT_EQ(reported, shown) << log;
        // Every caption fits its control. Item lines are not held to it: the Quality page's first colour
        // mode, "Auto (Color/Black and White)", is drawn whole (the page's picture) but is still reported,
        // as it takes more than the self-test's share of the field beside the arrow.
        EXPECT_EQ(log.find("Check!! \""), std::string::npos) << log;
        EXPECT_TRUE(winplat::RecordedHelpRequests().empty()) << "the test shows no help";
        help();
        EXPECT_EQ(Fresh(), "") << "without the keys no report";
        const auto asked = winplat::RecordedHelpRequests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].command, static_cast<UINT>(HH_HELP_CONTEXT));
        EXPECT_EQ(asked[0].data, s.topic);
    }
    size_t mark_ = 0;
    std::unique_ptr<sheettest::PluginDocSheet> plugin_; // outlives the sheet, which ends in TearDown
};

class QualityClipTest : public QualityClipFixture, public ::testing::WithParamInterface<Screen> {};

TEST_P(QualityClipTest, HelpWithTheKeysReportsEveryShownCaptionAndOtherwiseOpensTheTopic) {
    const Screen& s = GetParam();
    if (s.variant)
        Load({{s.variant, s.by}});
    else
        Load();
    SwitchOn();
    Dev()->nColorMatch = static_cast<BYTE>(s.colorMatch); // 7: the matching Setting button opens ICM Setting
    if (s.plugin) {
        plugin_ = std::make_unique<sheettest::PluginDocSheet>();
        memcpy(plugin_->oem.get(), Dev(), sizeof(OEMDEV));
        plugin_->host.uips.Put<HANDLE>(16, admin_); // the host's printer
        OpenPage(s.page, s.proc, reinterpret_cast<LPARAM>(plugin_->record.Bytes()));
    } else {
        OpenSheet(s.page, s.proc);
    }
    if (s.dialog == 0) {
        HelpTwice(
            page_, [&] { Notify(PSN_HELP); }, s);
        return;
    }
    bool opened = false;
    if (s.via != 0)
        ui_->Script(s.via, {[&](testkit::Ui& ui, HWND d) { ui.ClickItem(d, s.viaOpener); }}, IDCANCEL);
    ui_->Script(s.dialog, {[&](testkit::Ui& ui, HWND d) {
                    opened = true;
                    if (s.tab >= 0)
                        ui.Select(d, 1877, s.tab);
                    HelpTwice(
                        d, [&] { ui.ClickItem(d, 9); }, s);
                    EXPECT_TRUE(IsWindow(d)) << "Help leaves the dialog open";
                }},
                IDCANCEL);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(s.opener, BN_CLICKED), 0);
    EXPECT_TRUE(opened);
    if (s.via != 0) {
        EXPECT_EQ(ui_->OpenedTemplates(), (std::vector<int>{s.via, s.dialog}));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, QualityClipTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             std::string name = info.param.name;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name +
                                    std::to_string(info.param.dialog ? info.param.dialog : info.param.page) +
                                    (info.param.plugin ? "Plugin" : "") +
                                    (info.param.tab >= 0 ? "Tab" + std::to_string(info.param.tab) : "");
                         });

// A caption the template's control cannot hold is reported as clipped, with its widths in the long form;
// the others of the page still fit.
TEST_F(QualityClipFixture, ACaptionLongerThanItsControlIsReportedAsClipped) {
    Load();
    WCHAR name[] = u"ClipTest";
    DWORD mode = 4; // only what does not fit, in the long form
    ASSERT_EQ(SetPrinterDataW(admin_, name, REG_DWORD, reinterpret_cast<LPBYTE>(&mode), 4), 0u);
    OpenSheet();
    const std::u16string longCaption = u"Toner Save for every page of every document, always and everywhere";
    SetDlgItemTextW(page_, 1009, longCaption.c_str());
    Fresh();
    HoldKeys(true);
    Notify(PSN_HELP);
    HoldKeys(false);
    const std::string log = Fresh();
    std::istringstream lines(log);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);)
        all.push_back(line);
    ASSERT_GE(all.size(), 3u) << log;
    EXPECT_EQ(all.front(), "********** Quality Tab Start  ********************");
    EXPECT_EQ(all.back(), "********** Quality Tab Finish ********************");
    // Of the captions only the long one is reported.
    std::vector<std::string> captions;
    for (const std::string& line : all)
        if (line.rfind("Check!! \"", 0) == 0)
            captions.push_back(line);
    ASSERT_EQ(captions.size(), 1u) << log;
    const std::string line = captions[0];
    EXPECT_EQ(line.rfind("Check!! \"" + testkit::U8(longCaption) + "\"        #[DisplayWidth: ", 0), 0u)
        << line;
    // The numbers: the check box's width less its 18-pixel margin, 95 % of it, and a wider text.
    RECT r{};
    GetWindowRect(GetDlgItem(page_, 1009), &r);
    const int available = r.right - r.left - 18;
    int display = 0, text = 0, ctrl = 0, margin = -1, extra = -1;
    ASSERT_EQ(sscanf(line.substr(line.find("#[")).c_str(),
                     "#[DisplayWidth: %d, CharWidth: %d, Ctrl: %d, Mrgn: %d, MrgnAdd: %d]#", &display, &text,
                     &ctrl, &margin, &extra),
              5)
        << line;
    EXPECT_EQ(ctrl, r.right - r.left);
    EXPECT_EQ(margin, 18);
    EXPECT_EQ(extra, 0);
    const int reserve = available - available * 95 / 100;
    EXPECT_EQ(display, reserve < 4 ? available - 4 : available - reserve);
    EXPECT_GT(text, display);
}

} // namespace

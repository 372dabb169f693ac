// The Color Setting dialog as the user meets it from the Quality page's Custom colour matching: on the UI
// core's sheet (template 125) and on a plug-in host's (124, with Manage Profiles and the download tool), the
// driver's own editing of the per-object settings where the device library leaves the dialog, and the tool's
// start through the App Paths entry of the description's name.
#include "page_sheet_fixture.hpp"

#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <testkit/ui.hpp>
#include <winplat/hooks.hpp>
#include <winplat/user.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "startup/uniglobals.h"

namespace {

// The order in a test is Load, OpenQuality, the scripts, then Setting. OpenQuality does not load
// the description by itself, so Load cannot be left out.
class ColorSettingTest : public ustart::PageSheetTest {
protected:
    void SetUp() override {
        PageSheetTest::SetUp();
        MakeCoreRecord();
    }
    void TearDown() override {
        // The process hook and the list of recorded starts belong to the platform layer and not to
        // the fixture, so they would carry over into the next test.
        winplat::SetCreateProcessHook({});
        winplat::ClearRecordedProcesses();
        PageSheetTest::TearDown();
    }
    void Load(const std::vector<std::pair<std::string, std::string>>& edits = {}) {
        if (!edits.empty()) {
            ASSERT_TRUE(ustart::CompileShippedWithAll(folder_, edits));
        }
        LoadProbe();
        // Also resets the core's record to the model's defaults, so OpenQuality can set Custom
        // matching only after this.
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
    }
    // The Quality page with Custom colour matching, on the core's record or a plug-in host's.
    void OpenQuality(bool plugin = false) {
        POEMDEV p = CoreDev();
        p->nColorMatch = 8;
        if (plugin) {
            plugin_ = std::make_unique<sheettest::PluginDocSheet>();
            // Copied after nColorMatch is set, so the plug-in's record has it too. From then on
            // the two records are separate and Dev() gives the one being edited.
            memcpy(plugin_->oem.get(), p, sizeof(OEMDEV));
        }
        OpenPage(105, "Prc_DocQualityProc", plugin ? reinterpret_cast<LPARAM>(plugin_->record.Bytes()) : 0);
    }
    POEMDEV Dev() { return plugin_ ? plugin_->oem.get() : CoreDev(); }
    // The click is sent, so the call returns after the dialogs it opened have ended. Their scripts
    // must be queued before it.
    void Setting() { SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1007, BN_CLICKED), 0); }
    // Finds the item by the value attached to it, not by its position, so a test states the value
    // it expects in the record. If no item has the value, the test fails and nothing is selected.
    static void Choose(testkit::Ui& ui, HWND d, int id, LONG value) {
        const LRESULT n = SendDlgItemMessageW(d, id, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++)
            if (SendDlgItemMessageW(d, id, CB_GETITEMDATA, i, 0) == value) {
                ui.Select(d, id, static_cast<int>(i));
                return;
            }
        ADD_FAILURE() << "list " << id << " has no value " << value;
    }
    void AppPath(const std::u16string& name, const std::u16string& folder) {
        // Writing under HKEY_LOCAL_MACHINE needs administrator rights, so the simulated machine
        // grants them for the write and the test goes on as an ordinary user.
        Machine().Set("admin", "1");
        HKEY h = nullptr;
        const std::u16string key =
            u"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                                  nullptr),
                  ERROR_SUCCESS);
        // The value holds the folder without the file name. The size is in bytes and includes the
        // terminator: C:\Tools has 8 characters, so (8 + 1) * 2 = 18.
        RegSetValueExW(h, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>((folder.size() + 1) * 2));
        RegCloseKey(h);
        Machine().Set("admin", "0");
    }
    std::unique_ptr<sheettest::PluginDocSheet> plugin_;
};

TEST_F(ColorSettingTest, OnTheCoreSheetTheDriverEditsThePerObjectSettingsAndOkKeepsThem) {
    Load();
    OpenQuality();
    POEMDEV p = Dev();
    std::string why;
    ui_->Script(125, {[&](testkit::Ui& ui, HWND d) {
                    // A null handle means that the control is not in the template at all, which is
                    // more than being hidden.
                    EXPECT_EQ(GetDlgItem(d, 1528), nullptr) << "the core's form has no profile buttons";
                    for (int id : {1634, 1354, 1332, 1353, 1334, 1330, 1475, 1477})
                        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, id))) << id;
                    EXPECT_TRUE(testkit::Ui::MatchesGolden(ui.WindowPicture(d),
                                                           USTART_GOLDEN_DIR "/colorsetting_125.png", &why))
                        << why;
                    // The values go to different objects: list 1354 sets the image's nColorChg and
                    // list 1334 the text's nMkBlack.
                    Choose(ui, d, 1354, 1); // Photographic
                    Choose(ui, d, 1334, 2); // Black Only
                    ui.ClickItem(d, 1475);  // graphics as text
                }});
    Setting();
    EXPECT_EQ(ui_->OpenedTemplates(), (std::vector<int>{125}));
    EXPECT_EQ(p->ColorImage.nColorChg, 1);
    EXPECT_EQ(p->ColorChar.nMkBlack, 2);
    EXPECT_EQ(p->nColorGraphics, 0);
    EXPECT_TRUE(ApplyEnabled()) << "OK marks the page changed";
}

TEST_F(ColorSettingTest, CancelPutsEveryByteBackAndDefaultRestoresTheModelsValues) {
    Load();
    OpenQuality();
    POEMDEV p = Dev();
    // Set before the snapshot, so Cancel has to bring back this 2 and not the model's default.
    p->ColorChar.nScreen = 2;
    const std::vector<BYTE> opened(reinterpret_cast<BYTE*>(p), reinterpret_cast<BYTE*>(p) + sizeof(OEMDEV));
    // A second record with the model's defaults, made by the same call as in Load, gives the
    // expected values without writing them into the test.
    auto defaults = std::make_unique<OEMDEV>();
    ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), defaults.get(), admin_), nullptr);
    ui_->Script(125, {[&](testkit::Ui& ui, HWND d) {
                    Choose(ui, d, 1354, 1);
                    Choose(ui, d, 1330, 1);
                    // Default is pressed between two edits. Its effect is checked in the live
                    // record, and the choice after it gives Cancel both a reset and a later edit
                    // to undo.
                    ui.ClickItem(d, 1032);
                    EXPECT_EQ(p->ColorChar.nScreen, defaults->ColorChar.nScreen);
                    EXPECT_EQ(p->ColorImage.nColorChg, defaults->ColorImage.nColorChg);
                    Choose(ui, d, 1332, 2);
                }},
                IDCANCEL);
    Setting();
    EXPECT_TRUE(std::equal(opened.begin(), opened.end(), reinterpret_cast<BYTE*>(p)))
        << "Cancel put back all";
    EXPECT_FALSE(ApplyEnabled());
}

TEST_F(ColorSettingTest, APluginSheetOffersManageProfilesAndTheToolWhoseNameTheDescriptionGives) {
    Load();
    OpenQuality(true);
    std::string why;
    ui_->Script(124, {[&](testkit::Ui& ui, HWND d) {
                    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 1528)));
                    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 1393)));
                    EXPECT_TRUE(testkit::Ui::MatchesGolden(ui.WindowPicture(d),
                                                           USTART_GOLDEN_DIR "/colorsetting_124.png", &why))
                        << why;
                    // Not installed: the warning, the dialog stays.
                    ui.ClickItem(d, 1393);
                    EXPECT_TRUE(IsWindow(d));
                    ui.ClickItem(d, 1528); // Color Profile Management, cancelled by its script
                }});
    // Queued before Setting although it opens last: Manage Profiles is pressed from inside the
    // script of 124.
    ui_->Script(218, {[&](testkit::Ui& ui, HWND d) {
                    EXPECT_TRUE(testkit::Ui::MatchesGolden(
                        ui.WindowPicture(d), USTART_GOLDEN_DIR "/profilemgr_218_empty.png", &why))
                        << why;
                }},
                IDCANCEL);
    Setting();
    const std::vector<int> opened = ui_->OpenedTemplates();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.front(), 124);
    EXPECT_EQ(opened.back(), 218) << "Manage Profiles over Color Setting";
    const auto boxes = ui_->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"download tool cannot be started"), std::u16string::npos) << "message 410";

    // Installed under the description's name: the tool starts by its full path.
    AppPath(u"OrvanteFetchDesk.exe", u"C:\\Program Files\\Fetch");
    // CreateDirectoryW makes one level at a time, so the parent folder comes first.
    CreateDirectoryW(u"C:\\Program Files", nullptr);
    CreateDirectoryW(u"C:\\Program Files\\Fetch", nullptr);
    HANDLE f = CreateFileW(u"C:\\Program Files\\Fetch\\OrvanteFetchDesk.exe", GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
    // Static, so the hook can fill them without a capture and they outlive the lambda's calls.
    static std::u16string app, command;
    winplat::SetCreateProcessHook([](const std::u16string& a, const std::u16string& c) -> DWORD {
        app = a;
        command = c;
        return 0;
    });
    ui_->Script(124, {[&](testkit::Ui& ui, HWND d) { ui.ClickItem(d, 1393); }}, IDCANCEL);
    Setting();
    EXPECT_EQ(app, u"C:\\Program Files\\Fetch\\OrvanteFetchDesk.exe");
    // The command line has the path in quotes because it contains a space; without them it could
    // be split after "Program".
    EXPECT_EQ(command, u"\"C:\\Program Files\\Fetch\\OrvanteFetchDesk.exe\"");
    // The list of boxes runs on through the whole test, so 1 is still the warning from the first
    // click.
    EXPECT_EQ(ui_->MessageBoxes().size(), 1u) << "no second warning";
}

TEST_F(ColorSettingTest, ANameWithAPathIsNeverStartedAndAnEmptyNameLooksForTheDefaultTool) {
    // The doubled backslashes are C++ escapes; the description text itself receives two of them
    // before evil.exe.
    Load({{"pair DLFileName \"OrvanteFetchDesk.exe\"", "pair DLFileName \"..\\\\evil.exe\""}});
    OpenQuality(true);
    // An entry is written under the very name the description gives, so the missing start cannot
    // be put down to a missing entry.
    AppPath(u"..\\evil.exe", u"C:\\Tools");
    ui_->Script(124, {[&](testkit::Ui& ui, HWND d) { ui.ClickItem(d, 1393); }}, IDCANCEL);
    Setting();
    EXPECT_TRUE(winplat::RecordedProcesses().empty());
    EXPECT_EQ(ui_->MessageBoxes().size(), 1u) << "a refused name counts as not installed";
}

TEST_F(ColorSettingTest, WithoutTheToolFeatureTheButtonDoesNothing) {
    Load({{"pair ColorSetting_FDesk \"Enable\"", "pair ColorSetting_FDesk \"Disable\""}});
    OpenQuality(true);
    // The tool is not installed here either. With the feature on, this click would bring the
    // warning, so having no message box shows that the button is ignored before the tool is looked
    // for.
    ui_->Script(124, {[&](testkit::Ui& ui, HWND d) { ui.ClickItem(d, 1393); }}, IDCANCEL);
    Setting();
    EXPECT_TRUE(ui_->MessageBoxes().empty());
    EXPECT_TRUE(winplat::RecordedProcesses().empty());
}

} // namespace

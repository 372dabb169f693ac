// The tabbed copy-protect editor of a model whose description makes copy protection kind 2 (the shipped
// description with that one line changed), opened from the Watermark/Overlay page's Edit button: the
// print-item check on leaving the first tab and on OK, the password enciphered at OK and shown again
// deciphered, the refused passwords, Repeatable Stamp on the second tab, Cancel; pictured with both tabs.
#include "page_sheet_fixture.hpp"

#include <drvdefaults.h>
#include <drvrecords.h>

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <winplat/comctl.hpp>
#include <winplat/user.hpp>

#include "framework/uisheetwork.h"

namespace {

std::u16string TextOf(HWND d, int id) {
    char16_t t[128] = {};
    GetDlgItemTextW(d, id, t, 128);
    return t;
}

// The page window of tab item i.
HWND Tab(HWND d, int i) {
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    SendDlgItemMessageW(d, 3177, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    return reinterpret_cast<HWND>(item.lParam);
}

int CurrentTab(HWND d) {
    return static_cast<int>(SendDlgItemMessageW(d, 3177, TCM_GETCURSEL, 0, 0));
}

class CpTabDialogTest : public ustart::PageSheetTest {
protected:
    // The model with copy-protect kind 2, plus further edits of the description sources.
    void Load(std::vector<std::pair<std::string, std::string>> edits = {}) {
        edits.insert(edits.begin(),
                     {"pair CopyProtect \"Driver\"\n  pair CopyProtect_DlgType \"DriverTYPE3\"",
                      "pair CopyProtect \"TYPE2\"\n  pair CopyProtect_DlgType \"TYPE1\""});
        ASSERT_TRUE(ustart::CompileShippedWithAll(folder_, edits));
        LoadProbe();
        MakeCoreRecord();
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
        CoreDev()->bCopyProtect = 1;
        OpenPage(pageTemplate_, "Prc_DocWOProc");
    }
    POEMDEV Dev() { return CoreDev(); }
    std::vector<BYTE> Bytes() {
        const BYTE* p = reinterpret_cast<const BYTE*>(Dev());
        return std::vector<BYTE>(p, p + OEMDEV_SIZE);
    }
    // The editor as its launcher opens it (prompt: the page asks for the password), with the actions in it
    // and the button that ends it.
    INT_PTR RunEditor(std::vector<testkit::UiAction> actions, int end, BYTE prompt = 0) {
        typedef INT_PTR(WINAPI * PFN_OPEN)(INT, BYTE, HWND, LPCPROPSHEETPAGEW);
        auto open = reinterpret_cast<PFN_OPEN>(GetProcAddress(probe_, "Probe_OpenStampDialog"));
        EXPECT_NE(open, nullptr);
        if (!open)
            return -1;
        ui_->Script(215, std::move(actions), end);
        return open(215, prompt, page_, sheetCore_->Ctx());
    }
    // Selects the option of that id in the option list.
    static void ChooseOption(testkit::Ui& ui, HWND d, LONG id) {
        const int n = static_cast<int>(SendDlgItemMessageW(d, 3175, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; i++) {
            const BYTE* row =
                reinterpret_cast<const BYTE*>(SendDlgItemMessageW(d, 3175, CB_GETITEMDATA, i, 0));
            LONG rowId = 0;
            memcpy(&rowId, row + offsetof(OPTLISTITEM, nId), sizeof(rowId));
            if (rowId == id) {
                ui.Select(d, 3175, i);
                return;
            }
        }
        ADD_FAILURE() << "no option " << id;
    }
    ustart::SourceText src_;
    int pageTemplate_ = 190;
};

TEST_F(CpTabDialogTest, LeavingThePrintItemsWithNoneOnShowsTheMessageAndReChecksTheLastOne) {
    Load();
    Dev()->bStamp = 0;
    Dev()->bTimeDate = 1;
    Dev()->bSerialNo = 0;
    Dev()->bDistributionNumber = 0;
    Dev()->bJobNumber = 0;
    winplat::user::ClearMessageBoxes();
    int tabAfter = -1;
    bool checkedAgain = false;
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  HWND type = Tab(d, 0);
                  ASSERT_NE(type, nullptr);
                  ui.Check(type, 3182, false);
                  ui.Select(d, 3177, 1);
                  tabAfter = CurrentTab(d);
                  checkedAgain = IsDlgButtonChecked(type, 3182) == BST_CHECKED;
              }},
              IDOK);
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, src_.Text("MessageStr", "MSG_007"));
    EXPECT_EQ(boxes[0].text, src_.Text("MessageStr", "MSG_260"));
    EXPECT_EQ(tabAfter, 0) << "the tab stays";
    EXPECT_TRUE(checkedAgain);
    EXPECT_EQ(Dev()->bTimeDate, 1);
}

TEST_F(CpTabDialogTest, OpeningWithNoItemOnTurnsTheFirstStampOnAndCancelPutsTheSettingsBack) {
    Load();
    Dev()->bStamp = 0;
    Dev()->bTimeDate = 0;
    Dev()->bSerialNo = 0;
    Dev()->bDistributionNumber = 0;
    Dev()->bJobNumber = 0;
    Dev()->nFixedStamp = 4;
    const std::vector<BYTE> before = Bytes();
    bool stampOn = false;
    int stampItem = -2;
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  HWND type = Tab(d, 0);
                  stampOn = IsDlgButtonChecked(type, 3180) == BST_CHECKED;
                  stampItem = static_cast<int>(SendDlgItemMessageW(type, 3181, CB_GETCURSEL, 0, 0));
                  ChooseOption(ui, d, 4);
                  ui.Check(type, 3186, true);
              }},
              IDCANCEL);
    EXPECT_TRUE(stampOn);
    EXPECT_EQ(stampItem, 0);
    EXPECT_EQ(Bytes(), before);
}

TEST_F(CpTabDialogTest, APasswordIsEncipheredAtOkAndShownDecipheredNextTime) {
    Load();
    ASSERT_NE(Dev()->nCSE_CopyProtectOp, 0);
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  ChooseOption(ui, d, 2);
                  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 3174)));
                  ui.SetText(d, 3174, u"s3cret");
              }},
              IDOK);
    EXPECT_EQ(Dev()->nCSE_CopyProtectOp, 2);
    ASSERT_GT(Dev()->nCopyProtectPasswordLen, 0);
    EXPECT_LE(Dev()->nCopyProtectPasswordLen, 73);
    EXPECT_EQ(memmem(Dev()->byCopyProtectPassword, 73, "s3cret", 6), nullptr) << "never stored plain";
    std::u16string shown;
    RunEditor({[&](testkit::Ui&, HWND d) { shown = TextOf(d, 3174); }}, IDCANCEL);
    EXPECT_EQ(shown, u"s3cret");
    // An empty password keeps the bytes and stores length 0.
    std::vector<BYTE> cipher(Dev()->byCopyProtectPassword, Dev()->byCopyProtectPassword + 73);
    RunEditor({[&](testkit::Ui& ui, HWND d) { ui.SetText(d, 3174, u""); }}, IDOK);
    EXPECT_EQ(Dev()->nCopyProtectPasswordLen, 0);
    EXPECT_EQ(std::vector<BYTE>(Dev()->byCopyProtectPassword, Dev()->byCopyProtectPassword + 73), cipher);
    // A stored length beyond the field shows nothing.
    Dev()->nCopyProtectPasswordLen = 200;
    RunEditor({[&](testkit::Ui&, HWND d) { shown = TextOf(d, 3174); }}, IDCANCEL);
    EXPECT_EQ(shown, u"");
}

TEST_F(CpTabDialogTest, APasswordOutsideCodePage1252IsRefusedWithAMessageAndNothingStored) {
    Load();
    const std::vector<BYTE> before = Bytes();
    winplat::user::ClearMessageBoxes();
    bool stillOpen = false;
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  ChooseOption(ui, d, 2);
                  ui.SetText(d, 3174, u"\u65e5\u672c");
                  ui.ClickItem(d, IDOK);
                  stillOpen = IsWindow(d) && IsWindowVisible(d);
              }},
              IDCANCEL);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(winplat::user::MessageBoxes().size(), 1u);
    EXPECT_EQ(Bytes(), before);
}

TEST_F(CpTabDialogTest, WithoutThePasswordOptionTheControlsAreHiddenYetOkEnciphersTheShownPassword) {
    Load({{"  entry CP_PasswordCopy \"Password Copy\"\n", ""}});
    // A password stored earlier, enciphered by a first run with the option offered is not possible here:
    // the dialog shows the stored one deciphered and enciphers it again.
    bool hidden = false;
    RunEditor({[&](testkit::Ui&, HWND d) {
                  hidden = !IsWindowVisible(GetDlgItem(d, 3174)) && !IsWindowVisible(GetDlgItem(d, 3173));
                  SetDlgItemTextW(d, 3174, u"kept");
              }},
              IDOK);
    EXPECT_TRUE(hidden);
    EXPECT_GT(Dev()->nCopyProtectPasswordLen, 0) << "the hidden edit's text is enciphered at OK";
}

TEST_F(CpTabDialogTest, RepeatableStampDisablesThePatternAndEffectOfTheDetailTabAtOnce) {
    Load();
    std::vector<bool> before, after;
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  ChooseOption(ui, d, 1);
                  ui.Select(d, 3177, 1);
                  HWND detail = Tab(d, 1);
                  for (int id : {3206, 3207, 3209, 3210})
                      before.push_back(IsWindowEnabled(GetDlgItem(detail, id)) != FALSE);
                  ChooseOption(ui, d, 4);
                  for (int id : {3206, 3207, 3209, 3210})
                      after.push_back(IsWindowEnabled(GetDlgItem(detail, id)) != FALSE);
              }},
              IDOK);
    EXPECT_EQ(before, std::vector<bool>(4, true));
    EXPECT_EQ(after, std::vector<bool>(4, false));
    EXPECT_EQ(Dev()->nCSE_CopyProtectOp, 4);
}

// Default on a tab takes the default settings of that tab's fields only: the stamp items on the first, the
// size, angle and pattern on the detail tab.
TEST_F(CpTabDialogTest, DefaultOnATabResetsThatTabsFieldsAndLeavesTheOthers) {
    Load();
    OEMDEV defaults{};
    ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), &defaults, admin_), nullptr);
    const DWORD start = defaults.dwStartNumber + 7;
    const auto angle = static_cast<decltype(defaults.nAngle)>(defaults.nAngle == 45 ? 0 : 45);
    for (int tab : {0, 1}) {
        SCOPED_TRACE(tab);
        Dev()->dwStartNumber = start;
        Dev()->nAngle = angle;
        EXPECT_EQ(RunEditor({[&](testkit::Ui& ui, HWND d) {
                                ui.Select(d, 3177, tab);
                                ui.ClickItem(Tab(d, tab), 1032);
                            }},
                            IDOK),
                  1);
        EXPECT_EQ(Dev()->dwStartNumber, tab == 0 ? defaults.dwStartNumber : start);
        EXPECT_EQ(Dev()->nAngle, tab == 1 ? defaults.nAngle : angle);
    }
}

// A rule that holds the effect locked keeps its label and list disabled whatever option is chosen; the
// pattern beside them follows the option alone.
TEST_F(CpTabDialogTest, AnEffectTheRulesHoldLockedStaysDisabledWithItsLabel) {
    const std::string rules = "xpd constraints\n"
                              "version Ver_Cst \"1.00\"\n"
                              "rule force item=CSE_CP_Effect target=CSE_CP_Effect:CSE_CP_EmbossText\n"
                              "  when Copies > 0\n  disable\nend\n";
    std::ofstream(folder_ + "/rules.xpds", std::ios::binary) << rules;
    const std::string command =
        std::string(USTART_XPDC) + " '" + folder_ + "/rules.xpds' -o '" + folder_ + "/WDRX7T_C.XPD' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Load();
    Dev()->nCopies = 2;
    std::vector<bool> opened, repeatable, again;
    auto states = [](HWND detail) {
        std::vector<bool> v;
        for (int id : {3206, 3207, 3209, 3210})
            v.push_back(IsWindowEnabled(GetDlgItem(detail, id)) != FALSE);
        return v;
    };
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  ChooseOption(ui, d, 1);
                  ui.Select(d, 3177, 1);
                  opened = states(Tab(d, 1));
                  ChooseOption(ui, d, 4);
                  repeatable = states(Tab(d, 1));
                  ChooseOption(ui, d, 1);
                  again = states(Tab(d, 1));
              }},
              IDCANCEL);
    EXPECT_EQ(opened, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(repeatable, std::vector<bool>(4, false));
    EXPECT_EQ(again, (std::vector<bool>{true, true, false, false}));
}

// With the DES cipher a password ending in '+' cannot be told from the cipher's padding: it is refused where
// it is typed, and nothing is stored; an inner '+' is kept and deciphers back.
TEST_F(CpTabDialogTest, WithTheDesCipherAPasswordEndingInPlusIsRefusedAndAnInnerPlusKept) {
    Load({{"pair Encryption \"AES\"", "pair Encryption \"DES\""}});
    const std::vector<BYTE> before = Bytes();
    winplat::user::ClearMessageBoxes();
    bool stillOpen = false;
    int focus = 0;
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  ChooseOption(ui, d, 2);
                  ui.SetText(d, 3174, u"secret+");
                  ui.ClickItem(d, IDOK);
                  stillOpen = IsWindow(d) && IsWindowVisible(d);
                  focus = GetDlgCtrlID(GetFocus());
              }},
              IDCANCEL);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(focus, 3174);
    ASSERT_EQ(winplat::user::MessageBoxes().size(), 1u);
    EXPECT_EQ(Bytes(), before);
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  ChooseOption(ui, d, 2);
                  ui.SetText(d, 3174, u"s3+cret");
              }},
              IDOK);
    EXPECT_EQ(Dev()->nCopyProtectPasswordLen, 72) << "64 padded bytes under DES";
    EXPECT_EQ(memmem(Dev()->byCopyProtectPassword, 73, "s3+cret", 7), nullptr);
    std::u16string shown;
    RunEditor({[&](testkit::Ui&, HWND d) { shown = TextOf(d, 3174); }}, IDCANCEL);
    EXPECT_EQ(shown, u"s3+cret");
    EXPECT_EQ(winplat::user::MessageBoxes().size(), 1u);
}

TEST_F(CpTabDialogTest, OpenedForThePasswordTheFocusIsInThePasswordEdit) {
    Load();
    // The page asks when the user picked Password Copy there.
    Dev()->nCSE_CopyProtectOp = 2;
    for (BYTE prompt : {BYTE{0}, BYTE{1}}) {
        int focus = 0;
        RunEditor({[&](testkit::Ui&, HWND) { focus = GetDlgCtrlID(GetFocus()); }}, IDCANCEL, prompt);
        EXPECT_EQ(focus, prompt ? 3174 : 3175) << int(prompt);
    }
}

TEST_F(CpTabDialogTest, TheColourAdjustDialogOfTheDetailTabDisablesTheContrastForRepeatableStamp) {
    Load();
    std::vector<bool> enabled;
    ui_->Script(216, {[&](testkit::Ui& ui, HWND d) {
                    for (int id : {3212, 3216, 3222, 3224})
                        enabled.push_back(IsWindowEnabled(GetDlgItem(d, id)) != FALSE);
                    EXPECT_TRUE(
                        ui.SaveWindowPng(d, std::string(USTART_PICTURE_DIR) + "/copyprotect_216.png"));
                    ui.SetText(d, 3216, u"-1");
                }},
                IDOK);
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  ChooseOption(ui, d, 4);
                  ui.Select(d, 3177, 1);
                  ui.ClickItem(Tab(d, 1), 3201);
              }},
              IDOK);
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(Dev()->nCPE_CP_Density, -1);
}

// Both tab pages draw the tab control's themed background: each gets the dialog texture with the tab flag.
TEST_F(CpTabDialogTest, BothTabPagesGetTheTabTexture) {
    Load();
    std::vector<std::pair<HWND, DWORD>> textures;
    HWND pages[2] = {};
    RunEditor({[&](testkit::Ui&, HWND d) {
                  pages[0] = Tab(d, 0);
                  pages[1] = Tab(d, 1);
                  textures = winplat::comctl::ThemeDialogTextures();
              }},
              IDCANCEL);
    ASSERT_NE(pages[0], nullptr);
    ASSERT_NE(pages[1], nullptr);
    for (HWND page : pages)
        EXPECT_NE(std::find(textures.begin(), textures.end(),
                            std::pair<HWND, DWORD>{page, static_cast<DWORD>(ETDT_ENABLETAB)}),
                  textures.end());
}

TEST_F(CpTabDialogTest, PicturesOfBothTabs) {
    Load();
    Dev()->bStamp = 1;
    Dev()->bTimeDate = 1;
    RunEditor(
        {[&](testkit::Ui& ui, HWND d) {
            EXPECT_TRUE(ui.SaveWindowPng(d, std::string(USTART_PICTURE_DIR) + "/copyprotect_215_213.png"));
            std::string why;
            EXPECT_TRUE(testkit::Ui::MatchesGolden(
                ui.WindowPicture(d), std::string(USTART_GOLDEN_DIR) + "/copyprotect_215_213.png", &why))
                << why;
            ui.Select(d, 3177, 1);
            EXPECT_TRUE(ui.SaveWindowPng(d, std::string(USTART_PICTURE_DIR) + "/copyprotect_215_214.png"));
            EXPECT_TRUE(testkit::Ui::MatchesGolden(
                ui.WindowPicture(d), std::string(USTART_GOLDEN_DIR) + "/copyprotect_215_214.png", &why))
                << why;
        }},
        IDCANCEL);
}

} // namespace

// The page's own option list (the page template with list 3175) and check box: the password-protected option,
// chosen or switched on with a stored password one character shorter than the password rule's minimum, asks
// for a password in the tabbed editor (told so by the sheet's request flag); Cancel takes the choice back, OK
// keeps it, and a password exactly as long as the minimum asks nothing.
TEST_F(CpTabDialogTest, APasswordBelowTheRulesMinimumIsAskedForAndCancelTakesTheChoiceBack) {
    pageTemplate_ = 104;
    Load({{"section CSE_Password\n  values lengthkind=102 minlength=0",
           "section CSE_Password\n  values lengthkind=102 minlength=4"}});
    ASSERT_NE(GetDlgItem(page_, 3175), nullptr);
    // Passwords of 3 and 4 characters stored the way the editor stores them (with an option that needs none,
    // so the rule's minimum does not stop its OK).
    struct Stored {
        std::vector<BYTE> cipher;
        SHORT len = 0;
    };
    auto store = [&](const char16_t* text) {
        RunEditor({[&](testkit::Ui& ui, HWND d) {
                      ChooseOption(ui, d, 1);
                      SetDlgItemTextW(d, 3174, text);
                  }},
                  IDOK);
        Stored s{std::vector<BYTE>(Dev()->byCopyProtectPassword, Dev()->byCopyProtectPassword + 73),
                 Dev()->nCopyProtectPasswordLen};
        EXPECT_GT(s.len, 0);
        return s;
    };
    const Stored below = store(u"abc"), atMin = store(u"abcd");
    auto use = [&](const Stored& s) {
        memcpy(Dev()->byCopyProtectPassword, s.cipher.data(), 73);
        Dev()->nCopyProtectPasswordLen = s.len;
    };
    auto selectedOption = [&]() -> LONG {
        const LRESULT i = SendDlgItemMessageW(page_, 3175, CB_GETCURSEL, 0, 0);
        if (i < 0)
            return -1;
        const BYTE* row =
            reinterpret_cast<const BYTE*>(SendDlgItemMessageW(page_, 3175, CB_GETITEMDATA, i, 0));
        LONG id = 0;
        memcpy(&id, row + offsetof(OPTLISTITEM, nId), sizeof(id));
        return id;
    };
    // The model's availability rules hide the switch on this kind of model (its tabbed editor switches copy
    // protection); the page still answers the switch's click as a layout that shows it would send it.
    auto switchCopyProtect = [&](bool on) {
        SendDlgItemMessageW(page_, 1164, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1164, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page_, 1164)));
        ui_->Pump();
    };
    int opened = 0;
    INT flagWhileOpen = -1, focusWhileOpen = 0;
    ui_->OnOpen([&](HWND, int id) {
        if (id == 215)
            opened++;
    });
    auto asked = [&](int end, std::vector<testkit::UiAction> more = {}) {
        more.insert(more.begin(), [&](testkit::Ui&, HWND d) {
            flagWhileOpen = SheetWork_Read<INT>(UiGetSheetWork(sheetCore_->Ctx()), SHEETWORK_WO_CPPWREQUEST);
            focusWhileOpen = GetDlgCtrlID(GetFocus());
            (void)d;
        });
        ui_->Script(215, std::move(more), end);
    };

    // The option list, copy protection on, option 1, a password one below the minimum: Cancel puts 1 back.
    use(below);
    ChooseOption(*ui_, page_, 1);
    ASSERT_EQ(Dev()->nCSE_CopyProtectOp, 1);
    ASSERT_EQ(opened, 0);
    asked(IDCANCEL);
    ChooseOption(*ui_, page_, 2);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(flagWhileOpen, 1) << "the editor is told it was opened for the password";
    EXPECT_EQ(focusWhileOpen, 3174);
    EXPECT_EQ(SheetWork_Read<INT>(UiGetSheetWork(sheetCore_->Ctx()), SHEETWORK_WO_CPPWREQUEST), 0);
    EXPECT_EQ(Dev()->nCSE_CopyProtectOp, 1);
    EXPECT_EQ(selectedOption(), 1);

    // The same with a password typed in the editor and OK: the option stays.
    asked(IDOK, {[&](testkit::Ui& ui, HWND d) { ui.SetText(d, 3174, u"wxyz"); }});
    ChooseOption(*ui_, page_, 2);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(Dev()->nCSE_CopyProtectOp, 2);
    EXPECT_EQ(selectedOption(), 2);

    // The check box, switched on with option 2 and a password one below: Cancel switches it off again.
    ASSERT_EQ(IsDlgButtonChecked(page_, 1164), BST_CHECKED);
    switchCopyProtect(false);
    ASSERT_EQ(Dev()->bCopyProtect, 0);
    EXPECT_EQ(opened, 2) << "switching off asks nothing";
    use(below);
    asked(IDCANCEL);
    switchCopyProtect(true);
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(Dev()->bCopyProtect, 0);
    EXPECT_NE(IsDlgButtonChecked(page_, 1164), BST_CHECKED);
    EXPECT_EQ(Dev()->nCSE_CopyProtectOp, 2);

    // A password exactly as long as the minimum: on at once, nothing asked.
    use(atMin);
    switchCopyProtect(true);
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(Dev()->bCopyProtect, 1);
    EXPECT_EQ(IsDlgButtonChecked(page_, 1164), BST_CHECKED);
}

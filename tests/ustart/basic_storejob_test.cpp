// The Basics page's store job and authentication: the store-job list exists only on a printer whose job
// retention is on, the password check leaves no plain copy behind, and new credentials change the page
// but keep the preset's name.
#include "basic_page_fixture.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "auth/authdlgs.h"
#include "auth/msauth.h"
#include "framework/uidlgctl.h"
#include "pages/basicpage.h"
#include "presets/easyset.h"

namespace {

using basictest::BasicPageTest;

// The kind (u32 at 36 of the record an item carries) of a Store Job item, and the item of a kind.
LONG StoreJobItem(HWND page, LRESULT index) {
    const LRESULT r = SendDlgItemMessageW(page, 1138, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    if (r == CB_ERR || r == 0)
        return -1;
    LONG v = 0;
    std::memcpy(&v, reinterpret_cast<const BYTE*>(r) + 36, sizeof(v));
    return v;
}

INT StoreJobIndex(HWND page, LONG kind) {
    const LRESULT n = SendDlgItemMessageW(page, 1138, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; i++)
        if (StoreJobItem(page, i) == kind)
            return static_cast<INT>(i);
    return -1;
}

bool AllZero(const void* p, size_t cb) {
    const BYTE* b = static_cast<const BYTE*>(p);
    for (size_t i = 0; i < cb; i++)
        if (b[i] != 0)
            return false;
    return true;
}

// The check deciphers the stored password into the room it is given and wipes both the ANSI and the wide
// copy before it answers, for a stored password and for none.
TEST_F(BasicPageTest, TheStoredPasswordCheckWipesBothDecipheredCopies) {
    OpenSheet();
    POEMDEV p = Dev();
    HANDLE printer = UiGetPrinterHandle(sheetCore_->Ctx());
    BASICPASSWORDWORK work;
    std::memset(&work, 0xAB, sizeof(work));
    EXPECT_FALSE(Basic_HasStoredPassword(printer, p, &work));
    EXPECT_TRUE(AllZero(&work, sizeof(work)));

    ui_->Script(131, {[](testkit::Ui& ui, HWND d) { ui.TypeInto(d, 2027, u"2468"); }}, IDOK);
    ui_->Select(page_, 1138, StoreJobIndex(page_, 3));
    ASSERT_EQ(p->nOutputMethod, 3);
    ASSERT_GT(p->nJobPasswordLen, 0);
    std::memset(&work, 0xAB, sizeof(work));
    EXPECT_TRUE(Basic_HasStoredPassword(printer, p, &work));
    EXPECT_TRUE(AllZero(work.szCopy, sizeof(work.szCopy))) << "the deciphered ANSI copy";
    EXPECT_TRUE(AllZero(work.szWide, sizeof(work.szWide))) << "the deciphered wide copy";

    // A stored length out of its field's range deciphers nothing.
    for (SHORT len : {SHORT(-1), SHORT(74), SHORT(0x7fff)}) {
        SCOPED_TRACE(len);
        OEMDEV bad = *p;
        bad.nJobPasswordLen = len;
        std::memset(&work, 0xAB, sizeof(work));
        EXPECT_FALSE(Basic_HasStoredPassword(printer, &bad, &work));
        EXPECT_TRUE(AllZero(&work, sizeof(work)));
    }
}

// OK in the Authentication dialog changes the page (Apply) and leaves the preset as it was named; Cancel
// changes nothing.
TEST_F(BasicPageTest, AuthenticationChangesThePageButLeavesThePresetNamed) {
    OpenSheet();
    POEMDEV p = Dev();
    ASSERT_TRUE(DlgHasItem(page_, 2170));
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(page_, 2170)));
    p->nPresetKind = EASYSET_STATE_PERUSER;
    std::memcpy(p->szPresetName, u"Office", sizeof(u"Office"));
    std::vector<BYTE> name(reinterpret_cast<const BYTE*>(p->szPresetName),
                           reinterpret_cast<const BYTE*>(p->szPresetName) + sizeof(p->szPresetName));

    ui_->Script(AUTHDLG_AUTHENTICATION, {}, IDCANCEL);
    ui_->ClickItem(page_, 2170);
    ASSERT_EQ(ui_->OpenedTemplates(), std::vector<int>{AUTHDLG_AUTHENTICATION});
    EXPECT_FALSE(ApplyEnabled());

    ui_->Script(AUTHDLG_AUTHENTICATION, {}, IDOK);
    ui_->ClickItem(page_, 2170);
    ASSERT_EQ(ui_->OpenedTemplates().size(), 2u);
    EXPECT_TRUE(ApplyEnabled());
    EXPECT_EQ(p->nPresetKind, EASYSET_STATE_PERUSER);
    EXPECT_EQ(std::memcmp(p->szPresetName, name.data(), name.size()), 0);
}

// Selects DevUserAuthentication in the sheet's device options: 0 off, 1 the device, 2 a server, 3 the middle
// server.
void SelectDeviceAuth(PDEVOPTION dev, LONG value) {
    const DEVOPTITEM* table = GetDevOptItemTable();
    for (DWORD i = 0; table && table[i].szKey[0] != 0; ++i)
        if (std::strcmp(table[i].szKey, "DevUserAuthentication") == 0) {
            dev->nOptionIndex[table[i].nIndex] = value;
            return;
        }
    ADD_FAILURE() << "no authentication option";
}

// The description offers the middle server.
class BasicMiddleServerTest : public BasicPageTest {
protected:
    bool PrepareFolder() override {
        return ustart::CompileShippedWith(folder_, "pair InterimAuthenticSetting \"Disable\"",
                                          "pair InterimAuthenticSetting \"Enable\"");
    }
};

// Authentication... opens the middle-server login only where the description offers the middle server and
// the device options select it; every other setting opens the Authentication dialog. Cancel changes nothing.
struct AuthCase {
    LONG value;
    int opened;
};
void ExpectAuthDialogs(testkit::Ui& ui, HWND page, PDEVOPTION dev, std::initializer_list<AuthCase> cases,
                       const std::function<bool()>& applyEnabled) {
    for (const AuthCase& c : cases) {
        SCOPED_TRACE(c.value);
        SelectDeviceAuth(dev, c.value);
        const size_t before = ui.OpenedTemplates().size();
        ui.Script(c.opened, {}, IDCANCEL);
        ui.ClickItem(page, 2170);
        const std::vector<int> opened = ui.OpenedTemplates();
        ASSERT_EQ(opened.size(), before + 1);
        EXPECT_EQ(opened.back(), c.opened);
        EXPECT_FALSE(applyEnabled());
    }
}

TEST_F(BasicMiddleServerTest, AuthenticationOpensTheMiddleServerLoginOnlyWhereItIsSelected) {
    OpenSheet();
    ExpectAuthDialogs(*ui_, page_, UiGetDevOption(sheetCore_->Ctx()),
                      {{3, MSAUTH_DIALOG},
                       {1, AUTHDLG_AUTHENTICATION},
                       {2, AUTHDLG_AUTHENTICATION},
                       {0, AUTHDLG_AUTHENTICATION},
                       {3, MSAUTH_DIALOG}},
                      [&] { return ApplyEnabled(); });
}

TEST_F(BasicPageTest, WithoutTheMiddleServerInTheDescriptionAuthenticationOpensItsOwnDialog) {
    OpenSheet();
    ExpectAuthDialogs(*ui_, page_, UiGetDevOption(sheetCore_->Ctx()),
                      {{3, AUTHDLG_AUTHENTICATION}, {1, AUTHDLG_AUTHENTICATION}},
                      [&] { return ApplyEnabled(); });
}

// Store Job (1138) with its User Setting button and labels is offered only where the description turns job
// retention on; the same model with it off shows none of them and keeps the setting.
class BasicNoJobRetentionTest : public BasicPageTest {
protected:
    bool PrepareFolder() override {
        return ustart::CompileShippedWith(folder_, "pair JobRetention \"Enable\"",
                                          "pair JobRetention \"Disable\"");
    }
};

TEST_F(BasicPageTest, StoreJobIsOfferedWithJobRetention) {
    OpenSheet();
    EXPECT_EQ(static_cast<int>(GetCmnDcData()->Feature.fgJobRetention), 1);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page_, 1138)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, 1138)));
}

TEST_F(BasicNoJobRetentionTest, WithoutJobRetentionStoreJobIsNotOffered) {
    POEMDEV p = Dev();
    p->nOutputMethod = 2;
    OpenSheet();
    for (int id : {1136, 1138, 1140, 1285}) {
        SCOPED_TRACE(id);
        HWND item = GetDlgItem(page_, id);
        EXPECT_FALSE(item && IsWindowVisible(item) && IsWindowEnabled(item));
    }
    EXPECT_EQ(p->nOutputMethod, 2);
}

// Any other value of the feature than 1 leaves the list disabled after a refresh.
TEST_F(BasicPageTest, StoreJobIsEnabledOnlyWhenJobRetentionIsExactlyOne) {
    OpenSheet();
    auto* f = &GetCmnDcData()->Feature;
    const auto kept = f->fgJobRetention;
    f->fgJobRetention = 2;
    Basic_UpdateEnable(page_, sheetCore_->Ctx());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, 1138)));
    f->fgJobRetention = kept;
    Basic_UpdateEnable(page_, sheetCore_->Ctx());
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, 1138)));
}

} // namespace

// Activation contexts from a module's manifest: references, the per-thread stack, early deactivation,
// an injected activation failure; and "uxtheme.dll"'s dialog texture call, recorded.
#include "parent_fixture.hpp"

#include <testkit/machine.hpp>
#include <winplat/comctl.hpp>

#include <map>
#include <thread>

#include <uxtheme.h>

namespace comctl_test {
namespace {

class ActCtxTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        winplat::comctl::ClearActivationLog();
    }
    void TearDown() override {
        winplat::comctl::FailActivations(0);
        ModuleTest::TearDown();
    }
    HANDLE Create(LPCWSTR name, ULONG size = sizeof(ACTCTXW)) {
        ACTCTXW a{};
        a.cbSize = size;
        a.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        a.hModule = module_;
        a.lpResourceName = name;
        return CreateActCtxW(&a);
    }
};

TEST_F(ActCtxTest, MadeFromTheModulesManifest) {
    HANDLE ctx = Create(MAKEINTRESOURCEW(2));
    ASSERT_NE(ctx, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(winplat::comctl::ActivationUsesCommonControls6(ctx));
    EXPECT_EQ(Create(MAKEINTRESOURCEW(3)), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(Create(MAKEINTRESOURCEW(2), 40), INVALID_HANDLE_VALUE); // too small for hModule
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateActCtxW(nullptr), INVALID_HANDLE_VALUE);
    ReleaseActCtx(ctx);
    EXPECT_FALSE(winplat::comctl::ActivationUsesCommonControls6(ctx)); // the last reference went
}

TEST_F(ActCtxTest, AStackPerThread) {
    HANDLE ctx = Create(MAKEINTRESOURCEW(2));
    ASSERT_NE(ctx, INVALID_HANDLE_VALUE);
    ULONG_PTR outer = 0, inner = 0;
    ASSERT_TRUE(ActivateActCtx(ctx, &outer));
    ASSERT_TRUE(ActivateActCtx(nullptr, &inner)); // the process default above it
    HANDLE current = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(GetCurrentActCtx(&current));
    EXPECT_EQ(current, nullptr);
    // Another thread has its own, empty stack.
    HANDLE other = INVALID_HANDLE_VALUE;
    std::thread([&other] { GetCurrentActCtx(&other); }).join();
    EXPECT_EQ(other, nullptr);
    // The outer frame cannot go before the inner one.
    EXPECT_FALSE(DeactivateActCtx(0, outer));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SXS_EARLY_DEACTIVATION));
    ASSERT_TRUE(DeactivateActCtx(0, inner));
    ASSERT_TRUE(GetCurrentActCtx(&current));
    EXPECT_EQ(current, ctx);
    ReleaseActCtx(current);
    // Released while active: it lives until deactivated.
    ReleaseActCtx(ctx);
    EXPECT_TRUE(winplat::comctl::ActivationUsesCommonControls6(ctx));
    ASSERT_TRUE(DeactivateActCtx(0, outer));
    EXPECT_FALSE(winplat::comctl::ActivationUsesCommonControls6(ctx));
    ULONG_PTR cookie = 0;
    EXPECT_FALSE(ActivateActCtx(ctx, &cookie));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(DeactivateActCtx(0, outer)); // no longer on the stack
    EXPECT_EQ(winplat::comctl::ActivationLog(),
              (Lines{"CreateActCtxW 2 common-controls-6", "ActivateActCtx 1", "ActivateActCtx 2",
                     "DeactivateActCtx 1", "ReleaseActCtx", "ReleaseActCtx", "DeactivateActCtx 0"}));
}

TEST_F(ActCtxTest, AnInjectedFailureRefusesTheNextActivation) {
    HANDLE ctx = Create(MAKEINTRESOURCEW(2));
    winplat::comctl::FailActivations(1);
    ULONG_PTR cookie = 0;
    EXPECT_FALSE(ActivateActCtx(ctx, &cookie));
    ASSERT_TRUE(ActivateActCtx(ctx, &cookie));
    ASSERT_TRUE(DeactivateActCtx(0, cookie));
    ReleaseActCtx(ctx);
    auto log = winplat::comctl::ActivationLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "ActivateActCtx failed");
}

TEST_F(ActCtxTest, DialogTextureIsRecorded) {
    HMODULE theme = LoadLibraryW(u"uxtheme.dll");
    ASSERT_NE(theme, nullptr);
    using Fn = HRESULT(WINAPI*)(HWND, DWORD);
    auto enable = reinterpret_cast<Fn>(GetProcAddress(theme, "EnableThemeDialogTexture"));
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(enable(parent_, ETDT_ENABLETAB), S_OK);
    EXPECT_EQ(enable(reinterpret_cast<HWND>(0x1234), ETDT_ENABLETAB), E_HANDLE);
    auto recorded = winplat::comctl::ThemeDialogTextures();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back(), (std::pair<HWND, DWORD>{parent_, static_cast<DWORD>(ETDT_ENABLETAB)}));
    FreeLibrary(theme);
}

// Push buttons made while a context of version 6 of the common controls is active draw through
// NM_CUSTOMDRAW: the erase stage (the face) and the paint stage (text and focus), each skipped on
// CDRF_SKIPDEFAULT and followed by its post stage when asked. Buttons made outside it, check boxes and
// owner-drawn buttons send none.
TEST_F(ActCtxTest, PushButtonsOfVersion6DrawThroughCustomDraw) {
    HANDLE ctx = Create(MAKEINTRESOURCEW(2));
    ASSERT_NE(ctx, INVALID_HANDLE_VALUE);
    auto button = [&](DWORD style, RECT r, int id) {
        HWND b = Child(u"Button", style, r, id);
        SetWindowTextW(b, u"MMMM");
        return b;
    };
    HWND classic = button(BS_PUSHBUTTON, RECT{10, 10, 90, 40}, 7);
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(ctx, &cookie));
    HWND push = button(BS_DEFPUSHBUTTON, RECT{10, 50, 90, 80}, 8);
    button(BS_AUTOCHECKBOX, RECT{100, 10, 180, 40}, 9);
    button(BS_OWNERDRAW, RECT{100, 50, 180, 80}, 10);
    ASSERT_TRUE(DeactivateActCtx(0, cookie));
    ReleaseActCtx(ctx);
    ASSERT_NE(classic, nullptr);
    ASSERT_NE(push, nullptr);

    std::vector<NMCUSTOMDRAW> seen;
    std::map<DWORD, LRESULT> answers;
    Notes::describe = [&](const NMHDR* nm) {
        if (nm->code != static_cast<UINT>(NM_CUSTOMDRAW))
            return std::to_string(static_cast<int>(nm->code));
        auto cd = reinterpret_cast<const NMCUSTOMDRAW*>(nm);
        seen.push_back(*cd);
        return "stage " + std::to_string(cd->dwDrawStage) + " from " + std::to_string(nm->idFrom);
    };
    Notes::answer = [&](const NMHDR* nm) -> LRESULT {
        if (nm->code != static_cast<UINT>(NM_CUSTOMDRAW))
            return 0;
        auto it = answers.find(reinterpret_cast<const NMCUSTOMDRAW*>(nm)->dwDrawStage);
        return it == answers.end() ? CDRF_DODEFAULT : it->second;
    };
    auto paint = [&] {
        Notes::heard.clear();
        seen.clear();
        RedrawWindow(parent_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return Kit().WindowPicture(parent_);
    };
    RECT pr = testkit::Ui::PictureRect(push);
    auto textPixels = [&](const testkit::Picture& p) {
        int n = 0;
        for (int y = pr.top + 4; y < pr.bottom - 4; ++y)
            for (int x = pr.left + 4; x < pr.right - 4; ++x)
                n += p.At(x, y) == GetSysColor(COLOR_BTNTEXT);
        return n;
    };

    auto plain = paint();
    EXPECT_EQ(Notes::heard, (Lines{"stage 3 from 8", "stage 1 from 8"})); // CDDS_PREERASE, CDDS_PREPAINT
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].hdr.hwndFrom, push);
    EXPECT_NE(seen[1].hdc, nullptr);
    EXPECT_EQ(seen[1].rc.left, 0);
    EXPECT_EQ(seen[1].rc.right, 80);
    EXPECT_EQ(seen[1].rc.bottom, 30);
    EXPECT_EQ(seen[1].uItemState & CDIS_DEFAULT, static_cast<UINT>(CDIS_DEFAULT));
    EXPECT_GT(textPixels(plain), 10);
    EXPECT_EQ(plain.At(pr.left + 2, pr.top + 2), GetSysColor(COLOR_3DHILIGHT)); // the face's raised edge

    // The parent draws the text itself: the post stages are sent, the button's own text is not drawn.
    answers = {{CDDS_PREERASE, CDRF_NOTIFYPOSTERASE},
               {CDDS_PREPAINT, CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT}};
    auto skipped = paint();
    EXPECT_EQ(Notes::heard, (Lines{"stage 3 from 8", "stage 4 from 8", "stage 1 from 8", "stage 2 from 8"}));
    EXPECT_EQ(textPixels(skipped), 0);
    EXPECT_EQ(skipped.At(pr.left + 2, pr.top + 2), GetSysColor(COLOR_3DHILIGHT)); // the face stays
    // Skipping the erase stage leaves the face out too.
    answers = {{CDDS_PREERASE, CDRF_SKIPDEFAULT}};
    auto faceless = paint();
    EXPECT_EQ(faceless.At(pr.left + 2, pr.top + 2), GetSysColor(COLOR_3DFACE));
    EXPECT_GT(textPixels(faceless), 10);
}

} // namespace
} // namespace comctl_test

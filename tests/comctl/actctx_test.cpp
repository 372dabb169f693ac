// Activation contexts from a module's manifest: references, the per-thread stack, early deactivation,
// an injected activation failure; and "uxtheme.dll"'s dialog texture call, recorded.
#include "parent_fixture.hpp"

#include <testkit/machine.hpp>
#include <winplat/comctl.hpp>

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

} // namespace
} // namespace comctl_test

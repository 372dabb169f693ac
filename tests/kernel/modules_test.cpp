// The loader: entry calls, reference counts, sibling paths, module names and failures.
#include <testkit/fixture.hpp>
#include <winplat/hooks.hpp>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using testkit::W;

namespace {

// Drives the loader through small test libraries whose DllMain writes to the debug output, and
// compares the recorded events, module handles and error codes. The fixture clears that output
// before each test, so an exact list of events covers one test alone. Tests free the modules they
// load, because a module left loaded would give a later test no attach event. The last tests set
// an image name and version on the machine and read them back through the module name and version
// calls.
class ModulesTest : public testkit::MachineTest {
protected:
    // Clearing comes after the base set-up, so output written during that set-up does not count as
    // an event.
    void SetUp() override {
        MachineTest::SetUp();
        winplat::ClearDebugOutput();
    }
    // Turns the host path of a test library into the Windows form that LoadLibraryW takes; a test
    // below expects drive Z: in it.
    static std::u16string Lib(const char* name) {
        return testkit::WinPath(testkit::TestLibDir() + "/" + name);
    }
    static std::vector<std::u16string> Events() { return winplat::DebugOutput(); }
};

using BumpFn = int(WINAPI*)();
using SiblingFn = HMODULE(WINAPI*)();

TEST_F(ModulesTest, AttachOnceCountLoadsDetachAtLastFreeAndStartFreshAgain) {
    auto path = Lib("WDRX7T_T.DLL");
    HMODULE first = LoadLibraryW(path.c_str());
    ASSERT_NE(first, nullptr) << GetLastError();
    // A second load of the same path only adds a reference: same handle, no further attach event.
    HMODULE second = LoadLibraryW(path.c_str());
    EXPECT_EQ(first, second);
    // The sibling was loaded inside the attach of T.
    EXPECT_EQ(Events(), (std::vector<std::u16string>{u"T:attach", u"V:attach"}));

    auto bump = reinterpret_cast<BumpFn>(GetProcAddress(first, "TestBump"));
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(bump(), 1);
    EXPECT_EQ(bump(), 2);

    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(Events().size(), 2u) << "the first free only counts";
    EXPECT_TRUE(FreeLibrary(second));
    // T writes its own line before it frees V, which fixes the order of the two detach events.
    EXPECT_EQ(Events(), (std::vector<std::u16string>{u"T:attach", u"V:attach", u"T:detach", u"V:detach"}));
    EXPECT_EQ(GetModuleHandleW(u"WDRX7T_T.DLL"), nullptr);
    EXPECT_EQ(GetModuleHandleW(u"WDRX7T_V.DLL"), nullptr) << "the nested load was released by the detach";

    HMODULE again = LoadLibraryW(path.c_str());
    ASSERT_NE(again, nullptr);
    // The address is looked up again, since the earlier pointer belonged to the unloaded copy.
    bump = reinterpret_cast<BumpFn>(GetProcAddress(again, "TestBump"));
    EXPECT_EQ(bump(), 1) << "a new load starts from fresh static state";
    FreeLibrary(again);
}

TEST_F(ModulesTest, AModuleFileRemovedPutBackOrMovedIsWhatTheNextLoadFinds) {
    const std::string folder = Machine().Root() + "/modules", file = folder + "/WDRX7T_V.DLL";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(testkit::CopyHostFile(testkit::TestLibDir() + "/WDRX7T_V.DLL", file));
    const std::u16string path = testkit::WinPath(file);
    auto loads = [&] {
        HMODULE m = LoadLibraryW(path.c_str());
        if (m)
            FreeLibrary(m);
        return m != nullptr;
    };
    struct Step {
        const char* change;
        std::function<void()> make;
        bool found;
    };
    const Step steps[] = {
        {"as copied", [] {}, true},
        {"removed", [&] { std::filesystem::remove(file); }, false},
        {"put back",
         [&] { ASSERT_TRUE(testkit::CopyHostFile(testkit::TestLibDir() + "/WDRX7T_V.DLL", file)); }, true},
        {"its folder moved away", [&] { std::filesystem::rename(folder, folder + ".away"); }, false},
        {"its folder moved back", [&] { std::filesystem::rename(folder + ".away", folder); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.make();
        EXPECT_EQ(loads(), step.found);
        EXPECT_EQ(loads(), step.found) << "asked again";
    }
}

TEST_F(ModulesTest, SiblingsAreFoundByReplacingTheLast12CharactersOfTheModulePath) {
    HMODULE t = LoadLibraryW(Lib("WDRX7T_T.DLL").c_str());
    ASSERT_NE(t, nullptr);
    WCHAR path[MAX_PATH];
    // The returned length leaves out the terminator, so path + n - 12 is where the 12 characters
    // of the file name begin.
    DWORD n = GetModuleFileNameW(t, path, MAX_PATH);
    ASSERT_GT(n, 12u);
    EXPECT_EQ(std::u16string(path + n - 12), u"WDRX7T_T.DLL");
    EXPECT_EQ(std::u16string(path, 2), u"Z:");

    auto sibling = reinterpret_cast<SiblingFn>(GetProcAddress(t, "TestSibling"))();
    ASSERT_NE(sibling, nullptr);
    // The limit of lstrcpynW includes the terminator: 12 characters plus one.
    lstrcpynW(path + n - 12, u"WDRX7T_V.DLL", 13);
    // T already holds V, so this load returns the same handle and adds a reference, which the
    // matching free gives back.
    HMODULE v = LoadLibraryW(path);
    EXPECT_EQ(v, sibling);
    EXPECT_EQ(GetModuleHandleW(u"wdrx7t_v.dll"), sibling) << "module names compare without regard to case";
    FreeLibrary(v);

    lstrcpynW(path + n - 12, u"WDRX7T_Q.DLL", 13);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(path), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    FreeLibrary(t);
}

TEST_F(ModulesTest, AModuleOffersOnlyItsOwnExports) {
    HMODULE t = LoadLibraryW(Lib("WDRX7T_T.DLL").c_str());
    ASSERT_NE(t, nullptr);
    SetLastError(0);
    // Defined in the platform library that T links against, but not exported by T.
    EXPECT_EQ(GetProcAddress(t, "GetLastError"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(t, "DllMainMissing"), nullptr);
    FreeLibrary(t);

    HMODULE kernel = LoadLibraryW(u"KERNEL32.DLL");
    ASSERT_NE(kernel, nullptr) << "system libraries resolve to the layer";
    EXPECT_NE(GetProcAddress(kernel, "GetLocalTime"), nullptr);
    EXPECT_TRUE(FreeLibrary(kernel));
}

TEST_F(ModulesTest, AFailedAttachUnloadsTheModule) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(Lib("WDRX7T_Z.DLL").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(GetModuleHandleW(u"WDRX7T_Z.DLL"), nullptr);
    // The detach call still comes after a refused attach, and the module is gone afterwards.
    EXPECT_EQ(Events(), (std::vector<std::u16string>{u"Z:attach", u"Z:detach"}));
}

TEST_F(ModulesTest, ModuleFileNameIsCutToTheBufferWithTheLastCharacterNul) {
    HMODULE t = LoadLibraryW(Lib("WDRX7T_T.DLL").c_str());
    ASSERT_NE(t, nullptr);
    WCHAR full[MAX_PATH];
    DWORD n = GetModuleFileNameW(t, full, MAX_PATH);
    ASSERT_GT(n, 10u);
    WCHAR small[10];
    SetLastError(0);
    // With room for 10 characters, 9 of the name and a terminator are stored, and the return value
    // is the buffer size, not the full length.
    EXPECT_EQ(GetModuleFileNameW(t, small, 10), 10u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(small), std::u16string(full, 9));
    FreeLibrary(t);
}

TEST_F(ModulesTest, TheProcessImageNameComesFromTheMachineIdentity) {
    // A bare image name is placed under the system directory; the full path set further down is
    // returned as it stands.
    Machine().Set("image", "SPLWOW64.EXE");
    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    EXPECT_EQ(std::u16string(path, n), u"C:\\Windows\\System32\\SPLWOW64.EXE");
    EXPECT_EQ(GetModuleHandleW(u"splwow64.exe"), GetModuleHandleW(nullptr));

    Machine().Set("image", "C:\\Program Files\\Office\\EXCEL.EXE");
    n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    EXPECT_EQ(std::u16string(path, n), u"C:\\Program Files\\Office\\EXCEL.EXE");
}

TEST_F(ModulesTest, ImageVersionIsReadThroughTheVersionFunctions) {
    Machine().Set("image", "C:\\Program Files\\Office\\EXCEL.EXE");
    Machine().Set("image_version", "14.0.7015.1000");
    // Starts at 1 so that the check below shows the call really writes 0.
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSizeW(u"C:\\Program Files\\Office\\EXCEL.EXE", &handle);
    ASSERT_GT(size, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(u"C:\\Program Files\\Office\\EXCEL.EXE", 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    // The backslash selects the fixed information at the root. The pointers returned here and
    // below point into block, which must outlive them.
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &len));
    EXPECT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The version is packed two parts to a DWORD: 14 and 0 in the MS half, 7015 and 1000 in the LS
    // half.
    EXPECT_EQ(HIWORD(fixed->dwProductVersionMS), 14);
    EXPECT_EQ(fixed->dwFileVersionLS, (7015u << 16) | 1000u);
    LPVOID text = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\OriginalFilename", &text, &len));
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(text)), u"EXCEL.EXE");
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\Missing", &text, &len));
}

} // namespace

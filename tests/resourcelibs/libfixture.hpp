// A resource library of the driver directory, loaded for a test.
#pragma once

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <windows.h>

#include <set>
#include <string>

// The numeric names of a module's resources of one type.
inline std::set<int> ResourceNames(HMODULE m, LPCWSTR type) {
    std::set<int> ids;
    EnumResourceNamesW(
        m, type,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR p) -> BOOL {
            reinterpret_cast<std::set<int>*>(p)->insert(static_cast<int>(reinterpret_cast<uintptr_t>(name)));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&ids));
    return ids;
}

class ResourceLibraryTest : public testkit::MachineTest {
protected:
    explicit ResourceLibraryTest(const char* file) : file_(file) {}
    void SetUp() override {
        MachineTest::SetUp();
        Machine().Set("ui_language", "ja-JP");
        Machine().Set("lcid", "ja-JP");
        module_ = LoadLibraryW(Path().c_str());
        ASSERT_NE(module_, nullptr) << GetLastError();
    }
    void TearDown() override {
        if (module_)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }
    std::u16string Path() const { return testkit::WinPath(testkit::DriverDir() + "/" + file_); }
    // The bytes of a resource, or an empty string when it is not there.
    std::string Data(LPCWSTR type, int id, WORD language = 0xFFFF) const {
        HRSRC r = language == 0xFFFF ? FindResourceW(module_, MAKEINTRESOURCEW(id), type)
                                     : FindResourceExW(module_, type, MAKEINTRESOURCEW(id), language);
        if (!r)
            return {};
        const char* p = static_cast<const char*>(LockResource(LoadResource(module_, r)));
        return std::string(p, SizeofResource(module_, r));
    }
    const char* file_;
    HMODULE module_ = nullptr;
};

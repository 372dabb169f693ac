// A parent window for the common controls that writes down every WM_NOTIFY it gets ("-551 from 7") and
// answers them through a test's hook.
#pragma once

#include <commctrl.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace comctl_test {

using Lines = std::vector<std::string>;

struct Notes {
    static inline Lines heard;
    // Answers a notification; unset: 0. The second argument is the raw record for checks.
    static inline std::function<LRESULT(const NMHDR*)> answer;
    // Names a notification for the log; unset: its code as a signed number.
    static inline std::function<std::string(const NMHDR*)> describe;
    // Also write down WM_COMMAND as "WM_COMMAND <id> <code>".
    static inline bool commands = false;
};

inline LRESULT CALLBACK NotesParentProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY) {
        auto nm = reinterpret_cast<const NMHDR*>(lParam);
        Notes::heard.push_back(Notes::describe ? Notes::describe(nm)
                                               : std::to_string(static_cast<int>(nm->code)));
        return Notes::answer ? Notes::answer(nm) : 0;
    }
    if (msg == WM_COMMAND && Notes::commands)
        Notes::heard.push_back("WM_COMMAND " + std::to_string(LOWORD(wParam)) + " " +
                               std::to_string(HIWORD(wParam)));
    return DefWindowProcW(h, msg, wParam, lParam);
}

class ParentTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        InitCommonControls();
        INITCOMMONCONTROLSEX all{sizeof(INITCOMMONCONTROLSEX), 0xFFFF};
        InitCommonControlsEx(&all);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = NotesParentProc;
        wc.lpszClassName = u"NotesParent";
        wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
        RegisterClassExW(&wc);
        parent_ = CreateWindowExW(0, u"NotesParent", u"Parent", WS_POPUP | WS_VISIBLE, 0, 0, 240, 160,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
        Notes::heard.clear();
        Notes::answer = nullptr;
        Notes::describe = nullptr;
        Notes::commands = false;
    }
    void TearDown() override {
        Notes::answer = nullptr;
        Notes::describe = nullptr;
        DestroyWindow(parent_);
        ui_.reset();
        MachineTest::TearDown();
    }
    HWND Child(const char16_t* cls, DWORD style, RECT r, int id, HWND parent = nullptr) {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent ? parent : parent_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    testkit::Ui& Kit() { return *ui_; }
    std::unique_ptr<testkit::Ui> ui_;
    HWND parent_ = nullptr;
};

// The same with the test module of the common controls (animation clips, a manifest) loaded.
class ModuleTest : public ParentTest {
protected:
    void SetUp() override {
        ParentTest::SetUp();
        std::u16string path = testkit::WinPath(ANIM_MODULE);
        module_ = LoadLibraryW(path.c_str());
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        ParentTest::TearDown();
        if (module_)
            FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
};

inline std::string PictureDir() {
    return COMCTL_PICTURE_DIR;
}

} // namespace comctl_test

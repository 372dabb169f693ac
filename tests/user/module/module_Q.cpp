// Test module Q: the dialog templates of the window-system tests (see ui_test.rc) and one export that
// proves it is a normal module.
#include <windows.h>

extern "C" __declspec(dllexport) int WINAPI TestUiModule() {
    return 27;
}

// Test module W: only resources (see resources_test.rc) and one export to prove it is a normal module.
#include <windows.h>

extern "C" __declspec(dllexport) int WINAPI TestResourceModule() {
    return 7;
}

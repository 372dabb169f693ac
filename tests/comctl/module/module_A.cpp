// Test module A: the animation clips (see anim.rc) and one export to prove it is a normal module.
#include <windows.h>

extern "C" __declspec(dllexport) int WINAPI TestAnimationModule() {
    return 11;
}

// The communication wait window: while the caller talks to the printer, a small window of its own UI thread
// plays the animation of the image library over the caller's window. The one thread the library starts.
#pragma once

#include <windows.h>

// The animation the window plays (AVI resource of the image library).
#define VXLK_WAIT_ANIMATION 11141

// Shown from construction to destruction; the thread is ended and joined in the destructor, on every path.
// Without the animation, a window class or the thread the caller simply waits without it.
class VxlkWaitWindow {
public:
    // Over hOwner's window (the screen's centre without one).
    explicit VxlkWaitWindow(HWND hOwner);
    ~VxlkWaitWindow();
    VxlkWaitWindow(const VxlkWaitWindow&) = delete;
    VxlkWaitWindow& operator=(const VxlkWaitWindow&) = delete;
    // The window while it shows (null when it could not be made).
    HWND Window() const { return m_hWnd; }

private:
    static DWORD WINAPI ThreadProc(LPVOID pParam);
    RECT m_rcOwner = {};
    HANDLE m_hThread = nullptr;
    HANDLE m_hReady = nullptr;
    HWND m_hWnd = nullptr;
};

// The communication wait window (see waitwnd.h). The window belongs to its own thread, has no owner and
// never takes the activation, so the caller's thread, busy with the device, is never waited for.
#include "waitwnd.h"

#include <commctrl.h>

#include "../startup/uniglobals.h"

namespace {

// Shows a small animated window for as long as a VxlkWaitWindow object lives. The constructor
// records the area to centre on, starts a thread and blocks until that thread reports through an
// event; the thread then pumps messages, so the animation runs while the caller is busy. The
// destructor posts WM_CLOSE and joins the thread, which uses the object's members.
constexpr LPCWSTR kClassName = TEXT("WDRX7T_CommWait");
constexpr INT kSide = 72;     // the window's width and height in pixels
constexpr INT kAnimSide = 32; // the animation's frames
constexpr INT kAnimId = 100;

ATOM RegisterWaitClass() {
    static ATOM s_atom = 0;
    if (s_atom == 0) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleInstance();
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.hCursor = LoadCursorW(nullptr, IDC_WAIT);
        wc.lpszClassName = kClassName;
        s_atom = RegisterClassExW(&wc);
        // An already registered class counts as success; 1 is just a nonzero mark, as the window
        // is created by class name and not by atom.
        if (s_atom == 0 && GetLastError() == ERROR_CLASS_ALREADY_EXISTS)
            s_atom = 1;
    }
    return s_atom;
}

} // namespace

VxlkWaitWindow::VxlkWaitWindow(HWND hOwner) {
    if (!hOwner || !GetWindowRect(hOwner, &m_rcOwner))
        SetRect(&m_rcOwner, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    m_hReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_hReady)
        return;
    m_hThread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
    if (m_hThread)
        WaitForSingleObject(m_hReady, INFINITE); // the window is up (or could not be made)
}

VxlkWaitWindow::~VxlkWaitWindow() {
    if (m_hThread) {
        // Posted, because only the thread that created a window can destroy it. With no window the
        // thread has already left its loop, and the wait below still ends.
        if (m_hWnd)
            PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
    }
    if (m_hReady)
        CloseHandle(m_hReady);
}

DWORD WINAPI VxlkWaitWindow::ThreadProc(LPVOID pParam) {
    auto* self = static_cast<VxlkWaitWindow*>(pParam);
    HWND hWnd = nullptr;
    if (RegisterWaitClass() != 0) {
        const RECT& rc = self->m_rcOwner;
        // Centres on the recorded rectangle: left 100 and right 500 give 100 + (400 - 72) / 2 =
        // 264.
        INT x = rc.left + (rc.right - rc.left - kSide) / 2;
        INT y = rc.top + (rc.bottom - rc.top - kSide) / 2;
        hWnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, TEXT(""), WS_POPUP | WS_BORDER,
                               x, y, kSide, kSide, nullptr, nullptr, GetModuleInstance(), nullptr);
    }
    if (hWnd) {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_ANIMATE_CLASS};
        InitCommonControlsEx(&icc);
        RECT rcClient = {};
        GetClientRect(hWnd, &rcClient);
        HWND hAnim =
            CreateWindowExW(0, ANIMATE_CLASSW, TEXT(""), WS_CHILD | WS_VISIBLE | ACS_TRANSPARENT,
                            (rcClient.right - kAnimSide) / 2, (rcClient.bottom - kAnimSide) / 2, kAnimSide,
                            kAnimSide, hWnd, reinterpret_cast<HMENU>(kAnimId), GetModuleInstance(), nullptr);
        // Plays only if the clip opened; -1 repeats it without end, and 0 to 0xFFFF covers first
        // to last frame.
        if (hAnim && GetImgResInst() &&
            SendMessageW(hAnim, ACM_OPENW, reinterpret_cast<WPARAM>(GetImgResInst()),
                         reinterpret_cast<LPARAM>(MAKEINTRESOURCEW(VXLK_WAIT_ANIMATION))))
            SendMessageW(hAnim, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
        ShowWindow(hWnd, SW_SHOWNOACTIVATE);
        UpdateWindow(hWnd);
    }
    // Stored before the event is set, so the constructor returns with the handle final, null on
    // failure.
    self->m_hWnd = hWnd;
    SetEvent(self->m_hReady);
    if (!hWnd)
        return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Caught here because DefWindowProcW would destroy the window without posting WM_QUIT,
        // leaving the loop and the destructor waiting forever.
        if (msg.hwnd == hWnd && msg.message == WM_CLOSE) {
            DestroyWindow(hWnd);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

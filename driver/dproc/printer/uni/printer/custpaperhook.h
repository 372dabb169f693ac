// Printer pages: the custom-paper hook that every document page calls with its messages.
#pragma once

#include <windows.h>

// My Tab calls it with its page window, also for its hosted area's messages.
void CustPaper_PageMsgHook(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);

// HTML Help and WinHelp. No help viewer runs here: every request is recorded for the test kit
// (winplat/help.hpp) and answered as a viewer that took it.
#pragma once

#include <windef.h>

#define HH_DISPLAY_TOPIC 0x0000
#define HH_HELP_CONTEXT 0x000F
#define HH_TP_HELP_CONTEXTMENU 0x0010
#define HH_TP_HELP_WM_HELP 0x0011

#ifdef __cplusplus
extern "C" {
#endif

// The help window, or null (here always null: no window is made).
WINUSERAPI HWND WINAPI HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData);

// WinHelp, which Windows declares with the window functions, with its commands.
#ifndef HELP_CONTEXT
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
#define HELP_HELPONHELP 0x0004
#define HELP_CONTEXTMENU 0x000A
#define HELP_FINDER 0x000B
#define HELP_WM_HELP 0x000C
#endif
WINUSERAPI BOOL WINAPI WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);

#ifdef __cplusplus
}
#endif

#define HtmlHelp HtmlHelpW
#define WinHelp WinHelpW

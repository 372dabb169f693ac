// The Color Setting dialog of the Quality page's Custom colour matching: the per-object colour settings. The
// device library's dialog hook edits the dialog where it offers one; where it has none (or declines the
// dialog's start), the driver shows the settings that the job carries itself: the RGB source, the colour
// matching and halftone of images, the colour matching, grey and halftone of text, and whose settings
// graphics take, with their constraint checks and Default. OK ends 1, Cancel puts the settings back and
// ends 2. Plug-in sheets also get Manage Profiles (Color Profile Management) and the download tool.
#pragma once

#include <windows.h>

#include <prsht.h>

// WM_USER + 100: the profile lists were stored; the dialog reloads what it shows of them.
#define COLORSETTING_PROFILES_CHANGED (WM_USER + 100)

// The template (by the model's dialog type and the sheet kind) and the device hook's id.
INT Quality_ColorSettingHookId(void);

INT_PTR CALLBACK Quality_ColorSettingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The launcher: the dialog over the page between the sheet's sub-dialog marks; its end code (1 marks the
// page changed).
INT_PTR DlgBox_ColorSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet);

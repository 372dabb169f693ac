// Presets: what every document page calls of the preset controls (1131-1134): the hook that takes the
// page's messages and the mark that the settings no longer match the selected preset.
#pragma once

#include <windows.h>

#include <drvrecords.h>

// The preset controls' part of a page's common hooks; My Tab calls it with its page window, also for its
// hosted area's messages.
void EasySet_HandlePageMessage(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Marks the settings as changed from the selected preset ("Untitled").
void EasySet_MarkUntitled(HWND hPage, POEMDEV pOemDev);

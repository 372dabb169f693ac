// UI framework: the process-wide stop-icon table that the constraint engine fills and the pages draw.
#pragma once

#include <windows.h>

#define UI_STOPICON_ROWS 179u
#define UI_STOPICON_TEXT_CHARS 4096u

typedef struct _STOPICONINFO {
    RECT rcIcon;    // in the client coordinates of the dialog that holds the icon
    DWORD dwCtrlId; // 0 ends the table
    WORD wImageId;  // bitmap pair of the image library
    WORD wMaskId;
    DWORD dwShow;  // non-zero while a rule stops the control the icon stands for
    DWORD dwFlags; // bit 0: the heading line of the tooltip has been written in this run
    HWND hToolTip; // the icon's tooltip window, or null
    WCHAR szText[UI_STOPICON_TEXT_CHARS];
} STOPICONINFO, *PSTOPICONINFO;

// The table: UI_STOPICON_ROWS rows and the row with control id 0.
PSTOPICONINFO UiGetStopIconTable(void);

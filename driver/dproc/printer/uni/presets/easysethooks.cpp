// Presets: the page hook of the preset controls and the "Untitled" mark.
#include "easysethooks.h"

void EasySet_HandlePageMessage(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // TODO(presets): the preset combo, Save and Edit buttons of the pages.
    (void)hPage;
    (void)uMsg;
    (void)wParam;
    (void)lParam;
}

void EasySet_MarkUntitled(HWND hPage, POEMDEV pOemDev) {
    // TODO(presets): select "Untitled" in the preset combo when the settings leave their preset.
    (void)hPage;
    (void)pOemDev;
}

// The Watermark/Overlay page's label clipping self-test: its captions, lists and combo boxes in page order.
#include "wocliptest.h"

#include "../framework/uicliptest.h"

// Runs the clipping checks over one page's controls in a fixed sequence, between an opening and a
// closing banner with the same title. Each check gets the control's id, its kind or a caption, and
// the caller's report mode unchanged; no result is returned or kept here.
void Wo_ClipTest(HWND hPage, DWORD dwMode) {
    const INT b = LOWORD(GetDialogBaseUnits());
    // Rounds the horizontal dialog base unit down to an even number: a base of 9 gives 8, so combo
    // 1132 is checked with 8 + 34 = 42 and list 1280 with 8 + 16 = 24.
    const INT bEven = (b / 2) * 2;
    ClipTest_Banner(TEXT("Stamp/Composition Tab"), TRUE);
    ClipTest_CheckCtrl(hPage, 1131, CLIPTEST_STATIC, 0, dwMode);
    ClipTest_CheckCombo(hPage, 1132, TEXT("EasySet Combo"), bEven + 34, dwMode);
    ClipTest_CheckCtrl(hPage, 1133, CLIPTEST_BUTTON, 0, dwMode);
    ClipTest_CheckCtrl(hPage, 1134, CLIPTEST_BUTTON, 0, dwMode);
    ClipTest_CheckCtrl(hPage, 1208, CLIPTEST_CHECKBOX, 0, dwMode);
    ClipTest_CheckListBox(hPage, 1280, TEXT("Watermark List"), bEven + 16, dwMode);
    ClipTest_CheckCtrl(hPage, 1255, CLIPTEST_BUTTON, 0, dwMode);
    ClipTest_CheckCtrl(hPage, 1276, CLIPTEST_CHECKBOX, 0, dwMode);
    ClipTest_CheckCtrl(hPage, 1205, CLIPTEST_CHECKBOX, 0, dwMode);
    ClipTest_CheckListBox(hPage, 1326, TEXT("Overlay List"), 0, dwMode);
    ClipTest_CheckCtrl(hPage, 1279, CLIPTEST_BUTTON, 0, dwMode);
    ClipTest_CheckCtrl(hPage, 1164, CLIPTEST_CHECKBOX, 0, dwMode);
    ClipTest_CheckCtrl(hPage, 1166, CLIPTEST_BUTTON, 0, dwMode);
    ClipTest_CheckCtrl(hPage, 2113, CLIPTEST_CHECKBOX, 0, dwMode);
    ClipTest_CheckCtrl(hPage, 2114, CLIPTEST_CHECKBOX, 0, dwMode);
    ClipTest_CheckCtrl(hPage, 2115, CLIPTEST_BUTTON, 0, dwMode);
    ClipTest_CheckCtrl(hPage, 1202, CLIPTEST_CHECKBOX, 0, dwMode);
    ClipTest_CheckCombo(hPage, 2116, TEXT("HeaderFooter Combo"), 20, dwMode);
    for (INT nId : {1162, 1032, 1130, 1201})
        ClipTest_CheckCtrl(hPage, nId, CLIPTEST_BUTTON, 0, dwMode);
    ClipTest_Banner(TEXT("Stamp/Composition Tab"), FALSE);
}

// InitCommonControls(Ex): the common control classes exist only once a caller asked for them.
#include <commctrl.h>

#include <winplat/comctl.hpp>
#include <winplat/user.hpp>

#include <mutex>

namespace winplat::comctl {

namespace {

// Registers the window classes of the common controls on demand, from a table that ties each class
// to an ICC_ bit. Both exported functions end in Register, which adds the classes whose bits are
// new; the mutex guards the mask of bits already handled.
std::mutex mutex;
DWORD registered = 0;

// Several rows may share one bit, and a class may appear under several bits.
struct Def {
    DWORD icc;
    const char16_t* name;
    WNDPROC proc;
};

const Def kDefs[] = {
    {ICC_UPDOWN_CLASS, UPDOWN_CLASSW, UpDownProc},
    {ICC_BAR_CLASSES, TRACKBAR_CLASSW, TrackbarProc},
    {ICC_PROGRESS_CLASS, PROGRESS_CLASSW, ProgressProc},
    {ICC_TAB_CLASSES, WC_TABCONTROLW, TabProc},
    {ICC_TREEVIEW_CLASSES, WC_TREEVIEWW, TreeProc},
    {ICC_LISTVIEW_CLASSES, WC_LISTVIEWW, ListViewProc},
    {ICC_LISTVIEW_CLASSES, WC_HEADERW, HeaderProc},
    {ICC_ANIMATE_CLASS, ANIMATE_CLASSW, AnimateProc},
    // Tooltips come with the bar, tab and tree view classes.
    {ICC_BAR_CLASSES, TOOLTIPS_CLASSW, TooltipProc},
    {ICC_TAB_CLASSES, TOOLTIPS_CLASSW, TooltipProc},
    {ICC_TREEVIEW_CLASSES, TOOLTIPS_CLASSW, TooltipProc},
};

} // namespace

void Register(DWORD icc) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& d : kDefs) {
        if (!(icc & d.icc) || (registered & d.icc))
            continue;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = d.proc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = d.name;
        user::RegisterClassImpl(&wc, true);
    }
    // Set after the loop: ICC_LISTVIEW_CLASSES covers both the list view and the header, and
    // marking it earlier would skip the second.
    registered |= icc;
}

} // namespace winplat::comctl

extern "C" {

void WINAPI InitCommonControls(void) {
    winplat::comctl::Register(ICC_WIN95_CLASSES);
}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    // A wrong size is refused before dwICC is read.
    if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    winplat::comctl::Register(picce->dwICC);
    return TRUE;
}

} // extern "C"

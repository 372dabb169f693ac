#include "text/fontcache.h"

INT TxtFontCacheEvent(RDPDEV* pdev, DWORD dwEvent) {
    UNREFERENCED_PARAMETER(pdev);
    UNREFERENCED_PARAMETER(dwEvent);
    // TODO(text): the device-font table is built, reset and freed at these events.
    return 1;
}

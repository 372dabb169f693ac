// The render-core services the PCL XL writer asks for that these tests do not reach: answered with the
// values of a job without settings.
#include <cstring>

#include "pclxl/xlcore.h"
#include "pclxl/xlstate.h"

VOID RdGetXlJobInfo(RDPDEV*, XLJOBINFO* pInfo) {
    memset(pInfo, 0, sizeof(*pInfo));
}
VOID RdGetXlPageGeometry(RDPDEV*, XLPAGEGEOM* pGeom) {
    memset(pGeom, 0, sizeof(*pGeom));
}
BOOL RdXlFindOptionKey(RDPDEV*, XLOPTTABLE, LONG, CHAR*, DWORD) {
    return FALSE;
}
BOOL RdXlGetPaperTableSize(RDPDEV*, LONG, LONG*, LONG*) {
    return FALSE;
}
BOOL RdXlGetPagePaperInfo(RDPDEV*, const RDPAGESETUP*, XLPAGEPAPER*) {
    return FALSE;
}
BOOL RdIsLargePaper(RDPDEV*, const RDPAGESETUP*) {
    return FALSE;
}
BOOL RdIsPaperFeedAllowed(BOOL, WORD, const RDPAGESETUP*) {
    return TRUE;
}
VOID RdAddOutputSides(RDPDEV*, LONG) {}
VOID RdAddPageSides(RDPDEV*, LONG) {}
BOOL RdIsOddSide(RDPDEV*) {
    return FALSE;
}
VOID RdGetPageSetup(RDPDEV*, RDPAGESETUP* pSetup) {
    memset(pSetup, 0, sizeof(*pSetup));
}
LONG GrTileCopyProtect(RDPDEV*, LONG) {
    return 0;
}
VOID RdResetXlGraphicsState(RDPDEV*) {}

// Quality and Other pages: the enable refresh and help tables that My Tab reaches (the Other page's
// refresh is in otherpage.cpp).
#include "qualityrefresh.h"

#include "qualitypage.h"

namespace {

// The Quality page's help topics: pairs (control id, topic; -1 none) ended by two zeros.
const DWORD kQualityHelp[] = {
    1292, 6010,      1060, 6010,      1061, 6010,      1832, 6500,      1833, 6500,      2280, 6500,
    1834, 6510,      1835, 6510,      2355, 6081,      2354, 6081,      2356, 6081,      1295, 6020,
    1117, 6030,      1019, 6030,      1028, 6030,      1007, 6040,      1119, 6040,      1165, 6050,
    1297, 6050,      1013, 6050,      1304, 6110,      1307, 6110,      1299, 6080,      1300, 6080,
    2544, 6080,      1298, 6120,      2213, 6120,      1310, 6070,      1168, 6070,      1009, 6060,
    1167, 6060,      2256, 6061,      2257, 6061,      2258, 6062,      2259, 6062,      2347, 6086,
    2346, 6086,      2348, 6086,      3156, 6087,      3159, 6087,      3157, 6088,      3160, 6088,
    3158, 6088,      1301, 6090,      1129, 6100,      1032, 9510,      1130, 11000,     1201, 9520,
    1131, 9570,      1132, 9570,      1133, 9580,      1134, 9590,      1236, (DWORD)-1, 1123, (DWORD)-1,
    1015, (DWORD)-1, 1016, (DWORD)-1, 1199, (DWORD)-1, 1069, (DWORD)-1, 1135, (DWORD)-1, 1074, (DWORD)-1,
    0,    0};

// The Other page's help topics.
const DWORD kOtherHelp[] = {
    1199, (DWORD)-1, 1235, (DWORD)-1, 1123,      (DWORD)-1, 1131,      9570,      1132, 9570,      1133,
    9580, 1134,      9590, 1069,      (DWORD)-1, 1135,      (DWORD)-1, 1865,      9230, 2263,      9210,
    2261, 9220,      2264, 9210,      2262,      9220,      2501,      13060,     1218, 13060,     1880,
    1330, 2527,      9240, 2528,      9240,      2592,      9250,      2591,      9250, 2597,      1331,
    2596, 1331,      2598, (DWORD)-1, 1074,      (DWORD)-1, 1015,      (DWORD)-1, 1016, (DWORD)-1, 1201,
    9520, 1032,      9510, 1130,      11000,     0,         0};

} // namespace

void Quality_RefreshEnable(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    Quality_UpdateEnable(hWnd, pSheet);
}

const DWORD* Quality_GetHelpTable(void) {
    return kQualityHelp;
}

const DWORD* Other_GetHelpTable(void) {
    return kOtherHelp;
}

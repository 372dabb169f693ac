// The job's watermark lists: the public list of the printer's data, the user's own list and the user's
// display order, held by the render context from its enabling to its disabling.
#pragma once

#include <windows.h>

#include <drvrecords.h>

#include "render/rdpdev.h"

#define RD_PUBLIC_WATERMARKS 30u
#define RD_USER_WATERMARKS 20u
#define RD_WATERMARK_ORDER 50u

// The three lists (record offset 28,528). An array exists once its list is loaded, even with a count of 0.
struct RDWMLISTS {
    WMINFO* pPublic;
    DWORD cPublic;
    DWORD dwPad1;
    WMINFO* pUser;
    DWORD cUser;
    DWORD dwPad2;
    WMORDER* pOrder;
    DWORD cOrder;
    DWORD dwPad3;
};

RDWMLISTS RdGetWatermarkLists(RDPDEV* pdev);

// An order entry names a watermark by the stores' rule (Udc_IsSameWmKey): equal keys when both are set,
// equal titles when neither is, never a key against a title.
BOOL RdWatermarkMatches(const WMORDER* pEntry, const WMINFO* pWm);

// Reads each list that is not loaded yet; failures leave the list empty.
VOID RdLoadWatermarkLists(RDPDEV* pdev);
VOID RdFreeWatermarkLists(RDPDEV* pdev);

// The watermark at the job's display position (a position beyond the order becomes 0 in the private part).
BOOL RdGetJobWatermark(RDPDEV* pdev, OEMDEV* pOem, WMINFO* pOut);

// Readers of the stored lists; each returns the count and an array the caller frees with delete[] (none for
// an empty list).
DWORD RdReadPublicWatermarks(HANDLE hPrinter, WMINFO** ppList);
DWORD RdReadUserWatermarks(LPCWSTR pszVendor, LPCWSTR pszPrinter, LPCWSTR pszDriver, WMINFO** ppList);
DWORD RdReadWatermarkOrder(LPCWSTR pszVendor, LPCWSTR pszPrinter, LPCWSTR pszDriver, DWORD cPublic,
                           const WMINFO* pPublic, DWORD cUser, const WMINFO* pUser, WMORDER** ppList);

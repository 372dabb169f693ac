// Session, page and stream operators, the page transform and the graphics-state stack.
#pragma once

#include <windows.h>

#include "pclxl/xlcore.h"
#include "pclxl/xlstate.h"

VOID XlWriteBeginSession(RDPDEV* pdev);
VOID XlWriteEndSession(RDPDEV* pdev);
VOID XlWriteOpenDataSource(RDPDEV* pdev);
VOID XlWriteCloseDataSource(RDPDEV* pdev);
VOID XlBeginPage(RDPDEV* pdev);
VOID XlWriteBeginPage(RDPDEV* pdev, const RDPAGESETUP* pSetup);
VOID XlEndPageJobCopies(RDPDEV* pdev);
VOID XlWriteEndPage(RDPDEV* pdev, WORD wCopies);
VOID XlWriteSetPageOrigin(RDPDEV* pdev);
VOID XlWriteSetPageRotation(RDPDEV* pdev, SHORT sAngle);
VOID XlWriteSetPageScale(RDPDEV* pdev, LONG lScaleX, LONG lScaleY);
VOID XlWriteSetPageDefaultCTM(RDPDEV* pdev);
VOID XlWritePushGS(RDPDEV* pdev);
VOID XlWritePopGS(RDPDEV* pdev);
VOID XlWriteBeginStream(RDPDEV* pdev, const CHAR* pszName);
VOID XlWriteReadStream(RDPDEV* pdev, DWORD cbLength);
VOID XlWriteEndStream(RDPDEV* pdev);
VOID XlWriteExecStream(RDPDEV* pdev, const CHAR* pszName);
VOID XlWriteRemoveStream(RDPDEV* pdev, const CHAR* pszName);

// Orientation enumeration of the page, with the layout orientation of N-up and booklet jobs.
BYTE XlGetPageOrientation(RDPDEV* pdev, const RDPAGESETUP* pSetup);

// Template lookups of the "BeginPage" section.
const PJLCMDITEM* XlFindTemplateGroup(const CHAR* pszGroup, RDPDEV* pdev);
LONG XlFindTemplateItem(const PJLCMDITEM* pItems, const CHAR* pszItem);
LONG XlHasNonDigit(const CHAR* psz);
BOOL XlIsVduText(const CHAR* psz);
DWORD XlParseDecimal(const CHAR* psz);
VOID XlWriteVduItems(RDPDEV* pdev, const CHAR* psz);

// N-up kind of the job (0 none; the poster kinds 7, 8, 9 count as none) and the booklet test.
LONG XlGetNupKind(const XLJOBINFO& info);
BOOL XlIsBookletJob(const XLJOBINFO& info);

// Composition of a captured job at the end of the document: the plan of copies and passes, the body's runs,
// the sheets of a run, the page end while capturing and the side counts of captured sheets.
#pragma once

#include <windows.h>

#include "render/pagestore.h"
#include "render/rdpdev.h"

// Creates the capture stores the job lacks: a memory store for the page being captured and a temporary-file
// store for the job. FALSE with a last error when one cannot be had (the job then fails, see RdEndDoc).
BOOL RdCreateCaptureStores(RDPDEV* pdev);

// The page end while capturing: the page becomes a record, or is dropped when it is blank and blank pages
// are not printed, or when a form is created and its first page is kept already.
VOID RdEndCapturedPage(RDPDEV* pdev);
// Adds the sides of the finished sheet to the page-side counter.
VOID RdCountSheetSides(RDPDEV* pdev);

// Replays the captured records as the composed job: copies and passes, blank backs, and the epilogue
// record. FALSE with XLSTATE.dwComposeError set when a replay or an allocation failed; the caller then
// ends the session itself.
BOOL RdComposeJob(RDPDEV* pdev);
// Records first..end-1 in runs of equal booklet state; FALSE when a run fails.
BOOL RdComposeBody(RDPDEV* pdev, BYTE* pbBuffer, DWORD cbBuffer, WORD wCopies, LONG cRecords, LONG first,
                   LONG end);
// Records first..end-1 of a run, one page or one N-up sheet at a time; FALSE when a replay or an allocation
// fails.
BOOL RdComposeSheets(RDPDEV* pdev, BYTE* pbBuffer, DWORD cbBuffer, WORD wCopies, LONG first, LONG end);

// Replays the session prologue record (PJL header and session start) to the output, when there is one.
VOID RdReplayPrologue(RDPDEV* pdev);
// Booklets: a run padded to a multiple of four and replayed two pages per side in folding order; the order
// of n records (sheets of four: outside pair on the front, inside pair on the back); the replay of ordered
// records; the cover sheet of four slots (a slot without a page is a pad record without bytes).
BOOL RdComposeBookletRun(RDPDEV* pdev, BYTE* pbBuffer, DWORD cbBuffer, WORD wCopies, LONG cRecords,
                         LONG first, LONG end);
BOOL RdOrderBookletPages(PAGEREC* pRecords, LONG n, LONG nBinding, LONG nBookletOrder);
BOOL RdComposeBookletSheets(RDPDEV* pdev, BYTE* pbBuffer, DWORD cbBuffer, WORD wCopies, PAGEREC* pRecords,
                            LONG n);
BOOL RdComposeBookletCovers(RDPDEV* pdev, BYTE* pbBuffer, DWORD cbBuffer, WORD wCopies, LONG cRecords,
                            LONG nBackMode, LONG frontN, LONG bodyEnd, RDPAGESETUP* pSetupOut);
// Poster tiles and transparency interleaves: a run's sheets are replayed into the page store and shown
// through a user stream. RdGetInterleafMode gives 1 (a blank interleaf after each transparency) or 2 (an
// interleaf printed with the same page) when the device interleaves, else 0.
BOOL RdIsStreamReplay(RDPDEV* pdev);
LONG RdGetInterleafMode(RDPDEV* pdev);
// The page store's bytes, replayed from record nFirst on, defined as user stream "P<nFirst + 1>" and
// printed wPageCopies times: every poster tile (or the whole page) on its sheet with wSheetCopies, each
// followed by its interleaf; then the stream is removed. FALSE when the stream cannot be defined.
BOOL RdPrintStreamSheets(RDPDEV* pdev, const PAGEREC* pFirst, LONG nFirst, BYTE* pbBuffer, DWORD cbBuffer,
                         WORD wPageCopies, WORD wSheetCopies);
// One poster tile (column, row of tiles x tiles) of the page stream, its page enlarged over a sheet of
// width x height dots, and everything outside the tile's window whitened; 1.
BOOL RdDrawPosterTile(RDPDEV* pdev, WORD wPage, const CHAR* pszName, LONG tiles, LONG width, LONG height,
                      LONG column, LONG row);
// The dashed poster margin line round width x height dots at (x, y) when nPosterMarginLine asks for it; 1.
BOOL RdDrawPageFrame(RDPDEV* pdev, LONG x, LONG y, LONG width, LONG height);
// A composed sheet begins on a page setup: it becomes the writer's current one, and BeginPage is written.
VOID RdBeginComposedSheet(RDPDEV* pdev, const RDPAGESETUP* pSetup);

// Applies a record's page settings to the job; with bRefresh the page geometry follows them.
VOID RdApplyRecord(RDPDEV* pdev, const PAGEREC* pRecord, BOOL bRefresh);
// A page the composition adds with nothing on it, on the given page setup.
VOID RdWriteBlankPage(RDPDEV* pdev, const RDPAGESETUP* pSetup, WORD wCopies);

// Whether a page needs a new sheet after another: its paper, media type (256 keeps it), tray, duplex or
// binding edge differ (RdPaperSetupChanged), or its N-up layout, page order or booklet order differ
// (RdNupLayoutChanged). TRUE when changed.
BOOL RdPaperSetupChanged(const OEMDEV* pOld, const OEMDEV* pNew);
BOOL RdNupLayoutChanged(const OEMDEV* pOld, const OEMDEV* pNew);
BOOL RdPageLayoutMatches(LONG a, LONG b);
BOOL RdBookletOrderMatches(LONG a, LONG b);
BOOL RdBindingMatches(LONG a, LONG b);

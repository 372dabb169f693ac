// Tab paper: the tab's drawing that a cooperating application brackets with private escapes is diverted into
// a store of its own and defined as a user stream ("TABPROC" runs on the page that carries the tab,
// "TABPROCPOST" on an extra page after it), and a page drawn in a replay bracket is either written at once or
// kept aside and printed before the next sheet.
#pragma once

#include <windows.h>

#include "render/pagesetup.h"
#include "render/pagestore.h"
#include "render/rdpdev.h"

// The tab-paper flags set by escapes 0x20011 .. 0x20014.
#define RDTAB_PROC_DEFINED 0
#define RDTAB_PROC_PENDING 1
#define RDTAB_POST_PENDING 2
#define RDTAB_POST_REPLAY 3

// The saved capture word: bit 0 the capture switch saved by an open bracket; the kind of bracket open.
#define RDTAB_SAVED_CAPTURE 0x001u
#define RDTAB_OPEN_CAPTURE 0x100u // a tab capture (0x30004 .. 0x30005)
#define RDTAB_OPEN_KEEP 0x200u    // a replay bracket whose page is kept for post replay
#define RDTAB_OPEN_DIRECT 0x400u  // a replay bracket written at once
#define RDTAB_OPEN_ANY (RDTAB_OPEN_CAPTURE | RDTAB_OPEN_KEEP | RDTAB_OPEN_DIRECT)

// The tab fields of the writer state.
DWORD RdGetTabFlag(RDPDEV* pdev, DWORD iFlag);
VOID RdSetTabFlag(RDPDEV* pdev, DWORD iFlag, DWORD dwValue);
LONG RdGetTabSavedSides(RDPDEV* pdev);
DWORD RdGetTabSavedCapture(RDPDEV* pdev);
PAGESTORE* RdGetTabSavedStore(RDPDEV* pdev);

// Whether the description's tab-paper kind (PPS_TabPaperSetting) is 0 or 1: only then do the tab hooks of
// the page ends and the post replay run.
BOOL RdTabHooksOn();

// Escape 0x30004: the following output goes into a new memory store. FALSE (nothing changed) while a bracket
// is open or a kept page waits, or when the store cannot be had.
BOOL RdBeginTabCapture(RDPDEV* pdev);
// Escape 0x30005: the diversion ends and its bytes become the user stream pszName. FALSE without an open
// capture; with an empty name the capture ends without a stream and FALSE is returned.
BOOL RdEndTabCapture(RDPDEV* pdev, const CHAR* pszName);
// Escape 0x30006: the "TABPROCPOST" page now, when pending, on the last BeginPage's tray and media type with
// the last EndPage's copies and duplex value; it does not count as a side.
VOID RdEmitTabProcPost(RDPDEV* pdev);
// Escapes 0x30012 and 0x30013: a page written at once, or kept for post replay (tab-paper flag 4). FALSE
// (nothing changed) for a begin while a bracket is open or a kept page waits, or an end without its begin.
BOOL RdBeginTabReplay(RDPDEV* pdev);
BOOL RdEndTabReplay(RDPDEV* pdev);
// "TABPROC" executed and removed when it is defined and pending; both flags are cleared.
VOID RdFlushTabProc(RDPDEV* pdev);
// The kept page printed as a page of its own (before a page that starts a sheet).
VOID RdReplayTabPost(RDPDEV* pdev);
VOID RdExecAndRemoveStream(RDPDEV* pdev, const CHAR* pszName);
// The sheet-end hooks of a replayed page: "TABPROC" when its tab byte is 1, the "TABPROCPOST" page when it
// is 0. Nothing unless RdTabHooksOn.
VOID RdTabProcHook(RDPDEV* pdev, const RDPAGESETUP* pSetup);
VOID RdTabProcPostHook(RDPDEV* pdev, const RDPAGESETUP* pSetup);
// The end of a job: a bracket still open is closed (its PushGS popped, its store freed, the job's own store
// and capture switch back) and a kept page that no sheet followed is freed.
VOID RdEndTabBrackets(RDPDEV* pdev);

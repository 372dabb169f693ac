// The one byte sink of the rendering core. Every PJL and PCL XL byte of a job passes RdWriteOutput:
// it appends to the page store of a captured page or to the spool buffer.
#pragma once

#include <windows.h>

// The render context of one job (one per device context). Its layout belongs to the render core
// (render/rdpdev.h); the writers only pass it on.
struct RDPDEV;
typedef RDPDEV* PRDPDEV;
struct PAGEREC;
struct PAGESTORE;

// Appends cbData bytes; non-zero on success. While pages are captured (and the capture store exists) the
// bytes go to the page store and its result is returned; otherwise to RdSpoolWrite.
BOOL RdWriteOutput(RDPDEV* pdev, const VOID* pvData, DWORD cbData);

// The buffered spool writer. Writes that fit the spool buffer are gathered; longer writes go straight to
// WritePrinter, after the buffered bytes. Once a WritePrinter call has failed (RDST_FAILED) nothing more is
// sent for the document and every further write or flush returns FALSE; RdGetSpoolError gives the error of
// the failed call. While output is switched off (bOutputOff) every write succeeds and nothing is sent.
BOOL RdSpoolWrite(RDPDEV* pdev, const VOID* pvData, DWORD cbData);
// Sends the buffered bytes (they leave the buffer whatever happens); TRUE when nothing has failed.
BOOL RdFlushOutput(RDPDEV* pdev);
// TRUE when a WritePrinter call of the document failed or the document was aborted.
BOOL RdIsOutputFailed(RDPDEV* pdev);
// The Win32 error of the WritePrinter call that failed in this document, 0 when none failed.
DWORD RdGetSpoolError(RDPDEV* pdev);

// The result a document hook (DrvSendPage, DrvEndDoc) gives for the output of the document: TRUE while no
// WritePrinter call has failed; otherwise FALSE with the failed call's error as the last error, so that a job
// that did not reach the spooler is never reported as printed. An aborted document alone is no failure.
// DrvEndDoc asks before it clears the state flags.
BOOL RdReportOutputResult(RDPDEV* pdev);

// An aborted document: nothing more is sent (RDST_FAILED). An abort is no spooler failure: RdGetSpoolError
// stays 0 unless a WritePrinter call of the document had already failed. RDST_FAILED is set only here and
// by a failing WritePrinter call.
VOID RdAbortOutput(RDPDEV* pdev);

// The spool buffer of the settings block's capacity, which lives as long as a surface. The allocation
// fails with ERROR_NOT_ENOUGH_MEMORY.
BOOL RdAllocOutputBuffers(RDPDEV* pdev);
VOID RdFreeOutputBuffers(RDPDEV* pdev);

// Records of a captured job. The whole current page store becomes a record: its bytes move to the end of the
// job store, the record (with the job's started-page count as page number) is appended to the session
// records with an all-zero page-setup record, or to the page records with the writer's current page setup;
// then the page store is emptied (keeping its memory or file). A prologue record (kind 1) marks the first
// session record as the prologue. FALSE, with nothing changed, when a store is missing; FALSE when the
// record cannot be kept (the page store is emptied all the same, so the next piece does not take its
// bytes).
BOOL RdCloseSessionRecord(RDPDEV* pdev, DWORD dwKind);
BOOL RdClosePageRecord(RDPDEV* pdev, DWORD dwNumber);
// Appends the bytes of the current page store to the last page record (when both stores exist, the page
// store is not empty and a page record exists) and empties the page store. TRUE when there was nothing to
// do or the bytes were added; FALSE, with the page store kept, when the last record does not end where the
// job store ends.
BOOL RdExtendPageRecord(RDPDEV* pdev);

// Passes the bytes of a record on, read through pbBuffer (cbBuffer bytes at a time): appended to pTarget, or
// without a target straight to the spool writer (never captured again). TRUE when the whole length was
// passed on; FALSE when the store has no more bytes before the end of the record (the bytes that exist are
// passed on) or when a write fails.
BOOL RdReplayRecord(RDPDEV* pdev, const PAGEREC* pRecord, BYTE* pbBuffer, DWORD cbBuffer, PAGESTORE* pTarget);

// Writes the bytes of a record as a PCL XL user stream named pszName: BeginStream, ReadStream with the
// stream header ") HP-PCL XL;2;1\n" and the record's bytes (read through pbBuffer, cbBuffer bytes at a
// time), EndStream. FALSE, with nothing written, when an argument is missing or the record does not lie
// within its store; FALSE when a read of the store fails on the way.
BOOL RdDefineStream(RDPDEV* pdev, const PAGEREC* pRecord, const CHAR* pszName, BYTE* pbBuffer,
                    DWORD cbBuffer);

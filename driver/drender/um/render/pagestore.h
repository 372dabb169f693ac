// The page store: a random-access byte container for captured output, kept in 64 KB memory chunks or in a
// temporary file; and the page record (PAGEREC) that names one captured piece inside a store.
#pragma once

#include <cstddef>

#include <windows.h>

#include "render/pagesetup.h"

#define PAGESTORE_MEMORY 1
#define PAGESTORE_FILE 2
#define PAGESTORE_CHUNK 65536u

#define PAGEREC_PROLOGUE 1u
#define PAGEREC_EPILOGUE 2u

struct PAGESTORE {
    WORD wMode;            // PAGESTORE_MEMORY or PAGESTORE_FILE
    WCHAR szFileName[260]; // file store: the temporary file's full path
    HANDLE hFile;          // file store: its open handle
    BYTE** ppChunks;       // memory store: one pointer per chunk
    WORD cChunks;          //
    DWORD cbCapacity;      // memory store: cChunks x PAGESTORE_CHUNK
    DWORD cbSize;          // the end of the furthest byte written since creation or the last reset
};

#pragma pack(push, 1)

// One captured piece. Private escape 0x60001 copies records out whole, so the layout is fixed.
struct PAGEREC {
    DWORD dwKind;       // 0  PAGEREC_PROLOGUE, PAGEREC_EPILOGUE, a page's 1-based number, 0 streams and forms
    DWORD dwPageNumber; // 4  pages started in the job when the record was appended
    PAGESTORE* pStore;  // 8  the store holding the bytes
    DWORD dwOffset;     // 16 first byte in that store
    DWORD cbLength;     // 20
    RDPAGESETUP PageSetup; // 24 its last four bytes (540) hold the marked-area ratio of the page (f32)
};

#pragma pack(pop)

static_assert(sizeof(PAGEREC) == 544);
static_assert(offsetof(PAGEREC, dwPageNumber) == 4);
static_assert(offsetof(PAGEREC, pStore) == 8);
static_assert(offsetof(PAGEREC, dwOffset) == 16);
static_assert(offsetof(PAGEREC, cbLength) == 20);
static_assert(offsetof(PAGEREC, PageSetup) == 24);
static_assert(offsetof(PAGEREC, PageSetup.bTabMark) == 539);
static_assert(offsetof(PAGEREC, PageSetup.abZero516) == 540);

// The temporary file path for a seed: the user's temporary folder and "tq%06x.tmp" of the seed's low 24
// bits. FALSE when the folder cannot be had or does not fit cchPath less 14 characters.
BOOL RdMakeTempStoreName(DWORD dwSeed, WCHAR* pszPath, DWORD cchPath);

// A new empty store: a file store for PAGESTORE_FILE, a memory store for any other mode; nullptr on failure
// (nothing is left behind). A file store's file is always new: when the seed's name is taken, the names of
// later seeds are tried. It is deleted when its handle closes, also when the process ends without destroying
// the store; the user's temporary folder that holds it is open to its owner only.
PAGESTORE* RdCreatePageStore(DWORD dwSeed, WORD wMode);

// Empties the store; bKeep keeps its memory or its open (truncated) file, otherwise they are released and
// the file is deleted.
VOID RdResetPageStore(PAGESTORE* pStore, BOOL bKeep);
VOID RdDestroyPageStore(PAGESTORE* pStore);

// Memory stores only: adds zeroed chunks until the capacity reaches cbRequired.
BOOL RdGrowPageStore(PAGESTORE* pStore, DWORD cbRequired);

// Writes cb bytes at dwOffset (the size becomes at least dwOffset + cb); appends at the size.
BOOL RdStoreWriteAt(PAGESTORE* pStore, DWORD dwOffset, const VOID* pv, DWORD cb);
BOOL RdStoreAppend(PAGESTORE* pStore, const VOID* pv, DWORD cb);

// Reads up to cb bytes at dwOffset; *pcbRead receives the count. FALSE for an offset at or past the size.
BOOL RdStoreReadAt(PAGESTORE* pStore, DWORD dwOffset, VOID* pv, DWORD cb, DWORD* pcbRead);

DWORD RdStoreSize(const PAGESTORE* pStore);

// Copies cb bytes from one store to another through a 64 KB buffer. FALSE for a missing store, a source
// offset at or past the source size (for a non-empty range) or a failed read or write.
BOOL RdStoreCopy(PAGESTORE* pSource, DWORD dwSourceOffset, PAGESTORE* pDest, DWORD dwDestOffset, DWORD cb);

// Fills kind, store, offset, length and the page-setup record (copied, or zeroed when pSetup is nullptr) of
// a record; the page number stays. RdInitPageRecord covers the whole store.
VOID RdFillPageRecord(PAGEREC* pRecord, DWORD dwKind, PAGESTORE* pStore, DWORD dwOffset, DWORD cbLength,
                      const RDPAGESETUP* pSetup);
VOID RdInitPageRecord(PAGEREC* pRecord, DWORD dwKind, PAGESTORE* pStore, const RDPAGESETUP* pSetup);

// A new copy of a record with the page number given. With a destination store the record's bytes are first
// copied to the destination's end, and the copy points there. nullptr on failure.
PAGEREC* RdClonePageRecord(const PAGEREC* pRecord, PAGESTORE* pDest, DWORD dwPageNumber);

// An array of cRecords + 1 records: the old ones and a copy of pRecord (moved into pDest as by
// RdClonePageRecord). The array keeps spare room, so the result may be pRecords itself; when it moves, the
// old array is freed. On failure (nullptr) the old array is untouched. An array
// without a count, or a count without an array, is refused. The caller adds one to its count on success.
PAGEREC* RdAppendPageRecord(PAGEREC* pRecords, DWORD cRecords, const PAGEREC* pRecord, PAGESTORE* pDest,
                            DWORD dwPageNumber);

// Frees a page-record array (or any block of the store allocator) when set.
VOID RdFreeIfSet(VOID* pv);

// The page store in memory chunks or a temporary file.
#include "render/pagestore.h"

#include <cstring>

namespace {

// Keeps captured bytes at 32-bit offsets, either in heap chunks of 64 KB or in a delete-on-close
// temporary file, and builds the records that name a range of those bytes. Writes go through
// RdStoreWriteAt, which lets a memory store grow first and then raises cbSize, the mark that the
// append and read functions go by. RdStoreCopy joins a read and a write per block; placing a
// record uses it to move the bytes to the end of another store before the record is pointed there.
// A record holds a bare store pointer, so the store has to outlive it. Nothing here locks, so
// callers must not use one store from two threads at once.
VOID* StoreAlloc(SIZE_T cb) {
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cb);
}

VOID StoreFree(VOID* pv) {
    if (pv != nullptr) {
        HeapFree(GetProcessHeap(), 0, pv);
    }
}

// Names tried for a file store before it fails, and the step between their seeds (odd, so that every
// 24-bit name is reached).
constexpr DWORD STORE_NAME_ATTEMPTS = 64;
constexpr DWORD STORE_NAME_STEP = 0x9E3779u;

// The end of a range, FALSE when it passes 4 GB (offsets and sizes are 32 bits wide).
BOOL RangeEnd(DWORD dwOffset, DWORD cb, DWORD* pdwEnd) {
    // The sum is formed in 64 bits because 0xFFFF0000 + 0x10000 would wrap to 0 in 32 bits and
    // pass for a tiny range. Here it is refused, while an end of exactly 0xFFFFFFFF still passes.
    ULONGLONG end = static_cast<ULONGLONG>(dwOffset) + cb;
    if (end > 0xFFFFFFFFull) {
        return FALSE;
    }
    *pdwEnd = static_cast<DWORD>(end);
    return TRUE;
}

// Because a high half is passed, SetFilePointer takes dwOffset as the unsigned low half, so
// offsets from 2 GB up are not read as negative. The returned low half may then legitimately equal
// INVALID_SET_FILE_POINTER; only the last error tells the two cases apart, which is why it is
// cleared first.
BOOL SeekFile(HANDLE hFile, DWORD dwOffset) {
    LONG lHigh = 0;
    SetLastError(NO_ERROR);
    DWORD dw = SetFilePointer(hFile, static_cast<LONG>(dwOffset), &lHigh, FILE_BEGIN);
    return !(dw == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

// Copies between the chunks and a flat buffer: bWrite copies pv into the chunks.
VOID CopyChunks(PAGESTORE* pStore, DWORD dwOffset, BYTE* pb, DWORD cb, BOOL bWrite) {
    // Offset 70000 with 100000 bytes starts in chunk 1 at position 4464, copies 61072 bytes to
    // that chunk's end, then 38928 bytes at the start of chunk 2.
    DWORD i = dwOffset / PAGESTORE_CHUNK;
    DWORD dwPos = dwOffset % PAGESTORE_CHUNK;
    // The copy stops without a report at the last chunk, so the callers must have grown the store
    // or cut cb to its size beforehand.
    while (cb != 0 && i < pStore->cChunks) {
        DWORD cbRoom = PAGESTORE_CHUNK - dwPos;
        DWORD n = cb < cbRoom ? cb : cbRoom;
        if (bWrite) {
            memcpy(pStore->ppChunks[i] + dwPos, pb, n);
        } else {
            memcpy(pb, pStore->ppChunks[i] + dwPos, n);
        }
        pb += n;
        cb -= n;
        dwPos = 0;
        i++;
    }
}

// Creates the store's file under a name no other file has: the seed's name first, then the names of the
// following seeds. The file is new (never an existing one truncated or followed), deleted when its last
// handle closes, so a job that ends without destroying its store leaves nothing behind.
BOOL CreateStoreFile(PAGESTORE* pStore, DWORD dwSeed) {
    for (DWORD i = 0; i < STORE_NAME_ATTEMPTS; i++) {
        if (!RdMakeTempStoreName(dwSeed + i * STORE_NAME_STEP, pStore->szFileName,
                                 ARRAYSIZE(pStore->szFileName))) {
            return FALSE;
        }
        pStore->hFile =
            CreateFileW(pStore->szFileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (pStore->hFile != INVALID_HANDLE_VALUE) {
            SetLastError(NO_ERROR);
            return TRUE;
        }
        DWORD dwError = GetLastError();
        // These errors count as a taken name and lead to the next one; access denied is among them
        // because Windows also reports it for a file whose deletion is still pending. Another
        // error, such as a missing folder, would not be cured by a new name, so the search ends.
        if (dwError != ERROR_FILE_EXISTS && dwError != ERROR_ALREADY_EXISTS &&
            dwError != ERROR_ACCESS_DENIED) {
            break;
        }
    }
    pStore->hFile = nullptr;
    pStore->szFileName[0] = 0;
    return FALSE;
}

} // namespace

BOOL RdMakeTempStoreName(DWORD dwSeed, WCHAR* pszPath, DWORD cchPath) {
    // The name needs 12 characters and its terminator, so 14 leaves one spare. Refusing sizes up
    // to 14 also keeps the subtraction cchPath - 14 below from wrapping.
    if (pszPath == nullptr || cchPath <= 14) {
        return FALSE;
    }
    WCHAR szFolder[MAX_PATH + 1] = {};
    DWORD cch = GetTempPathW(MAX_PATH, szFolder);
    // GetTempPathW returns the size it needs when the buffer is too small, hence the test against
    // MAX_PATH. For a 260-character path the folder may take 246 characters; name and terminator
    // bring it to 259.
    if (cch == 0 || cch > MAX_PATH || cch > cchPath - 14) {
        return FALSE;
    }
    WCHAR szName[16];
    // The mask keeps the number at six digits, so the name length is fixed: seed 0x12345678 gives
    // tq345678.tmp.
    wsprintfW(szName, TEXT("tq%06x.tmp"), dwSeed & 0xFFFFFFu);
    pszPath[cchPath - 1] = 0;
    memcpy(pszPath, szFolder, cch * sizeof(WCHAR));
    memcpy(pszPath + cch, szName, (lstrlenW(szName) + 1) * sizeof(WCHAR));
    return TRUE;
}

PAGESTORE* RdCreatePageStore(DWORD dwSeed, WORD wMode) {
    auto* pStore = static_cast<PAGESTORE*>(StoreAlloc(sizeof(PAGESTORE)));
    if (pStore == nullptr) {
        return nullptr;
    }
    if (wMode == PAGESTORE_FILE) {
        pStore->wMode = PAGESTORE_FILE;
        if (!CreateStoreFile(pStore, dwSeed)) {
            StoreFree(pStore);
            return nullptr;
        }
        return pStore;
    }
    pStore->wMode = PAGESTORE_MEMORY;
    pStore->ppChunks = static_cast<BYTE**>(StoreAlloc(sizeof(BYTE*)));
    BYTE* pChunk = static_cast<BYTE*>(StoreAlloc(PAGESTORE_CHUNK));
    // Both allocations are tested together; StoreFree accepts nullptr, so the same three calls
    // undo either partial result.
    if (pStore->ppChunks == nullptr || pChunk == nullptr) {
        StoreFree(pChunk);
        StoreFree(pStore->ppChunks);
        StoreFree(pStore);
        return nullptr;
    }
    pStore->ppChunks[0] = pChunk;
    pStore->cChunks = 1;
    pStore->cbCapacity = PAGESTORE_CHUNK;
    return pStore;
}

VOID RdResetPageStore(PAGESTORE* pStore, BOOL bKeep) {
    if (pStore == nullptr) {
        return;
    }
    // Size 0 is what empties the store. Memory chunks that are kept still hold their old bytes, so
    // a later writer that skips a range must not count on zeros there.
    pStore->cbSize = 0;
    if (pStore->wMode == PAGESTORE_FILE) {
        if (pStore->hFile == nullptr || pStore->hFile == INVALID_HANDLE_VALUE) {
            return;
        }
        if (bKeep) {
            // SetEndOfFile cuts at the current file position, so the seek to 0 has to succeed
            // first.
            if (SeekFile(pStore->hFile, 0)) {
                SetEndOfFile(pStore->hFile);
            }
            return;
        }
        // The file was opened delete-on-close: closing it removes it. Deleting it by name afterwards could
        // remove another job's new file of the same name.
        CloseHandle(pStore->hFile);
        // Nothing here opens another file for an existing store, so after this a file store is
        // only fit to be destroyed. A memory store released below can be written again, since the
        // next write grows it from no chunks.
        pStore->hFile = nullptr;
        return;
    }
    if (bKeep) {
        return;
    }
    for (WORD i = 0; i < pStore->cChunks; i++) {
        StoreFree(pStore->ppChunks[i]);
    }
    StoreFree(pStore->ppChunks);
    pStore->ppChunks = nullptr;
    pStore->cChunks = 0;
    pStore->cbCapacity = 0;
}

VOID RdDestroyPageStore(PAGESTORE* pStore) {
    if (pStore != nullptr) {
        RdResetPageStore(pStore, FALSE);
        StoreFree(pStore);
    }
}

BOOL RdGrowPageStore(PAGESTORE* pStore, DWORD cbRequired) {
    if (pStore == nullptr || pStore->wMode == PAGESTORE_FILE) {
        return FALSE;
    }
    // Rounds up to whole chunks, in 64 bits so that sizes near 4 GB do not wrap: 65536 bytes need
    // 1 chunk, 65537 need 2.
    DWORD n =
        static_cast<DWORD>((static_cast<ULONGLONG>(cbRequired) + PAGESTORE_CHUNK - 1) / PAGESTORE_CHUNK);
    if (n <= pStore->cChunks) {
        return TRUE;
    }
    if (n > 0xFFFF) {
        return FALSE; // the chunk count is 16 bits wide
    }
    // Only the table of pointers is replaced; the existing chunks keep their addresses and bytes.
    // The store's fields change after the last allocation has succeeded.
    auto** ppNew = static_cast<BYTE**>(StoreAlloc(n * sizeof(BYTE*)));
    if (ppNew == nullptr) {
        return FALSE;
    }
    if (pStore->cChunks != 0) {
        memcpy(ppNew, pStore->ppChunks, pStore->cChunks * sizeof(BYTE*));
    }
    for (DWORD i = pStore->cChunks; i < n; i++) {
        ppNew[i] = static_cast<BYTE*>(StoreAlloc(PAGESTORE_CHUNK));
        if (ppNew[i] == nullptr) {
            // The store stays as it was: give back what this call took.
            for (DWORD k = pStore->cChunks; k < i; k++) {
                StoreFree(ppNew[k]);
            }
            StoreFree(ppNew);
            return FALSE;
        }
    }
    StoreFree(pStore->ppChunks);
    pStore->ppChunks = ppNew;
    pStore->cChunks = static_cast<WORD>(n);
    // With at most 65535 chunks the product is at most 0xFFFF0000 and fits 32 bits.
    pStore->cbCapacity = n * PAGESTORE_CHUNK;
    return TRUE;
}

// An empty write is refused here and so also by RdStoreAppend, whereas RdStoreCopy accepts an
// empty range. When a file write fails midway, cbSize stays as it was, so bytes written past it
// are not counted.
BOOL RdStoreWriteAt(PAGESTORE* pStore, DWORD dwOffset, const VOID* pv, DWORD cb) {
    DWORD dwEnd = 0;
    if (pStore == nullptr || pv == nullptr || cb == 0 || !RangeEnd(dwOffset, cb, &dwEnd)) {
        return FALSE;
    }
    if (pStore->wMode == PAGESTORE_FILE) {
        if (!SeekFile(pStore->hFile, dwOffset)) {
            return FALSE;
        }
        const BYTE* pb = static_cast<const BYTE*>(pv);
        DWORD cbLeft = cb;
        while (cbLeft != 0) {
            DWORD cbDone = 0;
            if (!WriteFile(pStore->hFile, pb, cbLeft, &cbDone, nullptr) || cbDone == 0) {
                return FALSE;
            }
            pb += cbDone;
            cbLeft -= cbDone;
        }
    } else {
        if (pStore->cbCapacity < dwEnd && !RdGrowPageStore(pStore, dwEnd)) {
            return FALSE;
        }
        CopyChunks(pStore, dwOffset, static_cast<BYTE*>(const_cast<VOID*>(pv)), cb, TRUE);
    }
    // The size is a high-water mark: rewriting bytes in the middle leaves it alone.
    if (dwEnd > pStore->cbSize) {
        pStore->cbSize = dwEnd;
    }
    return TRUE;
}

BOOL RdStoreAppend(PAGESTORE* pStore, const VOID* pv, DWORD cb) {
    return pStore != nullptr && RdStoreWriteAt(pStore, pStore->cbSize, pv, cb);
}

BOOL RdStoreReadAt(PAGESTORE* pStore, DWORD dwOffset, VOID* pv, DWORD cb, DWORD* pcbRead) {
    if (pcbRead != nullptr) {
        *pcbRead = 0;
    }
    if (pStore == nullptr || pv == nullptr || pcbRead == nullptr || cb == 0 || dwOffset >= pStore->cbSize) {
        return FALSE;
    }
    if (pStore->wMode == PAGESTORE_FILE) {
        if (!SeekFile(pStore->hFile, dwOffset)) {
            return FALSE;
        }
        BYTE* pb = static_cast<BYTE*>(pv);
        DWORD cbTotal = 0;
        // ReadFile may deliver less than asked, so the loop goes on until cb is reached or the
        // file ends. Reaching the end is a success with a smaller count.
        while (cbTotal < cb) {
            DWORD cbDone = 0;
            if (!ReadFile(pStore->hFile, pb + cbTotal, cb - cbTotal, &cbDone, nullptr)) {
                return FALSE;
            }
            if (cbDone == 0) {
                break;
            }
            cbTotal += cbDone;
        }
        *pcbRead = cbTotal;
        return TRUE;
    }
    // The subtraction cannot wrap because the offset was checked to be below the size. With size
    // 100000 and offset 90000, a request for 65536 bytes is cut to 10000.
    if (cb > pStore->cbSize - dwOffset) {
        cb = pStore->cbSize - dwOffset;
    }
    CopyChunks(pStore, dwOffset, static_cast<BYTE*>(pv), cb, FALSE);
    *pcbRead = cb;
    return TRUE;
}

DWORD RdStoreSize(const PAGESTORE* pStore) {
    return pStore != nullptr ? pStore->cbSize : 0;
}

BOOL RdStoreCopy(PAGESTORE* pSource, DWORD dwSourceOffset, PAGESTORE* pDest, DWORD dwDestOffset, DWORD cb) {
    if (pSource == nullptr || pDest == nullptr) {
        return FALSE;
    }
    if (cb == 0) {
        return TRUE;
    }
    if (dwSourceOffset >= pSource->cbSize) {
        return FALSE;
    }
    BYTE* pb = static_cast<BYTE*>(StoreAlloc(PAGESTORE_CHUNK));
    if (pb == nullptr) {
        return FALSE;
    }
    BOOL bOk = TRUE;
    // A range that runs past the source's end fails, but only after its existing part has been
    // written. For 120000 bytes of a 100000-byte source, blocks of 65536 and 34464 are copied,
    // then the read at offset 100000 is refused.
    while (cb != 0) {
        DWORD cbRead = 0;
        if (!RdStoreReadAt(pSource, dwSourceOffset, pb, cb < PAGESTORE_CHUNK ? cb : PAGESTORE_CHUNK,
                           &cbRead) ||
            cbRead == 0 || !RdStoreWriteAt(pDest, dwDestOffset, pb, cbRead)) {
            bOk = FALSE;
            break;
        }
        dwSourceOffset += cbRead;
        dwDestOffset += cbRead;
        cb -= cbRead;
    }
    StoreFree(pb);
    return bOk;
}

VOID RdFillPageRecord(PAGEREC* pRecord, DWORD dwKind, PAGESTORE* pStore, DWORD dwOffset, DWORD cbLength,
                      const RDPAGESETUP* pSetup) {
    pRecord->dwKind = dwKind;
    pRecord->pStore = pStore;
    pRecord->dwOffset = dwOffset;
    pRecord->cbLength = cbLength;
    if (pSetup != nullptr) {
        memcpy(&pRecord->PageSetup, pSetup, sizeof(RDPAGESETUP));
    } else {
        memset(&pRecord->PageSetup, 0, sizeof(RDPAGESETUP));
    }
}

VOID RdInitPageRecord(PAGEREC* pRecord, DWORD dwKind, PAGESTORE* pStore, const RDPAGESETUP* pSetup) {
    RdFillPageRecord(pRecord, dwKind, pStore, 0, RdStoreSize(pStore), pSetup);
}

namespace {

// The record as it will be kept: its bytes moved to the end of pDest when there is one.
BOOL PlaceRecord(const PAGEREC* pRecord, PAGESTORE* pDest, DWORD dwPageNumber, PAGEREC* pOut) {
    PAGESTORE* pStore = pRecord->pStore;
    DWORD dwOffset = pRecord->dwOffset;
    if (pDest != nullptr) {
        // The end is taken before the copy, because the copy itself moves it. If the copy fails
        // partway, the bytes already appended stay in pDest, but pOut is not written, so no record
        // names them.
        DWORD dwEnd = RdStoreSize(pDest);
        if (!RdStoreCopy(pRecord->pStore, pRecord->dwOffset, pDest, dwEnd, pRecord->cbLength)) {
            return FALSE;
        }
        pStore = pDest;
        dwOffset = dwEnd;
    }
    memcpy(pOut, pRecord, sizeof(PAGEREC));
    pOut->pStore = pStore;
    pOut->dwOffset = dwOffset;
    pOut->dwPageNumber = dwPageNumber;
    return TRUE;
}

} // namespace

// Without a destination store the clone shares the original's bytes, and resetting that store
// affects both records.
PAGEREC* RdClonePageRecord(const PAGEREC* pRecord, PAGESTORE* pDest, DWORD dwPageNumber) {
    if (pRecord == nullptr) {
        return nullptr;
    }
    auto* pNew = static_cast<PAGEREC*>(StoreAlloc(sizeof(PAGEREC)));
    if (pNew == nullptr) {
        return nullptr;
    }
    if (!PlaceRecord(pRecord, pDest, dwPageNumber, pNew)) {
        StoreFree(pNew);
        return nullptr;
    }
    return pNew;
}

PAGEREC* RdAppendPageRecord(PAGEREC* pRecords, DWORD cRecords, const PAGEREC* pRecord, PAGESTORE* pDest,
                            DWORD dwPageNumber) {
    if (pRecord == nullptr) {
        return nullptr;
    }
    if (pRecords == nullptr && cRecords == 0) {
        return RdClonePageRecord(pRecord, pDest, dwPageNumber);
    }
    if (pRecords == nullptr || cRecords == 0 || cRecords >= 0x7FFFFFFF / sizeof(PAGEREC)) {
        return nullptr;
    }
    // The new entry is completed on the stack before the array is touched, so pRecord may itself
    // lie inside pRecords, and a failed copy leaves the array alone.
    PAGEREC placed;
    if (!PlaceRecord(pRecord, pDest, dwPageNumber, &placed)) {
        return nullptr;
    }
    // The array keeps room beyond its records (the block's own size tells how much), so that a long job does
    // not copy its whole list for every page.
    SIZE_T cbHeld = HeapSize(GetProcessHeap(), 0, pRecords);
    // HeapSize returns -1 on failure, which would otherwise look like endless room; in that case
    // the array is moved to a new block.
    if (cbHeld != static_cast<SIZE_T>(-1) &&
        cbHeld >= (static_cast<SIZE_T>(cRecords) + 1) * sizeof(PAGEREC)) {
        memcpy(pRecords + cRecords, &placed, sizeof(PAGEREC));
        return pRecords;
    }
    // The first record's block holds just one, so the second append makes room for 17; at 17
    // records the room becomes 17 + 8 = 25. Growing by half keeps moves rare in long jobs.
    SIZE_T cRoom = static_cast<SIZE_T>(cRecords) + (cRecords < 16 ? 16 : cRecords / 2);
    auto* pNew = static_cast<PAGEREC*>(StoreAlloc(cRoom * sizeof(PAGEREC)));
    if (pNew == nullptr) {
        return nullptr;
    }
    memcpy(pNew, pRecords, cRecords * sizeof(PAGEREC));
    memcpy(pNew + cRecords, &placed, sizeof(PAGEREC));
    StoreFree(pRecords);
    return pNew;
}

// Releases just the one block, from the process heap. A PAGESTORE must go through
// RdDestroyPageStore instead, or its chunks or file handle would stay behind.
VOID RdFreeIfSet(VOID* pv) {
    StoreFree(pv);
}

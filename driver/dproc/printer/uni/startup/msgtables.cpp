// The six message tables and the hint dialog table.
#include <windows.h>

#include "startup_internal.h"

namespace {

// Six equally sized blocks of fixed-length text entries, kept as movable global memory. A table is
// allocated zeroed, filled by LoadAllMessageTables from the section of its kind, and read by
// locking the handle and passing the pointer to GetMsgStrEntry. The number inside an entry's key,
// not its place in the section, decides where a text goes. The hint dialog rows below carry two
// memory blocks of their own with the same alloc and free pairing.
HGLOBAL s_hMessageStr = NULL;
HGLOBAL s_hChgMessageStr = NULL;
HGLOBAL s_hCstMessageStr = NULL;
HGLOBAL s_hToolChipStr = NULL;
HGLOBAL s_hViewTipsStr = NULL;
HGLOBAL s_hHintStr = NULL;

// Returned in place of a null pointer, so callers can use the result as a string without a test.
const WCHAR s_szEmpty[1] = {0};

// The row with dialog id 0 ends the table, and the loops below stop there; new rows go before it
// and need HINTDLG_ROWS raised.
HINTDLGINFO s_aHintDlgInfo[HINTDLG_ROWS + 1] = {
    {200, 0, NULL, 0, NULL}, {201, 0, NULL, 0, NULL}, {202, 0, NULL, 0, NULL}, {203, 0, NULL, 0, NULL},
    {204, 0, NULL, 0, NULL}, {205, 0, NULL, 0, NULL}, {206, 0, NULL, 0, NULL}, {207, 0, NULL, 0, NULL},
    {208, 0, NULL, 0, NULL}, {100, 0, NULL, 0, NULL}, {101, 0, NULL, 0, NULL}, {109, 0, NULL, 0, NULL},
    {112, 0, NULL, 0, NULL}, {104, 0, NULL, 0, NULL}, {105, 0, NULL, 0, NULL}, {161, 0, NULL, 0, NULL},
    {102, 0, NULL, 0, NULL}, {107, 0, NULL, 0, NULL}, {131, 0, NULL, 0, NULL}, {2171, 0, NULL, 0, NULL},
    {163, 0, NULL, 0, NULL}, {127, 0, NULL, 0, NULL}, {158, 0, NULL, 0, NULL}, {160, 0, NULL, 0, NULL},
    {159, 0, NULL, 0, NULL}, {115, 0, NULL, 0, NULL}, {168, 0, NULL, 0, NULL}, {187, 0, NULL, 0, NULL},
    {151, 0, NULL, 0, NULL}, {0, 0, NULL, 0, NULL},
};

// Zeroed memory makes each entry an empty string until a text is loaded. The old handle is
// overwritten without being freed, so a second call needs the matching free first.
BOOL AllocTable(HGLOBAL* phTable) {
    *phTable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, MSGSTR_TABLE_BYTES);
    return *phTable != NULL;
}

void FreeTable(HGLOBAL* phTable) {
    if (*phTable != NULL) {
        GlobalFree(*phTable);
        *phTable = NULL;
    }
}

struct MsgLoadContext {
    LPWSTR pTable;
    // Both the distance between entries and the copy limit, in WCHARs.
    UINT cchEntry;
};

// The key's number picks the entry: a key ending in 12 writes at 12 * cchEntry. A number that
// occurs twice keeps the later text, and an empty text does not erase an earlier one.
BOOL LoadMsgEntry(const STARTUPENTRY* pEntry, UINT, LPVOID pContext) {
    const MsgLoadContext* pCtx = static_cast<const MsgLoadContext*>(pContext);
    UINT n = MsgKeyNumber(pEntry->szKey);
    // Numbers past the table have no entry to go to; the text is passed over.
    if (n >= MSGSTR_ENTRIES || pEntry->szText[0] == 0)
        return TRUE;
    // Cuts the text to cchEntry - 1 characters and ends it, so it cannot run into the next entry.
    lstrcpynW(pCtx->pTable + n * pCtx->cchEntry, pEntry->szText, static_cast<int>(pCtx->cchEntry));
    return TRUE;
}

void LoadOne(PXPDFILE pFile, HGLOBAL hTable, LPCSTR pszSection) {
    // A table whose allocation failed takes nothing.
    if (hTable == NULL)
        return;
    LPWSTR pTable = static_cast<LPWSTR>(GlobalLock(hTable));
    if (pTable == NULL)
        return;
    // Must use MSGSTR_CHARS, the entry length GetMsgStrEntry reckons with.
    LoadMsgStrTable(pFile, pszSection, pTable, MSGSTR_CHARS);
    GlobalUnlock(hTable);
}

} // namespace

BOOL AllocMessageStrTable(void) {
    return AllocTable(&s_hMessageStr);
}
BOOL AllocChgMessageStrTable(void) {
    return AllocTable(&s_hChgMessageStr);
}
BOOL AllocCstMessageStrTable(void) {
    return AllocTable(&s_hCstMessageStr);
}
BOOL AllocToolChipStrTable(void) {
    return AllocTable(&s_hToolChipStr);
}
BOOL AllocViewTipsStrTable(void) {
    return AllocTable(&s_hViewTipsStr);
}
BOOL AllocHintStrTable(void) {
    return AllocTable(&s_hHintStr);
}
void FreeMessageStrTable(void) {
    FreeTable(&s_hMessageStr);
}
void FreeChgMessageStrTable(void) {
    FreeTable(&s_hChgMessageStr);
}
void FreeCstMessageStrTable(void) {
    FreeTable(&s_hCstMessageStr);
}
void FreeToolChipStrTable(void) {
    FreeTable(&s_hToolChipStr);
}
void FreeViewTipsStrTable(void) {
    FreeTable(&s_hViewTipsStr);
}
void FreeHintStrTable(void) {
    FreeTable(&s_hHintStr);
}
HGLOBAL GetMessageStrTable(void) {
    return s_hMessageStr;
}
HGLOBAL GetChgMessageStrTable(void) {
    return s_hChgMessageStr;
}
HGLOBAL GetCstMessageStrTable(void) {
    return s_hCstMessageStr;
}
HGLOBAL GetToolChipStrTable(void) {
    return s_hToolChipStr;
}
HGLOBAL GetViewTipsStrTable(void) {
    return s_hViewTipsStr;
}
HGLOBAL GetHintStrTable(void) {
    return s_hHintStr;
}

// Reads the first run of digits and ignores what follows, so "Msg012a7" gives 12. A key without
// digits gives 0 and so shares entry 0.
UINT MsgKeyNumber(LPCSTR pszKey) {
    if (pszKey == NULL)
        return 0;
    while (*pszKey != 0 && (*pszKey < '0' || *pszKey > '9'))
        pszKey++;
    UINT n = 0;
    for (; *pszKey >= '0' && *pszKey <= '9'; pszKey++) {
        // Any number past the table stays past it; the value no longer matters.
        if (n < MSGSTR_ENTRIES)
            n = n * 10 + static_cast<UINT>(*pszKey - '0');
    }
    return n;
}

// Returns 1 when the section could be walked, even if no text was stored, and 0 for a missing
// section or table.
INT LoadMsgStrTable(PXPDFILE pFile, LPCSTR pszSection, LPWSTR pTable, UINT cchEntry) {
    if (pTable == NULL || cchEntry == 0)
        return 0;
    MsgLoadContext ctx = {pTable, cchEntry};
    return WalkSectionChain(pFile, pszSection, LoadMsgEntry, &ctx) ? 1 : 0;
}

void LoadAllMessageTables(PXPDFILE pFile) {
    LoadOne(pFile, s_hMessageStr, "MessageStr");
    LoadOne(pFile, s_hChgMessageStr, "ChgMessageStr");
    LoadOne(pFile, s_hCstMessageStr, "CstMessageStr");
    LoadOne(pFile, s_hToolChipStr, "ToolChipStr");
    LoadOne(pFile, s_hViewTipsStr, "ViewTipsStr");
    LoadOne(pFile, s_hHintStr, "HintStr");
}

// The result points into the caller's locked table, so it holds only until that table is unlocked
// or freed.
LPCWSTR GetMsgStrEntry(LPCWSTR pTable, UINT nEntry) {
    if (pTable == NULL || nEntry >= MSGSTR_ENTRIES)
        return s_szEmpty;
    return pTable + nEntry * MSGSTR_CHARS;
}

UINT GetMsgStrLength(LPCWSTR pTable, UINT nEntry) {
    return static_cast<UINT>(lstrlenW(GetMsgStrEntry(pTable, nEntry)));
}

PHINTDLGINFO GetHintDlgInfoTable(void) {
    return s_aHintDlgInfo;
}

// A failed allocation leaves NULL in its row and the loop goes on, so users of a row must test the
// handle. Calling it twice without FreeHintBlocks would lose the first blocks.
void AllocHintBlocks(void) {
    for (PHINTDLGINFO p = s_aHintDlgInfo; p->nDialogId != 0; p++) {
        p->hHintList = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, HINTLIST_BYTES);
        p->hHintArea = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, HINTAREA_BYTES);
    }
}

void FreeHintBlocks(void) {
    for (PHINTDLGINFO p = s_aHintDlgInfo; p->nDialogId != 0; p++) {
        if (p->hHintList != NULL)
            GlobalFree(p->hHintList);
        if (p->hHintArea != NULL)
            GlobalFree(p->hHintArea);
        // Cleared so that a second call frees nothing twice.
        p->hHintList = NULL;
        p->hHintArea = NULL;
    }
}

// The command tables of WDRX7T_M.XPD: the loader of "BeginPage", "PJL_StartCommand" and "PJL_EndCommand",
// the PJL key defaults of "PJL_Encryption", the lookups by name and the freeing.
//
// The file is outside input. Counts are bounded by what the file can hold and a section of more than
// PJL_MAX_GROUPS groups is refused (its table stays null), so no count can overrun a buffer or wrap a size.
//
// The tables are read-only once loaded and depend on nothing but the file's bytes, so the module keeps the
// last tables it loaded from its command file with a copy of those bytes. A render context whose command file
// holds exactly those bytes shares the kept tables (and reads the key defaults from its file, as every load
// does); a file that differs is loaded afresh and its tables replace the kept ones. Tables that fell short of
// memory while they were loaded are never kept. Kept tables are given up when the driver is disabled or the
// module unloaded, and freed once the last context sharing them is disabled.
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include <drvcrypt.h>

#include "pjl/pjlcmd.h"
#include "render/description.h"
#include "render/keptlist.h"

namespace {

// The key defaults: written while a render context loads its command file and read while lines are written,
// on any thread, so each is one atomic word.
std::atomic<INT> g_nPjlKeyId{-1}; // -1: not yet taken from the key file
std::atomic<INT> g_nPjlModelId{0};

INT DefaultPjlKeyId() {
    INT n = CryptKeysPjlDefaultKeyId();
    return n > 0 ? n : 0;
}

#pragma pack(push, 1)
struct PJLGROUPHDR {
    CHAR szName[32];
    DWORD dwItemCount;
    DWORD dwFirstItem;
};
struct PJLITEMHDR {
    CHAR szName[32];
    DWORD dwTextLength;
    DWORD dwTextOffset;
    DWORD dwNextItem;
};
struct PJLKEYVALUEBLOCK {
    DWORD dwCount;
    DWORD dwRecordOffset;
};
#pragma pack(pop)
static_assert(sizeof(PJLGROUPHDR) == 40 && sizeof(PJLITEMHDR) == 44 && sizeof(PJLKEYVALUEBLOCK) == 8);

VOID CopyName(CHAR (&szDst)[PJL_NAME_FIELD], const CHAR (&szSrc)[32]) {
    memcpy(szDst, szSrc, PJL_NAME_FIELD - 1);
    szDst[PJL_NAME_FIELD - 1] = 0;
}

template <typename ITEM> constexpr SIZE_T cbTextOf() {
    return std::is_same_v<ITEM, PJLCMDITEM> ? PJL_BEGINPAGE_TEXT : PJL_COMMAND_TEXT;
}

// The checks of a template as it loads. Every template is printable text. A command template is one quoted
// string (followed by options such as /OMIT) of whole lines: each line is "@PJL" and a known command, ends
// with the escape of CR LF and holds no other line end or control byte; the UEL (the escape of ESC, then
// "%-12345X") only opens a line, or ends the job's trailer, in the groups that frame the job, where the job's
// opening and closing items must carry it.
constexpr CHAR kUelTemplate[] = "\\x1B%-12345X";
constexpr SIZE_T kUelTemplateLength = sizeof(kUelTemplate) - 1;

BOOL IsPrintable(LPCSTR psz) {
    for (; *psz != 0; ++psz) {
        if (static_cast<BYTE>(*psz) < 0x20 || static_cast<BYTE>(*psz) > 0x7E) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL StartsWith(LPCSTR psz, LPCSTR pszPrefix) {
    return strncmp(psz, pszPrefix, strlen(pszPrefix)) == 0;
}

BOOL IsKnownCommand(LPCSTR psz) {
    static const LPCSTR kCommands[] = {"JOB ",     "JOB\\r",     "EOJ ",
                                       "EOJ\\r",   "SET ",       "DEFAULT ",
                                       "COMMENT ", "COMMENT\\r", "ENTER LANGUAGE=PCLXL\\r\\n"};
    for (LPCSTR pszCommand : kCommands) {
        if (StartsWith(psz, pszCommand)) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CheckCommandTemplate(LPCSTR psz, BOOL bUelGroup, LPCSTR pszItem) {
    if (*psz == 0) {
        return TRUE; // an empty template writes nothing
    }
    if (*psz++ != '"') {
        return FALSE;
    }
    BOOL bSawUel = FALSE;
    BOOL bEndsWithUel = FALSE;
    for (;;) {
        // The start of a line.
        if (StartsWith(psz, kUelTemplate)) {
            if (!bUelGroup) {
                return FALSE;
            }
            psz += kUelTemplateLength;
            bSawUel = TRUE;
            if (*psz == '"') {
                bEndsWithUel = TRUE;
                ++psz;
                break;
            }
        }
        if (*psz == '"' && !bSawUel) {
            ++psz;
            break; // the end of the string after whole lines
        }
        if (!StartsWith(psz, "@PJL ") || !IsKnownCommand(psz + 5)) {
            return FALSE;
        }
        // The rest of the line up to its CR LF: no other escape than an escaped quote or backslash.
        for (;;) {
            if (*psz == 0 || *psz == '"') {
                return FALSE; // a line without its CR LF
            }
            if (*psz == '\\') {
                if (StartsWith(psz, "\\r\\n")) {
                    psz += 4;
                    break;
                }
                if (psz[1] != '"' && psz[1] != '\\') {
                    return FALSE;
                }
                psz += 2;
                continue;
            }
            ++psz;
        }
        if (*psz == '"') {
            ++psz;
            break;
        }
    }
    // After the string: nothing, or options.
    if (*psz != 0 && *psz != '/') {
        return FALSE;
    }
    if (bUelGroup && strcmp(pszItem, "StartJob") == 0 && !bSawUel) {
        return FALSE;
    }
    if (bUelGroup && strcmp(pszItem, "EndJob") == 0 && !bEndsWithUel) {
        return FALSE;
    }
    return TRUE;
}

BOOL IsFramingGroup(LPCSTR pszSection, LPCSTR pszGroup);

template <typename ITEM>
VOID CheckItem(const ITEM& item, LPCSTR pszSection, LPCSTR pszGroup, BOOL bCut, BOOL* pbDamaged) {
    LPCSTR pszText = reinterpret_cast<LPCSTR>(&item) + PJL_NAME_FIELD;
    BOOL bSound = !bCut && IsPrintable(item.szName) && IsPrintable(pszText);
    if (bSound && !std::is_same_v<ITEM, PJLCMDITEM>) {
        bSound = CheckCommandTemplate(pszText, IsFramingGroup(pszSection, pszGroup), item.szName);
    }
    if (!bSound) {
        CHAR szMessage[160];
        wsprintfA(szMessage, "WDRX7T_M.XPD: the template %.32s of group %.32s in section %.32s is malformed",
                  item.szName, pszGroup, pszSection);
        OutputDebugStringA(szMessage);
        *pbDamaged = TRUE;
    }
}

BOOL IsFramingGroup(LPCSTR pszSection, LPCSTR pszGroup) {
    return (strcmp(pszSection, "PJL_StartCommand") == 0 && strcmp(pszGroup, "NonUI1") == 0) ||
           (strcmp(pszSection, "PJL_EndCommand") == 0 && strcmp(pszGroup, "Trailer") == 0);
}

// The two item layouts share their loader: the name field, then the text. A template that fails its checks
// sets *pbDamaged and names itself in the debug output.
template <typename ITEM, typename GROUP>
GROUP* LoadSection(PXPDFILE pFile, LPCSTR pszSection, DWORD cbText, BOOL* pbDamaged, BOOL* pbShort) {
    DWORD dwSection = PjlFindSection(pFile, pszSection);
    XPDCMDSECTIONHEADER header;
    if (!PjlReadSectionHeader(pFile, dwSection, &header)) {
        return nullptr;
    }
    PJLSECTIONLIST list = {};
    if (!PjlReadSectionList(pFile, dwSection + sizeof(XPDCMDSECTIONHEADER), &list)) {
        list = {};
    }
    if (list.dwCount > PJL_MAX_GROUPS) {
        return nullptr;
    }
    DWORD cGroups = list.dwCount;
    DWORD adwGroups[PJL_MAX_GROUPS] = {};
    if (cGroups != 0) {
        // Offsets the file does not hold read as 0 (an empty group name, which ends the table).
        XpdReadAt(pFile, adwGroups, cGroups * sizeof(DWORD), list.dwTableOffset);
    }
    auto* pGroups =
        static_cast<GROUP*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (cGroups + 1) * sizeof(GROUP)));
    if (pGroups == nullptr) {
        *pbShort = TRUE;
        return nullptr;
    }
    for (DWORD g = 0; g < cGroups; ++g) {
        PJLGROUPHDR group = {};
        XpdReadAt(pFile, &group, sizeof(group), adwGroups[g]);
        if (group.szName[0] == 0) {
            break; // an empty name ends the table: what follows is never seen
        }
        CopyName(pGroups[g].szName, group.szName);
        if (!IsPrintable(pGroups[g].szName)) {
            OutputDebugStringA("WDRX7T_M.XPD: a group name is not printable text");
            *pbDamaged = TRUE;
        }
        // Each item needs its 44-byte header in the file: more items than that cannot be there.
        DWORD cItems = XpdClampCount(pFile, group.dwItemCount, sizeof(PJLITEMHDR));
        auto* pItems = static_cast<ITEM*>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (SIZE_T{cItems} + 1) * sizeof(ITEM)));
        pGroups[g].pItems = pItems;
        if (pItems == nullptr) {
            *pbShort = TRUE;
            continue;
        }
        DWORD dwItem = group.dwFirstItem;
        for (DWORD i = 0; i < cItems; ++i) {
            PJLITEMHDR item = {};
            XpdReadAt(pFile, &item, sizeof(item), dwItem);
            CopyName(pItems[i].szName, item.szName);
            DWORD n = item.dwTextLength < cbText ? item.dwTextLength : cbText;
            if (n > 1) {
                // Both layouts keep the text right after the 32-byte name.
                static_assert(sizeof(ITEM) == PJL_NAME_FIELD + cbTextOf<ITEM>());
                XpdReadAt(pFile, reinterpret_cast<CHAR*>(&pItems[i]) + PJL_NAME_FIELD, n - 1,
                          item.dwTextOffset);
            }
            CheckItem(pItems[i], pszSection, pGroups[g].szName, item.dwTextLength > cbText, pbDamaged);
            dwItem = item.dwNextItem;
        }
    }
    return pGroups;
}

// The framing item of a section's framing group (StartJob of NonUI1, EndJob of Trailer): a file that holds
// the section must hold it with its text, or a job could start or end without its universal exit.
BOOL HasFramingItem(const PJLCMDLINEGROUP* pGroups, LPCSTR pszGroup, LPCSTR pszItem) {
    for (const PJLCMDLINEGROUP* p = pGroups; p != nullptr && p->szName[0] != 0; ++p) {
        if (strcmp(p->szName, pszGroup) == 0 && p->pItems != nullptr) {
            const PJLCMDLINEITEM& item = p->pItems[PjlFindCommandItem(p->pItems, pszItem)];
            return item.szName[0] != 0 && item.szText[0] != 0;
        }
    }
    return FALSE;
}

template <typename GROUP> VOID FreeTable(GROUP* pGroups) {
    if (pGroups == nullptr) {
        return;
    }
    for (GROUP* p = pGroups; p->szName[0] != 0; ++p) {
        if (p->pItems != nullptr) {
            HeapFree(GetProcessHeap(), 0, p->pItems);
        }
    }
    HeapFree(GetProcessHeap(), 0, pGroups);
}

const WCHAR kRefusedMessage[] = TEXT("WDRX7T_M.XPD is damaged: its command templates are refused");

// The three tables of a render context and whether its file was refused.
struct PJLTABLES {
    PJLCMDGROUP* pBeginPageGroups;
    PJLCMDLINEGROUP* pStartCommandGroups;
    PJLCMDLINEGROUP* pEndCommandGroups;
    BYTE bRefused;
};

VOID LoadTablesFrom(PJLTABLES* pTables, PXPDFILE pFile, BOOL* pbShort) {
    BOOL bDamaged = FALSE;
    *pTables = {};
    pTables->pBeginPageGroups =
        LoadSection<PJLCMDITEM, PJLCMDGROUP>(pFile, "BeginPage", PJL_BEGINPAGE_TEXT, &bDamaged, pbShort);
    pTables->pStartCommandGroups = LoadSection<PJLCMDLINEITEM, PJLCMDLINEGROUP>(
        pFile, "PJL_StartCommand", PJL_COMMAND_TEXT, &bDamaged, pbShort);
    pTables->pEndCommandGroups = LoadSection<PJLCMDLINEITEM, PJLCMDLINEGROUP>(
        pFile, "PJL_EndCommand", PJL_COMMAND_TEXT, &bDamaged, pbShort);
    // A file that holds either command section holds both, each with its framing item: a damage that renames
    // a section, the group or the item would otherwise drop a universal exit from every job.
    if ((pTables->pStartCommandGroups != nullptr || pTables->pEndCommandGroups != nullptr) &&
        (!HasFramingItem(pTables->pStartCommandGroups, "NonUI1", "StartJob") ||
         !HasFramingItem(pTables->pEndCommandGroups, "Trailer", "EndJob"))) {
        OutputDebugStringA(
            "WDRX7T_M.XPD: the job's framing commands (StartJob of NonUI1, EndJob of Trailer) are "
            "missing");
        bDamaged = TRUE;
    }
    if (bDamaged) {
        // No job is written with a damaged file: every job of this context fails naming it.
        OutputDebugStringW(kRefusedMessage);
        pTables->bRefused = 1;
    }
}

// The tables into the context, the key defaults from the file unless it was refused.
VOID Install(RDPDEV* pdev, const PJLTABLES& tables, PXPDFILE pFile) {
    pdev->pBeginPageGroups = tables.pBeginPageGroups;
    pdev->pStartCommandGroups = tables.pStartCommandGroups;
    pdev->pEndCommandGroups = tables.pEndCommandGroups;
    pdev->bPjlFileRefused = tables.bRefused;
    if (tables.bRefused == 0) {
        PjlLoadEncryptionSettings(pFile);
    }
}

VOID FreeTables(const PJLTABLES& tables) {
    FreeTable(tables.pBeginPageGroups);
    FreeTable(tables.pStartCommandGroups);
    FreeTable(tables.pEndCommandGroups);
}

// ---- The tables kept by the module
// -------------------------------------------------------------------------

struct KeptTables {
    std::vector<BYTE> file; // the bytes they were loaded from
    PJLTABLES tables;
    LONG cUsers;       // render contexts that share them
    BOOL bCurrent;     // the module's kept tables
    KeptTables* pNext; // the next of the list
};

VOID FreeKept(KeptTables* pKept) {
    FreeTables(pKept->tables);
    delete pKept;
}

using KeptState = KeptList<KeptTables, FreeKept>;

KeptState& Kept() {
    static KeptState state;
    return state;
}

BOOL SameBytes(const KeptTables& kept, PXPDFILE pFile) {
    return kept.file.size() == pFile->cbData &&
           (pFile->cbData == 0 || memcmp(kept.file.data(), pFile->pData, pFile->cbData) == 0);
}

// The context's tables from the kept ones, loading and keeping them first when the file's bytes are not
// those they were loaded from. FALSE when nothing can be kept: the file is not in memory, or memory fell
// short.
BOOL InstallKept(RDPDEV* pdev, PXPDFILE pFile) {
    if (pFile->pData == nullptr) {
        return FALSE;
    }
    KeptState& state = Kept();
    std::lock_guard<std::mutex> hold(state.mutex);
    if (state.pCurrent == nullptr || !SameBytes(*state.pCurrent, pFile)) {
        auto* pKept = new (std::nothrow) KeptTables{};
        if (pKept == nullptr) {
            return FALSE;
        }
        try {
            pKept->file.assign(pFile->pData, pFile->pData + pFile->cbData);
        } catch (const std::bad_alloc&) {
            delete pKept;
            return FALSE;
        }
        BOOL bShort = FALSE;
        LoadTablesFrom(&pKept->tables, pFile, &bShort);
        if (bShort) {
            FreeTables(pKept->tables);
            delete pKept;
            return FALSE;
        }
        state.MakeCurrent(pKept);
    } else if (state.pCurrent->tables.bRefused != 0) {
        OutputDebugStringW(kRefusedMessage); // each context of a damaged file says so, as its load did
    }
    const PJLTABLES& t = state.pCurrent->tables;
    if (t.pBeginPageGroups != nullptr || t.pStartCommandGroups != nullptr || t.pEndCommandGroups != nullptr) {
        ++state.pCurrent->cUsers; // tables of no section have nothing to share
    }
    Install(pdev, t, pFile);
    return TRUE;
}

// TRUE when the context's tables are kept ones: its share is let go.
BOOL LeaveKept(RDPDEV* pdev) {
    KeptState& state = Kept();
    std::lock_guard<std::mutex> hold(state.mutex);
    return state.Leave([pdev](const KeptTables& kept) {
        const PJLTABLES& t = kept.tables;
        return t.pBeginPageGroups == pdev->pBeginPageGroups &&
               t.pStartCommandGroups == pdev->pStartCommandGroups &&
               t.pEndCommandGroups == pdev->pEndCommandGroups &&
               (t.pBeginPageGroups != nullptr || t.pStartCommandGroups != nullptr ||
                t.pEndCommandGroups != nullptr);
    });
}

} // namespace

VOID PjlGetKeyDefaults(INT* pnKeyId, INT* pnModelId) {
    INT nKeyId = g_nPjlKeyId.load();
    if (nKeyId < 0) {
        nKeyId = DefaultPjlKeyId();
    }
    *pnKeyId = nKeyId;
    *pnModelId = g_nPjlModelId.load();
}

VOID PjlResetKeyDefaults() {
    g_nPjlKeyId.store(-1);
    g_nPjlModelId.store(0);
}

DWORD PjlFindSection(PXPDFILE pFile, LPCSTR pszName) {
    return XpdFindCommandSection(pFile, pszName);
}

BOOL PjlReadSectionHeader(PXPDFILE pFile, DWORD dwOffset, XPDCMDSECTIONHEADER* pHeader) {
    return XpdReadCommandSectionHeader(pFile, dwOffset, pHeader);
}

BOOL PjlReadSectionList(PXPDFILE pFile, DWORD dwOffset, PJLSECTIONLIST* pList) {
    return XpdReadBlock(pFile, dwOffset, sizeof(*pList), pList);
}

VOID PjlLoadEncryptionSettings(PXPDFILE pFile) {
    DWORD dwSection = PjlFindSection(pFile, "PJL_Encryption");
    XPDCMDSECTIONHEADER header;
    if (!PjlReadSectionHeader(pFile, dwSection, &header)) {
        return;
    }
    PJLSECTIONLIST list = {};
    DWORD dwBlock = 0;
    PJLKEYVALUEBLOCK block = {};
    if (!PjlReadSectionList(pFile, dwSection + sizeof(header), &list) || list.dwCount == 0 ||
        !XpdReadOffset(pFile, list.dwTableOffset, &dwBlock) ||
        !XpdReadBlock(pFile, dwBlock, sizeof(block), &block)) {
        return;
    }
    DWORD cRecords = XpdClampCount(pFile, block.dwCount, sizeof(XPDKEYVALUE));
    for (DWORD i = 0; i < cRecords; ++i) {
        ULONGLONG at = block.dwRecordOffset + ULONGLONG{i} * sizeof(XPDKEYVALUE);
        XPDKEYVALUE record = {};
        if (at > 0xFFFFFFFFu ||
            XpdReadAt(pFile, &record, sizeof(record), static_cast<DWORD>(at)) != sizeof(record)) {
            break;
        }
        CHAR szKey[33] = {};
        CHAR szValue[33] = {};
        memcpy(szKey, record.szKey, 32);
        memcpy(szValue, record.szValue, 32);
        INT n = XpdAtoi(szValue);
        if (n <= 0) {
            continue;
        }
        if (XpdKeyEquals(szKey, "EncKeyID")) {
            g_nPjlKeyId.store(n);
        } else if (XpdKeyEquals(szKey, "ModelID")) {
            g_nPjlModelId.store(n);
        }
    }
}

VOID PjlLoadCommandTablesFrom(RDPDEV* pdev, PXPDFILE pFile) {
    PJLTABLES tables;
    BOOL bShort = FALSE;
    LoadTablesFrom(&tables, pFile, &bShort);
    Install(pdev, tables, pFile);
}

VOID PjlLoadCommandTables(RDPDEV* pdev) {
    if (pdev == nullptr) {
        return;
    }
    WCHAR szPath[MAX_PATH];
    if (!RdGetModuleRelativePath(PJL_COMMAND_FILE, szPath, MAX_PATH)) {
        return;
    }
    PXPDFILE pFile = XpdOpenFile(szPath);
    if (pFile == nullptr) {
        return;
    }
    if (!InstallKept(pdev, pFile)) {
        PjlLoadCommandTablesFrom(pdev, pFile);
    }
    XpdCloseFile(pFile);
}

VOID PjlReleaseKeptTables() {
    KeptState& state = Kept();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.RetireCurrent();
}

VOID PjlFreeCommandTables(RDPDEV* pdev) {
    if (pdev == nullptr) {
        return;
    }
    if (!LeaveKept(pdev)) {
        FreeTable(pdev->pBeginPageGroups);
        FreeTable(pdev->pStartCommandGroups);
        FreeTable(pdev->pEndCommandGroups);
    }
    pdev->pBeginPageGroups = nullptr;
    pdev->pStartCommandGroups = nullptr;
    pdev->pEndCommandGroups = nullptr;
}

UINT PjlFindCommandItem(const PJLCMDLINEITEM* pItems, LPCSTR pszName) {
    if (pItems == nullptr) {
        return 0;
    }
    UINT i = 0;
    for (; pItems[i].szName[0] != 0; ++i) {
        if (strcmp(pItems[i].szName, pszName) == 0) {
            break;
        }
    }
    return i;
}

UINT PjlFindSettingRow(const COLORCMDITEM* pRows, const PJLCMDLINEGROUP* pGroup) {
    UINT i = 0;
    for (; pRows[i].szKey[0] != 0; ++i) {
        if (strcmp(pRows[i].szKey, pGroup->szName) == 0) {
            break;
        }
    }
    return i;
}

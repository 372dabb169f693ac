// The preset store: presets, lists, stored values, application to private settings, file header checks.
#include "easyset.h"

#include <string.h>

#include <drvdefaults.h>
#include <printerkey.h>
#include <udccontext.h>
#include <winspool.h>

#include <vector>

#include "../framework/uiident.h"
#include "../devmode/devmode.h"
#include "../framework/uisheet.h"
#include "easysethooks.h"
#include "wmsheetlists.h"

namespace {

// Restore flags for writing settings into a document. ApplyText passes the preset's own restore
// bytes instead when it reads them back.
constexpr BYTE kNoRestore[EASYSET_RESTORE_ITEMS] = {};

// Counts characters, not bytes, and takes a null pointer as empty text. Callers that need bytes
// multiply by sizeof(WCHAR) and add the terminator themselves.
DWORD Len(LPCWSTR p) {
    DWORD n = 0;
    while (p && p[n])
        n++;
    return n;
}

// Copies at most cchUse characters into a zero-filled field of cchField characters.
void PutField(WCHAR* pField, UINT cchField, LPCWSTR pszText, UINT cchUse) {
    // The text is built in a zeroed buffer and copied as a whole field, so no earlier characters
    // stay behind the terminator in the stored header. cchField must not exceed 256, the size of
    // this buffer.
    WCHAR buf[256];
    memset(buf, 0, sizeof(buf));
    UINT n = 0;
    // The test n + 1 < cchField keeps room for the terminator whatever cchUse says. With a field
    // of 16 and cchUse 15, a text of 20 characters is cut to 15. A null text clears the field.
    while (pszText && pszText[n] && n < cchUse && n + 1 < cchField && n < 255) {
        buf[n] = pszText[n];
        n++;
    }
    memcpy(pField, buf, cchField * sizeof(WCHAR));
}

// pOut must hold cchField characters. The last one is overwritten with a terminator, because a
// header read from a stored value may have a field filled to its end; such a field loses its final
// character.
void GetField(const WCHAR* pField, UINT cchField, WCHAR* pOut) {
    memcpy(pOut, pField, cchField * sizeof(WCHAR));
    pOut[cchField - 1] = 0;
}

// versionnum is compared through a copy, so nothing is assumed about its alignment in the header.
bool HasMagic(const EASYSETHEADER& h) {
    DWORD version;
    memcpy(&version, &h.versionnum, 4);
    return memcmp(h.szMagic, EASYSET_MAGIC, 4) == 0 && version == EASYSET_VERSION;
}

// Makes an item that owns its own copy of the text; EasySet_FreeItem releases both. GPTR zeroes
// the memory, so the links and the bDefault and bPerUser flags start at zero and the caller sets
// what it needs.
PEASYSETITEM NewItem(const EASYSETHEADER& header, const void* pText, DWORD cbText) {
    auto* pItem = static_cast<PEASYSETITEM>(GlobalAlloc(GPTR, sizeof(EASYSETITEM)));
    if (!pItem)
        return nullptr;
    pItem->Header = header;
    // The extra zeroed character terminates the text. It is not counted in dwTextBytes and so is
    // not stored.
    pItem->pszText = static_cast<LPWSTR>(GlobalAlloc(GPTR, cbText + sizeof(WCHAR)));
    if (!pItem->pszText) {
        GlobalFree(pItem);
        return nullptr;
    }
    if (cbText)
        memcpy(pItem->pszText, pText, cbText);
    // The count in the given header may belong to an older text, as in EasySet_RewriteHeader, so
    // it is replaced by the size actually copied.
    pItem->Header.dwTextBytes = cbText;
    return pItem;
}

// A preset whose text is the document's serialised text.
PEASYSETITEM ItemFromDoc(const EASYSETHEADER& header, const SETDOC* pDoc) {
    DWORD cb = 0;
    LPWSTR pText = SetFile_Serialize(pDoc, &cb);
    if (!pText)
        return nullptr;
    PEASYSETITEM pItem = NewItem(header, pText, cb);
    // NewItem has copied the text, so the serialised buffer is released whether or not an item was
    // made.
    SetFile_MemFree(pText);
    return pItem;
}

// The header of the running driver: magic, version, model, driver version, platform, language.
void DriverHeader(EASYSETHEADER& h, LPCWSTR pszDriverName) {
    // Clears the whole header, so callers must fill in name, comment, restore bytes and icon
    // fields after this call.
    memset(&h, 0, sizeof(h));
    memcpy(h.szMagic, EASYSET_MAGIC, 4);
    h.versionnum = EASYSET_VERSION;
    PutField(h.model, 37, pszDriverName, 36);
    PutField(h.version, 16, EASYSET_DRIVER_VERSION, 15);
    PutField(h.system, 32, UiGetPlatformName(nullptr), 31);
    PutField(h.language, 8, UiGetDriverLanguageTag(), 7);
}

// The per-user key path of a printer: "Software\<company>\<driver>\<printer without leading backslashes>".
bool UserKeyPath(LPCWSTR pszCompany, LPCWSTR pszDriver, LPCWSTR pszPrinter,
                 WCHAR (&szPath)[PRINTERKEY_PATH_CHARS]) {
    if (!pszCompany || !pszDriver || !pszPrinter)
        return false;
    // A network printer "\\server\laser" becomes "server\laser". Only the leading backslashes go;
    // the inner one stays and makes a further key level.
    while (*pszPrinter == TEXT('\\'))
        pszPrinter++;
    return _snwprintf(szPath, PRINTERKEY_PATH_CHARS, TEXT("Software\\%s\\%s\\%s"), pszCompany, pszDriver,
                      pszPrinter) > 0;
}

// The stored bytes of a preset: header then text.
std::vector<BYTE> StoredBytes(const EASYSETITEM& item) {
    // EasySet_FromStoredValue reads this same layout back, so the two must change together.
    std::vector<BYTE> v(sizeof(EASYSETHEADER) + item.Header.dwTextBytes);
    memcpy(v.data(), &item.Header, sizeof(EASYSETHEADER));
    if (item.Header.dwTextBytes)
        memcpy(v.data() + sizeof(EASYSETHEADER), item.pszText, item.Header.dwTextBytes);
    return v;
}

// Value access of one store (printer data or the user's key).
struct Store {
    // A set hPrinter selects printer data; otherwise hKey is used and must be open. The struct
    // does not close either handle: whoever opened it does, so a copied Store refers to the same
    // open handle.
    HANDLE hPrinter = nullptr;
    HKEY hKey = nullptr;

    // Asks for the size first and then for the data. On failure the contents of out are not to be
    // used.
    bool Read(LPCWSTR pszName, std::vector<BYTE>& out, DWORD* pdwType = nullptr) const {
        DWORD type = 0, cb = 0;
        DWORD rc;
        if (hPrinter) {
            rc = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(pszName), &type, nullptr, 0, &cb);
            // ERROR_MORE_DATA is the normal answer to a size query with an empty buffer, so it
            // does not count as a failure here.
            if (rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS)
                return false;
            out.assign(cb, 0);
            rc = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(pszName), &type, out.data(), cb, &cb);
        } else {
            rc = static_cast<DWORD>(RegQueryValueExW(hKey, pszName, nullptr, &type, nullptr, &cb));
            if (rc != ERROR_SUCCESS)
                return false;
            out.assign(cb, 0);
            rc = static_cast<DWORD>(RegQueryValueExW(hKey, pszName, nullptr, &type, out.data(), &cb));
        }
        if (rc != ERROR_SUCCESS)
            return false;
        // The second call reports the bytes it really delivered, which can be fewer than the first
        // call announced if the value changed in between. A value that grew makes the second call
        // fail instead.
        out.resize(cb);
        if (pdwType)
            *pdwType = type;
        return true;
    }
    DWORD Write(LPCWSTR pszName, DWORD dwType, const BYTE* p, DWORD cb) const {
        if (hPrinter)
            return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(pszName), dwType, const_cast<BYTE*>(p), cb);
        return static_cast<DWORD>(RegSetValueExW(hKey, pszName, 0, dwType, p, cb));
    }
    DWORD Delete(LPCWSTR pszName) const {
        if (hPrinter)
            return DeletePrinterDataW(hPrinter, const_cast<LPWSTR>(pszName));
        return static_cast<DWORD>(RegDeleteValueW(hKey, pszName));
    }
    // Accepts only a REG_DWORD of exactly 4 bytes. On failure *pdw is left alone, so callers set
    // their default before the call.
    bool ReadDword(LPCWSTR pszName, DWORD* pdw) const {
        std::vector<BYTE> v;
        DWORD type = 0;
        if (!Read(pszName, v, &type) || v.size() != 4 || type != REG_DWORD)
            return false;
        memcpy(pdw, v.data(), 4);
        return true;
    }
};

// Writes a run of values so that a failure puts back what was there before.
struct Transaction {
    // Held by reference: the store must outlive the transaction and keep its handle open until
    // Undo can no longer be called.
    const Store& store;
    struct Old {
        WCHAR szName[32];
        bool existed;
        DWORD dwType;
        std::vector<BYTE> bytes;
    };
    // The previous state of each value written so far, in the order of writing.
    std::vector<Old> olds;

    bool Write(LPCWSTR pszName, DWORD dwType, const BYTE* p, DWORD cb) {
        Old o{};
        lstrcpynW(o.szName, pszName, 32);
        // The old contents must be read before the write replaces them, since Undo has no other
        // source for them.
        o.existed = store.Read(pszName, o.bytes, &o.dwType);
        DWORD rc = store.Write(pszName, dwType, p, cb);
        if (rc != ERROR_SUCCESS) {
            SetLastError(rc);
            return false;
        }
        // Recorded only after the write succeeded; a failed write leaves nothing for Undo to put
        // back.
        olds.push_back(std::move(o));
        return true;
    }
    void Undo() {
        // The store calls below may change the last error, and the caller should see the reason
        // for the original failure.
        DWORD err = GetLastError();
        // Goes backwards, so that if one name was written twice its oldest contents are put back
        // last.
        for (auto it = olds.rbegin(); it != olds.rend(); ++it) {
            if (it->existed)
                store.Write(it->szName, it->dwType, it->bytes.data(), static_cast<DWORD>(it->bytes.size()));
            else
                store.Delete(it->szName);
        }
        SetLastError(err);
    }
};

// The presets of one scope as values "<pattern>" from 1 and their count, the surplus deleted.
INT StorePresets(const EASYSETLIST* pList, const Store& store, bool bPerUser) {
    // All values are built and measured before the first write, so a preset that is too large is
    // refused with the store still untouched.
    std::vector<std::vector<BYTE>> values;
    for (const EASYSETITEM* p = pList ? pList->pHead : nullptr; p; p = p->pNext) {
        // The default preset is not numbered among the others, and presets of the other scope
        // belong to another store.
        if (p->bDefault || (p->bPerUser != 0) != bPerUser)
            continue;
        values.push_back(StoredBytes(*p));
        // EasySet_FromStoredValue refuses values above the same limit, so a larger one could be
        // written but not loaded again.
        if (values.back().size() > EASYSET_VALUE_MAX) {
            SetLastError(ERROR_INVALID_DATA);
            return 0;
        }
    }
    // Stays 0 when no count is stored yet, and then no surplus is deleted below.
    DWORD oldCount = 0;
    store.ReadDword(EASYSET_VALUE_COUNT, &oldCount);
    Transaction t{store};
    WCHAR szName[32];
    for (size_t i = 0; i < values.size(); i++) {
        wsprintfW(szName, EASYSET_VALUE_DATA, static_cast<INT>(i + 1));
        if (!t.Write(szName, REG_BINARY, values[i].data(), static_cast<DWORD>(values[i].size()))) {
            t.Undo();
            return 0;
        }
    }
    DWORD count = static_cast<DWORD>(values.size());
    // The count goes last: while the list grows, the stored count does not yet name values that
    // are still to be written.
    if (!t.Write(EASYSET_VALUE_COUNT, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4)) {
        t.Undo();
        return 0;
    }
    // With 5 presets before and 3 now, values 4 and 5 are deleted. This comes after the new count
    // is in place and is not part of the transaction; LoadScope stops at the count, so a value
    // left behind is not loaded. The bound 9999 limits the loop when the old count is absurdly
    // large.
    for (DWORD i = count + 1; i <= oldCount && i <= 9999; i++) {
        wsprintfW(szName, EASYSET_VALUE_DATA, static_cast<INT>(i));
        store.Delete(szName);
    }
    return 1;
}

// Appends at the tail and overwrites both links, so the item must not be in another list. From
// here on the list owns it and EasySet_ClearList frees it.
void Link(PEASYSETLIST pList, PEASYSETITEM pItem) {
    pItem->pPrev = pList->pTail;
    pItem->pNext = nullptr;
    if (pList->pTail)
        pList->pTail->pNext = pItem;
    else
        pList->pHead = pItem;
    pList->pTail = pItem;
}

// The presets of one scope read from their values.
void LoadScope(const Store& store, std::vector<PEASYSETITEM>& out, INT bPerUser) {
    // Without a valid count the scope is taken as empty.
    DWORD count = 0;
    if (!store.ReadDword(EASYSET_VALUE_COUNT, &count))
        return;
    WCHAR szName[32];
    // A count of any size reads at most the values a sheet can hold.
    for (DWORD i = 1; i <= count && i <= EASYSET_ORDER_MAX; i++) {
        wsprintfW(szName, EASYSET_VALUE_DATA, static_cast<INT>(i));
        std::vector<BYTE> v;
        // A missing or malformed value is skipped and the rest are still read, so one bad preset
        // does not hide those after it.
        if (!store.Read(szName, v))
            continue;
        PEASYSETITEM pItem = EasySet_FromStoredValue(v.data(), static_cast<DWORD>(v.size()));
        if (!pItem)
            continue;
        // The scope is not taken from the stored bytes but from the store they were found in.
        pItem->bPerUser = bPerUser;
        out.push_back(pItem);
    }
}

// The mask of the bytes that the OEMDEV section's keys bind (preset form).
const std::vector<bool>& PresetFieldMask() {
    // Built once on first use and shared by later calls. The key table must describe only bytes
    // inside OEMDEV_SIZE, because the loops index the mask unchecked.
    static const std::vector<bool> s_mask = [] {
        std::vector<bool> mask(OEMDEV_SIZE, false);
        DWORD n = 0;
        const OEMDEVKEY* keys = SetFile_GetOemDevKeys(&n);
        for (DWORD r = 0; r < n; r++) {
            if (keys[r].wCond == OEMDEVKEY_FULLFILE)
                continue;
            // An entry with offset 100, stride 4, width 2 and count 3 marks bytes 100, 101, 104,
            // 105, 108 and 109; the gaps between the elements stay unmarked.
            for (UINT i = 0; i < keys[r].nCount; i++)
                for (UINT b = 0; b < keys[r].cbWidth; b++)
                    mask[keys[r].wOffset + keys[r].cbStride * i + b] = true;
        }
        return mask;
    }();
    return s_mask;
}

// Reads the preset's text into the settings; the first argument 0 of the transfer means from
// document to structure, 1 the reverse. If the text cannot be parsed, pOemDev is unchanged.
BOOL ApplyText(const EASYSETITEM* pItem, POEMDEV pOemDev, const FIXSETTING* pFix) {
    PSETDOC pDoc = SetFile_ParseBytes(pItem->pszText, pItem->Header.dwTextBytes);
    if (!pDoc)
        return FALSE;
    OEMDEV work;
    memcpy(&work, pOemDev, sizeof(work));
    BYTE restore[EASYSET_RESTORE_ITEMS];
    // The transfer gets a copy of the restore bytes, so the preset, which is const here, cannot be
    // altered by it.
    memcpy(restore, pItem->Header.byRestoreItem, sizeof(restore));
    // A key that fails keeps its field; the others are taken.
    SetFile_TransferOEMDev(0, pDoc, 0, &work, restore, pFix);
    SetFile_Destroy(pDoc);
    memcpy(pOemDev, &work, sizeof(work));
    return TRUE;
}

} // namespace

// Passes no sheet, so the text gets the private settings but not the sheet's lists.
// EasySet_LoadStored builds its fallback default this way.
PEASYSETITEM EasySet_CreateFromSettings(LPCWSTR pszName, LPCWSTR pszComment, const BYTE* pbyRestore,
                                        WORD wFixed, WORD wIconOn, WORD wIconNo, LPCWSTR pszDriverName,
                                        const OEMDEV* pOemDev) {
    return EasySet_CreateFromSheet(pszName, pszComment, pbyRestore, wFixed, wIconOn, wIconNo, pszDriverName,
                                   pOemDev, nullptr);
}

PEASYSETITEM EasySet_CreateFromSheet(LPCWSTR pszName, LPCWSTR pszComment, const BYTE* pbyRestore, WORD wFixed,
                                     WORD wIconOn, WORD wIconNo, LPCWSTR pszDriverName, const OEMDEV* pOemDev,
                                     LPCPROPSHEETPAGEW pSheet) {
    if (!pOemDev || !pszDriverName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    EASYSETHEADER h;
    // Must come before the fields below are filled, because it clears the header.
    DriverHeader(h, pszDriverName);
    PutField(h.name, 32, pszName, EASYSET_NAME_CHARS);
    PutField(h.comment, 256, pszComment, EASYSET_COMMENT_CHARS);
    if (pbyRestore)
        memcpy(h.byRestoreItem, pbyRestore, EASYSET_RESTORE_ITEMS);
    h.wFixed = wFixed;
    h.wIconOn = wIconOn;
    h.wIconNo = wIconNo;
    PSETDOC pDoc = SetFile_Create();
    if (!pDoc)
        return nullptr;
    // The transfer takes a writable structure, so it works on a copy and the caller's settings
    // stay const.
    OEMDEV copy;
    memcpy(&copy, pOemDev, sizeof(copy));
    PEASYSETITEM pItem = nullptr;
    // Header, settings and, with a sheet, its lists go into the document in turn, and the first
    // failure ends the chain. An item is made only from a complete document; otherwise the result
    // is null.
    if (SetFile_TransferDriverInfo(1, pDoc, nullptr, &h, nullptr) &&
        SetFile_TransferOEMDev(1, pDoc, 0, &copy, kNoRestore, nullptr) &&
        (!pSheet || EasySet_WriteSheetLists(pDoc, pSheet)))
        pItem = ItemFromDoc(h, pDoc);
    SetFile_Destroy(pDoc);
    return pItem;
}

// Reads only the driver information of a settings file. *pHeader is written on success only, and a
// null pHeader merely tests whether the header can be read.
INT EasySet_ReadFileHeader(LPCWSTR pszPath, PEASYSETHEADER pHeader) {
    PSETDOC pDoc = SetFile_Load(pszPath);
    if (!pDoc)
        return 0;
    EASYSETHEADER h;
    memset(&h, 0, sizeof(h));
    // The magic is set here, before the transfer fills in what the document says; EasySet_Append
    // refuses an item without it.
    memcpy(h.szMagic, EASYSET_MAGIC, 4);
    BOOL ok = SetFile_TransferDriverInfo(0, pDoc, nullptr, &h, nullptr);
    SetFile_Destroy(pDoc);
    if (!ok)
        return 0;
    if (pHeader)
        *pHeader = h;
    return 1;
}

PEASYSETITEM EasySet_CreateFromFile(LPCWSTR pszPath, LPCWSTR pszName, LPCWSTR pszComment) {
    PSETDOC pDoc = SetFile_Load(pszPath);
    if (!pDoc)
        return nullptr;
    EASYSETHEADER h;
    memset(&h, 0, sizeof(h));
    memcpy(h.szMagic, EASYSET_MAGIC, 4);
    PEASYSETITEM pItem = nullptr;
    if (SetFile_TransferDriverInfo(0, pDoc, nullptr, &h, nullptr)) {
        // The caller's name and comment replace those read from the file, so this must follow the
        // reading transfer.
        PutField(h.name, 32, pszName, EASYSET_NAME_CHARS);
        PutField(h.comment, 256, pszComment, EASYSET_COMMENT_CHARS);
        // The changed header is written back into the document before it is serialised, so that
        // the item's header and its text carry the same name and comment.
        if (SetFile_TransferDriverInfo(1, pDoc, nullptr, &h, nullptr))
            pItem = ItemFromDoc(h, pDoc);
    }
    SetFile_Destroy(pDoc);
    return pItem;
}

// Brings the driver information inside the text into line with the item's changed header. On
// success the old item is freed and the new one takes its place; on failure the result is null and
// the old item still belongs to the caller.
PEASYSETITEM EasySet_RewriteHeader(PEASYSETITEM pItem) {
    if (!pItem) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PSETDOC pDoc = SetFile_ParseBytes(pItem->pszText, pItem->Header.dwTextBytes);
    if (!pDoc)
        return nullptr;
    EASYSETHEADER h = pItem->Header;
    PEASYSETITEM pNew = nullptr;
    if (SetFile_TransferDriverInfo(1, pDoc, nullptr, &h, nullptr))
        pNew = ItemFromDoc(h, pDoc);
    SetFile_Destroy(pDoc);
    if (pNew) {
        // The scope and default flags live outside the header and must be carried over by hand.
        // The links are not, so the item passed in must not be linked in a list, whose neighbours
        // would still point to the freed memory.
        pNew->bDefault = pItem->bDefault;
        pNew->bPerUser = pItem->bPerUser;
        EasySet_FreeItem(pItem);
    }
    return pNew;
}

PEASYSETITEM EasySet_FromStoredValue(const BYTE* pValue, DWORD cbValue) {
    // The lower bound also keeps the subtraction in the next check from wrapping below zero.
    if (!pValue || cbValue < sizeof(EASYSETHEADER) || cbValue > EASYSET_VALUE_MAX) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    EASYSETHEADER h;
    memcpy(&h, pValue, sizeof(h));
    const DWORD cbText = h.dwTextBytes;
    // The text must be there, consist of whole 2-byte characters and lie within the value. With
    // 200 bytes behind the header, a count of 202 is refused, while 198 is accepted and the last
    // two bytes are ignored.
    if (!HasMagic(h) || cbText == 0 || (cbText & 1) || cbText > cbValue - sizeof(EASYSETHEADER)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return NewItem(h, pValue + sizeof(EASYSETHEADER), cbText);
}

// The copy has its own text and no links, so it can be appended to another list or freed
// independently of the original.
PEASYSETITEM EasySet_Duplicate(const EASYSETITEM* pItem) {
    if (!pItem) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PEASYSETITEM pNew = NewItem(pItem->Header, pItem->pszText, pItem->Header.dwTextBytes);
    if (pNew) {
        pNew->bDefault = pItem->bDefault;
        pNew->bPerUser = pItem->bPerUser;
    }
    return pNew;
}

// Does not unlink: an item still in a list must be taken out first, or the whole list cleared.
void EasySet_FreeItem(PEASYSETITEM pItem) {
    if (!pItem)
        return;
    if (pItem->pszText)
        GlobalFree(pItem->pszText);
    GlobalFree(pItem);
}

// Zeroed memory is already a valid empty list without selection or tooltip.
PEASYSETLIST EasySet_NewList(void) {
    return static_cast<PEASYSETLIST>(GlobalAlloc(GPTR, sizeof(EASYSETLIST)));
}

// Frees the items but keeps the list itself and its tooltip, so the list can be filled again. Item
// pointers obtained earlier are invalid afterwards.
void EasySet_ClearList(PEASYSETLIST pList) {
    if (!pList)
        return;
    PEASYSETITEM p = pList->pHead;
    while (p) {
        // The successor is fetched first, because the item holding the link is about to be freed.
        PEASYSETITEM pNext = p->pNext;
        EasySet_FreeItem(p);
        p = pNext;
    }
    pList->pHead = pList->pTail = pList->pSelected = nullptr;
}

void EasySet_FreeList(PEASYSETLIST pList) {
    if (!pList)
        return;
    EasySet_ClearList(pList);
    EasySet_DestroyComboTooltip(pList->pTooltip);
    GlobalFree(pList);
}

INT EasySet_CountAll(const EASYSETLIST* pList) {
    INT n = 0;
    for (const EASYSETITEM* p = pList ? pList->pHead : nullptr; p; p = p->pNext)
        n++;
    return n;
}

// The default preset counts as public here, since EasySet_LoadStored sets its bPerUser to 0.
INT EasySet_CountPublic(const EASYSETLIST* pList) {
    INT n = 0;
    for (const EASYSETITEM* p = pList ? pList->pHead : nullptr; p; p = p->pNext)
        n += p->bPerUser == 0;
    return n;
}

INT EasySet_CountPerUser(const EASYSETLIST* pList) {
    INT n = 0;
    for (const EASYSETITEM* p = pList ? pList->pHead : nullptr; p; p = p->pNext)
        n += p->bPerUser != 0;
    return n;
}

PEASYSETITEM EasySet_GetSelected(const EASYSETLIST* pList) {
    return pList ? pList->pSelected : nullptr;
}

PEASYSETITEM EasySet_GetHead(const EASYSETLIST* pList) {
    return pList ? pList->pHead : nullptr;
}

PEASYSETITEM EasySet_GetNext(const EASYSETITEM* pItem) {
    return pItem ? pItem->pNext : nullptr;
}

// Indexes from 0 in list order, so 0 is the default preset in a list from EasySet_LoadStored. A
// negative index or one past the end clears the selection and returns null.
PEASYSETITEM EasySet_SelectByIndex(PEASYSETLIST pList, INT nIndex) {
    if (!pList)
        return nullptr;
    pList->pSelected = nullptr;
    INT i = 0;
    for (PEASYSETITEM p = pList->pHead; p && nIndex >= 0; p = p->pNext, i++) {
        if (i == nIndex) {
            pList->pSelected = p;
            break;
        }
    }
    return pList->pSelected;
}

// Compares addresses, not names. Unlike EasySet_SelectByIndex, it keeps the earlier selection when
// the item is not in the list.
INT EasySet_SelectItem(PEASYSETLIST pList, PEASYSETITEM pItem) {
    if (!pList)
        return 0;
    for (PEASYSETITEM p = pList->pHead; p; p = p->pNext) {
        if (p == pItem) {
            pList->pSelected = p;
            return 1;
        }
    }
    return 0;
}

// On 1 the list owns the item; on 0 it was not linked and the caller must still free it. The
// item's earlier scope flag is replaced by bPerUser.
INT EasySet_Append(PEASYSETLIST pList, PEASYSETITEM pItem, INT bPerUser) {
    if (!pList || !pItem || !HasMagic(pItem->Header))
        return 0;
    pItem->bPerUser = bPerUser;
    Link(pList, pItem);
    return 1;
}

LPVOID EasySet_GetComboTooltip(const EASYSETLIST* pList) {
    return pList ? pList->pTooltip : nullptr;
}

INT EasySet_StorePublic(const EASYSETLIST* pList, LPCWSTR pszPrinterName) {
    if (!pList || !pszPrinterName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Writing printer data needs administer access, so for a user without it the open already
    // fails and nothing is written.
    PRINTER_DEFAULTSW pd = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE hPrinter = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &hPrinter, &pd))
        return 0;
    Store store;
    store.hPrinter = hPrinter;
    INT ok = StorePresets(pList, store, false);
    // Closing the handle may change the last error, so the one from storing is kept across it.
    DWORD err = GetLastError();
    ClosePrinter(hPrinter);
    SetLastError(err);
    return ok;
}

INT EasySet_StorePerUser(const EASYSETLIST* pList, LPCWSTR pszCompany, LPCWSTR pszPrinterName,
                         LPCWSTR pszDriverName) {
    WCHAR szPath[PRINTERKEY_PATH_CHARS];
    if (!pList || !UserKeyPath(pszCompany, pszDriverName, pszPrinterName, szPath)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Store store;
    LONG rc = Udc_OpenUserRegKey(TRUE, szPath, &store.hKey);
    if (rc != ERROR_SUCCESS) {
        // The key function returns its error code, whereas callers of this function look at
        // GetLastError.
        SetLastError(static_cast<DWORD>(rc));
        return 0;
    }
    INT ok = StorePresets(pList, store, true);
    DWORD err = GetLastError();
    RegCloseKey(store.hKey);
    SetLastError(err);
    return ok;
}

// Stores only the sequence, not the presets. A list of the default, the public "Draft" and the
// per-user "Mine" gives the entries "0,Draft" and "1,Mine" with a count of 2. The order is kept
// per user even for public presets.
INT EasySet_StoreOrder(const EASYSETLIST* pList, LPCWSTR pszCompany, LPCWSTR pszPrinterName,
                       LPCWSTR pszDriverName) {
    WCHAR szPath[PRINTERKEY_PATH_CHARS];
    if (!pList || !UserKeyPath(pszCompany, pszDriverName, pszPrinterName, szPath)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Store store;
    LONG rc = Udc_OpenUserRegKey(TRUE, szPath, &store.hKey);
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return 0;
    }
    // The previous number of entries is needed after the write, to know which ones have become
    // surplus.
    DWORD oldCount = 0;
    {
        Store s = store;
        std::vector<BYTE> v;
        DWORD type = 0;
        if (s.Read(EASYSET_VALUE_ORDERCOUNT, v, &type) && v.size() == 4)
            memcpy(&oldCount, v.data(), 4);
    }
    Transaction t{store};
    DWORD n = 0;
    bool ok = true;
    WCHAR szName[32];
    for (const EASYSETITEM* p = pList->pHead; p && n < EASYSET_ORDER_MAX && ok; p = p->pNext) {
        // The default preset always comes first and has no name to find it by.
        if (p->bDefault)
            continue;
        WCHAR name[32];
        GetField(p->Header.name, 32, name);
        WCHAR szValue[48];
        wsprintfW(szValue, TEXT("%d,%s"), p->bPerUser, name);
        // n is raised only for entries that are written, so the numbers run without gaps from 1
        // although the default is skipped.
        wsprintfW(szName, EASYSET_VALUE_ORDER, static_cast<INT>(++n));
        ok = t.Write(szName, REG_SZ, reinterpret_cast<const BYTE*>(szValue),
                     (Len(szValue) + 1) * sizeof(WCHAR));
    }
    // The count follows the entries, as in StorePresets, and a failure in either undoes all
    // entries written so far.
    if (ok)
        ok = t.Write(EASYSET_VALUE_ORDERCOUNT, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4);
    if (!ok) {
        t.Undo();
    } else {
        // When the order shrinks from 5 entries to 3, entries 4 and 5 are removed. Results are
        // ignored, because EasySet_LoadStored reads no further than the count.
        for (DWORD i = n + 1; i <= oldCount && i <= 99; i++) {
            wsprintfW(szName, EASYSET_VALUE_ORDER, static_cast<INT>(i));
            store.Delete(szName);
        }
    }
    DWORD err = GetLastError();
    RegCloseKey(store.hKey);
    SetLastError(err);
    return ok ? 1 : 0;
}

// Builds the full list: the default first, then presets in the user's stored order, then the
// remaining ones. The caller owns the result and frees it with EasySet_FreeList; the printer
// handle stays open.
PEASYSETLIST EasySet_LoadStored(HANDLE hPrinter, LPCWSTR pszCompany, const OEMDEV* pDefault) {
    WCHAR szDriver[64];
    if (!hPrinter || !Cmn_GetDriverName(hPrinter, szDriver, 64)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Store printerStore;
    printerStore.hPrinter = hPrinter;
    PEASYSETITEM pDefaultItem = nullptr;
    std::vector<BYTE> v;
    // A stored default preset takes precedence; only when it is missing or malformed is one made
    // from pDefault. With neither there is no list at all.
    if (printerStore.Read(EASYSET_VALUE_DEFAULT, v))
        pDefaultItem = EasySet_FromStoredValue(v.data(), static_cast<DWORD>(v.size()));
    if (!pDefaultItem && pDefault)
        pDefaultItem = EasySet_CreateFromSettings(TEXT(""), TEXT(""), nullptr, 1, 0, 0, szDriver, pDefault);
    if (!pDefaultItem)
        return nullptr;
    PEASYSETLIST pList = EasySet_NewList();
    if (!pList) {
        EasySet_FreeItem(pDefaultItem);
        return nullptr;
    }
    // The flags are not part of the stored value, so they are set here for both origins of the
    // default.
    pDefaultItem->bDefault = 1;
    pDefaultItem->bPerUser = 0;
    Link(pList, pDefaultItem);

    // Holds the loaded presets of both scopes until they are linked; each one must end up in the
    // list, which is what frees them.
    std::vector<PEASYSETITEM> items;
    LoadScope(printerStore, items, 0);
    WCHAR szPrinter[MAX_PATH];
    WCHAR szPath[PRINTERKEY_PATH_CHARS];
    Store userStore;
    // Without a company name, printer name or existing user key, the public presets are still
    // listed, in the order they were loaded.
    if (pszCompany && Cmn_GetPrinterName(hPrinter, szPrinter, MAX_PATH) &&
        UserKeyPath(pszCompany, szDriver, szPrinter, szPath) &&
        Udc_OpenUserRegKey(FALSE, szPath, &userStore.hKey) == ERROR_SUCCESS) {
        LoadScope(userStore, items, 1);
        // The stored order first ("<per-user flag>,<name>"), then the presets it does not name.
        DWORD count = 0;
        std::vector<BYTE> c;
        DWORD type = 0;
        if (userStore.Read(EASYSET_VALUE_ORDERCOUNT, c, &type) && c.size() == 4)
            memcpy(&count, c.data(), 4);
        WCHAR szName[32];
        for (DWORD i = 1; i <= count && i <= EASYSET_ORDER_MAX; i++) {
            wsprintfW(szName, EASYSET_VALUE_ORDER, static_cast<INT>(i));
            std::vector<BYTE> o;
            // Six bytes are three characters: the flag, the comma and at least one more, so the
            // accesses to text[0] and text[1] below stay inside the data.
            if (!userStore.Read(szName, o, &type) || type != REG_SZ || o.size() < 6)
                continue;
            // One zero character more than the value holds, because registry strings need not come
            // with a terminator.
            std::vector<WCHAR> text(o.size() / 2 + 1, 0);
            memcpy(text.data(), o.data(), (o.size() / 2) * 2);
            const INT bPerUser = text[0] != TEXT('0');
            if (text[1] != TEXT(','))
                continue;
            const WCHAR* pszOrderName = text.data() + 2;
            for (auto it = items.begin(); it != items.end(); ++it) {
                WCHAR name[32];
                GetField((*it)->Header.name, 32, name);
                // The scope must agree as well as the name, since a public and a per-user preset
                // may share a name.
                if (((*it)->bPerUser != 0) == (bPerUser != 0) && lstrcmpW(name, pszOrderName) == 0) {
                    Link(pList, *it);
                    // Taking the preset out keeps a repeated order entry from linking it twice.
                    // The loop must end here, because erase invalidates the iterator. With public
                    // A and B, per-user A and the order "1,A", "0,B", the list becomes default,
                    // per-user A, B, public A.
                    items.erase(it);
                    break;
                }
            }
        }
        RegCloseKey(userStore.hKey);
    }
    // Presets without an order entry, such as ones added by someone else since the order was
    // stored, follow in load order, public before per-user.
    for (PEASYSETITEM p : items)
        Link(pList, p);
    return pList;
}

BOOL EasySet_ApplyToOemDev(const EASYSETITEM* pItem, POEMDEV pOemDev, const FIXSETTING* pFix) {
    if (!pItem || !pOemDev) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!ApplyText(pItem, pOemDev, pFix))
        return FALSE;
    // Set after ApplyText, which replaces the whole structure. Kind and name together are what
    // EasySet_ReselectFromOemDev later uses to find the preset again.
    pOemDev->nPresetKind =
        static_cast<BYTE>(pItem->bDefault ? EASYSET_STATE_DEFAULT
                                          : (pItem->bPerUser ? EASYSET_STATE_PERUSER : EASYSET_STATE_PUBLIC));
    WCHAR name[32];
    GetField(pItem->Header.name, 32, name);
    // The default is identified by its kind alone, so any name in its header is not recorded.
    if (pItem->bDefault)
        name[0] = 0;
    PutField(pOemDev->szPresetName, 32, name, 31);
    return TRUE;
}

// Applies the preset to a copy of the settings: if that changes nothing, the settings already are
// what the preset gives. Fields that the preset does not restore keep their value in the copy and
// so cannot cause a difference.
INT EasySet_Reproduces(const EASYSETITEM* pItem, const OEMDEV* pOemDev, const FIXSETTING* pFix) {
    if (!pItem || !pOemDev)
        return 0;
    OEMDEV copy;
    memcpy(&copy, pOemDev, sizeof(copy));
    if (!ApplyText(pItem, &copy, pFix))
        return 0;
    const std::vector<bool>& mask = PresetFieldMask();
    const auto* a = reinterpret_cast<const BYTE*>(pOemDev);
    const auto* b = reinterpret_cast<const BYTE*>(&copy);
    for (size_t i = 0; i < OEMDEV_SIZE; i++) {
        // Only bytes bound by preset keys count; padding and other unbound fields may differ
        // without meaning anything.
        if (mask[i] && a[i] != b[i])
            return 0;
    }
    return 1;
}

PEASYSETITEM EasySet_ReselectFromOemDev(PEASYSETLIST pList, POEMDEV pOemDev, const FIXSETTING* pFix,
                                        INT bVerify) {
    if (!pList || !pOemDev)
        return nullptr;
    // Cleared first, so each way out without a match leaves the list without a selection.
    pList->pSelected = nullptr;
    const BYTE state = pOemDev->nPresetKind;
    WCHAR want[32];
    GetField(pOemDev->szPresetName, 32, want);
    for (PEASYSETITEM p = pList->pHead; p; p = p->pNext) {
        bool match;
        if (state == EASYSET_STATE_DEFAULT) {
            match = p->bDefault != 0;
        } else if (state == EASYSET_STATE_PUBLIC || state == EASYSET_STATE_PERUSER) {
            WCHAR name[32];
            GetField(p->Header.name, 32, name);
            // The name must agree including case, and the default is excluded, as it is found by
            // its kind only.
            match = !p->bDefault && (p->bPerUser != 0) == (state == EASYSET_STATE_PERUSER) &&
                    lstrcmpW(name, want) == 0;
        } else {
            // Any other kind means the settings do not come from a preset, so nothing is selected.
            match = false;
        }
        if (!match)
            continue;
        if (bVerify) {
            // A preset that was changed since, or settings that were edited afterwards, end the
            // search at once; later items are not tried.
            if (!EasySet_Reproduces(p, pOemDev, pFix))
                return nullptr;
            EasySet_ApplyToOemDev(p, pOemDev, pFix);
        }
        pList->pSelected = p;
        return p;
    }
    return nullptr;
}

PEASYSETLIST EasySet_GetSheetList(LPCPROPSHEETPAGEW pSheet) {
    auto* pWork = reinterpret_cast<BYTE*>(UiGetSheetWork(pSheet));
    if (!pWork)
        return nullptr;
    PEASYSETLIST pList;
    // The work area is addressed by byte offset, so the pointer is copied out bytewise without
    // assuming alignment.
    memcpy(&pList, pWork + SHEETWORK_EASYSETLIST, sizeof(pList));
    return pList;
}

// Only replaces the stored pointer. A list that was there before is not freed, so the caller must
// do that first if it still owns it.
void EasySet_SetSheetList(LPCPROPSHEETPAGEW pSheet, PEASYSETLIST pList) {
    auto* pWork = reinterpret_cast<BYTE*>(UiGetSheetWork(pSheet));
    if (pWork)
        memcpy(pWork + SHEETWORK_EASYSETLIST, &pList, sizeof(pList));
}

// Loads the list and selects the preset the current settings came from, if they still match it.
// The list is not put on the sheet here; that takes EasySet_SetSheetList.
PEASYSETLIST EasySet_LoadList(LPCPROPSHEETPAGEW pSheet, LPCWSTR pszCompany) {
    POEMDEV pOemDev = UiGetPrivDevmode(pSheet);
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    if (!pOemDev || hPrinter == INVALID_HANDLE_VALUE)
        return nullptr;
    OEMDEV def;
    // Settings for the fallback default: the printer's own defaults if they can be read, otherwise
    // the built-in ones.
    const OEMDEV* pDefault = ReadDefaultOEMDev(hPrinter, &def) ? &def : GetBuiltinDefaultOEMDev();
    PEASYSETLIST pList = EasySet_LoadStored(hPrinter, pszCompany, pDefault);
    if (!pList)
        return nullptr;
    FIXSETTING fix;
    const FIXSETTING* pFix = ReadFixSetting(hPrinter, &fix) ? &fix : nullptr;
    // The result is not needed: without a match the list is still valid, merely with no selection.
    EasySet_ReselectFromOemDev(pList, pOemDev, pFix, TRUE);
    return pList;
}

// Carries a preset to the whole sheet. The private settings come first, because the watermark and
// the public part are then derived from them. If they cannot be applied, the sheet is neither
// altered further nor marked as changed.
void EasySet_ApplyPreset(const EASYSETITEM* pItem, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV pOemDev = UiGetPrivDevmode(pSheet);
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    if (!pItem || !pOemDev)
        return;
    FIXSETTING fix;
    const FIXSETTING* pFix =
        hPrinter != INVALID_HANDLE_VALUE && ReadFixSetting(hPrinter, &fix) ? &fix : nullptr;
    if (!EasySet_ApplyToOemDev(pItem, pOemDev, pFix))
        return;
    // The lists of restore bytes 3 to 6 from the preset's text.
    if (pItem->pszText && pItem->Header.dwTextBytes >= 2) {
        DWORD cbText;
        memcpy(&cbText, &pItem->Header.dwTextBytes, sizeof(cbText));
        // The text is parsed again, since ApplyText has released its own document. Should this
        // fail, only the lists are left as they are.
        if (PSETDOC pDoc = SetFile_ParseBytes(pItem->pszText, cbText)) {
            BYTE restore[EASYSET_RESTORE_ITEMS];
            memcpy(restore, pItem->Header.byRestoreItem, sizeof(restore));
            EasySet_RestoreSheetLists(pDoc, restore, pSheet);
            SetFile_Destroy(pDoc);
        }
    }
    // The working watermark fits the sheet's lists again, and the public part follows the private settings.
    Wm_SyncDModeWatermark(pSheet, pOemDev);
    if (PDEVMODEW pdm = UiGetPublicDevmode(pSheet)) {
        // Stays empty when there is no usable printer handle, and the update then gets a null name
        // instead of an empty one.
        WCHAR szPrinter[MAX_PATH] = {};
        if (hPrinter != INVALID_HANDLE_VALUE && hPrinter)
            Cmn_GetPrinterName(hPrinter, szPrinter, MAX_PATH);
        Prc_UpdateCmnDModeArea(pdm, pOemDev, nullptr, nullptr, szPrinter[0] ? szPrinter : nullptr);
    }
    UiMarkSheetChanged(pSheet);
}

// The checks run from format number over language, model and platform to driver version, and the
// first mismatch decides the answer. EASYSETCHECK_VERSION therefore means that everything before
// it agreed.
INT EasySet_CheckFileHeader(const EASYSETHEADER* pHeader, LPCWSTR pszDriverName, INT bMonoDriver) {
    if (!pHeader || !pszDriverName)
        return EASYSETCHECK_NOT_SETTINGS;
    WCHAR model[37], version[16], system[32], language[8];
    // The header comes from a file, so its fields are copied with a forced terminator before they
    // are compared as strings.
    GetField(pHeader->model, 37, model);
    GetField(pHeader->version, 16, version);
    GetField(pHeader->system, 32, system);
    GetField(pHeader->language, 8, language);
    DWORD versionnum;
    memcpy(&versionnum, &pHeader->versionnum, 4);
    LPCWSTR pszTag = UiGetDriverLanguageTag();
    // When both the format number and the language differ, the number wins. A missing language tag
    // of the driver counts as a language mismatch.
    if (versionnum != EASYSET_VERSION || !pszTag || lstrcmpiW(language, pszTag) != 0)
        return versionnum != EASYSET_VERSION ? EASYSETCHECK_NOT_SETTINGS : EASYSETCHECK_LANGUAGE;
    const DWORD cchDriver = Len(pszDriverName);
    bool sameModel;
    if (bMonoDriver && cchDriver >= 5) {
        // The last 5 characters of a mono driver's name are left out and the rest need only begin
        // the model. For the driver "ABC 12 Mono" n is 6, so a file of "ABC 12 Color" is accepted
        // too. The length test comes first so that memcmp compares only characters the model
        // really has.
        const DWORD n = cchDriver - 5;
        sameModel = Len(model) >= n && memcmp(model, pszDriverName, n * sizeof(WCHAR)) == 0;
    } else {
        sameModel = lstrcmpW(model, pszDriverName) == 0;
    }
    if (!sameModel)
        return EASYSETCHECK_MODEL;
    if (lstrcmpW(system, UiGetPlatformName(nullptr)) != 0)
        return EASYSETCHECK_SYSTEM;
    if (lstrcmpW(version, EASYSET_DRIVER_VERSION) != 0)
        return EASYSETCHECK_VERSION;
    return EASYSETCHECK_OK;
}

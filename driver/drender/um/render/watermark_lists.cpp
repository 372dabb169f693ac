// The stored watermark lists and the job's watermark. Every count read from the printer data or the user's
// hive is capped at its list's capacity before anything is allocated; any read failure gives an empty list.
#include "render/watermark_lists.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <printerkey.h>
#include <wmstore.h>
#include <winreg.h>
#include <winspool.h>

namespace {

// The context only reserves bytes for the lists, so RDWMLISTS is copied in and out whole; the
// asserts pin its place and make sure it fits. The 449 and 100 bytes are the exact lengths the
// readers below demand of a stored record.
constexpr size_t kListsOffset = 1376;
static_assert(offsetof(RDPDEV, Xl) + kListsOffset == 28528);
static_assert(sizeof(RDWMLISTS) <= sizeof(XLSTATE::abWatermarkLists));
static_assert(sizeof(WMINFO) == 449 && sizeof(WMORDER) == 100);

const WCHAR kVendor[] = u"ORVANTE";

VOID SetLists(RDPDEV* pdev, const RDWMLISTS& lists) {
    memcpy(pdev->Xl.abWatermarkLists, &lists, sizeof(lists));
}

// The per-user key path "Software\<vendor>\<driver>\<printer>" with an optional suffix.
bool UserKeyPath(LPCWSTR pszVendor, LPCWSTR pszDriver, LPCWSTR pszPrinter, LPCWSTR pszSuffix, WCHAR* pszPath,
                 size_t cch) {
    size_t n = 0;
    for (LPCWSTR part : {u"Software\\", pszVendor, u"\\", pszDriver, u"\\", pszPrinter, pszSuffix}) {
        for (size_t i = 0; part != nullptr && part[i] != 0; ++i) {
            // One place is held back for the terminator, so room for 800 characters takes a path
            // of at most 799. A longer path fails instead of being cut, since a cut path would
            // name another key.
            if (n + 1 >= cch) {
                return false;
            }
            pszPath[n++] = part[i];
        }
    }
    pszPath[n] = 0;
    return true;
}

// Formats in narrow characters and widens them one by one: "WaterMark%u" with 1 gives WaterMark1.
// The format must take exactly one DWORD, and a name too long for cch is cut.
VOID Numbered(WCHAR* psz, size_t cch, const char* format, DWORD n) {
    char sz[32];
    snprintf(sz, sizeof(sz), format, n);
    size_t i = 0;
    for (; sz[i] != 0 && i + 1 < cch; ++i) {
        psz[i] = static_cast<WCHAR>(sz[i]);
    }
    psz[i] = 0;
}

// Reads a count and that many records (each exactly 449 bytes) with read(name, buffer, size) → bytes or -1.
template <typename Read> DWORD ReadList(Read read, DWORD cCapacity, WMINFO** ppList) {
    *ppList = nullptr;
    DWORD count = 0;
    // The value must be exactly four bytes long; a missing, wrongly sized or zero count gives an
    // empty list.
    if (read(u"WMInfoCnt", &count, sizeof(count)) != static_cast<LONG>(sizeof(count)) || count == 0) {
        return 0;
    }
    if (count > cCapacity) {
        count = cCapacity; // only the first records are read
    }
    auto* list = new (std::nothrow) WMINFO[count];
    if (list == nullptr) {
        return 0;
    }
    for (DWORD i = 0; i < count; ++i) {
        WCHAR szName[32];
        // Stored records are numbered from 1, so a count of 3 reads WaterMark1 to WaterMark3.
        Numbered(szName, 32, "WaterMark%u", i + 1);
        // One missing or wrongly sized record drops the whole list, so the caller never gets an
        // array with entries that were not filled.
        if (read(szName, &list[i], sizeof(WMINFO)) != static_cast<LONG>(sizeof(WMINFO))) {
            delete[] list;
            return 0;
        }
    }
    *ppList = list;
    return count;
}

// The per-user names of the context's printer: its driver name and its printer name.
VOID UserNames(RDPDEV* pdev, WCHAR* pszDriver, WCHAR* pszPrinter) {
    pszDriver[0] = 0;
    pszPrinter[0] = 0;
    BYTE buffer[1024];
    DWORD cbNeeded = 0;
    // Level 1 puts the structure and the name it points to into the same buffer. If the call
    // fails, the driver name stays empty.
    if (GetPrinterDriverW(pdev->Device.hPrinter, nullptr, 1, buffer, sizeof(buffer), &cbNeeded)) {
        const auto* info = reinterpret_cast<const DRIVER_INFO_1W*>(buffer);
        // Both output arrays need room for 260 characters: the bound of 259 leaves the last place
        // for the terminator.
        for (size_t i = 0; info->pName != nullptr && info->pName[i] != 0 && i < 259; ++i) {
            pszDriver[i] = info->pName[i];
            pszDriver[i + 1] = 0;
        }
    }
    WCHAR szName[260];
    memcpy(szName, pdev->Device.szPrinterName, sizeof(szName));
    szName[259] = 0;
    if (Udc_ResolveCsrPrinterName(szName, nullptr, pszPrinter, 260) != 0) {
        pszPrinter[0] = 0;
    }
}

// One list into its array of full capacity: the records read (never more than the capacity), or none when
// the array cannot be had (the list then stays unloaded).
template <typename T, typename Reader> VOID KeepList(T** ppList, DWORD* pc, DWORD cCapacity, Reader read) {
    T* pRead = nullptr;
    DWORD c = read(&pRead);
    if (c > cCapacity) {
        c = cCapacity;
    }
    *ppList = new (std::nothrow) T[cCapacity];
    // The array is allocated even for no records, because a non-null pointer is what keeps
    // RdLoadWatermarkLists from reading the list again. After a failed allocation the pointer is
    // null and the next load tries once more.
    if (*ppList != nullptr && c > 0) {
        memcpy(*ppList, pRead, sizeof(T) * c);
    }
    *pc = *ppList != nullptr ? c : 0;
    delete[] pRead;
}

} // namespace

RDWMLISTS RdGetWatermarkLists(RDPDEV* pdev) {
    RDWMLISTS lists;
    memcpy(&lists, pdev->Xl.abWatermarkLists, sizeof(lists));
    return lists;
}

BOOL RdWatermarkMatches(const WMORDER* pEntry, const WMINFO* pWm) {
    return Udc_IsSameWmKey(pEntry, pWm);
}

DWORD RdReadPublicWatermarks(HANDLE hPrinter, WMINFO** ppList) {
    return ReadList(
        [hPrinter](LPCWSTR name, VOID* pv, DWORD cb) -> LONG {
            DWORD type = 0;
            DWORD cbRead = 0;
            if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(name), &type, static_cast<BYTE*>(pv), cb,
                                &cbRead) != ERROR_SUCCESS) {
                return -1;
            }
            return static_cast<LONG>(cbRead);
        },
        RD_PUBLIC_WATERMARKS, ppList);
}

DWORD RdReadUserWatermarks(LPCWSTR pszVendor, LPCWSTR pszPrinter, LPCWSTR pszDriver, WMINFO** ppList) {
    *ppList = nullptr;
    WCHAR szPath[800];
    HKEY hKey = nullptr;
    // The path puts the driver before the printer, while this function's parameters come printer
    // first; all are plain strings, so a swap would compile and open the wrong key.
    if (!UserKeyPath(pszVendor, pszDriver, pszPrinter, nullptr, szPath, 800) ||
        Udc_OpenUserRegKey(FALSE, szPath, &hKey) != ERROR_SUCCESS) {
        return 0;
    }
    DWORD count = ReadList(
        [hKey](LPCWSTR name, VOID* pv, DWORD cb) -> LONG {
            DWORD type = 0;
            DWORD cbRead = cb;
            if (RegQueryValueExW(hKey, name, nullptr, &type, static_cast<BYTE*>(pv), &cbRead) !=
                ERROR_SUCCESS) {
                return -1;
            }
            return static_cast<LONG>(cbRead);
        },
        RD_USER_WATERMARKS, ppList);
    RegCloseKey(hKey);
    return count;
}

DWORD RdReadWatermarkOrder(LPCWSTR pszVendor, LPCWSTR pszPrinter, LPCWSTR pszDriver, DWORD cPublic,
                           const WMINFO* pPublic, DWORD cUser, const WMINFO* pUser, WMORDER** ppList) {
    *ppList = nullptr;
    // A null list counts as 0 whatever its count says. Full lists give 30 + 20 = 50, which is also
    // RD_WATERMARK_ORDER.
    size_t total = static_cast<size_t>(pPublic != nullptr ? cPublic : 0) + (pUser != nullptr ? cUser : 0);
    if (total == 0 || total > RD_PUBLIC_WATERMARKS + RD_USER_WATERMARKS) {
        return 0;
    }
    auto* list = new (std::nothrow) WMORDER[total];
    if (list == nullptr) {
        return 0;
    }
    size_t n = 0;
    WCHAR szPath[800];
    HKEY hKey = nullptr;
    if (UserKeyPath(pszVendor, pszDriver, pszPrinter, u"\\WMOrder", szPath, 800) &&
        Udc_OpenUserRegKey(FALSE, szPath, &hKey) == ERROR_SUCCESS) {
        // Entries are numbered from 0 (WMOrder00, WMOrder01), and the first missing or wrongly
        // sized one ends the reading. j counts names and n kept entries, so an entry that matches
        // no loaded watermark is skipped without leaving a hole. The test of n keeps a stored
        // order that repeats a watermark from overrunning the array.
        for (DWORD j = 0; n < total; ++j) {
            WCHAR szName[32];
            Numbered(szName, 32, "WMOrder%02u", j);
            WMORDER entry;
            DWORD type = 0;
            DWORD cb = sizeof(entry);
            if (RegQueryValueExW(hKey, szName, nullptr, &type, reinterpret_cast<BYTE*>(&entry), &cb) !=
                    ERROR_SUCCESS ||
                cb != sizeof(entry)) {
                break;
            }
            const WMINFO* pList = entry.bPublic ? pPublic : pUser;
            DWORD c = entry.bPublic ? cPublic : cUser;
            for (DWORD k = 0; pList != nullptr && k < c; ++k) {
                if (RdWatermarkMatches(&entry, &pList[k])) {
                    list[n++] = entry;
                    break;
                }
            }
        }
        RegCloseKey(hKey);
    }
    // Watermarks the order does not name follow, public first.
    for (int pass = 0; pass < 2 && n < total; ++pass) {
        const WMINFO* pList = pass == 0 ? pPublic : pUser;
        DWORD c = pass == 0 ? cPublic : cUser;
        LONG bPublic = pass == 0 ? 1 : 0;
        // The search covers only the entries present when the pass began. Two watermarks of one
        // list with the same key therefore both get an entry if the stored order named neither.
        size_t named = n;
        for (DWORD k = 0; pList != nullptr && k < c && n < total; ++k) {
            bool found = false;
            for (size_t e = 0; e < named && !found; ++e) {
                found = (list[e].bPublic != 0) == (bPublic != 0) && RdWatermarkMatches(&list[e], &pList[k]);
            }
            if (!found) {
                // The extra zeroed character keeps both texts terminated even when the stored
                // field is filled to its end.
                CHAR szKey[33] = {};
                memcpy(szKey, pList[k].szKey, 32);
                WCHAR szTitle[33] = {};
                memcpy(szTitle, pList[k].szWmkTitle, sizeof(pList[k].szWmkTitle));
                Udc_SetWmOrderKey(&list[n++], szKey, szTitle, bPublic);
            }
        }
    }
    if (n == 0) {
        delete[] list;
        return 0;
    }
    *ppList = list;
    return static_cast<DWORD>(n);
}

VOID RdLoadWatermarkLists(RDPDEV* pdev) {
    RDWMLISTS lists = RdGetWatermarkLists(pdev);
    WCHAR szDriver[260];
    WCHAR szPrinter[260];
    UserNames(pdev, szDriver, szPrinter);
    if (lists.pPublic == nullptr) {
        KeepList(&lists.pPublic, &lists.cPublic, RD_PUBLIC_WATERMARKS,
                 [&](WMINFO** pp) { return RdReadPublicWatermarks(pdev->Device.hPrinter, pp); });
    }
    if (lists.pUser == nullptr) {
        KeepList(&lists.pUser, &lists.cUser, RD_USER_WATERMARKS,
                 [&](WMINFO** pp) { return RdReadUserWatermarks(kVendor, szPrinter, szDriver, pp); });
    }
    // The order must come last, because its entries are matched against the two lists loaded
    // above.
    if (lists.pOrder == nullptr) {
        KeepList(&lists.pOrder, &lists.cOrder, RD_WATERMARK_ORDER, [&](WMORDER** pp) {
            return RdReadWatermarkOrder(kVendor, szPrinter, szDriver, lists.cPublic, lists.pPublic,
                                        lists.cUser, lists.pUser, pp);
        });
    }
    SetLists(pdev, lists);
}

// Storing a zeroed record after the deletes makes a second call harmless and lets a later load
// read the lists again.
VOID RdFreeWatermarkLists(RDPDEV* pdev) {
    RDWMLISTS lists = RdGetWatermarkLists(pdev);
    delete[] lists.pPublic;
    delete[] lists.pUser;
    delete[] lists.pOrder;
    SetLists(pdev, RDWMLISTS{});
}

BOOL RdGetJobWatermark(RDPDEV* pdev, OEMDEV* pOem, WMINFO* pOut) {
    if (pOut == nullptr || pOem == nullptr) {
        return FALSE;
    }
    RDWMLISTS lists = RdGetWatermarkLists(pdev);
    // The position is corrected in the caller's devmode: with 5 entries, 4 stays and 5 becomes 0.
    // This runs before the test for an empty order, so there the position becomes 0 too.
    // RdLoadJobWatermarks compares the position afterwards to decide whether the checksum must be
    // renewed.
    if (pOem->wWmkListPos >= lists.cOrder) {
        pOem->wWmkListPos = 0;
    }
    if (lists.pOrder == nullptr || lists.cOrder == 0) {
        return FALSE;
    }
    const WMORDER& entry = lists.pOrder[pOem->wWmkListPos];
    const WMINFO* pList = entry.bPublic ? lists.pPublic : lists.pUser;
    DWORD c = entry.bPublic ? lists.cPublic : lists.cUser;
    // pOut is written only on a match; on FALSE the caller's record is untouched.
    for (DWORD k = 0; pList != nullptr && k < c; ++k) {
        if (RdWatermarkMatches(&entry, &pList[k])) {
            memcpy(pOut, &pList[k], sizeof(WMINFO));
            return TRUE;
        }
    }
    return FALSE;
}

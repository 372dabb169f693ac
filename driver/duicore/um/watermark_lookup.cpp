// The job's watermark looked up by its list position in the printer's and the user's watermark lists and the
// display order, and sent again when it changed (Windows NT 4.0 only).
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <vector>

#include <printerkey.h>
#include <wmstore.h>
#include <udcprinter.h>

#include "udcjob.h"
#include "udcjobsteps.h"
#include "udcmodule.h"

namespace {

// Rebuilds the list of watermarks as the user sees it and takes from it the one the job refers to
// by position. The printer's records and the user's records are read separately, then merged by
// the stored display order, with records that order does not name appended. The push step compares
// the result with the watermark held in the job and sends it through a private escape only when
// title or text differ.
constexpr DWORD kPublicMax = 30;
constexpr DWORD kUserMax = 20;
// The sum of the two list limits, 30 + 20, so a full merge still fits.
constexpr DWORD kOrderMax = 50;

bool IsSameWmKey(const WMORDER& e, const WMINFO& r) {
    return Udc_IsSameWmKey(&e, &r) != FALSE;
}

// "WMInfoCnt" and "WaterMark%d" through a reader; a record missing or of another size empties the list.
template <typename Read> std::vector<WMINFO> ReadList(Read read, DWORD dwMax) {
    std::vector<WMINFO> list;
    DWORD dwCount = 0;
    if (!read(TEXT("WMInfoCnt"), &dwCount, sizeof(dwCount))) {
        return list;
    }
    if (dwCount > dwMax) {
        dwCount = dwMax;
    }
    // Records are numbered from 1: a count of 2 reads WaterMark1 and WaterMark2.
    for (DWORD i = 1; i <= dwCount; ++i) {
        WCHAR szName[24];
        wsprintfW(szName, TEXT("WaterMark%u"), i);
        WMINFO wm;
        if (!read(szName, &wm, sizeof(wm))) {
            // A partial list would shift the positions of all records after the gap, so none is
            // kept.
            return {};
        }
        list.push_back(wm);
    }
    return list;
}

// Text fields compared by length, then content, within their room.
bool SameText(const WCHAR* a, const WCHAR* b, size_t cch) {
    size_t na = 0;
    size_t nb = 0;
    while (na < cch && a[na]) {
        ++na;
    }
    while (nb < cch && b[nb]) {
        ++nb;
    }
    // Equal lengths are checked first, so "AB" and "ABC" differ without a memcmp, and whatever
    // follows a terminator is ignored.
    return na == nb && memcmp(a, b, na * sizeof(WCHAR)) == 0;
}

} // namespace

INT Udc_FindWatermark(HANDLE hPrinter, LPCWSTR pszVendor, POEMDEV pOem, WMINFO* pOut) {
    if (!pOem || !pOut) {
        return 0;
    }
    std::vector<WMINFO> pub = ReadList(
        [&](LPCWSTR pszName, VOID* pBuf, DWORD cb) {
            DWORD cbGot = 0;
            return Udc_GetPrinterDataValue(hPrinter, nullptr, pszName, pBuf, cb, &cbGot) && cbGot == cb;
        },
        kPublicMax);
    std::vector<WMINFO> user;
    HKEY hKey = nullptr;
    if (Udc_OpenJobUserKey(hPrinter, pszVendor, nullptr, FALSE, &hKey) == ERROR_SUCCESS) {
        user = ReadList(
            [&](LPCWSTR pszName, VOID* pBuf, DWORD cb) {
                DWORD dwType = 0;
                // Goes in as the buffer size and comes back as the stored size, which must match
                // exactly.
                DWORD cbGot = cb;
                return RegQueryValueExW(hKey, pszName, nullptr, &dwType, static_cast<BYTE*>(pBuf), &cbGot) ==
                           ERROR_SUCCESS &&
                       cbGot == cb && (dwType == REG_BINARY || dwType == REG_DWORD);
            },
            kUserMax);
        RegCloseKey(hKey);
    }
    std::vector<WMORDER> order;
    // One flag per record, so that a repeated order entry cannot place the same record twice.
    std::vector<bool> pubPlaced(pub.size());
    std::vector<bool> userPlaced(user.size());
    if (Udc_OpenJobUserKey(hPrinter, pszVendor, TEXT("\\WMOrder"), FALSE, &hKey) == ERROR_SUCCESS) {
        // Reads WMOrder00 upwards and ends at the first missing or wrongly sized entry, or once as
        // many are placed as there are records. Entries that match no record are passed over.
        for (DWORD i = 0; i < 100 && order.size() < pub.size() + user.size(); ++i) {
            WCHAR szName[24];
            wsprintfW(szName, TEXT("WMOrder%02u"), i);
            WMORDER e;
            DWORD dwType = 0;
            DWORD cb = sizeof(e);
            if (RegQueryValueExW(hKey, szName, nullptr, &dwType, reinterpret_cast<BYTE*>(&e), &cb) !=
                    ERROR_SUCCESS ||
                cb != sizeof(e)) {
                break;
            }
            auto& list = e.bPublic ? pub : user;
            auto& placed = e.bPublic ? pubPlaced : userPlaced;
            for (size_t k = 0; k < list.size(); ++k) {
                if (!placed[k] && IsSameWmKey(e, list[k])) {
                    placed[k] = true;
                    order.push_back(e);
                    break;
                }
            }
        }
        RegCloseKey(hKey);
    }
    // Records the stored order left out follow it, the printer's before the user's. After both
    // loops the order has one entry per record, which is why the position can be checked against
    // the sum of the list sizes.
    for (size_t k = 0; k < pub.size(); ++k) {
        if (!pubPlaced[k]) {
            WMORDER e;
            Udc_SetWmOrderKey(&e, pub[k].szKey, pub[k].szWmkTitle, TRUE);
            order.push_back(e);
        }
    }
    for (size_t k = 0; k < user.size(); ++k) {
        if (!userPlaced[k]) {
            WMORDER e;
            Udc_SetWmOrderKey(&e, user[k].szKey, user[k].szWmkTitle, FALSE);
            order.push_back(e);
        }
    }
    if (order.size() > kOrderMax) {
        order.resize(kOrderMax);
    }
    WORD wPos = pOem->wWmkListPos;
    if (wPos >= pub.size() + user.size()) {
        wPos = 0;
        // The reset is written back to the job's data, so the caller sees position 0 as well.
        pOem->wWmkListPos = 0;
    }
    if (wPos < order.size()) {
        const WMORDER& e = order[wPos];
        const auto& list = e.bPublic ? pub : user;
        for (const WMINFO& r : list) {
            if (IsSameWmKey(e, r)) {
                *pOut = r;
                break;
            }
        }
    }
    // Reports that the lookup ran, not that a record was found: with both lists empty, pOut stays
    // as the caller set it.
    return 1;
}

VOID Udc_PushWatermark(HANDLE hPrinter, HDC hdc) {
    WCHAR szVendor[PRINTERKEY_NAME_CHARS] = {};
    UdcJobContext ctx;
    if (!Udc_GetUiVendorName(szVendor) || !ctx.Fetch(hdc)) {
        return;
    }
    POEMDEV pOem = ctx.OemDev();
    if (!pOem->bWmk) {
        return;
    }
    WMINFO found = {};
    if (Udc_FindWatermark(hPrinter, szVendor, pOem, &found) != 1) {
        return;
    }
    // The limits are the field sizes in characters. A change of colour, angle or font alone does
    // not cause a resend.
    if (SameText(found.szWmkTitle, pOem->WmkInfo.szWmkTitle, 32) &&
        SameText(found.szWmkStr, pOem->WmkInfo.szWmkStr, 129)) {
        return;
    }
    BYTE abData[PRIVESC_WMESCDATA_SIZE] = {};
    // Taken after the lookup, which may have reset it to 0.
    WORD wPos = pOem->wWmkListPos;
    memcpy(abData, &wPos, sizeof(wPos));
    // The record starts right behind the two-byte position; memcpy avoids any demand on its
    // alignment there.
    memcpy(abData + 2, &found, sizeof(found));
    Udc_Escape(hdc, PRIVESC_SET_WATERMARK, sizeof(abData), abData);
}

// Values of the job header that come from outside the job's settings: the printing user, the host name the
// job carries, today's date, the chapter pages renumbered for inserted tab sheets, and the per-user copy of
// the device options.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <printerkey.h>

#include "pjl/pjlcmd.h"
#include "render/description.h"

namespace {

// The owner of the job from the spooler; empty when the query fails.
VOID PjlGetJobUserName(HANDLE hPrinter, DWORD dwJobId, WCHAR szUser[260]) {
    szUser[0] = 0;
    DWORD cbNeeded = 0;
    // Called with no buffer just to learn the size: the call fails but fills cbNeeded. When the
    // job can't be queried at all, cbNeeded stays 0 and the name stays empty.
    GetJobW(hPrinter, dwJobId, 2, nullptr, 0, &cbNeeded);
    if (cbNeeded == 0) {
        return;
    }
    std::vector<BYTE> buffer(cbNeeded);
    if (!GetJobW(hPrinter, dwJobId, 2, buffer.data(), cbNeeded, &cbNeeded)) {
        return;
    }
    // The name that pUserName points to lies inside buffer, so it has to be copied out before the
    // vector goes.
    const auto* pInfo = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
    if (pInfo->pUserName != nullptr) {
        lstrcpynW(szUser, pInfo->pUserName, 260);
    }
}

// Takes the user of the calling thread and falls back on the job's owner when that is the system
// account. Returns 1 even when no name was found; pDest then keeps its content apart from the last
// byte.
INT UserNameAs(HANDLE hPrinter, CHAR* pDest, INT cbDest, DWORD dwJobId, BOOL fUtf8) {
    WCHAR szUser[260] = {};
    DWORD cch = ARRAYSIZE(szUser);
    if (!GetUserNameW(szUser, &cch)) {
        cch = 0;
        szUser[0] = 0;
    }
    // The compare is exact, so these two spellings alone trigger the fallback. PjlGetJobUserName
    // clears szUser first, so a failed query leaves the name empty instead of reporting the system
    // account.
    if (cch == 0 || lstrcmpW(szUser, TEXT("system")) == 0 || lstrcmpW(szUser, TEXT("SYSTEM")) == 0) {
        PjlGetJobUserName(hPrinter, dwJobId, szUser);
    }
    if (szUser[0] != 0) {
        if (fUtf8) {
            PjlWideToUtf8(szUser, lstrlenW(szUser), pDest, cbDest);
        } else {
            PjlWideToCodePage(szUser, lstrlenW(szUser), pDest, cbDest, GetACP());
        }
    }
    if (cbDest > 0) {
        pDest[cbDest - 1] = 0;
    }
    return 1;
}

// A page list "3,7-9": its ranges in order, empty pieces skipped, pieces cut at 23 characters. Numbers above
// PJL_MAX_PAGE_NUMBER (or below 0) make the range invalid: it is left out.
struct PageRange {
    LONG nFrom;
    LONG nTo;
};

// Reads leading blanks, a sign and digits, and stops at the first other character, so "12a" gives
// 12 and a text without digits gives 0. The limit is tested after each digit, which keeps n far
// from overflow; a number that is too large returns -1, which SplitPageList drops like any other
// negative number.
LONG ReadNumber(const CHAR* p) {
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    BOOL fNeg = FALSE;
    if (*p == '+' || *p == '-') {
        fNeg = *p == '-';
        ++p;
    }
    LONGLONG n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > PJL_MAX_PAGE_NUMBER) {
            return -1;
        }
    }
    return fNeg ? static_cast<LONG>(-n) : static_cast<LONG>(n);
}

std::vector<PageRange> SplitPageList(const CHAR* pszList) {
    std::vector<PageRange> ranges;
    const CHAR* p = pszList;
    while (*p != 0) {
        const CHAR* pEnd = strchr(p, ',');
        SIZE_T cch = pEnd != nullptr ? static_cast<SIZE_T>(pEnd - p) : strlen(p);
        if (cch != 0) {
            CHAR szPiece[24] = {};
            // At most 23 bytes are copied into the zeroed 24, so the piece stays terminated.
            memcpy(szPiece, p, std::min<SIZE_T>(cch, sizeof(szPiece) - 1));
            const CHAR* pDash = strchr(szPiece, '-');
            PageRange r;
            // A dash in first place is a sign, not a range: "-5" is read as one negative number
            // and left out, while "7-9" gives 7 and 9.
            if (pDash != nullptr && pDash != szPiece) {
                r.nFrom = ReadNumber(szPiece);
                r.nTo = ReadNumber(pDash + 1);
            } else {
                r.nFrom = r.nTo = ReadNumber(szPiece);
            }
            if (r.nFrom >= 0 && r.nTo >= 0) {
                ranges.push_back(r);
            }
        }
        // Steps over the whole piece, including what was cut from the copy, so the next round
        // starts at a comma or at the end.
        p += cch;
        if (*p == ',') {
            ++p;
        }
    }
    return ranges;
}

// One page range of an inserted-sheet entry. nFrom and nTo keep the numbers of the original
// document, for sorting and matching; nPosFrom and nPosTo start equal to them and move as sheets
// are inserted. bTabSheet needs both the tab paper flag and a tab text, fgUseTabPaper is the flag
// alone.
struct InsertPage {
    LONG nPrintType;
    LONG bTabSheet;
    LONG fgUseTabPaper;
    LONG nRecord;
    LONG nRange;
    LONG nFrom;
    LONG nTo;
    LONG nPosFrom;
    LONG nPosTo;
};

// Copies byte by byte because the fields of the 578-byte entries, at offsets such as 66 and 82,
// need not be aligned for a LONG.
LONG ReadLong(const BYTE* p) {
    LONG n;
    memcpy(&n, p, sizeof(n));
    return n;
}

} // namespace

INT PjlGetLoginUserName(HANDLE hPrinter, CHAR* pDest, INT cbDest, INT nEncoding, DWORD dwJobId) {
    if (pDest == nullptr || cbDest <= 0) {
        return 1;
    }
    return UserNameAs(hPrinter, pDest, cbDest, dwJobId, nEncoding == PJL_ENCODING_UTF8);
}

// The name comes from the job's settings, not from the machine that runs this code. Without a job
// or a name the result is still 1 and pDest is not touched.
INT PjlGetHostName(RDPDEV* pdev, INT cbDest, CHAR* pDest, INT nEncoding) {
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    if (pJob == nullptr || pDest == nullptr || cbDest <= 0) {
        return 1;
    }
    WCHAR szHost[260] = {};
    // The field may fill its array without a NUL, so the copy is terminated by hand. This relies
    // on szHostName having fewer than 260 characters.
    memcpy(szHost, pJob->DevDMode.szHostName, sizeof(pJob->DevDMode.szHostName));
    szHost[ARRAYSIZE(pJob->DevDMode.szHostName)] = 0;
    if (szHost[0] == 0) {
        return 1;
    }
    return nEncoding == PJL_ENCODING_UTF8
               ? PjlWideToUtf8(szHost, lstrlenW(szHost), pDest, cbDest)
               : PjlWideToCodePage(szHost, lstrlenW(szHost), pDest, cbDest, GetACP());
}

// Gives the local date as eight digits, year first, with month and day zero-padded. Without fApi
// it returns 0, which the placeholder parser's callers take as a fault.
INT PjlDateStampValue(RDPDEV*, INT, INT fApi, INT fUtf8, BYTE, CHAR* pValue, INT cbValue) {
    if (!fApi) {
        return 0;
    }
    SYSTEMTIME st;
    GetLocalTime(&st);
    CHAR sz[16];
    snprintf(sz, sizeof(sz), "%04d%02d%02d", st.wYear, st.wMonth, st.wDay);
    return PjlPutValueText(sz, fUtf8, pValue, cbValue, FALSE);
}

// Turns the chapter pages into their numbers after the tab sheets are inserted. It works out where
// each sheet lands, shifts the chapter ranges past the sheets, marks the resulting pages in a map
// and prints the map. With chapters "3-5" and a type 0 tab sheet on page 3, the sheet lands on 4,
// the range grows to 3-6, 4 is cleared and "3,5,6" is written. When no page results, pDest is left
// as it was.
VOID PjlRenumberPageList(const BYTE* pEntries, DWORD cEntries, LPCWSTR pszChapterPages, CHAR* pDest,
                         INT cbDest, INT nTabPaperSetting) {
    if (pszChapterPages == nullptr || pszChapterPages[0] == 0 || pDest == nullptr || cbDest <= 0) {
        return;
    }
    CHAR szChapters[512] = {};
    if (WideCharToMultiByte(GetACP(), 0, pszChapterPages, -1, szChapters, sizeof(szChapters) - 1, nullptr,
                            nullptr) == 0) {
        return; // a list that does not fit: nothing is written
    }
    // The inserted-sheet entries, one per range of each entry's page list.
    std::vector<InsertPage> inserts;
    for (DWORD e = 0; pEntries != nullptr && e < cEntries; ++e) {
        const BYTE* pEntry = pEntries + SIZE_T{e} * PJL_ISPERPAGE_SIZE;
        // 34 characters for a field of 33: the last one stays zero and ends a field that is
        // completely filled.
        WCHAR szPages[34] = {};
        memcpy(szPages, pEntry, 66);
        WCHAR chTab = 0;
        memcpy(&chTab, pEntry + 86, sizeof(chTab));
        CHAR szList[128] = {};
        WideCharToMultiByte(GetACP(), 0, szPages, -1, szList, sizeof(szList) - 1, nullptr, nullptr);
        LONG nType = ReadLong(pEntry + 66);
        LONG fgTab = ReadLong(pEntry + 82);
        std::vector<PageRange> ranges = SplitPageList(szList);
        for (SIZE_T r = 0; r < ranges.size(); ++r) {
            InsertPage ip = {nType,
                             fgTab != 0 && chTab != 0,
                             fgTab,
                             static_cast<LONG>(e),
                             static_cast<LONG>(r),
                             ranges[r].nFrom,
                             ranges[r].nTo,
                             ranges[r].nFrom,
                             ranges[r].nTo};
            inserts.push_back(ip);
        }
    }
    // For sheets on the same page, type 4 sorts first because it lands ahead of the page, and type
    // 0 last because it lands behind it.
    auto typeRank = [](LONG t) { return t == 4 ? 0 : t != 0 ? 1 : 2; };
    std::stable_sort(inserts.begin(), inserts.end(), [&](const InsertPage& a, const InsertPage& b) {
        if (a.nTo != b.nTo) {
            return a.nTo < b.nTo;
        }
        if (a.nFrom != b.nFrom) {
            return a.nFrom < b.nFrom;
        }
        if (typeRank(a.nPrintType) != typeRank(b.nPrintType)) {
            return typeRank(a.nPrintType) < typeRank(b.nPrintType);
        }
        return a.nRecord < b.nRecord;
    });
    // Moves the entries from index from on by one where they lie strictly behind p; an entry at p
    // itself stays.
    auto growLater = [&](SIZE_T from, LONG p) {
        for (SIZE_T k = from; k < inserts.size(); ++k) {
            if (inserts[k].nPosFrom > p) {
                inserts[k].nPosFrom++;
            }
            if (inserts[k].nPosTo > p) {
                inserts[k].nPosTo++;
            }
        }
    };
    // Two passes, type 0 tab sheets first: the type 4 pass starts from the positions that the
    // first one leaves.
    if (nTabPaperSetting != 2) {
        for (SIZE_T i = 0; i < inserts.size(); ++i) {
            if (inserts[i].nPrintType == 0 && inserts[i].bTabSheet) {
                LONG p = inserts[i].nPosFrom;
                inserts[i].nPosFrom++;
                inserts[i].nPosTo++;
                growLater(i + 1, p);
            }
        }
        for (SIZE_T i = 0; i < inserts.size(); ++i) {
            if (inserts[i].nPrintType != 4) {
                continue;
            }
            // Taken before the step back, since the entries at or behind the page's old position
            // have to move.
            LONG p = inserts[i].nPosFrom;
            inserts[i].nPosFrom--;
            inserts[i].nPosTo--;
            if (inserts[i].bTabSheet) {
                inserts[i].nPosFrom++;
                inserts[i].nPosTo++;
                // Starts again at the first entry with the same start page, as entries sorted
                // ahead of this one may share its page. The search ends at i at the latest. With a
                // type 4 and a type 0 tab sheet on page 3, the first pass puts the latter on 4;
                // here the former takes 3 and the latter moves to 5, leaving 4 for the page.
                SIZE_T first = 0;
                while (first < inserts.size() && inserts[first].nFrom != inserts[i].nFrom) {
                    ++first;
                }
                for (SIZE_T k = first; k < inserts.size(); ++k) {
                    if (k == i) {
                        continue;
                    }
                    if (inserts[k].nPosFrom >= p) {
                        inserts[k].nPosFrom++;
                    }
                    if (inserts[k].nPosTo >= p) {
                        inserts[k].nPosTo++;
                    }
                }
            }
        }
    } else {
        // With setting 2 one pass in sort order handles both types, and the tab paper flag counts
        // even without a tab text. Entries at p move too, so two type 0 sheets on page 3 land on 4
        // and 5.
        for (SIZE_T i = 0; i < inserts.size(); ++i) {
            InsertPage& ip = inserts[i];
            if (ip.nPrintType == 4 && ip.fgUseTabPaper == 0) {
                ip.nPosFrom--;
                ip.nPosTo--;
            } else if ((ip.nPrintType == 0 || ip.nPrintType == 4) && ip.fgUseTabPaper != 0) {
                LONG p = ip.nPosFrom;
                if (ip.nPrintType == 0) {
                    ip.nPosFrom++;
                    ip.nPosTo++;
                }
                for (SIZE_T k = i + 1; k < inserts.size(); ++k) {
                    if (inserts[k].nPosFrom >= p) {
                        inserts[k].nPosFrom++;
                    }
                    if (inserts[k].nPosTo >= p) {
                        inserts[k].nPosTo++;
                    }
                }
            }
        }
    }
    std::vector<PageRange> chapters = SplitPageList(szChapters);
    std::stable_sort(chapters.begin(), chapters.end(), [](const PageRange& a, const PageRange& b) {
        return a.nTo != b.nTo ? a.nTo < b.nTo : a.nFrom < b.nFrom;
    });
    if (chapters.empty()) {
        return;
    }
    auto isTab = [](const InsertPage& ip) {
        return (ip.nPrintType == 0 || ip.nPrintType == 4) && ip.bTabSheet;
    };
    for (const InsertPage& ip : inserts) {
        if (!isTab(ip)) {
            continue;
        }
        // Each sheet counts once, at its first position. That position already includes the shifts
        // of other sheets, so the ranges must be moved sheet by sheet in the order of inserts. A
        // number equal to the sheet's position is not moved; the map clears it below.
        for (PageRange& c : chapters) {
            if (c.nFrom > ip.nPosFrom) {
                c.nFrom++;
            }
            if (c.nTo > ip.nPosFrom) {
                c.nTo++;
            }
        }
    }
    LONG nMax = 0;
    for (const PageRange& c : chapters) {
        nMax = std::max(nMax, c.nTo);
    }
    // One more than the highest page, so that nMax itself is a valid index. The map also merges
    // overlapping ranges and puts the pages in ascending order.
    std::vector<BYTE> map(static_cast<SIZE_T>(nMax) + 1, 0);
    for (const PageRange& c : chapters) {
        for (LONG n = std::max<LONG>(c.nFrom, 1); n <= c.nTo && n <= nMax; ++n) {
            map[n] = 1;
        }
    }
    for (const InsertPage& ip : inserts) {
        if (isTab(ip) && ip.nPosFrom >= 1 && ip.nPosFrom <= nMax) {
            map[ip.nPosFrom] = 0;
        }
    }
    INT cb = 0;
    for (LONG n = 1; n <= nMax; ++n) {
        if (!map[n]) {
            continue;
        }
        CHAR sz[16];
        INT cch = snprintf(sz, sizeof(sz), cb == 0 ? "%ld" : ",%ld", static_cast<long>(n));
        // Counts the comma and the NUL, so a short buffer ends the list after a whole number: with
        // 4 bytes "3,5,6" becomes "3,5".
        if (cb + cch + 1 > cbDest) {
            break;
        }
        memcpy(pDest + cb, sz, cch + 1);
        cb += cch;
    }
}

INT PjlReadUserDevOption(HANDLE, VOID* pDest, HKEY hKey, DWORD cbSize) {
    if (hKey == nullptr || pDest == nullptr || cbSize == 0) {
        return 0;
    }
    // Read into a block of its own so that pDest keeps the job's options when the value is absent
    // or does not qualify. A value larger than cbSize already fails in the query.
    std::vector<BYTE> buffer(cbSize, 0);
    DWORD dwType = 0;
    DWORD cb = cbSize;
    if (RegQueryValueExW(hKey, PJL_USER_BACKUP_VALUE, nullptr, &dwType, buffer.data(), &cb) !=
        ERROR_SUCCESS) {
        return 0;
    }
    // Only a whole block of the size asked for replaces the job's options.
    if (dwType != REG_BINARY || cb != cbSize) {
        return 0;
    }
    memcpy(pDest, buffer.data(), cbSize);
    return 1;
}

VOID PjlEmbeddedHookNoop(RDPDEV*, UINT) {}

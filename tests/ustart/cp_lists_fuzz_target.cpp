// The copy-protect stamp lists' fuzz body (see cp_lists_fuzz.hpp).
#include "cp_lists_fuzz.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <drvrecords.h>

#include "stamps/cplists.h"
#include "startup/uniglobals.h"

namespace cplists_fuzz {

namespace {

// Takes each of the two stamp tables through merge, combo fill, selection and read-back, and
// checks the result after every stage. The merge works on a copy, so the start-up list stays
// unchanged for the next input. A failed check aborts the process, which a fuzzer or a replay sees
// as a crash.
void Check(bool ok) {
    if (!ok)
        abort();
}

} // namespace

int Run(HWND hParent, const uint8_t* data, size_t size, void (*feature)(uint32_t)) {
    constexpr size_t kRow = sizeof(STAMPLISTITEM);
    auto reach = [&](uint32_t n) {
        if (feature)
            feature(n);
    };
    uint32_t nTable = 0;
    for (const char* name : {"CPE_String", "CSE_String"}) {
        const BYTE* pStartup = static_cast<const BYTE*>(GetStartupOptionList(name, 0, nullptr));
        if (!pStartup)
            continue;
        std::vector<BYTE> table(pStartup, pStartup + CP_STAMP_ROWS * kRow);
        // The list in a buffer of exactly its size, so reads past it are caught.
        std::vector<BYTE> list(data, data + size);
        // Empty input goes in as a null list of size 0.
        Cp_MergeDeviceStampNames(table.data(), pStartup, CP_STAMP_ROWS, list.empty() ? nullptr : list.data(),
                                 static_cast<DWORD>(list.size()));
        for (size_t r = 0; r < CP_STAMP_ROWS; r++) {
            const BYTE* pRow = table.data() + r * kRow;
            // Keys, ids and marks stay the description's; every text ends inside its field.
            Check(memcmp(pRow, pStartup + r * kRow, 48) == 0);
            Check(pRow[144] == pStartup[r * kRow + 144]);
            bool ended = false;
            // The 48 text units fill bytes 48 to 143, right up to the mark at 144.
            for (size_t c = 0; c < 48 && !ended; c++)
                ended = pRow[48 + 2 * c] == 0 && pRow[49 + 2 * c] == 0;
            Check(ended);
            // Only a row with the machine mark may carry the flag of a merged name.
            Check(pRow[145] == 0 || pRow[144] != 0);
            if (pRow[145])
                reach(100 * nTable + static_cast<uint32_t>(r));
        }
        Cp_FillStampRows(hParent, 2129, table.data());
        const LRESULT n = SendDlgItemMessageW(hParent, 2129, CB_GETCOUNT, 0, 0);
        Check(n >= 0 && n <= 16);
        reach(1000 + 100 * nTable + static_cast<uint32_t>(n));
        std::vector<BYTE> settings(sizeof(OEMDEV), 0);
        if (size >= 3) {
            POEMDEV p = reinterpret_cast<POEMDEV>(settings.data());
            p->nStampType = data[size - 1] & 1;
            p->nFixedStamp = data[size - 2];
            p->nRecordStamp = data[size - 3];
            Cp_SelectStampIn(hParent, 2129, p);
            const LRESULT sel = SendDlgItemMessageW(hParent, 2129, CB_GETCURSEL, 0, 0);
            // No selection is valid, since the input may name a stamp without a row.
            Check(sel == CB_ERR || (sel >= 0 && sel < n));
            // Adding 1 turns CB_ERR, which is -1, into 0: table 1 without a selection reports
            // 2100.
            reach(2000 + 100 * nTable + static_cast<uint32_t>(sel + 1));
            if (Cp_ReadStampIn(hParent, 2129, p))
                Check(p->nStampType <= 1);
        }
        nTable++;
    }
    return 0;
}

} // namespace cplists_fuzz

// The resident Japanese repertoire test: a search by halving over the generated runs.
#include "text/repertoire.h"

INT TxtIsJapaneseResidentChar(WORD wc) {
    DWORD lo = 0, hi = g_cTxtRepertoireRuns;
    while (lo < hi) {
        DWORD mid = lo + (hi - lo) / 2;
        const TXTREPERTOIRERUN& run = g_TxtRepertoireRuns[mid];
        if (wc < run.wcFirst) {
            hi = mid;
        } else if (static_cast<DWORD>(wc) >= static_cast<DWORD>(run.wcFirst) + run.cChars) {
            lo = mid + 1;
        } else {
            return 1;
        }
    }
    return 0;
}

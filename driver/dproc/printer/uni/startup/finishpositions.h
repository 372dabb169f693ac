// Finishing: the staple and punch position tables. For each position and binding edge (15 left, 16 right,
// 17 top, in that order) whether the position can be used, the hint message, the option value that takes
// its place and the change message. The start-up copies the rows into the description's option items; the
// Finishing page marks the options a binding edge rules out from them.
#pragma once

#include <windows.h>

#include <cmndcdata.h>

typedef struct _FINISHPOSITION {
    const char* pszName;        // the option key, compared with case
    CMNDCBINDCONFLICT aBind[3]; // edges 15, 16, 17
} FINISHPOSITION;

// The rows of the staple and the punch positions; *pnRows their number.
const FINISHPOSITION* Finish_StaplePositions(size_t* pnRows);
const FINISHPOSITION* Finish_PunchPositions(size_t* pnRows);
// The row of the table with that key (within 32 bytes); null when there is none.
const FINISHPOSITION* Finish_FindPosition(const FINISHPOSITION* pRows, size_t nRows, const char* pszKey);

// The character repertoire of the printer's resident Japanese fonts.
#pragma once

#include <windows.h>

// 1 when the resident Japanese fonts carry the character, else 0. No state, no allocation.
INT TxtIsJapaneseResidentChar(WORD wc);

// The repertoire as runs of consecutive code points (ascending): {first code point, count}.
struct TXTREPERTOIRERUN {
    WORD wcFirst;
    WORD cChars;
};
extern const TXTREPERTOIRERUN g_TxtRepertoireRuns[];
extern const DWORD g_cTxtRepertoireRuns;

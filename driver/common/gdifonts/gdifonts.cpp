// Font lookups on a GDI device context.
#include "gdifonts.h"

#include <cstring>

namespace {

// Passed to the callback through lParam. While searching, lf holds the wanted face and slant; a
// match overwrites it with the whole font.
struct FontSearch {
    LOGFONTW lf;
    BOOL bFound;
    BOOL bMatchItalic;
};

// Returning 1 asks GDI for the next font and 0 ends the enumeration, so the first match stays in
// the state.
INT CALLBACK FindFaceProc(const LOGFONTW* plf, const TEXTMETRICW*, DWORD dwType, LPARAM lParam) {
    auto* pState = reinterpret_cast<FontSearch*>(lParam);
    if (!(dwType & TRUETYPE_FONTTYPE) || lstrcmpW(plf->lfFaceName, pState->lf.lfFaceName) != 0 ||
        (pState->bMatchItalic && plf->lfItalic != pState->lf.lfItalic)) {
        return 1;
    }
    memcpy(&pState->lf, plf, sizeof(LOGFONTW));
    pState->bFound = TRUE;
    return 0;
}

} // namespace

BOOL Udc_FindFontByFace(HDC hdc, LPCWSTR pszFace, BOOL bItalic, LOGFONTW* pOut) {
    if (!pszFace || !pOut) {
        return FALSE;
    }
    LOGFONTW lfEnum = {};
    lfEnum.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(lfEnum.lfFaceName, pszFace, LF_FACESIZE);
    FontSearch state = {};
    lstrcpynW(state.lf.lfFaceName, pszFace, LF_FACESIZE);
    state.lf.lfItalic = bItalic ? 1 : 0;
    // When italic is asked and the face has only an upright font, the first pass finds nothing and
    // the second takes the upright one.
    for (BOOL bMatch : {TRUE, FALSE}) {
        state.bMatchItalic = bMatch;
        EnumFontFamiliesExW(hdc, &lfEnum, FindFaceProc, reinterpret_cast<LPARAM>(&state), 0);
        if (state.bFound) {
            break;
        }
    }
    if (!state.bFound) {
        return FALSE;
    }
    *pOut = state.lf;
    // A second-pass hit may carry the other slant, so the requested one is put back.
    pOut->lfItalic = bItalic ? 1 : 0;
    pOut->lfWidth = 0;
    pOut->lfWeight = 0;
    return TRUE;
}

INT View_GetCharAdvance(HDC hdc, WCHAR ch, INT* pnAdvance) {
    ABC abc = {};
    if (pnAdvance == nullptr || !GetCharABCWidthsW(hdc, ch, ch, &abc)) {
        return 0;
    }
    *pnAdvance = abc.abcA + static_cast<INT>(abc.abcB) + abc.abcC;
    return 1;
}

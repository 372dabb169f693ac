// The font-name list of the watermark and font dialogs.
#include "fontnamelist.h"

#include <new>

// Keeps a singly linked list of font names in the order they were appended, and can fill it from
// the fonts of a device context. Appending walks from the head, so one pass finds both a duplicate
// and the link to extend. The enumeration callback gets the list through its LPARAM and uses the
// same append. The list owns its nodes; the destructor frees them through the clear function.
FONTNAMELIST::~FONTNAMELIST() {
    FontNameList_Clear(this);
}

PFONTNAMELIST FontNameList_Init(void) {
    return new (std::nothrow) FONTNAMELIST();
}

BOOL FontNameList_Add(PFONTNAMELIST pList, LPCWSTR pszName, const LOGFONTW* pLogFont) {
    if (!pList || !pszName)
        return FALSE;
    WCHAR szName[FONTNAMELIST_NAME_CHARS + 1];
    // The name is cut to 64 characters before the comparison, so two names that differ only after
    // that count as one.
    lstrcpynW(szName, pszName, FONTNAMELIST_NAME_CHARS + 1);
    PFONTNAMENODE* ppLast = &pList->pFirst;
    for (PFONTNAMENODE p = pList->pFirst; p; p = p->pNext) {
        if (lstrcmpW(p->szName, szName) == 0)
            return TRUE;
        ppLast = &p->pNext;
    }
    PFONTNAMENODE pNode = new (std::nothrow) FONTNAMENODE();
    if (!pNode)
        return FALSE;
    lstrcpynW(pNode->szName, szName, FONTNAMELIST_NAME_CHARS + 1);
    if (pLogFont)
        pNode->lf = *pLogFont;
    *ppLast = pNode;
    return TRUE;
}

PFONTNAMENODE FontNameList_GetFirst(PFONTNAMELIST pList) {
    return pList ? pList->pFirst : nullptr;
}

void FontNameList_Clear(PFONTNAMELIST pList) {
    if (!pList)
        return;
    for (PFONTNAMENODE p = pList->pFirst; p;) {
        PFONTNAMENODE pNext = p->pNext;
        delete p;
        p = pNext;
    }
    pList->pFirst = nullptr;
}

namespace {

int CALLBACK AddFamily(const LOGFONTW* pLogFont, const TEXTMETRICW*, DWORD dwType, LPARAM lParam) {
    if (!pLogFont || !(dwType & TRUETYPE_FONTTYPE) || (dwType & DEVICE_FONTTYPE))
        return 1;
    const WCHAR c = pLogFont->lfFaceName[0];
    if (c == u'@' || c == u'&' || c == u'$' || c == 0)
        return 1;
    WCHAR szFace[LF_FACESIZE + 1] = {};
    lstrcpynW(szFace, pLogFont->lfFaceName, LF_FACESIZE);
    // A failed append returns 0, which stops the enumeration; a skipped or duplicate face returns
    // 1 and lets it go on.
    return FontNameList_Add(reinterpret_cast<PFONTNAMELIST>(lParam), szFace, pLogFont) ? 1 : 0;
}

} // namespace

void FontNameList_AddTrueTypeFamilies(PFONTNAMELIST pList, HDC hdc) {
    if (pList && hdc)
        EnumFontFamiliesW(hdc, nullptr, AddFamily, reinterpret_cast<LPARAM>(pList));
}

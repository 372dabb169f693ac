// The font-name list of the watermark and font dialogs: the installed families, each once, in the order
// they were added.
#pragma once

#include <windows.h>

#define FONTNAMELIST_NAME_CHARS 64

typedef struct _FONTNAMENODE {
    struct _FONTNAMENODE* pNext;
    WCHAR szName[FONTNAMELIST_NAME_CHARS + 1];
    LOGFONTW lf;
} FONTNAMENODE, *PFONTNAMENODE;

class FONTNAMELIST {
public:
    FONTNAMELIST() = default;
    virtual ~FONTNAMELIST();
    FONTNAMELIST(const FONTNAMELIST&) = delete;
    FONTNAMELIST& operator=(const FONTNAMELIST&) = delete;
    PFONTNAMENODE pFirst = nullptr;
};
typedef FONTNAMELIST* PFONTNAMELIST;

// A new empty list (null when memory runs out); delete frees it with its nodes.
PFONTNAMELIST FontNameList_Init(void);
// Appends a node with the name (up to 64 characters) and the font unless a node has that name. FALSE when
// memory runs out.
BOOL FontNameList_Add(PFONTNAMELIST pList, LPCWSTR pszName, const LOGFONTW* pLogFont);
PFONTNAMENODE FontNameList_GetFirst(PFONTNAMELIST pList);
void FontNameList_Clear(PFONTNAMELIST pList);
// Every family of the device context that a user picks by name: TrueType, not a device font, and not a
// vertical or hidden face ('@', '&', '$' first).
void FontNameList_AddTrueTypeFamilies(PFONTNAMELIST pList, HDC hdc);

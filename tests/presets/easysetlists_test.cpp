// The sheet's lists in presets: a preset made from a sheet carries its watermark and per-page lists, and
// applying it brings back exactly the lists its restore bytes name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <wmstore.h>

#include "../devmode/sheet_fixture.hpp"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"
#include "presets/easyset.h"
#include "presets/wmsheetlists.h"

namespace {

// Title text goes in without its terminator, and the zeroed record supplies it. Only titles of up
// to 31 characters come back whole from TitleOf. The same holds for the font name: 10 bytes are
// the five characters of "Arial".
void Title(WMINFO& wm, const std::u16string& title) {
    std::memset(&wm, 0, sizeof(wm));
    std::memcpy(&wm.szWmkTitle, title.data(), title.size() * 2);
    std::memcpy(&wm.szFontName, u"Arial", 10);
    wm.wSize = 40;
}

// Copies 32 characters into a local array and forces the last to zero, so the string conversion
// stops inside the array even when the title field holds no terminator.
std::u16string TitleOf(const WMINFO& wm) {
    char16_t sz[32];
    std::memcpy(sz, &wm.szWmkTitle, sizeof(sz));
    sz[31] = 0;
    return sz;
}

// A UI core sheet whose work area holds watermark lists of the given titles and per-page list 2 with one
// page.
struct ListSheet {
    sheettest::CoreSheet core;
    ListSheet(std::initializer_list<std::u16string> pub, std::initializer_list<std::u16string> user,
              const char16_t* pageNumbers) {
        PSHEETWORK pWork = UiGetSheetWork(core.Ctx());
        // The three arrays are allocated zeroed at their full capacity, whatever the number of
        // titles. Nothing here checks the title counts against these maximums.
        auto* pPublic = static_cast<WMINFO*>(LocalAlloc(LPTR, WM_PUBLIC_MAX * sizeof(WMINFO)));
        auto* pUser = static_cast<WMINFO*>(LocalAlloc(LPTR, WM_USER_MAX * sizeof(WMINFO)));
        auto* pOrder = static_cast<WMORDER*>(LocalAlloc(LPTR, WM_ORDER_MAX * sizeof(WMORDER)));
        INT n = 0;
        for (const auto& t : pub)
            Title(pPublic[n++], t);
        // The counter is reused for the user's titles, so the public count is kept first.
        const INT nPublic = n;
        n = 0;
        for (const auto& t : user) {
            Title(pUser[n], t);
            std::memcpy(&pOrder[n].szName, t.data(), t.size() * 2);
            n++;
        }
        SheetWork_Write<WMINFO*>(pWork, SHEETWORK_WM_PUBLIC, pPublic);
        SheetWork_Write<WMINFO*>(pWork, SHEETWORK_WM_USER, pUser);
        SheetWork_Write<WMORDER*>(pWork, SHEETWORK_WM_ORDER, pOrder);
        // Each user title also got an order entry, so n serves for both counts: "Mine A" and "Mine
        // B" give user 2 and order 2.
        Wm_SetSheetCounts(core.Ctx(), nPublic, n, n);
        // Zeroed memory makes this a valid empty list when pageNumbers is null: no pages and a
        // count of 0. It also ends the name, copied as eight characters without a terminator.
        auto* pList = static_cast<PINTERSHEETLIST>(GlobalAlloc(GPTR, sizeof(INTERSHEETLIST)));
        std::memcpy(&pList->InterSheetListName, u"Chapters", 16);
        if (pageNumbers) {
            auto* pPage = static_cast<PISPERPAGE>(GlobalAlloc(GPTR, sizeof(ISPERPAGE)));
            std::memcpy(&pPage->szPageNumber, pageNumbers,
                        std::char_traits<char16_t>::length(pageNumbers) * 2);
            pList->pPages = pPage;
            pList->ISPageListNum = 1;
        }
        EasySet_SetSheetPerPageList(core.Ctx(), 2, pList);
    }
    // Runs before the core member is destroyed, so the context is still valid here.
    ~ListSheet() { EasySet_FreeSheetLists(core.Ctx()); }
    std::u16string Describe() {
        const WMSHEETLISTS l = Wm_GetSheetLists(core.Ctx());
        std::u16string s = u"public:";
        for (INT i = 0; i < l.nPublic; i++)
            s += TitleOf(l.pPublic[i]) + u",";
        s += u" user:";
        for (INT i = 0; i < l.nUser; i++)
            s += TitleOf(l.pUser[i]) + u",";
        // The order count becomes one character, so it reads as a digit only from 0 to 9.
        s += u" order:" + std::u16string(1, static_cast<char16_t>(u'0' + l.nOrder));
        PINTERSHEETLIST p = EasySet_GetSheetPerPageList(core.Ctx(), 2);
        s += u" pages:";
        const DWORD nPages = p ? p->ISPageListNum : 0;
        PISPERPAGE pPages = p ? p->pPages : nullptr;
        if (nPages && pPages) {
            char16_t sz[33];
            std::memcpy(sz, &pPages[0].szPageNumber, sizeof(sz));
            s += sz;
        }
        return s;
    }
};

} // namespace

TEST(PresetSheetLists, ApplyingBringsBackTheListsTheRestoreBytesName) {
    ListSheet from({u"Public one"}, {u"Mine A", u"Mine B"}, u"1-4");
    OEMDEV rec = {};
    PEASYSETITEM pItem = EasySet_CreateFromSheet(u"With lists", u"", nullptr, 0, 0, 0,
                                                 u"ORVANTE Q8450N PCL XL", &rec, from.core.Ctx());
    ASSERT_NE(pItem, nullptr);
    struct Row {
        // Byte 4 selects the per-page list and byte 5 the user's watermarks with their order.
        // Bytes 0 to 2 leave these lists alone, as the first row shows.
        BYTE restore[8];
        const char16_t* expect;
    } rows[] = {
        {{1, 1, 1, 0, 0, 0, 0, 0}, u"public:Old public, user:Old, order:1 pages:9"},
        {{0, 0, 0, 0, 1, 0, 0, 0}, u"public:Old public, user:Old, order:1 pages:1-4"},
        {{0, 0, 0, 0, 0, 1, 0, 0}, u"public:Old public, user:Mine A,Mine B, order:2 pages:9"},
        // The public list needs the administration right, which a sheet without a printer does not have.
        {{0, 0, 0, 0, 0, 1, 1, 0}, u"public:Old public, user:Mine A,Mine B, order:2 pages:9"},
        // Byte 6 alone brings nothing back.
        {{0, 0, 0, 0, 0, 0, 1, 1}, u"public:Old public, user:Old, order:1 pages:9"},
    };
    for (const Row& r : rows) {
        // Each row gets a fresh target, so lists restored by one row cannot satisfy the next.
        ListSheet to({u"Old public"}, {u"Old"}, u"9");
        DWORD cb;
        std::memcpy(&cb, &pItem->Header.dwTextBytes, sizeof(cb));
        PSETDOC pDoc = SetFile_ParseBytes(pItem->pszText, cb);
        ASSERT_NE(pDoc, nullptr);
        EasySet_RestoreSheetLists(pDoc, r.restore, to.core.Ctx());
        // The document is gone before Describe reads the sheet, so the restored lists must not
        // depend on its memory.
        SetFile_Destroy(pDoc);
        // The casts print bytes 4 to 6 as numbers, not characters: the third row shows 010.
        EXPECT_EQ(to.Describe(), r.expect) << int(r.restore[4]) << int(r.restore[5]) << int(r.restore[6]);
    }
    EasySet_FreeItem(pItem);
}

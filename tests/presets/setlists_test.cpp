// The list sections of settings texts: records written and read back through a serialised text, the keys as
// the independent reference reads them, counts out of range and over-long texts refused without a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <testkit/fixture.hpp>

#include "presets/setsections.h"
#include "presets_support.hpp"

using namespace presets_test;

namespace {

// Every byte of the records set from a pattern, texts then cut to fit their fields with characters the
// escapes and the UTF-8 form must carry.
template <typename T> std::vector<T> Pattern(size_t n, int seed) {
    std::vector<T> v(n);
    auto* p = reinterpret_cast<BYTE*>(v.data());
    for (size_t i = 0; i < n * sizeof(T); i++)
        p[i] = static_cast<BYTE>(i * 31 + seed);
    return v;
}

// Texts into fields of packed records (which may lie at odd addresses).
void PutText(void* pField, size_t cbField, const void* pText, size_t cbText) {
    std::memset(pField, 0, cbField);
    std::memcpy(pField, pText, std::min(cbText, cbField - (cbField % 2 ? 1 : 2)));
}
#define Wide(field, text)                                                                                    \
    do {                                                                                                     \
        const std::u16string t_ = (text);                                                                    \
        PutText(&(field), sizeof(field), t_.data(), t_.size() * 2);                                          \
    } while (0)
#define Ansi(field, text)                                                                                    \
    do {                                                                                                     \
        const std::string t_ = (text);                                                                       \
        PutText(&(field), sizeof(field), t_.data(), t_.size());                                              \
    } while (0)

// A text field of a packed record as a string.
std::u16string TextOf(const void* pField, size_t cbField) {
    std::u16string s(cbField / 2, u'\0');
    std::memcpy(s.data(), pField, cbField / 2 * 2);
    return s.substr(0, s.find(u'\0'));
}

std::vector<WMINFO> Watermarks(size_t n) {
    std::vector<WMINFO> v = Pattern<WMINFO>(n, 7);
    for (size_t i = 0; i < n; i++) {
        Ansi(v[i].szKey, "WM_00" + std::to_string(i));
        Wide(v[i].szWmkTitle, u" Entwurf \"" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"' ");
        Wide(v[i].szWmkStr, u"社外秘\\\nline two\r");
        Wide(v[i].szFontName, u"Arial");
    }
    return v;
}

std::vector<ISPERPAGE> Pages(size_t n) {
    std::vector<ISPERPAGE> v = Pattern<ISPERPAGE>(n, 3);
    for (size_t i = 0; i < n; i++) {
        Wide(v[i].szPageNumber, u"1-3,7");
        Wide(v[i].TabText.szText, std::u16string(192, u'見'));
        Wide(v[i].TabText.szFontName, u"Courier New");
        // The reserved bytes have no key: zero, as a read gives them.
        std::memset(v[i].byReserved564, 0, sizeof(v[i].byReserved564));
        std::memset(v[i].byReserved572, 0, sizeof(v[i].byReserved572));
        std::memset(v[i].byReserved576, 0, sizeof(v[i].byReserved576));
    }
    return v;
}

// A document's text parsed again, as a file read back would be.
PSETDOC Reparse(const SETDOC* pDoc) {
    const std::u16string text = Serialised(pDoc);
    return ParseText(text);
}

class ListSections : public testkit::MachineTest {};

} // namespace

TEST_F(ListSections, RecordsSurviveAWriteAndARead) {
    std::vector<WMINFO> wm = Watermarks(3);
    // The order entries with a key text, the list flag and a title.
    std::vector<WMORDER> order = Pattern<WMORDER>(4, 5);
    for (size_t i = 0; i < order.size(); i++) {
        Ansi(order[i].szKey, i % 2 ? "" : "WM_001");
        Wide(order[i].szName, u"Confidential \\ 秘");
    }
    std::vector<PROFILEITEM> profiles = Pattern<PROFILEITEM>(2, 9);
    for (auto& p : profiles) {
        Wide(p.szProfileName, u"Office \"RGB\"");
        Wide(p.szDownloadName, u"office_rgb.icc");
        p.dwKind = 0; // no key: a read gives 0
    }
    std::vector<SETFILEFORM> forms(2);
    Wide(forms[0].szPath, u"C:\\Forms\\Letter head.QFO");
    Wide(forms[1].szPath, u"\\\\server\\share\\様式.QFO");
    std::vector<ISPERPAGE> pages = Pages(2);
    INTERSHEETLIST list = {};
    Wide(list.InterSheetListName, u"Chapters");
    list.ISPageListNum = static_cast<DWORD>(pages.size());
    list.pPages = pages.data();
    list.TabSettingData = {11, 2100, 2970, -5, 5, 10, 12, 3, 1};

    PSETDOC pDoc = SetFile_Create();
    ASSERT_NE(pDoc, nullptr);
    DWORD n = 3;
    ASSERT_TRUE(SetFile_TransferWatermarks(1, pDoc, FALSE, wm.data(), &n, 30));
    n = 4;
    ASSERT_TRUE(SetFile_TransferWmOrder(1, pDoc, order.data(), &n, 50));
    n = 2;
    ASSERT_TRUE(SetFile_TransferProfiles(1, pDoc, 2, profiles.data(), &n, 12));
    n = 2;
    ASSERT_TRUE(SetFile_TransferForms(1, pDoc, forms.data(), &n, 2));
    ASSERT_TRUE(SetFile_TransferPerPageList(1, pDoc, 10, &list));
    PSETDOC pBack = Reparse(pDoc);
    SetFile_Destroy(pDoc);
    ASSERT_NE(pBack, nullptr);

    std::vector<WMINFO> wmBack(30);
    n = 0;
    ASSERT_TRUE(SetFile_TransferWatermarks(0, pBack, FALSE, wmBack.data(), &n, 30));
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(std::memcmp(wmBack.data(), wm.data(), 3 * sizeof(WMINFO)), 0);
    // The other list of watermarks is another section: nothing to read, nothing changed.
    n = 7;
    EXPECT_TRUE(SetFile_TransferWatermarks(0, pBack, TRUE, wmBack.data(), &n, 30));
    EXPECT_EQ(n, 7u);

    std::vector<WMORDER> orderBack(50);
    n = 0;
    ASSERT_TRUE(SetFile_TransferWmOrder(0, pBack, orderBack.data(), &n, 50));
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(std::memcmp(orderBack.data(), order.data(), 4 * sizeof(WMORDER)), 0);

    std::vector<PROFILEITEM> profBack(12);
    n = 0;
    ASSERT_TRUE(SetFile_TransferProfiles(0, pBack, 2, profBack.data(), &n, 12));
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(std::memcmp(profBack.data(), profiles.data(), 2 * sizeof(PROFILEITEM)), 0);

    std::vector<SETFILEFORM> formsBack(5);
    n = 0;
    ASSERT_TRUE(SetFile_TransferForms(0, pBack, formsBack.data(), &n, 5));
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(std::memcmp(formsBack.data(), forms.data(), 2 * sizeof(SETFILEFORM)), 0);

    INTERSHEETLIST listBack = {};
    ASSERT_TRUE(SetFile_TransferPerPageList(0, pBack, 10, &listBack));
    EXPECT_EQ(TextOf(&listBack.InterSheetListName, sizeof(listBack.InterSheetListName)), u"Chapters");
    EXPECT_EQ(std::memcmp(&listBack.TabSettingData, &list.TabSettingData, sizeof(ISTABSETTING)), 0);
    const DWORD nPages = listBack.ISPageListNum;
    PISPERPAGE pPages = listBack.pPages;
    ASSERT_EQ(nPages, 2u);
    ASSERT_NE(pPages, nullptr);
    EXPECT_EQ(std::memcmp(pPages, pages.data(), 2 * sizeof(ISPERPAGE)), 0);
    GlobalFree(pPages);
    SetFile_Destroy(pBack);
}

// What the reference reads from the text of a file: the count and the fields by their keys.
TEST_F(ListSections, TheReferenceReadsTheKeys) {
    std::vector<WMINFO> wm = Watermarks(2);
    wm[1].crColor = 0x00FF8000;
    wm[1].nAngle = -45;
    PSETDOC pDoc = SetFile_Create();
    ASSERT_NE(pDoc, nullptr);
    DWORD n = 2;
    ASSERT_TRUE(SetFile_TransferWatermarks(1, pDoc, TRUE, wm.data(), &n, 30));
    const std::string host = Machine().Root() + "/lists.qsf";
    ASSERT_TRUE(SetFile_Save(pDoc, testkit::WinPath(host).c_str()));
    SetFile_Destroy(pDoc);
    EXPECT_EQ(Python("records " + host +
                     " WatermarkPublic nCount WmkInfo szKey szWmkTitle szWmkStr crColor nAngle"),
              "2\n"
              "WM_000| Entwurf \"0' |社外秘\\\nline two\r|" +
                  std::to_string(static_cast<INT>(wm[0].crColor)) + "|" + std::to_string(wm[0].nAngle) +
                  "\n"
                  "WM_001| Entwurf \"1' |社外秘\\\nline two\r|16744448|-45\n");
}

TEST_F(ListSections, BadSectionsChangeNothing) {
    struct Row {
        const char* what;
        std::u16string text;
        DWORD dwError;
    } rows[] = {
        {"count past the room", u"[WatermarkUser]\r\nnCount=21\r\n", ERROR_INVALID_DATA},
        {"negative count", u"[WatermarkUser]\r\nnCount=-1\r\n", ERROR_INVALID_DATA},
        {"more records than entries", u"[WatermarkUser]\r\nnCount=3\r\nWmkInfo[0].wSize=1\r\n",
         ERROR_INVALID_DATA},
        {"key too long for its ANSI field",
         u"[WatermarkUser]\r\nnCount=1\r\nWmkInfo[0].szKey=\"" + std::u16string(40, u'K') + u"\"\r\n",
         ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Row& r : rows) {
        PSETDOC pDoc = ParseText(r.text);
        ASSERT_NE(pDoc, nullptr) << r.what;
        std::vector<WMINFO> wm = Watermarks(20);
        const std::vector<WMINFO> before = wm;
        DWORD n = 5;
        SetLastError(0);
        EXPECT_FALSE(SetFile_TransferWatermarks(0, pDoc, FALSE, wm.data(), &n, 20)) << r.what;
        EXPECT_EQ(GetLastError(), r.dwError) << r.what;
        EXPECT_EQ(n, 5u) << r.what;
        EXPECT_EQ(std::memcmp(wm.data(), before.data(), 20 * sizeof(WMINFO)), 0) << r.what;
        SetFile_Destroy(pDoc);
    }
    // A per-page list whose page count is refused keeps its name, tabs and pages.
    PSETDOC pDoc = ParseText(u"[PerPageList2]\r\nInterSheetListName=\"New\"\r\nISPageListNum=4097\r\n");
    ASSERT_NE(pDoc, nullptr);
    std::vector<ISPERPAGE> pages = Pages(1);
    INTERSHEETLIST list = {};
    Wide(list.InterSheetListName, u"Old");
    list.ISPageListNum = 1;
    list.pPages = pages.data();
    EXPECT_FALSE(SetFile_TransferPerPageList(0, pDoc, 2, &list));
    EXPECT_EQ(TextOf(&list.InterSheetListName, sizeof(list.InterSheetListName)), u"Old");
    const DWORD nPages = list.ISPageListNum;
    PISPERPAGE pPages = list.pPages;
    EXPECT_EQ(nPages, 1u);
    EXPECT_EQ(pPages, pages.data());
    // Records the count covers start from zeros: a key the text lacks reads as 0.
    PSETDOC pShort = ParseText(u"[ColorProfile0]\r\nnCount=1\r\nProfile[0].dwSrcType=3\r\n");
    std::vector<PROFILEITEM> prof = Pattern<PROFILEITEM>(1, 1);
    DWORD n = 0;
    ASSERT_TRUE(SetFile_TransferProfiles(0, pShort, 0, prof.data(), &n, 12));
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(prof[0].dwSrcType, 3u);
    EXPECT_EQ(prof[0].szProfileName[0], 0);
    EXPECT_EQ(prof[0].dwKind, 0u);
    SetFile_Destroy(pShort);
    SetFile_Destroy(pDoc);
}

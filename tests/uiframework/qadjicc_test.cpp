// The ICM profile choices per object on the shipped model: codes from the base index the sheet's lists, a
// code past a list stands for the first fixed entry, fixed entries leave a cleared reference named by their
// text, and the labels of printer-held profiles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>

#include <drvrecords.h>

#include "mytab_store_fixture.hpp"
#include "quality/profilelists.h"
#include "quality/qadjicc.h"
#include "startup/uniglobals.h"

namespace {

// Clearing the whole record first supplies the terminators, since the copies below carry only the
// characters. It also gives the unused bytes a known value, which the 172-byte comparison of a
// stored record relies on.
PROFILEITEM Entry(const char16_t* file, const char16_t* name, DWORD src) {
    PROFILEITEM p;
    memset(&p, 0, sizeof(p));
    std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(p.szDownloadName), file,
                                     std::char_traits<char16_t>::length(file));
    std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(p.szProfileName), name,
                                     std::char_traits<char16_t>::length(name));
    p.dwSrcType = src;
    return p;
}

class QAdjIccTest : public mytabtest::MyTabSheetTest {
protected:
    // The profile lists of every kind are released before the base class tears down, while the
    // sheet context they hang on still exists.
    void TearDown() override {
        for (int k = 0; k < PROFILE_KINDS; k++)
            Quality_FreeSheetProfiles(Ctx(), PROFILE_SAVED, k);
        MyTabSheetTest::TearDown();
    }
    // Fills a new block from index 0 and hands it to the sheet as its saved list of this kind. The
    // block isn't freed here: TearDown releases it through the sheet. A test must give no more
    // than PROFILE_LIST_CAPACITY items.
    void Give(int kind, std::initializer_list<PROFILEITEM> items) {
        PROFILELIST l{Quality_AllocProfileBlock(), 0};
        for (const PROFILEITEM& i : items)
            l.pItems[l.dwCount++] = i;
        Quality_SetSheetProfiles(Ctx(), PROFILE_SAVED, kind, l);
    }
    // The text of the option row of the value in the description's table.
    std::u16string FixedText(const char* table, LONG value) {
        DWORD cb = 0;
        const BYTE* p = static_cast<const BYTE*>(GetStartupOptionList(table, 0, &cb));
        // Rows are cb bytes apart, and a row whose byte 4 is zero ends the table. The value lies
        // at byte 36 and the text at byte 48 of a row.
        for (; p && p[4]; p += cb) {
            LONG v;
            memcpy(&v, p + 36, 4);
            if (v == value) {
                // One unit more than the 40 copied, so a text that fills its field still ends in a
                // zero.
                char16_t t[41] = {};
                memcpy(t, p + 48, 40 * 2);
                return t;
            }
        }
        // Stands for "no such row". A test that compares with a fixed text should also rule out
        // this answer, or a missing row would go unnoticed.
        return u"?";
    }
    POEMDEV Oem() { return UiGetPrivDevmode(Ctx()); }
};

TEST_F(QAdjIccTest, ACodePastTheListStandsForTheFirstFixedEntry) {
    Give(PROFILE_RGBSOURCE, {Entry(u"one.icc", u"One", 1)});
    POEMDEV p = Oem();
    // The fill makes the later checks for cleared fields meaningful: a zero found there must have
    // been written by the call.
    memset(&p->ImageRGBSc, 0x55, sizeof(p->ImageRGBSc));
    // RGB source codes count from 256, so 257 means index 1. The list holds one entry, index 0,
    // and the choice falls back to code 0.
    QAdj_SetRgbSource(nullptr, Ctx(), 1, 257);
    EXPECT_EQ(p->nImageRGBColor, 0) << "ColAdj_DeviceRGB";
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(p->ImageRGBSc.szProfileName)),
              FixedText("ColAdj_RGBProf", 0));
    EXPECT_NE(FixedText("ColAdj_RGBProf", 0), u"?");
    EXPECT_EQ(p->ImageRGBSc.szDownloadName[0], 0);
    EXPECT_EQ(p->ImageRGBSc.dwSrcType, 0);
    // 256 - 256 = 0 is the one entry in the list, so the code is kept and the file name is copied.
    QAdj_SetRgbSource(nullptr, Ctx(), 1, 256);
    EXPECT_EQ(p->nImageRGBColor, 256);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(p->ImageRGBSc.szDownloadName)), u"one.icc");
    // No list at all: the simulation's code beyond it is its first fixed entry too.
    QAdj_SetSimulation(nullptr, Ctx(), 5000);
    EXPECT_EQ(p->nSimProfileMode, 0);
}

TEST_F(QAdjIccTest, TheSecondDestinationProfileIsCode129WithItsWholeRecord) {
    const PROFILEITEM second = Entry(u"two.icc", u"Two", 2);
    Give(PROFILE_DESTINATION, {Entry(u"one.icc", u"One", 1), second});
    POEMDEV p = Oem();
    // Destination codes count from 128, so 129 is index 1. The first number picks the object: 0
    // writes the Char fields, 2 the Graph fields.
    QAdj_SetDestination(nullptr, Ctx(), 0, 129);
    EXPECT_EQ(p->nCharDestColor, 129);
    EXPECT_EQ(memcmp(&p->CharDestSc, &second, 172), 0);
    QAdj_SetDestination(nullptr, Ctx(), 2, 0);
    EXPECT_EQ(p->nGraphDestColor, 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(p->GraphDestSc.szProfileName)),
              FixedText("ColAdj_DestinationProf", 0));
}

TEST_F(QAdjIccTest, LabelsNameTheFileTheProfileAndTheLocation) {
    WCHAR label[200];
    PROFILEITEM a = Entry(u"a.icc", u"Alpha", 1);
    ASSERT_TRUE(QAdj_FormatProfileLabel(&a, label, 200));
    WCHAR loc[64];
    ASSERT_TRUE(QAdj_GetProfileLocationName(1, loc, 64));
    EXPECT_EQ(std::u16string(label), u"a.icc (Alpha) " + std::u16string(loc));
    PROFILEITEM b = Entry(u"b.icc", u"", 77);
    ASSERT_TRUE(QAdj_FormatProfileLabel(&b, label, 200));
    // The brackets go with the empty name and code 77 adds no location, but the space after the
    // file name stays.
    EXPECT_EQ(std::u16string(label), u"b.icc ") << "no name, no location";
    memset(a.szDownloadName, 'x', sizeof(a.szDownloadName)); // unterminated
    // Room for 8 characters yields 7 and a terminator. A label cut short still counts as success.
    ASSERT_TRUE(QAdj_FormatProfileLabel(&a, label, 8));
    EXPECT_EQ(std::char_traits<char16_t>::length(reinterpret_cast<char16_t*>(label)), 7u);
    EXPECT_FALSE(QAdj_GetProfileLocationName(77, loc, 64));
    // The buffer still held the name of location 1, so the empty string shows that a failed lookup
    // clears it.
    EXPECT_EQ(loc[0], 0);
}

} // namespace

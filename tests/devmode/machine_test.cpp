// The selected machine and its printable width, on hand-made option tables and machine groups.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

#include <sheetmodel.h>

namespace {

struct Tables {
    std::vector<OPTLISTITEM> values;
    std::vector<DEVOPTITEM> items;
    std::vector<CMNDCMACHINEITEM> groupItems[2];
    std::vector<CMNDCMACHINEINFO> groups;
    CMNDCDATA cap{};
    DEVOPTION options{};

    Tables() {
        values.resize(3);
        strcpy(values[0].szKey, "Q8440N");
        strcpy(values[1].szKey, "Q8450N");
        items.resize(3);
        strcpy(items[0].szKey, "OpMemory");
        items[0].pValues = values.data();
        strcpy(items[1].szKey, "opmachine"); // keys compare without regard to case
        items[1].pValues = values.data();
        auto item = [](const char* name, const char* value) {
            CMNDCMACHINEITEM i{};
            strcpy(i.szName, name);
            strcpy(i.szValue, value);
            return i;
        };
        groupItems[0] = {item("PrintRate", "40"), item("PrintableWidth", "2970"), {}};
        groupItems[1] = {
            item("PrintRate", "45"), item("PrintableWidthMax", "3300"), item("PrintableWidth", "1"), {}};
        groups.resize(3);
        strcpy(groups[0].szName, "Q8440N");
        groups[0].nItems = 3;
        groups[0].pItems = groupItems[0].data();
        strcpy(groups[1].szName, "Q845"); // agrees with "Q8450N" over its own four characters
        groups[1].nItems = 4;
        groups[1].pItems = groupItems[1].data();
        cap.nMachineInfoCount = 3;
        cap.pMachineInfo = groups.data();
        cap.nDevInfo_PrintableWidth = 2870;
        options.nOptionCount = 2;
    }
};

TEST(SelectedMachine, PrintableWidthComesFromTheSelectedMachinesGroup) {
    struct Case {
        LONG nSel;
        BOOL bFound;
        DWORD dwWidth;
        const char* machine;
    };
    const Case cases[] = {
        {0, TRUE, 2970, "Q8440N"},
        {1, TRUE, 3300, "Q8450N"}, // the first item whose name begins with PrintableWidth
        {2, FALSE, 2870, ""},      // the selection is the end of the values
        {7, FALSE, 2870, ""},      // past the values: nothing read beyond them
        {-1, FALSE, 2870, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nSel);
        Tables t;
        t.options.nOptionIndex[1] = c.nSel;
        CHAR szKey[8];
        EXPECT_EQ(Dev_GetSelectedMachine(&t.options, t.items.data(), szKey, sizeof(szKey)), c.bFound);
        EXPECT_STREQ(szKey, c.machine);
        EXPECT_EQ(Dev_UpdatePrintableWidth(&t.cap, &t.options, t.items.data()), c.bFound);
        EXPECT_EQ(t.cap.nDevInfo_PrintableWidth, c.dwWidth);
    }
}

TEST(SelectedMachine, NoMachineOptionOrGroupChangesNothing) {
    Tables t;
    t.options.nOptionIndex[1] = 1;
    strcpy(t.groups[1].szName, "Q9");
    EXPECT_FALSE(Dev_UpdatePrintableWidth(&t.cap, &t.options, t.items.data()));
    EXPECT_EQ(t.cap.nDevInfo_PrintableWidth, 2870u);
    strcpy(t.items[1].szKey, "OpHDD");
    CHAR szKey[8];
    EXPECT_FALSE(Dev_GetSelectedMachine(&t.options, t.items.data(), szKey, sizeof(szKey)));
    EXPECT_FALSE(Dev_UpdatePrintableWidth(nullptr, &t.options, t.items.data()));
    EXPECT_FALSE(Dev_UpdatePrintableWidth(&t.cap, nullptr, t.items.data()));
}

} // namespace

namespace {

// The scalings in 32-bit arithmetic: truncation toward zero, rounding half up, the wrapped product.
TEST(SettingsUnits, ScalingsAndConversions) {
    struct Case {
        INT a, b, c, muldiv, round;
    };
    const Case cases[] = {
        {7, 3, 2, 10, 11},    {-7, 3, 2, -10, -10}, {1000, 600, 1000, 600, 600},
        {999, 1, 1000, 0, 1}, {5, 5, 0, -1, -1},    {1, 1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " x " << c.b << " / " << c.c);
        EXPECT_EQ(UiMulDiv(c.a, c.b, c.c), c.muldiv);
        EXPECT_EQ(UiMulDivRound(c.a, c.b, c.c), c.round);
    }
    // 42 tenths of a millimetre: 165.35 thousandths of an inch, 99.2 dots at 600 dpi (truncated).
    EXPECT_EQ(UiMm10ToIn1000(42), 165);
    EXPECT_EQ(UiMulDiv(UiMm10ToIn1000(42), 600, 1000), 99);
    EXPECT_EQ(UiMm10ToIn100(2100), 827); // A4's width: 8.27 inches
}

} // namespace

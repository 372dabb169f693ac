// The printer picture request: its layout against an independent ctypes description, and what a sheet's
// settings and pending view overrides put into it.
#include "view_fixture.hpp"

#include <cstdio>
#include <map>

namespace {

using sheettest::CoreSheet;
using viewtest::ViewTest;

// Runs the layout script through a pipe and reads its lines as a name with an offset and a size. A
// pipe that can't be opened gives an empty map, which the caller's check of the total size then
// turns into a failure, because a missing name reads as 0.
std::map<std::string, std::pair<int, int>> PythonLayout() {
    std::map<std::string, std::pair<int, int>> out;
    const std::string command = std::string(VIEW_PYTHON) + " " + VIEW_PRNVIEWINFO_PY;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return out;
    char name[64];
    int offset = 0, size = 0;
    // At most 63 characters go into the 64-byte buffer, leaving room for the terminator. The loop
    // ends at the end of the output or at the first line that doesn't fit the pattern.
    while (std::fscanf(p, "%63s %d", name, &offset) == 2) {
        // The line for the whole structure carries one number only, so it has to be handled before
        // a second one is read; the total is stored in the offset's place.
        if (std::string(name) == "size") {
            out[name] = {offset, 0};
            continue;
        }
        if (std::fscanf(p, "%d", &size) != 1)
            break;
        out[name] = {offset, size};
    }
    pclose(p);
    return out;
}

TEST(PrinterViewRequestLayout, MatchesTheCtypesDescription) {
    // The map's [] adds {0, 0} for a name the script didn't print, so a missing field shows up as
    // a wrong offset rather than as a crash.
    auto py = PythonLayout();
    ASSERT_EQ(py["size"].first, static_cast<int>(sizeof(PRNVIEWINFO)));
    EXPECT_EQ(py["items"].first, static_cast<int>(offsetof(PRNVIEWINFO, pDevOptItems)));
    EXPECT_EQ(py["devoption"].first, static_cast<int>(offsetof(PRNVIEWINFO, pDevOption)));
    EXPECT_EQ(py["intray"].first, static_cast<int>(offsetof(PRNVIEWINFO, szInTray)));
    EXPECT_EQ(py["centrestaplefold"].first, static_cast<int>(offsetof(PRNVIEWINFO, fCenterStapleFold)));
    EXPECT_EQ(py["trim"].first, static_cast<int>(offsetof(PRNVIEWINFO, fTrim)));
    EXPECT_EQ(py["folding"].first, static_cast<int>(offsetof(PRNVIEWINFO, fFolding)));
    // The flags are four bytes wide, so entry i lies 4 * i after the start of its array. With the
    // array at 49, the sixth bin flag (i = 5) is at 49 + 20 = 69, the offset that the finishing
    // cases below expect for bin 273.
    for (size_t i = 0; i < 12; i++)
        EXPECT_EQ(py["bin" + std::to_string(kPrnViewOutBins[i])].first,
                  static_cast<int>(offsetof(PRNVIEWINFO, afOutBin) + 4 * i))
            << kPrnViewOutBins[i];
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(py["fold" + std::to_string(kPrnViewFoldModesA[i])].first,
                  static_cast<int>(offsetof(PRNVIEWINFO, afFoldModeA) + 4 * i));
    for (size_t i = 0; i < 11; i++)
        EXPECT_EQ(py["fold" + std::to_string(kPrnViewFoldModesB[i])].first,
                  static_cast<int>(offsetof(PRNVIEWINFO, afFoldModeB) + 4 * i));
}

// The non-zero bytes of a request from offset 17 on, as offset → value.
std::map<int, int> Fields(const PRNVIEWINFO& info) {
    std::map<int, int> out;
    const BYTE* p = reinterpret_cast<const BYTE*>(&info);
    // The bytes before 17 hold the mode and the two pointers, which the tests compare on their
    // own. A flag set to 1 appears as a single entry at its own offset, since its low byte comes
    // first.
    for (int i = 17; i < 177; i++)
        if (p[i] != 0)
            out[i] = p[i];
    return out;
}

class PrinterViewRequestTest : public ViewTest {
protected:
    PRNVIEWINFO Build(BYTE mode) {
        PRNVIEWINFO info;
        // The builder leaves some fields alone, so the request has to start as zeros; otherwise
        // Fields would report stack contents.
        std::memset(&info, 0, sizeof(info));
        View_BuildPrinterViewRequest(mode, core_.Ctx(), &info);
        return info;
    }
    void Override(UINT entry, DWORD value) {
        // The whole override block is read, changed in one entry and written back, so overrides
        // set by earlier calls stay pending.
        VIEWOVERRIDE ovr = SheetWork_GetViewOverrides(UiGetSheetWork(core_.Ctx()));
        ovr.aPrinter[entry].bSet = 1;
        ovr.aPrinter[entry].dwValue = value;
        SheetWork_SetViewOverrides(UiGetSheetWork(core_.Ctx()), ovr);
    }
};

TEST_F(PrinterViewRequestTest, DocumentPagesCarryTrayBinAndFinishing) {
    struct Case {
        const char* name;
        void (*set)(OEMDEV*);
        std::map<int, int> fields; // beyond the tray key
        const char* tray;
    } cases[] = {
        {"tray 3", [](OEMDEV* d) { d->nDefaultSource = 259; }, {}, "InTray3"},
        {"an unknown tray", [](OEMDEV* d) { d->nDefaultSource = 999; }, {}, ""},
        {"bin 273 is the sixth flag", [](OEMDEV* d) { d->nOutBin = 273; }, {{69, 1}}, ""},
        {"bin 258 the first", [](OEMDEV* d) { d->nOutBin = 258; }, {{49, 1}}, ""},
        {"auto bin 257 no flag", [](OEMDEV* d) { d->nOutBin = 257; }, {}, ""},
        {"centre staple and trim",
         [](OEMDEV* d) { d->bCenterStapleFold = 1, d->bTrim = 1; },
         {{97, 1}, {125, 1}},
         ""},
        {"folding off keeps mode 3 unflagged",
         [](OEMDEV* d) { d->bFolding = 0, d->nFoldingMode = 3; },
         {},
         ""},
        {"folding mode 3", [](OEMDEV* d) { d->bFolding = 1, d->nFoldingMode = 3; }, {{109, 1}, {173, 1}}, ""},
        {"folding mode 1", [](OEMDEV* d) { d->bFolding = 1, d->nFoldingMode = 1; }, {{141, 1}, {173, 1}}, ""},
        {"folding mode 15",
         [](OEMDEV* d) { d->bFolding = 1, d->nFoldingMode = 15; },
         {{129, 1}, {173, 1}},
         ""},
        {"folding mode 16 unknown", [](OEMDEV* d) { d->bFolding = 1, d->nFoldingMode = 16; }, {{173, 1}}, ""},
    };
    for (const Case& c : cases) {
        // Each case starts from zeroed settings, so that a bin or fold chosen by one case can't
        // put a flag into the next.
        std::memset(core_.Oem(), 0, sizeof(OEMDEV));
        c.set(core_.Oem());
        PRNVIEWINFO info = Build(1);
        EXPECT_EQ(int(info.nMode), 1) << c.name;
        // The structure is packed (177 bytes in all, with flags at odd offsets), and the EXPECT
        // macros take references, which can't bind to unaligned members. Hence the copies into
        // locals.
        const DEVOPTITEM* items = info.pDevOptItems;
        const DEVOPTION* devOption = info.pDevOption;
        EXPECT_EQ(items, GetDevOptItemTable()) << c.name;
        EXPECT_EQ(devOption, UiGetDevOption(core_.Ctx())) << c.name;
        EXPECT_STREQ(info.szInTray, c.tray) << c.name;
        info.szInTray[0] = 0;
        // The tray text lies in the range that Fields reads. It has been compared as a string
        // already, so it is wiped to leave only the flags.
        std::memset(info.szInTray, 0, sizeof(info.szInTray));
        EXPECT_EQ(Fields(info), c.fields) << c.name;
    }
}

TEST_F(PrinterViewRequestTest, PendingOverridesWinOverTheSettings) {
    core_.Oem()->nOutBin = 273;
    core_.Oem()->nDefaultSource = 257;
    core_.Oem()->bFolding = 1;
    core_.Oem()->nFoldingMode = 3;
    Override(VIEWOVR_PRN_OUTBIN, 272);
    Override(VIEWOVR_PRN_INTRAY, 259);
    Override(VIEWOVR_PRN_FOLDINGMODE, 4);
    PRNVIEWINFO info = Build(1);
    EXPECT_STREQ(info.szInTray, "InTray3");
    std::memset(info.szInTray, 0, sizeof(info.szInTray));
    // Bin 272 sets 57 instead of the 69 of bin 273, and mode 4 sets 113 instead of the 109 of mode
    // 3. The flag at 173 still comes from bFolding in the settings, which has no override yet.
    EXPECT_EQ(Fields(info), (std::map<int, int>{{57, 1}, {113, 1}, {173, 1}}));
    // Building the request must not write the overrides back into the settings.
    EXPECT_EQ(core_.Oem()->nOutBin, 273);
    // The folding switch of an override turns the flags off again.
    Override(VIEWOVR_PRN_FOLDING, 0);
    // An override of 0 counts because bSet marks it; judged by its value alone it would look like
    // no override, and bFolding = 1 would stand.
    info = Build(1);
    EXPECT_EQ(Fields(info).count(113), 0u);
    EXPECT_EQ(Fields(info).count(173), 0u);
}

TEST_F(PrinterViewRequestTest, PrinterPagesAndSheetsWithoutDeviceOptions) {
    core_.Oem()->nOutBin = 273;
    core_.Oem()->bTrim = 1;
    // In mode 0 the bin and trim set above must leave no flag behind, although the device options
    // are still passed along.
    PRNVIEWINFO info = Build(0);
    EXPECT_EQ(int(info.nMode), 0);
    const DEVOPTION* devOption = info.pDevOption;
    EXPECT_NE(devOption, nullptr);
    EXPECT_TRUE(Fields(info).empty());

    // No device options: nothing is written, yet the picture is still asked for.
    core_.record.Put<PSELFDMODE>(5776, nullptr);
    info = Build(1);
    const BYTE* p = reinterpret_cast<const BYTE*>(&info);
    // The check starts at byte 0, so even the mode given to Build must be absent from the request.
    for (int i = 0; i < 177; i++)
        ASSERT_EQ(p[i], 0) << i;
    SheetWork_SetInt(UiGetSheetWork(core_.Ctx()), SHEETWORK_VIEW_TOGGLE, 1);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    const RECT item{0, 0, 100, 100};
    // Drops the calls recorded so far, so that the count of one below belongs to this paint alone.
    Calls(true);
    View_PaintPreview(100, nullptr, dc, &item, core_.Ctx(), 0);
    auto calls = Calls(true);
    ASSERT_EQ(calls.size(), 1u);
    // The recorder copied these bytes during the call, so this checks what the device library
    // really received, not a request built separately by the test.
    for (int i = 0; i < 177; i++)
        ASSERT_EQ(calls[0].abRequest[i], 0) << i;
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

} // namespace

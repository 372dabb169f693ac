// The sheet's sub-dialog mark on the three sheet records: the word at its place in each layout, the snapshot
// of the working settings taken when the mark is set and left alone when it is cleared, and the preview's
// paint flag that follows the mark.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "../devmode/sheet_fixture.hpp"
#include "framework/uisheet.h"

namespace {

using sheettest::Block;
using sheettest::CoreSheet;
using sheettest::PluginDocSheet;
using sheettest::PluginPrinterSheet;

// A working settings block filled with one byte value.
void Fill(POEMDEV p, BYTE value) {
    std::memset(p, value, OEMDEV_SIZE);
}

bool AllBytes(const BYTE* p, BYTE value) {
    for (size_t i = 0; i < OEMDEV_SIZE; i++)
        if (p[i] != value)
            return false;
    return true;
}

// One layout: its context, its record, its working settings, and the places of the word and the backup copy
// in the record (typed from the layouts of the three sheet records).
struct Layout {
    const char* name;
    std::function<LPCPROPSHEETPAGEW()> ctx;
    std::function<Block&()> record;
    std::function<POEMDEV()> working;
    size_t wordAt, backupAt;
};

TEST(UiSubDialogMark, TheWordAndTheSnapshotAtTheirPlacesOfEachLayout) {
    CoreSheet core;
    PluginDocSheet doc;
    PluginPrinterSheet printer;
    const std::vector<Layout> layouts = {
        {"UI core", [&] { return core.Ctx(); }, [&]() -> Block& { return core.record; },
         [&] { return core.Oem(); }, 36552, 28888},
        {"plug-in document", [&] { return doc.Ctx(); }, [&]() -> Block& { return doc.record; },
         [&] { return doc.oem.get(); }, 102328, 94664},
        {"plug-in printer", [&] { return printer.Ctx(); }, [&]() -> Block& { return printer.record; },
         [&] { return printer.Oem(); }, 94560, 86896},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        Block& record = l.record();
        EXPECT_EQ(UiIsSubDlgOpen(l.ctx()), 0u);
        EXPECT_EQ(UiGetPreviewPaintFlags(l.ctx()), 0u);
        Fill(l.working(), 0xA1);
        Fill(reinterpret_cast<POEMDEV>(record.At(l.backupAt)), 0x00);

        // Opening takes the snapshot.
        UiSetSubDlgOpen(l.ctx(), 1);
        EXPECT_EQ(record.Get<DWORD>(l.wordAt), 1u);
        EXPECT_EQ(UiIsSubDlgOpen(l.ctx()), 1u);
        EXPECT_EQ(UiGetPreviewPaintFlags(l.ctx()), 0x10000u);
        EXPECT_TRUE(AllBytes(record.At(l.backupAt), 0xA1));
        // The copy is the one the page view paints from.
        EXPECT_EQ(UiGetSheetBackupDevmode(l.ctx()), reinterpret_cast<POEMDEV>(record.At(l.backupAt)));

        // The dialog edits the working copy; closing leaves the snapshot as it was taken.
        Fill(l.working(), 0xB2);
        UiSetSubDlgOpen(l.ctx(), 0);
        EXPECT_EQ(record.Get<DWORD>(l.wordAt), 0u);
        EXPECT_EQ(UiIsSubDlgOpen(l.ctx()), 0u);
        EXPECT_EQ(UiGetPreviewPaintFlags(l.ctx()), 0u);
        EXPECT_TRUE(AllBytes(record.At(l.backupAt), 0xA1));
        EXPECT_TRUE(AllBytes(reinterpret_cast<BYTE*>(l.working()), 0xB2));

        // Any non-zero value marks the sheet and takes a new snapshot.
        UiSetSubDlgOpen(l.ctx(), 7);
        EXPECT_EQ(UiIsSubDlgOpen(l.ctx()), 7u);
        EXPECT_TRUE(AllBytes(record.At(l.backupAt), 0xB2));
        UiSetSubDlgOpen(l.ctx(), 0);
    }
}

TEST(UiSubDialogMark, WithoutWorkingSettingsOrAContextNothingIsCopied) {
    // A plug-in document record whose host gave no private settings: the mark is set, the backup stays.
    PluginDocSheet doc;
    doc.host.uips.Put<POEMDEV>(56, nullptr);
    Fill(reinterpret_cast<POEMDEV>(doc.record.At(94664)), 0x5C);
    UiSetSubDlgOpen(doc.Ctx(), 1);
    EXPECT_EQ(UiIsSubDlgOpen(doc.Ctx()), 1u);
    EXPECT_TRUE(AllBytes(doc.record.At(94664), 0x5C));

    // A UI core record without its working SELFDMODE.
    CoreSheet core;
    core.record.Put<PSELFDMODE>(5776, nullptr);
    Fill(reinterpret_cast<POEMDEV>(core.record.At(28888)), 0x3D);
    UiSaveSheetBackupDevmode(core.Ctx());
    EXPECT_TRUE(AllBytes(core.record.At(28888), 0x3D));

    // No context: no word, nothing written.
    UiSetSubDlgOpen(nullptr, 1);
    UiSaveSheetBackupDevmode(nullptr);
    EXPECT_EQ(UiIsSubDlgOpen(nullptr), 0u);
    EXPECT_EQ(UiGetPreviewPaintFlags(nullptr), 0u);
    // A plug-in record of a kind that is neither document nor printer has no word.
    Block other(16);
    other.Put<BYTE>(0, 1);
    other.Put<BYTE>(1, 9);
    sheettest::Sheet sheet;
    sheet.Point(other);
    UiSetSubDlgOpen(sheet.Ctx(), 1);
    EXPECT_EQ(UiIsSubDlgOpen(sheet.Ctx()), 0u);
}

} // namespace

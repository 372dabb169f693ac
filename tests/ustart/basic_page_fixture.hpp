// The fixture of the Basics page tests: the probe build of the library beside its siblings and a property
// sheet of the library's own Basics page on a UI core record of its own (My Tab not shown).
#pragma once

#include "page_sheet_fixture.hpp"

#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include <drvdefaults.h>
#include <udccontext.h>

#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>
#include <winplat/user.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "../uiframework/mytab_store_fixture.hpp"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"
#include "pages/pagerefresh.h"
#include "startup/uniglobals.h"

namespace basictest {
using testkit::WinPath;

inline std::u16string TextOf(HWND h) {
    WCHAR text[128] = {};
    GetWindowTextW(h, text, 128);
    return std::u16string(text);
}

// The probe build of the library beside its siblings; a sheet of the Basics page alone (My Tab not shown) on
// a UI core record of its own.
class BasicPageTest : public ustart::PageSheetTest {
protected:
    void SetUp() override {
        PageSheetTest::SetUp();
        ASSERT_TRUE(PrepareFolder());
        LoadProbe();
        MakeCoreRecord();
        // The working settings start as the printer's defaults.
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), Dev(), admin_), nullptr);
    }
    // A variant's chance to change the probe folder (its description) before the library loads.
    virtual bool PrepareFolder() { return true; }
    POEMDEV Dev() { return CoreDev(); }
    void OpenSheet() { OpenPage(100, "Prc_DocPaper1Proc", context_); }

    // The page context when it is not the UI core record (a plug-in record, say).
    LPARAM context_ = 0;
};

} // namespace basictest

// The header/footer detail dialog on what comes from outside: the printer's list as the sheet holds it after
// a fetch and the document's setting number (OEMDEV bytes an application gives). The Watermark/Overlay page
// of the probe build stays open on the sheet; each input is loaded by the library as the page's view hook
// loads it, then the detail dialog opens from the page's button and its table and setting list are read.
// hf_devlist_test.cpp replays the kept corpus in every build; hf_sheet_fuzz_main.cpp runs it under
// libFuzzer's driver.
//
// Input: two bytes of the setting number (little-endian i16), then the list (no bytes: nothing fetched).
#pragma once

#include "page_sheet_fixture.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <commctrl.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <testkit/ui.hpp>

#include "framework/uisheetwork.h"
#include "probe/probe.h"
#include "stamps/hfdevlist.h"

namespace hfsheettest {

class HfSheetFuzzReplay : public ustart::PageSheetTest {
protected:
    void Load() {
        LoadProbe();
        MakeCoreRecord();
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
        CoreDev()->bHeadFooter = 1;
        defaults_ = *CoreDev();
        load_ = reinterpret_cast<PFN_PROBE_LOADDEVICELIST>(GetProcAddress(probe_, "Probe_LoadDeviceList"));
        ASSERT_NE(load_, nullptr);
        OpenPage(190, "Prc_DocWOProc");
        // Hidden, so that each dialog's modal loop paints the dialog only.
        ShowWindow(sheet_, SW_HIDE);
    }
    // 0 when the dialog showed a table of five rows with every cell within its field, a setting list
    // within its rows, refused OK on a setting of no row with the focus on the list, and Cancel left the
    // settings as they were; another number names the broken promise.
    int One(const std::vector<uint8_t>& input) {
        POEMDEV p = CoreDev();
        *p = defaults_;
        if (input.size() >= 2) {
            SHORT n = 0;
            memcpy(&n, input.data(), sizeof(n));
            p->nHFE_DevSetting = n;
        }
        list_.assign(input.begin() + std::min<size_t>(input.size(), 2), input.end());
        PSHEETWORK w = UiGetSheetWork(sheetCore_->Ctx());
        SheetWork_Write<const BYTE*>(w, SHEETWORK_HEADERFOOTER, list_.empty() ? nullptr : list_.data());
        SheetWork_Write<DWORD>(w, SHEETWORK_HEADERFOOTER_SIZE, static_cast<DWORD>(list_.size()));
        SheetWork_SetInt(w, SHEETWORK_HF_DEVICE, list_.empty() ? 0 : 1);
        SheetWork_SetInt(w, SHEETWORK_HF_LISTEMPTY, 0);
        load_(page_, sheetCore_->Ctx());
        OEMDEV before{};
        memcpy(&before, p, sizeof(before));
        int broken = 0, opened = 0;
        LRESULT selected = CB_ERR, count = 0;
        std::vector<std::u16string> cells;
        ui_->Script(185, {[&](testkit::Ui& ui, HWND d) {
                        opened++;
                        HWND table = GetDlgItem(d, 2245), settings = GetDlgItem(d, 2244);
                        if (SendMessageW(table, LVM_GETITEMCOUNT, 0, 0) != 5)
                            broken = broken ? broken : 2;
                        for (int r = 0; r < 5; r++) {
                            for (int c = 0; c < 3; c++) {
                                WCHAR t[256] = {};
                                LVITEMW item{};
                                item.iSubItem = c;
                                item.pszText = t;
                                item.cchTextMax = 256;
                                SendMessageW(table, LVM_GETITEMTEXTW, static_cast<WPARAM>(r),
                                             reinterpret_cast<LPARAM>(&item));
                                cells.emplace_back(t);
                                if (std::char_traits<char16_t>::length(t) > 127 || (c == 0 && t[0] == 0))
                                    broken = broken ? broken : 3;
                            }
                        }
                        count = SendMessageW(settings, CB_GETCOUNT, 0, 0);
                        for (LRESULT i = 0; i < count; i++) {
                            if (SendMessageW(settings, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) > 48)
                                broken = broken ? broken : 4;
                        }
                        selected = SendMessageW(settings, CB_GETCURSEL, 0, 0);
                        if (selected == CB_ERR) {
                            ui.ClickItem(d, IDOK);
                            if (!IsWindow(d) || GetFocus() != settings)
                                broken = broken ? broken : 5;
                        }
                    }},
                    IDCANCEL);
        ui_->ClickItem(page_, 1162);
        ui_->Pump();
        if (opened != 1)
            broken = broken ? broken : 1;
        if (memcmp(&before, p, sizeof(before)) != 0)
            broken = broken ? broken : 6;
        // What the input reached, for a libFuzzer driver without the compiler's coverage: the table's state
        // (by the date cell of the header), the setting found, the rows.
        if (feature_) {
            const std::u16string date = cells.size() > 4 ? cells[4] : std::u16string();
            feature_(date.empty() ? 1u : date.size() < 8 ? 2u + static_cast<uint32_t>(date.size()) : 10u);
            feature_(selected == CB_ERR ? 20u : 21u + static_cast<uint32_t>(selected % 64));
            feature_(100u + static_cast<uint32_t>(count % 64));
            for (size_t i = 1; i < cells.size(); i++)
                feature_(200u + static_cast<uint32_t>(i) * 32u + static_cast<uint32_t>(cells[i].size() % 32));
        }
        return broken;
    }
    OEMDEV defaults_{};
    std::vector<BYTE> list_;
    PFN_PROBE_LOADDEVICELIST load_ = nullptr;
    void (*feature_)(uint32_t) = nullptr;
};

} // namespace hfsheettest

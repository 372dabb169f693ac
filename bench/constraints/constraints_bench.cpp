// One DoConstraints evaluation (control id 0) of the Q8450N rules over a Basics-like sheet: the rule file,
// the description and the item table as start-up builds them, the sheet's private settings and device
// options bound, the lookup cache allocated and freed per call; once without a dialog and once on a dialog
// that holds every stop icon, so the built-in icon reasons and tips of each row are gathered too; and the
// built-in icon reasons alone on that dialog.
#include <benchmark/benchmark.h>

#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include <drvdefaults.h>

#include "constraints/cstbuiltin.h"
#include "constraints/cstentry.h"
#include "constraints/cstpasses.h"
#include "framework/uistopicons.h"
#include "startup/startup_internal.h"

namespace {

INT_PTR CALLBACK PlainDialog(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// A dialog with an owner-drawn button for every stop icon of the table.
HWND IconDialog() {
    std::vector<WORD> tmpl = {LOWORD(WS_POPUP), HIWORD(WS_POPUP), 0, 0, 0, 0, 0, 400, 300, 0, 0, 0};
    WORD count = 0;
    for (PSTOPICONINFO r = UiGetStopIconTable(); r->dwCtrlId != 0; r++, count++) {
        while (tmpl.size() % 2 != 0)
            tmpl.push_back(0);
        const DWORD st = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
        std::vector<WORD> w = {LOWORD(st),
                               HIWORD(st),
                               0,
                               0,
                               static_cast<WORD>(count % 20 * 18),
                               static_cast<WORD>(count / 20 * 18),
                               14,
                               14,
                               static_cast<WORD>(r->dwCtrlId),
                               0xFFFF,
                               0x0080,
                               0,
                               0};
        tmpl.insert(tmpl.end(), w.begin(), w.end());
    }
    tmpl[4] = count;
    return CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), nullptr,
                                      PlainDialog, 0);
}

void BM_DoConstraintsBasics(benchmark::State& state) {
    testkit::ScopedMachine machine;
    const bool withIcons = state.range(0) != 0, builtinOnly = state.range(0) == 2;
    testkit::Ui ui;
    HMODULE module = LoadLibraryW(testkit::WinPath(std::string(CST_DRIVER_DIR) + "/WDRX7T_R.DLL").c_str());
    AllocChgMessageStrTable();
    AllocCstMessageStrTable();
    AllocToolChipStrTable();
    InitGlobalTables(module);
    PCSTFILEHEADER h = Cst_GetFileHeader();
    memset(h, 0, sizeof(*h));
    Cst_LoadRuleFile(module, h);
    HGLOBAL table = Cst_BuildItemTable(Cst_GetItemDefinitions(), GetDevOptItemTable());
    Cst_SetEvalItemTable(table);
    Cst_BuildRuleIndex(Cst_GetRules(), static_cast<DWORD>(h->nRules), table, GetCmnDcData());
    static OEMDEV oem;
    static DEVOPTION devOption;
    memcpy(&oem, GetBuiltinDefaultOEMDev(), sizeof(oem));
    memset(&devOption, 0, sizeof(devOption));
    DWORD flags = 0;
    CSTSHEETSTATE sheet = {};
    sheet.pOemDev = &oem;
    sheet.pDevOption = &devOption;
    sheet.dwDialogId = 100;
    sheet.pdwFlags = &flags;
    HWND dialog = withIcons ? IconDialog() : nullptr;
    if (builtinOnly) {
        Cst_GetSheet()->pOemDev = &oem;
        Cst_GetSheet()->pDevOption = &devOption;
    }
    for (auto _ : state) {
        DWORD result = builtinOnly ? static_cast<DWORD>(Cst_ApplyBuiltinRules(dialog, UiGetStopIconTable()))
                                   : Cst_EvaluateSheet(0, dialog, nullptr, 0, nullptr, &sheet);
        benchmark::DoNotOptimize(result);
    }
    *Cst_GetSheet() = CSTSHEET{};
    state.counters["rules"] = h->nRules;
    if (dialog != nullptr)
        DestroyWindow(dialog);
    FreeToolChipStrTable();
    Cst_SetEvalItemTable(nullptr);
    Cst_FreeRuleIndex();
    Cst_FreeRuleTables(h);
    GlobalFree(table);
    ReleaseGlobalTables();
    FreeChgMessageStrTable();
    FreeCstMessageStrTable();
    FreeLibrary(module);
}
BENCHMARK(BM_DoConstraintsBasics)->Arg(0)->Arg(1)->Arg(2)->ArgName("icons")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

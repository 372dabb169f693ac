// One DoConstraints evaluation (control id 0) of the Q8450N rules over a Basics-like sheet: the rule file,
// the description and the item table as start-up builds them, the sheet's private settings and device
// options bound, the lookup cache allocated and freed per call.
#include <benchmark/benchmark.h>

#include <testkit/machine.hpp>

#include <cstring>
#include <string>

#include <windows.h>

#include <drvdefaults.h>

#include "constraints/cstentry.h"
#include "constraints/cstpasses.h"
#include "startup/startup_internal.h"

namespace {

void BM_DoConstraintsBasics(benchmark::State& state) {
    testkit::ScopedMachine machine;
    HMODULE module = LoadLibraryW(testkit::WinPath(std::string(CST_DRIVER_DIR) + "/WDRX7T_R.DLL").c_str());
    AllocChgMessageStrTable();
    AllocCstMessageStrTable();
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
    for (auto _ : state) {
        DWORD result = Cst_EvaluateSheet(0, nullptr, nullptr, 0, nullptr, &sheet);
        benchmark::DoNotOptimize(result);
    }
    state.counters["rules"] = h->nRules;
    Cst_SetEvalItemTable(nullptr);
    Cst_FreeRuleIndex();
    Cst_FreeRuleTables(h);
    GlobalFree(table);
    ReleaseGlobalTables();
    FreeChgMessageStrTable();
    FreeCstMessageStrTable();
    FreeLibrary(module);
}
BENCHMARK(BM_DoConstraintsBasics)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

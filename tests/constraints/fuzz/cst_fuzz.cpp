/*
 * Runs the constraint engine on records built from an input and answers 1 when an evaluation
 * returns something other than 100, 101 or 199. CstFuzzSetUp() comes first: it leaves the string
 * library and the item table in two globals, and while the table is null CstFuzzOne() answers 0
 * without evaluating. A run starts from default records, writes the input's bytes over them,
 * evaluates twice and then empties the shared sheet state, so that nothing of its local records
 * stays there. CstFuzzTearDown() detaches the table from the engine before freeing it.
 */
#include "cst_fuzz.hpp"

#include <cstring>
#include <memory>
#include <string>

#include <drvdefaults.h>

#include "constraints/cstentry.h"
#include "constraints/csteval.h"
#include "constraints/cstitems.h"
#include "constraints/cstpasses.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

HMODULE g_hStrings = nullptr;
HGLOBAL g_hTable = nullptr;

constexpr DWORD kDialogs[8] = {100, 101, 102, 105, 107, 112, 187, 190};
constexpr DWORD kChanged[8] = {0, 1011, 1000, 1003, 1286, 1014, 1020, 1227};
constexpr size_t kDisplayConstMsg = 954; // in DEVOPTION

} // namespace

bool CstFuzzSetUp(LPCWSTR pszDriverDir) {
    AllocChgMessageStrTable();
    AllocCstMessageStrTable();
    std::u16string path = std::u16string(pszDriverDir) + u"\\WDRX7T_R.DLL";
    g_hStrings = LoadLibraryW(path.c_str());
    if (g_hStrings == nullptr)
        return false;
    InitGlobalTables(g_hStrings);
    if (GetCmnDcData() == nullptr)
        return false;
    PCSTFILEHEADER h = Cst_GetFileHeader();
    memset(h, 0, sizeof(*h));
    Cst_LoadRuleFile(g_hStrings, h);
    if (h->nRules <= 0)
        return false;
    g_hTable = Cst_BuildItemTable(Cst_GetItemDefinitions(), GetDevOptItemTable());
    if (g_hTable == nullptr)
        return false;
    Cst_SetEvalItemTable(g_hTable);
    return Cst_BuildRuleIndex(Cst_GetRules(), static_cast<DWORD>(h->nRules), g_hTable, GetCmnDcData()) == 1;
}

void CstFuzzTearDown() {
    Cst_SetEvalItemTable(nullptr);
    Cst_FreeRuleIndex();
    Cst_FreeRuleTables(Cst_GetFileHeader());
    if (g_hTable != nullptr)
        GlobalFree(g_hTable);
    g_hTable = nullptr;
    *Cst_GetSheet() = CSTSHEET{};
    Cst_FlaggedClear();
    ReleaseGlobalTables();
    FreeChgMessageStrTable();
    FreeCstMessageStrTable();
    if (g_hStrings != nullptr)
        FreeLibrary(g_hStrings);
    g_hStrings = nullptr;
}

int CstFuzzOne(const uint8_t* data, size_t size, PFN_CSTFEATURE pfnFeature) {
    if (size < 1 || g_hTable == nullptr)
        return 0;
    // The records in heap blocks of exactly their sizes, so that a step outside them is caught.
    auto oem = std::make_unique<OEMDEV>();
    auto dev = std::make_unique<DEVOPTION>();
    memcpy(oem.get(), GetBuiltinDefaultOEMDev(), sizeof(OEMDEV));
    ResetDevOption(dev.get());
    BYTE* o = reinterpret_cast<BYTE*>(oem.get());
    BYTE* d = reinterpret_cast<BYTE*>(dev.get());
    // Offsets run through the settings and on into the device options: sizeof(OEMDEV) itself is
    // byte 0 of the second record, and an offset past both is dropped.
    auto put = [&](size_t at, BYTE v) {
        if (at < sizeof(OEMDEV))
            o[at] = v;
        else if (at - sizeof(OEMDEV) < sizeof(DEVOPTION))
            d[at - sizeof(OEMDEV)] = v;
    };
    const uint8_t control = data[0];
    if (control & 0x80) {
        for (size_t i = 1; i < size; i++)
            put(i - 1, data[i]);
    } else {
        // A patch needs its three bytes: of 6 input bytes, the control byte included, the last two
        // are left over. The bytes 01 02 FF put FF at offset 0x0201, which is 513.
        for (size_t i = 1; i + 3 <= size; i += 3)
            put(static_cast<size_t>(data[i]) | static_cast<size_t>(data[i + 1]) << 8, data[i + 2]);
    }
    d[kDisplayConstMsg] = d[kDisplayConstMsg + 1] = 0;
    DWORD dwFlags = 0;
    CSTSHEETSTATE state = {};
    state.pOemDev = oem.get();
    state.pDevOption = dev.get();
    state.dwDialogId = kDialogs[(control >> 1) & 7];
    state.pdwFlags = &dwFlags;
    state.bPrinterSheet = control & 1;
    int bad = 0;
    // The second pass works on the records as the first left them. A control byte of 0x10 picks
    // kChanged[1], so the passes run with 0 and then 1011.
    for (DWORD dwCtrl : {DWORD{0}, kChanged[(control >> 4) & 7]}) {
        DWORD r = Cst_EvaluateSheet(0, nullptr, nullptr, dwCtrl, nullptr, &state);
        if (r != 100 && r != 101 && r != 199)
            bad = 1;
    }
    if (pfnFeature) {
        // The rows the evaluation left disabled, and the sheet chosen.
        PCSTITEM rows = static_cast<PCSTITEM>(g_hTable);
        for (INT i = 0; i < Cst_GetItemCount(g_hTable); i++)
            if (rows[i].dwCtrlState != 0)
                pfnFeature(static_cast<uint32_t>(i));
        pfnFeature(4096u + (control & 0x7F));
    }
    *Cst_GetSheet() = CSTSHEET{};
    return bad;
}

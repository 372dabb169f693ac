// Helpers of the constraint-engine tests: a description record of the test's own, device options and the
// item table built from the library's item definitions.
#pragma once

#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "constraints/csteval.h"
#include "constraints/cstitems.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace csttest {

inline std::u16string W(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

inline std::string Narrow(const WCHAR* s) {
    std::string out;
    for (int i = 0; i < 32 && s[i] != 0; i++)
        out += static_cast<char>(s[i]);
    return out;
}

// The tip table of the stop-icon tests: the header entries (1-3, 6-9) are "Hn" with the two-character
// line-break escape, every other entry n up to 399 is "Tn".
inline void FillTipTable() {
    LPWSTR t = static_cast<LPWSTR>(GlobalLock(GetToolChipStrTable()));
    for (UINT n = 1; n < 400; n++) {
        const bool header = n <= 9 && n != 4 && n != 5;
        std::u16string s = W(header ? "H" + std::to_string(n) + "\\n" : "T" + std::to_string(n));
        std::copy(s.begin(), s.end(), reinterpret_cast<char16_t*>(t + n * MSGSTR_CHARS));
    }
    GlobalUnlock(GetToolChipStrTable());
}

// A run of 48-byte option records ending with an empty key.
struct List48 {
    std::vector<CSTOPTION48> records;
    explicit List48(std::initializer_list<std::pair<const char*, LONG>> items) {
        for (auto& [key, value] : items) {
            CSTOPTION48 r = {48u, {}, value, 0u, 0u};
            lstrcpynA(r.szKey, key, 32);
            records.push_back(r);
        }
        records.push_back(CSTOPTION48{48u, {}, 0, 0u, 0u});
    }
    LPVOID data() { return records.data(); }
};

// A description that offers large user papers, and a document whose user paper is one.
inline void LargeUserPaper(CMNDCDATA* dc, OEMDEV* oem) {
    dc->Feature.fgUseLargeCustomPaper = 1;
    dc->nUserPaperMinWidth = dc->nUserPaperMinLength = 100;
    dc->nUserPaperMaxWidth = dc->nUserPaperMaxLength = 20000;
    dc->nUserLargePaper_WidthMin = dc->nUserLargePaper_LengthMin = 3000;
    dc->nUserLargePaper_WidthMax = dc->nUserLargePaper_LengthMax = 20000;
    oem->nPaperSize = 256;
    oem->sizInUserDefPaperMM.cx = 3300;
    oem->sizInUserDefPaperMM.cy = 12000;
}

// The settings words that the tests of the built-in rules share: the host and connection, the description's
// features and the private settings and device options they read. FALSE for a word of no such setting.
inline bool SharedSettingWord(const std::string& k, INT v, testkit::ScopedMachine& machine, CMNDCDATA* dc,
                              OEMDEV* oem, DEVOPTION* dev) {
    CSTCONTEXT& c = *Cst_GetContext();
    CMNDCFEATURE& f = dc->Feature;
    if (k == "vista")
        c.bVistaOrLater = 1;
    else if (k == "conn")
        c.bConnection = 1;
    else if (k == "splwow")
        machine.Set("image", "SPLWOW64.EXE");
    else if (k == "femf")
        f.fgEMFSpool = 1;
    else if (k == "demf")
        dev->nEmfSpool = 1;
    else if (k == "ovl2")
        f.nOverlay_DlgType = 2;
    else if (k == "wmk")
        oem->bWmk = 1;
    else if (k == "sep")
        oem->CoverPrinter.bSeparator = 1;
    else if (k == "switch")
        oem->nOverlay_Switch_op = static_cast<BYTE>(v);
    else if (k == "cp")
        f.nCopyProtect = v;
    else if (k == "cpon")
        oem->bCopyProtect = 1;
    else if (k == "cpop")
        oem->nCSE_CopyProtectOp = static_cast<BYTE>(v);
    else if (k == "large")
        LargeUserPaper(dc, oem);
    else if (k == "out")
        oem->nOutPaperSize = static_cast<SHORT>(v);
    else if (k == "color")
        oem->nColorMode = static_cast<BYTE>(v);
    else
        return false;
    return true;
}

class CstTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        dc_ = std::make_unique<CMNDCDATA>();
        memset(dc_.get(), 0, sizeof(CMNDCDATA));
        SetCmnDcData(dc_.get());
        SetDevOptItemTable(nullptr);
    }
    void TearDown() override {
        Cst_SetEvalItemTable(nullptr);
        Cst_FreeRuleIndex();
        if (table_ != nullptr)
            GlobalFree(table_);
        table_ = nullptr;
        SetCmnDcData(nullptr);
        SetDevOptItemTable(nullptr);
        MachineTest::TearDown();
    }
    HGLOBAL Build(const DEVOPTITEM* devOpts = nullptr) {
        if (table_ != nullptr)
            GlobalFree(table_);
        table_ = Cst_BuildItemTable(Cst_GetItemDefinitions(), devOpts);
        Cst_SetEvalItemTable(table_);
        return table_;
    }
    PCSTITEM Rows() { return static_cast<PCSTITEM>(table_); }
    INT Row(const char* keyword, const char* option = "") {
        return Cst_FindItemRowByKeyword(table_, W(keyword).c_str(), W(option).c_str(), dc_.get());
    }
    std::unique_ptr<CMNDCDATA> dc_;
    HGLOBAL table_ = nullptr;
};

} // namespace csttest

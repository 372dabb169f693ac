// Helpers of the constraint-engine tests: a description record of the test's own, device options and the
// item table built from the library's item definitions.
#pragma once

#include <gtest/gtest.h>

#include <testkit/fixture.hpp>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "constraints/csteval.h"
#include "constraints/cstitems.h"
#include "startup/startup_internal.h"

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

// Each built module exports exactly the names its module-definition file lists, plus its entry point,
// and every listed name can be bound through the loader.
#include <testkit/machine.hpp>

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// The names are kept as a set, so the order and repetition of lines in a definition file make no
// difference when they are compared. The entry point is held apart from them and stays empty if
// the file has no ENTRY line.
struct ModuleDef {
    std::string file;
    std::string entry;
    std::set<std::string> exports;
};

// Only the first word of a line under EXPORTS is kept, so a line such as "Name @1" yields "Name"
// and the ordinal is dropped. If the file cannot be opened, the loop never runs and both entry and
// exports come back empty.
ModuleDef ReadDef(const std::string& file, const std::string& defPath) {
    ModuleDef def{file, {}, {}};
    std::ifstream in(defPath);
    std::string line;
    bool inExports = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == ';')
            continue;
        if (first == "EXPORTS")
            inExports = true;
        else if (first == "ENTRY")
            words >> def.entry;
        else if (first == "LIBRARY")
            continue;
        else if (inExports)
            def.exports.insert(first);
    }
    return def;
}

std::vector<ModuleDef> DriverModules() {
    std::vector<ModuleDef> defs;
    std::ifstream in(WDRX7T_MODULE_LIST);
    std::string line;
    while (std::getline(in, line)) {
        auto tab = line.find('\t');
        std::string file = line.substr(0, tab), def = line.substr(tab + 1);
        // A search from position 0 makes this a prefix test, and the added slash keeps out a
        // folder whose name merely begins like the driver's.
        if (file.rfind(testkit::DriverDir() + "/", 0) == 0)
            defs.push_back(ReadDef(file, def));
    }
    return defs;
}

TEST(Exports, EveryDriverModuleIsBuilt) {
    auto defs = DriverModules();
    std::set<std::string> names;
    for (const auto& d : defs)
        names.insert(d.file.substr(d.file.rfind('/') + 1));
    // WDRX7T_G (the graphics entry module) and WDRX7T_O (the stand-in device web-service client) are modules
    // of outside/, which lie beside the driver's modules.
    EXPECT_EQ(names, (std::set<std::string>{"WDRX7T_C.DLL", "WDRX7T_D.DLL", "WDRX7T_F.DLL", "WDRX7T_G.DLL",
                                            "WDRX7T_J.DLL", "WDRX7T_O.DLL", "WDRX7T_R.DLL", "WDRX7T_S.DLL",
                                            "WDRX7T_U.DLL", "WDRX7T_X.DLL"}));
}

TEST(Exports, ModulesExportExactlyTheirListedNames) {
    for (const auto& def : DriverModules()) {
        SCOPED_TRACE(def.file);
        std::string error;
        auto symbols = testkit::ElfExports(def.file, &error);
        ASSERT_TRUE(error.empty()) << error;
        std::set<std::string> actual(symbols.begin(), symbols.end());
        std::set<std::string> expected = def.exports;
        // The entry point is exported by the binary though it is not listed under EXPORTS, so it
        // has to join the expected set or the comparison would fail.
        if (!def.entry.empty())
            expected.insert(def.entry);
        EXPECT_EQ(actual, expected);
    }
}

TEST(Exports, ListedNamesBindThroughTheLoader) {
    testkit::ScopedMachine machine;
    for (const auto& def : DriverModules()) {
        SCOPED_TRACE(def.file);
        auto path = testkit::WinPath(def.file);
        HMODULE module = LoadLibraryW(path.c_str());
        ASSERT_NE(module, nullptr) << GetLastError();
        // The entry point is not looked up here, as def.exports leaves it out.
        for (const auto& name : def.exports)
            EXPECT_NE(GetProcAddress(module, name.c_str()), nullptr) << name;
        EXPECT_TRUE(FreeLibrary(module));
    }
}

} // namespace
